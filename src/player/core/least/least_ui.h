#pragma once
// Least forms of the interface layers, made by the least display root until the interface layer
// lands. Each keeps the state its interface describes and sends the layer events; none draws
// anything but the curtain, and shows and hides happen at once (a tweened show completes inside
// the call, in the order of an instant tween: "uiTweenComplete", "uiShowComplete", "uiShow").
#include <map>
#include <memory>
#include <string>

#include "player/core/iaction_selectable.h"
#include "player/core/icontext.h"
#include "player/core/ilayout_manager.h"
#include "player/core/iui_layers.h"
#include "player/core/vp_sprite.h"

namespace vintrel::core {

// The layer base: the content sprite goes in while the value is above 0 and out at 0.
template <class Interface>
class LeastLayer : public VPSprite, public Interface {
 public:
  explicit LeastLayer(double initialValue = 0);

  platform::EventDispatcher& dispatcher() override { return *this; }
  std::shared_ptr<platform::Sprite> display() const override { return content_; }
  double showSeconds() const override { return showSeconds_; }
  void setShowSeconds(double s) override { showSeconds_ = s; }
  double hideSeconds() const override { return hideSeconds_; }
  void setHideSeconds(double s) override { hideSeconds_ = s; }
  bool enabled() const override { return enabled_; }
  void setEnabled(bool v) override { enabled_ = v; }
  std::string tweenType() const override { return tweenType_; }
  void setTweenType(const std::string& t) override;
  void show(bool tween = true) override;
  void hide(bool tween = true) override;
  void toggle(bool tween = true) override { active_ ? hide(tween) : show(tween); }

  bool active() const { return active_; }
  double value() const { return value_; }

 protected:
  // Sets the layer's value and puts the content in or takes it out.
  void applyValue(double v);
  // Called each time the content is put in.
  virtual void contentAttached() {}
  // The tween to `target` completing inside the call: "uiTweenComplete", then the show or hide
  // completion when the value ended at 1 or 0.
  void completeTween();

  std::shared_ptr<platform::Sprite> content_;
  double value_;
  bool active_;
  double showSeconds_ = 1, hideSeconds_ = 1;
  bool enabled_ = false;
  std::string tweenType_ = "alpha";
  bool attached_ = false;
};

class LeastCurtain : public LeastLayer<ICurtain> {
 public:
  LeastCurtain(int width, int height, std::uint32_t color = 0x000000);
  void stop() override {}
  void tweenTo(double value, double seconds = -1) override;
  double alpha() const override { return value_; }
  std::uint32_t fillColor() const override { return color_; }
  void setFillColor(std::uint32_t color) override;
  void setSize(int width, int height);

 private:
  void redraw();
  int width_, height_;
  std::uint32_t color_;
};

class LeastCursor : public LeastLayer<ICursor> {
 public:
  bool hover() const override { return hover_; }
  void setHover(bool v) override;
  bool wait() const override { return wait_; }
  void setWait(bool v) override;
  bool systemWait() const override { return systemWait_ || wait_; }
  void setSystemWait(bool v) override { systemWait_ = v; }
  bool hasCustomTooltip() const override { return !tooltip_.empty(); }
  bool hasItemTooltip() const override { return false; }
  std::string itemId() const override { return ""; }
  std::string itemTitle() const override { return ""; }
  bool visible() const override { return pointerVisible_; }
  void setVisible(bool v) override { pointerVisible_ = v; }
  void setTooltip(const std::string& frameLabel = "") override;
  void loadItem(const std::string& itemId) override;
  void loadDisplay(const std::string&) override {}
  void setItemFrame(const std::string&) override {}
  void clearItem() override {}
  // The frame label the pointer art would show.
  std::string artFrame() const;

