#pragma once
// The least display root: what the start-up chain needs of the display until the interface layer
// lands. load() sizes the display from the model, adds the curtain (shown, opaque) and registers
// it, loads the global libraries with "lib/ui.alb" and "lib/menu.alb" in one load through the
// library service (with no library service the load completes at once, with a trace line), then
// makes the least interface layers, fills their registry slots and sends "displayReady".
#include <memory>
#include <string>

#include "player/core/igame_display.h"

namespace vintrel::core {

class LeastCurtain;

class LeastGameDisplay : public IGameDisplay {
 public:
  static constexpr const char* UI_FILE = "lib/ui.alb";
  static constexpr const char* MENU_FILE = "lib/menu.alb";

  LeastGameDisplay();

  void load() override;
  void setRoom(const std::string& roomId, const std::string& startPositionId = "") override;
  void clearRoom() override;
  void setFullScreenMode(const std::string& mode) override;
  void setGraphicsQuality(const std::string& quality) override;
  int displayWidth() const override { return width_; }
  int displayHeight() const override { return height_; }
  void setMouseChildren(bool enabled) override;

  // The list of the start-up load (after load()).
  const std::string& loadList() const { return loadList_; }

 protected:
  void _finit() override;
  void _init() override;
  void _uninit() override;

 private:
  void onLibrariesLoaded();
  void fit();

  int width_ = 1024, height_ = 768;
  std::string loadList_;
  std::string loaderName_;
  platform::ListenerId loadListener_ = 0;
  platform::ListenerId resizeListener_ = 0, fullScreenListener_ = 0;
  bool loading_ = false;
  std::shared_ptr<LeastCurtain> curtain_;
};

}  // namespace vintrel::core
