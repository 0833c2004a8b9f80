// Keyboard input: the key table, bindings and the two switches.
#include <gtest/gtest.h>

#include "platform/input_events.h"
#include "platform/markup.h"
#include "platform/stage.h"
#include "player/core/least/least_services.h"
#include "player/registry.h"
#include "player/ui/keyboard_input.h"

namespace vintrel::ui {
namespace {

class RecordingController : public core::LeastGameController {
 public:
  std::vector<std::string> runs;
  void processXML(const platform::XmlRef& xml, bool branch) override {
    runs.push_back(std::string(xml.node.name()) + (branch ? " branch" : " trunk"));
  }
};

TEST(KeyboardInput, TheTableHasFiftyThreeNamesUsableBeforeAnyInstance) {
  int names = 0;
  for (unsigned code = 0; code < 256; ++code)
    if (KeyboardInput::hasKeyCode(code)) {
      ++names;
      EXPECT_EQ(KeyboardInput::getKeyCode(KeyboardInput::getKeyValue(code)), code);
    }
  EXPECT_EQ(names, 53);
  EXPECT_FALSE(KeyboardInput::hasKeyCode(9));  // Tab
  EXPECT_EQ(KeyboardInput::getKeyValue(27), "");
  EXPECT_EQ(KeyboardInput::getKeyCode("Space"), 0u);
}

TEST(KeyboardInput, BoundKeysRunTheirScriptsWhileBothSwitchesAreOn) {
  ServiceFactories f;
  f.controller = [] { return std::make_shared<RecordingController>(); };
  Registry reg(f);
  platform::Stage stage(1280, 752);
  auto* controller = static_cast<RecordingController*>(reg.controller());
  auto keys = KeyboardInput::create(stage);
  auto a = platform::parseMarkupRoot("<scriptA/>");
  auto b = platform::parseMarkupRoot("<scriptB/>");
  keys->addKeyScript("a", a);
  keys->addKeyScript("space", b, true);
  keys->addKeyScript("tab", a);  // stored, never runs
  EXPECT_TRUE(keys->hasKeyScript("tab"));
  stage.keyDown(65, 'a', "A");
  stage.keyDown(65, 'a', "A");  // every key-down runs again
  stage.keyDown(32, ' ', "Space");
  stage.keyDown(9, '\t', "Tab");
  stage.keyDown(66, 'b', "B");  // unbound
  EXPECT_EQ(controller->runs, (std::vector<std::string>{"scriptA trunk", "scriptA trunk", "scriptB branch"}));
  ASSERT_NE(keys->getKeyScript("space"), nullptr);
  EXPECT_TRUE(keys->getKeyScript("space")->processAsBranch);

  // "*" disables every bound key; a key bound later starts enabled.
  keys->setKeyEnabled("*", false);
  keys->addKeyScript("b", a);
  stage.keyDown(65, 'a', "A");
  stage.keyDown(66, 'b', "B");
  EXPECT_EQ(controller->runs.size(), 4u);
  EXPECT_FALSE(keys->getKeyEnabled("a"));
  EXPECT_TRUE(keys->getKeyEnabled("b"));
  EXPECT_FALSE(keys->getKeyEnabled("q"));

  // The user switch reads false while the engine switch is off, and turning it on then does
  // nothing until the engine switch is back.
  keys->setSystemEnabled(false);
  keys->setEnabled(true);
  EXPECT_FALSE(keys->enabled());
  stage.keyDown(66, 'b', "B");
  EXPECT_EQ(controller->runs.size(), 4u);
  keys->setSystemEnabled(true);
  EXPECT_TRUE(keys->enabled());
  keys->setEnabled(false);
  stage.keyDown(66, 'b', "B");
  EXPECT_EQ(controller->runs.size(), 4u);
  keys->setEnabled(true);
  keys->removeKeyScript("b");
  stage.keyDown(66, 'b', "B");
  EXPECT_EQ(controller->runs.size(), 4u);
  keys->destroy();
  EXPECT_FALSE(keys->hasKeyScript("a"));
}

}  // namespace
}  // namespace vintrel::ui