 private:
  bool hover_ = false, wait_ = false, systemWait_ = false, pointerVisible_ = true;
  std::string tooltip_;
};

class LeastInventory : public LeastLayer<IInventory> {
 public:
  bool dynamicDisplay() const override { return dynamic_; }
  void setDynamicDisplay(bool v) override;
  void setMouseOver(const platform::XmlRef& script) override { over_ = script; }
  void setMouseOut(const platform::XmlRef& script) override { out_ = script; }
  void scrollTo(const std::string&) override {}

 private:
  bool dynamic_ = false;
  platform::XmlRef over_, out_;
};

class LeastTreeMenu : public LeastLayer<ITreeMenu> {
 public:
  void load(const std::string& treeId, const std::string& startTierId = "") override;
  void populate(const std::string& tierKey) override;
};

// allowMenuAccess is fixed when the layer is made: without a menu file there is no engine menu
// root, so it is false. The first time its content is put in, the layer removes the start image
// (as the menu root's initialisation does).
class LeastGameMenu : public LeastLayer<IGameMenu> {
 public:
  LeastGameMenu() { showSeconds_ = hideSeconds_ = 0; }
  bool allowMenuAccess() const override { return false; }
  bool initialised() const { return initialised_; }

 protected:
  void contentAttached() override;

 private:
  bool initialised_ = false;
};

class LeastSkipButton : public LeastLayer<ISkipButton> {
 public:
  void setEnabled(bool v) override;
};

class LeastSubtitle : public LeastLayer<ISubtitle> {
 public:
  void setDisplay(const model::Dialogue&) override {}
  void clearDisplay() override { hide(true); }
};

class LeastActionSelector : public LeastLayer<IActionSelector> {
 public:
  int staticActionIndex() const override { return -1; }
  utils::ObjectPtr actionTargetProps() const override;
  void activate(IActionSelectable* target) override { target_ = target; }
  void deactivate() override;

 private:
  IActionSelectable* target_ = nullptr;
};

class LeastContext : public VPSprite, public IContext {
 public:
  platform::EventDispatcher& dispatcher() override { return *this; }
  std::string format() const override { return format_; }
  void setFormat(const std::string& f) override { format_ = f; }
  std::uint32_t normalColor() const override { return normal_; }
  void setNormalColor(std::uint32_t c) override { normal_ = c; }
  std::uint32_t highlightColor() const override { return highlight_; }
  void setHighlightColor(std::uint32_t c) override { highlight_ = c; }
  std::string staticVerb() const override { return staticVerb_; }
  void setStaticVerb(const std::string& v) override { staticVerb_ = v; }
  std::string verb() const override { return verb_; }
  std::string noun() const override { return noun_; }
  void setSummary(const std::string& noun, const std::string& verb = "", const std::string& itemDialect = "") override;
  void refresh() override {}
  void execute() override {}
  void clear() override;

 private:
  std::string format_;
  std::uint32_t normal_ = 0xFFFFFF, highlight_ = 0xFF0000;
  std::string staticVerb_, verb_, noun_;
};

// Layouts need room displays; until they exist a layout is an empty, shown layer.
class LeastLayoutManager : public VPSprite, public ILayoutManager {
 public:
  platform::EventDispatcher& dispatcher() override { return *this; }
  std::shared_ptr<IUILayer> addLayout(const std::string& id, int index = 0) override;
  void removeLayout(const std::string& id) override;
  std::shared_ptr<IUILayer> getLayout(const std::string& id) const override;
  bool hasLayout(const std::string& id) const override { return layouts_.count(id) != 0; }

 private:
  std::map<std::string, std::shared_ptr<LeastLayer<IUILayer>>> layouts_;
};

extern template class LeastLayer<ICurtain>;
extern template class LeastLayer<ICursor>;
extern template class LeastLayer<IInventory>;
extern template class LeastLayer<ITreeMenu>;
extern template class LeastLayer<IGameMenu>;
extern template class LeastLayer<ISkipButton>;
extern template class LeastLayer<ISubtitle>;
extern template class LeastLayer<IActionSelector>;
extern template class LeastLayer<IUILayer>;

}  // namespace vintrel::core
