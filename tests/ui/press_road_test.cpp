// The verb disc and bar with the room's own press targets: a puppet layer of the fixture room.
#include <gtest/gtest.h>

#include "platform/frame_loop.h"
#include "pointer_rig.h"

namespace vintrel::ui::testing {
namespace {

// The box of the room "Sala" lies at (300..380, 300..380).
struct RoadRig : PointerRig {
  explicit RoadRig(const std::string& settings = "") : PointerRig(settings) {
    run(R"(<script><game room="Sala:Centro"/></script>)");
    frames(5);
  }
  // Milliseconds on the manual clock, in one tick at the end.
  void wait(int ms) {
    platform::Runtime& rt = rig().runtime();
    rt.manualClock()->advance(ms);
    rt.loop().tick();
  }
};

TEST(PressRoad, A399MsHoldIsATapAnd400MsOpenTheDisc) {
  RoadRig r;
  ActionSelect& disc = r.selector();
  r.move(340, 340);
  r.press(340, 340);
  r.wait(399);
  EXPECT_FALSE(disc.hasTarget());
  r.release(340, 340);
  EXPECT_FALSE(disc.hasTarget());
  EXPECT_EQ(r.var("Ran"), "");

  r.press(340, 340);
  r.wait(400);
  ASSERT_TRUE(disc.hasTarget());
  EXPECT_EQ(disc.x(), 340);
  EXPECT_EQ(disc.scaleX(), -3);  // left of the middle: mirrored
  EXPECT_EQ(r.context().text(), "box");
  r.ms(400);  // the disc grows to full size
  // "action_1" of the mirrored disc: (-13, 8) x 3 mirrored is (+39, +24).
  r.move(341, 340);
  r.move(379, 364);
  EXPECT_EQ(r.context().text(), "Talk to box");
  r.release(379, 364);  // the box runs the verb before the disc lets it go
  EXPECT_EQ(r.var("Ran"), "caja:act1");
  EXPECT_FALSE(disc.hasTarget());
  EXPECT_FALSE(disc.active());
}

TEST(PressRoad, AReleaseOffTheVerbsRunsNothing) {
  RoadRig r;
  r.move(340, 340);
  r.press(340, 340);
  r.wait(400);
  ASSERT_TRUE(r.selector().hasTarget());
  r.ms(400);
  r.move(341, 341);
  r.release(341, 341);
  EXPECT_EQ(r.var("Ran"), "");
  EXPECT_FALSE(r.selector().hasTarget());
}

TEST(PressRoad, TheBarRunsItsVerbAtThePressAndGoesIdle) {
  RoadRig r("<actionMode>static</actionMode>");
  auto* bar = dynamic_cast<ActionSelectStatic*>(&r.selector());
  ASSERT_NE(bar, nullptr);
  bar->select("action_2");
  r.move(340, 340);
  EXPECT_EQ(r.context().text(), "Use box");
  r.press(340, 340);
  EXPECT_EQ(r.var("Ran"), "caja:act2");
  EXPECT_EQ(bar->staticActionIndex(), -1);
  EXPECT_EQ(r.context().staticVerb(), "");
  r.release(340, 340);
}

}  // namespace
}  // namespace vintrel::ui::testing
