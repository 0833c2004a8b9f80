#pragma once
// The pointer the game draws: the topmost interface layer. It hides the system pointer, follows
// the pointer within the design area and shows one frame of its art: the custom frame named by a
// room layer when there is one, else "wait" while systemWait is on, else "on" while hover is on,
// else "off". It takes no pointer input, so everything beneath it receives the pointer.
//
// It also carries the item the user holds: the item's clip takes the place of the art. Over a
// target the clip shows its hover frame label when the item has one, else the inventory's hover
// look ("tint": colour channels halved plus the hover colour; any other style: a glow in the
// hover colour); while systemWait is on it is grey (channels halved); a custom frame hides it.
// With the touch inventory the item is held without a clip.
//
// A held item is dropped by two releases anywhere within 300 ms (with the touch inventory: by
// the first release after the one that ended the picking press). clearItem() - and so every
// loadItem() - stops that window, so a pick-up never inherits an earlier release.
#include <memory>
#include <string>

#include "platform/movie_clip.h"
#include "player/core/iui_layers.h"
#include "player/ui/ui_layer.h"
#include "player/ui/ui_timers.h"

namespace vintrel::model {
class InventoryItem;
}

namespace vintrel::ui {

struct CursorHoverStyle {
  static constexpr const char* TINT = "tint";
  static constexpr const char* OUTLINE = "outline";
};

class Cursor : public UILayer, public core::ICursor {
 public:
  static constexpr double CLICK_MS = 300;

  explicit Cursor(std::shared_ptr<platform::MovieClip> art = nullptr);
  ~Cursor() override;

  bool hover() const override { return _hover; }
  void setHover(bool value) override;
  bool wait() const override { return _wait; }
  void setWait(bool value) override;
  bool systemWait() const override { return _systemWait; }
  void setSystemWait(bool value) override;
  bool hasCustomTooltip() const override { return !_tooltipFrame.empty(); }
  bool hasItemTooltip() const override { return _itemModel != nullptr; }
  std::string itemId() const override;
  std::string itemTitle() const override;
  bool visible() const override { return platform::DisplayObject::visible(); }
  void setVisible(bool value) override { platform::DisplayObject::setVisible(value); }
  void setTooltip(const std::string& frameLabel = "") override;
  void loadItem(const std::string& itemId) override;
  void loadDisplay(const std::string& itemId) override;
  void setItemFrame(const std::string& frameLabel) override;
  void clearItem() override;

  void destroy() override;
  std::string toString() const { return "[Cursor] "; }

  // The pointer art and the held item's clip (null when none).
  const std::shared_ptr<platform::MovieClip>& art() const { return _art; }
  const platform::DisplayObjectPtr& itemDisplay() const { return _itemDisplay; }
  // Whether the window for a second, dropping release is open.
  bool clickWindowOpen() const { return _clickTimer.running(); }

 protected:
  void _finit() override;
  void _onDisplayAttached() override;

 private:
  void _redraw();
  void _itemLook();
  // Holds the item's clip, or writes the trace line; false when there is none.
  bool _takeClip(const std::shared_ptr<model::InventoryItem>& item, const std::string& itemId);
  void _listenForRelease();
  void _onRelease(platform::Event& e);
  void _follow(double stageX, double stageY);
  void _refreshContext();

  std::shared_ptr<platform::MovieClip> _art;
  std::shared_ptr<model::InventoryItem> _itemModel;
  platform::DisplayObjectPtr _itemDisplay;
  std::string _tooltipFrame;
  bool _hover = false;
  bool _wait = false;
  bool _systemWait = false;
  bool _touchItemWasSelected = false;
  Delay _clickTimer{CLICK_MS};
  platform::ListenerId _releaseListener = 0;
};

}  // namespace vintrel::ui
