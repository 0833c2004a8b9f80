#pragma once
// The base of every interface layer: a container wrapping one display (usually a part taken out
// of the interface file) that shows and hides it by tweening one value, its opacity or its
// scale, between 0 and 1.
//
// Attach rule: a value above 0 appends the display as the layer's topmost child (and runs
// _onDisplayAttached; a display that is the menu file's root has its initialize() run first);
// exactly 0 takes it out; negative values do neither. So a hidden layer
// takes no pointer input and costs nothing to draw.
//
// tweenTo(target, maxSeconds = -1): a negative time is the last show or hide time; running
// tweens are killed silently; when the value differs from the target and the time is above 0,
// the target is clamped into 0..1 and a tween of maxSeconds x (1 - (a + b)) seconds starts (a =
// current below the target, else 1 - current; b = target below the current, else 1 - target),
// which for values inside 0..1 is maxSeconds x the distance; otherwise the value is set at once,
// unclamped, and the completion step runs in the call. `active` becomes target > 0 afterwards.
// Completion step: "uiTweenComplete", then "uiShowComplete" when the value is exactly 1 or
// "uiHideComplete" when exactly 0.
#include <memory>
#include <string>

#include "platform/geometry.h"
#include "player/core/iui_layers.h"
#include "player/core/vp_sprite.h"

namespace vintrel::ui {

struct UITweenType {
  static constexpr const char* ALPHA = "alpha";
  static constexpr const char* SCALE = "scale";
};

// The names that the interface and menu files and the program share.
struct UIInstanceName {
  static constexpr const char* UI_FILE = "lib/ui.alb";
  static constexpr const char* MENU_FILE = "lib/menu.alb";
  static constexpr const char* RECT = "_rect";
  static constexpr const char* ACTION_SELECTOR = "uiActionSelector";
  static constexpr const char* ACTION_BUTTON = "action_";
  static constexpr const char* CONTEXT = "uiContext";
  static constexpr const char* CURSOR = "uiCursor";
  static constexpr const char* INVENTORY = "uiInventory";
  static constexpr const char* INVENTORY_SLOT = "item_";
  static constexpr const char* INVENTORY_SCROLL = "scroll_";
  static constexpr const char* SCROLL_PREV = "prev";
  static constexpr const char* SCROLL_NEXT = "next";
  static constexpr const char* TREE_MENU = "uiTreeMenu";
  static constexpr const char* SUBTITLE = "uiSubtitle";
  static constexpr const char* SUBTITLE_SHADOW = "uiSubtitleShadow";
  static constexpr const char* SKIP = "uiSkip";
};

class UILayer : public core::VPSprite, public virtual core::IUILayer {
 public:
  // No display: a new empty container. A timeline clip is stopped.
  explicit UILayer(std::shared_ptr<platform::Sprite> display = nullptr);
  ~UILayer() override;

  // --- IUILayer
  platform::EventDispatcher& dispatcher() override { return *this; }
  std::shared_ptr<platform::Sprite> display() const override { return _display; }
  double showSeconds() const override { return _showSeconds; }
  void setShowSeconds(double s) override { _showSeconds = s; }
  double hideSeconds() const override { return _hideSeconds; }
  void setHideSeconds(double s) override { _hideSeconds = s; }
  bool enabled() const override { return _enabled; }
  void setEnabled(bool value) override { _enabled = value; }
  std::string tweenType() const override { return _tweenType; }
  void setTweenType(const std::string& type) override;
  void show(bool tween = true) override;
  void hide(bool tween = true) override;
  void toggle(bool tween = true) override;

  // Whether the display is a child of the layer now.
  bool visibility() const;
  bool active() const { return _active; }
  const platform::Rect& boundingBox() const { return _boundingBox; }
  platform::Point position() const { return {x(), y()}; }
  void setPosition(const platform::Point& p) { platform::DisplayObject::setPosition(p.x, p.y); }
  // The two tween values (the layer's own opacity and scale stay as they are).
  double alphaValue() const { return _alphaValue; }
  void setAlphaValue(double value);
  double scaleValue() const { return _scaleValue; }
  void setScaleValue(double value);
  // The one of the two that tweenType names.
  double tweenValue() const;
  void setTweenValue(double value);

  virtual void tweenTo(double target, double maxSeconds = -1);
  virtual void stop();
  void intro();
  void outro();
  void destroy() override;

 protected:
  // Runs each time the display is attached.
  virtual void _onDisplayAttached() {}
  void _completeTween();
  // Attaches or detaches the display by the value.
  void _attachBy(double value);

  std::shared_ptr<platform::Sprite> _display;
  double _showSeconds = 1, _hideSeconds = 1;
  bool _enabled = false;
  bool _active = false;
  std::string _tweenType = UITweenType::ALPHA;
  double _tweenTime = 1;
  platform::Rect _boundingBox;
  double _alphaValue = 1, _scaleValue = 1;
};

}  // namespace vintrel::ui
