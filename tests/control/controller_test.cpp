// The controller's least form: start-up script, script events and processes for actions.
#include <gtest/gtest.h>

#include "control/control_fixture.h"
#include "events/vintrel_event.h"

namespace vintrel::control::testing {
namespace {

TEST_F(ControlTest, LoadRunsACopyOfTheStartUpScriptAsTheTrunk) {
  controller->load();
  EXPECT_EQ(var("started"), "yes");
  auto trunk = processes().trunk();
  ASSERT_NE(trunk, nullptr);  // waits on "never"
  // A copy: the stored script is not the one the process holds.
  EXPECT_EQ(processes().size(), 1u);
  controller->load();  // only once
  EXPECT_EQ(processes().size(), 1u);
}

TEST_F(ControlTest, ScriptEventsRunAsBranchesUnlessTheySayOtherwise) {
  controller->load();
  auto startup = processes().trunk();
  auto clip = std::make_shared<platform::Sprite>();
  runtime->stage().addChild(clip);
  events::VintrelEvent branch(events::VintrelEvent::SCRIPT, xml(R"(<script><wait stageEvent="go"/></script>)"));
  clip->dispatchEvent(branch);
  EXPECT_EQ(processes().size(), 2u);
  EXPECT_EQ(processes().trunk(), startup);
  events::VintrelEvent trunk(events::VintrelEvent::SCRIPT, xml(R"(<script><cache field="t" value="1"/></script>)"), false);
  clip->dispatchEvent(trunk);
  EXPECT_EQ(var("t"), "1");
  EXPECT_TRUE(startup->destroyed());
  EXPECT_EQ(processes().trunk(), nullptr);
  events::VintrelEvent empty(events::VintrelEvent::SCRIPT);
  clip->dispatchEvent(empty);
  EXPECT_EQ(processes().size(), 1u);
}

TEST_F(ControlTest, ProcessXmlUsesTheElementItself) {
  platform::XmlRef script = xml(R"(<script><method define="m"><cache field="x" value="1"/></method></script>)");
  controller->processXML(script);
  EXPECT_EQ(std::string(script.node.first_child().name()), "script");  // renamed in place
  controller->processXML({});
  EXPECT_EQ(processes().counter(), 1u);
}

TEST_F(ControlTest, DefaultStartUpScriptShowsTheMenu) {
  platform::XmlRef s = LeastController::defaultStartUpScript();
  EXPECT_EQ(platform::toXmlString(s.node).find("<menu display=\"show\""), std::string("<script>\n  ").size());
  EXPECT_FALSE(controller->runReservedScript("_undefined"));
  EXPECT_TRUE(controller->runReservedScript("_undefined", s));
  // The menu command never completes: its trunk stays on it.
  ASSERT_NE(processes().trunk(), nullptr);
  EXPECT_FALSE(processes().trunk()->destroyed());
}

}  // namespace
}  // namespace vintrel::control::testing
