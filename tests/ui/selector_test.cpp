// The verb disc and the verb bar on the real display root, serving a recording target.
#include <gtest/gtest.h>

#include "player/core/action_properties.h"
#include "pointer_rig.h"

namespace vintrel::ui::testing {
namespace {

class RecordingTarget : public platform::EventDispatcher, public core::IActionSelectable {
 public:
  utils::ObjectPtr actionProps() const override { return core::ActionProperties::create("puppet", "door"); }
  void setAction(int index) override { calls.push_back("set:" + std::to_string(index)); }
  void clearAction(bool releaseFocus) override { calls.push_back(releaseFocus ? "clear:focus" : "clear"); }
  std::vector<std::string> take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// The verb disc opened over a target with the pointer at (800, 400), its fade-in over.
struct OpenVerbDisc : ::testing::Test {
  PointerRig r;
  ActionSelectDynamic* disc = dynamic_cast<ActionSelectDynamic*>(&r.selector());
  std::shared_ptr<RecordingTarget> target = std::make_shared<RecordingTarget>();
  void SetUp() override {
    r.move(800, 400);
    disc->activate(target.get());
    r.ms(300);
  }
};

TEST(VerbDisc, OpensAtThePointerMirroredLeftOfTheMiddle) {
  PointerRig r;
  auto* disc = dynamic_cast<ActionSelectDynamic*>(&r.selector());
  ASSERT_NE(disc, nullptr);
  auto target = std::make_shared<RecordingTarget>();
  EXPECT_EQ(disc->actionTargetProps()->size(), 0u);
  EXPECT_NE(disc->actionTargetProps(), disc->actionTargetProps());  // a new one each time
  EXPECT_EQ(disc->scaleValue(), 0);
  EXPECT_FALSE(disc->visibility());
  struct Case {
    double x;
    double scaleX;
  };
  for (const Case& c : {Case{640, 3}, Case{639, -3}, Case{1000, 3}, Case{0, -3}}) {
    r.move(c.x, 300);
    disc->activate(target.get());
    EXPECT_EQ(disc->scaleX(), c.scaleX) << c.x;
    EXPECT_EQ(disc->x(), c.x);
    EXPECT_EQ(disc->y(), 300);
    EXPECT_TRUE(disc->active());
    EXPECT_EQ(disc->actionTargetProps()->get("target").toText(), "door");
    disc->activate(std::make_shared<RecordingTarget>().get());  // ignored while open
    EXPECT_EQ(disc->target(), target.get());
    disc->deactivate();
    EXPECT_FALSE(disc->hasTarget());
    EXPECT_EQ(target->take(), Calls{"clear:focus"});
  }
  r.ms(300);
  EXPECT_EQ(disc->scaleValue(), 0);
}

TEST_F(OpenVerbDisc, SlidingOverTheVerbsAndReleasing) {
  EXPECT_EQ(disc->scaleValue(), 1);
  r.move(801, 400);  // on the disc, off the verbs
  r.move(800, 355);  // "action_0"
  EXPECT_EQ(target->take(), Calls{"set:0"});
  EXPECT_TRUE(r.cursor().hover());
  r.move(839, 424);  // straight on to "action_2"
  EXPECT_EQ(target->take(), (Calls{"clear", "set:2"}));
  r.move(800, 400);
  EXPECT_EQ(target->take(), Calls{"clear"});  // the focus stays
  EXPECT_FALSE(r.cursor().hover());
  r.move(800, 460);  // "action_" has no number: nothing
  EXPECT_EQ(target->take(), Calls{});
  EXPECT_TRUE(disc->hasTarget());
  r.release(800, 460);
  EXPECT_EQ(target->take(), Calls{"clear:focus"});
  EXPECT_FALSE(disc->hasTarget());
  EXPECT_FALSE(disc->active());
  r.ms(300);
  EXPECT_FALSE(disc->visibility());
}

TEST_F(OpenVerbDisc, SlidingOffClosesAtOnce) {
  r.move(801, 400);
  r.move(800, 355);
  target->take();
  r.move(800, 520);  // off the drawn disc (radius 78)
  EXPECT_EQ(target->take(), (Calls{"clear", "clear:focus"}));
  EXPECT_FALSE(disc->hasTarget());
  // A target that goes away is let go without a call.
  disc->activate(target.get());
  target.reset();
  disc->deactivate();
  EXPECT_FALSE(disc->active());
}

TEST_F(OpenVerbDisc, TheArtIsCentredOnTheLayerAndDrawnInItsColours) {
  r.move(100, 100);  // the pointer off the disc
  disc->activate(target.get());
  EXPECT_EQ(r.pixel(800, 355), 0xFF0000u);
  EXPECT_EQ(r.pixel(761, 424), 0x00FF00u);
  EXPECT_EQ(r.pixel(839, 424), 0x0000FFu);
}

TEST(VerbBar, AClickSelectsTheVerbAndTheNextTargetConsumesIt) {
  PointerRig r("<actionMode>static</actionMode>");
  auto* bar = dynamic_cast<ActionSelectStatic*>(&r.selector());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->active());
  bar->setPosition(platform::Point{400, 400});
  auto target = std::make_shared<RecordingTarget>();
  r.click(400, 355);
  EXPECT_EQ(bar->staticActionIndex(), 0);
  EXPECT_EQ(r.context().staticVerb(), "Look at");
  r.click(439, 424);  // a new click replaces the verb
  EXPECT_EQ(bar->staticActionIndex(), 2);
  EXPECT_EQ(r.context().text(), "Use");
  bar->activate(target.get());
  EXPECT_EQ(target->take(), Calls{"set:2"});
  EXPECT_EQ(bar->staticActionIndex(), -1);
  EXPECT_EQ(r.context().staticVerb(), "");
  bar->deactivate();
  EXPECT_EQ(target->take(), Calls{"clear:focus"});
  // A button without a number selects no verb; a verb beyond the responses has no title.
  r.click(400, 460);
  EXPECT_EQ(bar->staticActionIndex(), -1);
  bar->select("action_7_x");
  EXPECT_EQ(bar->staticActionIndex(), 7);
  EXPECT_EQ(r.context().staticVerb(), "");
  bar->activate(target.get());
  EXPECT_EQ(target->take(), Calls{"set:7"});
  EXPECT_TRUE(bar->active());  // the bar stays shown
}

}  // namespace
}  // namespace vintrel::ui::testing
