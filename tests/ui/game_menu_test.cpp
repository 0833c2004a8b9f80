// The menu host and the menu root it wraps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/ivp_game_menu.h"
#include "platform/display.h"
#include "player/events/ui_event.h"
#include "player/ui/ui_layer.h"
#include "ui_rig.h"

namespace vintrel::ui {
namespace {

using testing::Rig;
using V = std::vector<std::string>;

// A menu root that records what is done to it.
class TestMenuRoot : public platform::Sprite, public menu::IVPGameMenu {
 public:
  std::vector<std::string>* log = nullptr;
  void initialize() override {
    if (log) log->push_back(parent() ? "initialize on host" : "initialize detached");
  }
  std::string helpText() const override { return help; }
  void setHelpText(const std::string& t) override { help = t; }
  bool helpEnabled() const override { return flags[0]; }
  void setHelpEnabled(bool v) override { flags[0] = v; }
  bool quitEnabled() const override { return flags[1]; }
  void setQuitEnabled(bool v) override { flags[1] = v; }
  bool voiceOption() const override { return flags[2]; }
  void setVoiceOption(bool v) override { flags[2] = v; }
  bool subtitleOption() const override { return flags[3]; }
  void setSubtitleOption(bool v) override { flags[3] = v; }
  bool subtitleSpeedOption() const override { return flags[4]; }
  void setSubtitleSpeedOption(bool v) override { flags[4] = v; }
  bool fullScreenOption() const override { return flags[5]; }
  void setFullScreenOption(bool v) override { flags[5] = v; }
  bool graphicsQualityOption() const override { return flags[6]; }
  void setGraphicsQualityOption(bool v) override { flags[6] = v; }

  std::string help;
  bool flags[7] = {true, true, true, true, true, true, true};
};

TEST(MenuRoot, TheLayerBaseInitialisesItEachTimeItIsPutIn) {
  Rig rig;
  std::vector<std::string> log;
  auto root = std::make_shared<TestMenuRoot>();
  root->log = &log;
  auto layer = std::make_shared<UILayer>(root);
  layer->hide(false);
  auto sub = layer->subscribe(events::UIEvent::SHOW, [&](platform::Event& e) { log.push_back(e.type()); });
  layer->show(false);
  layer->show(false);  // already in: not again
  layer->hide(false);
  layer->show(false);
  EXPECT_EQ(log, (V{"initialize on host", "uiShow", "uiShow", "initialize on host", "uiShow"}));
}

}  // namespace
}  // namespace vintrel::ui
