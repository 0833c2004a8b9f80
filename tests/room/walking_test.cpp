// Walking and pressing in a real room: the puppet, puppetTween and scroll commands, the floor
// click that walks the avatar along the grid (node script, depth filter, mirrored view), and the
// press road's timings on the manual clock (25 ms a frame).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_events.h"
#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/iui_layers.h"
#include "player/registry.h"
#include "player/ui/action_selector.h"
#include "player/room/float_container.h"
#include "player/room/puppet_layer.h"
#include "player/ui/ui_layer.h"
#include "room/room_rig.h"

namespace vintrel::room {
namespace {
using testing::RoomRig;

// A verb selector that records its calls and, like the disc, closes at the next release anywhere
// through a stage listener added when it opens.
class RecordingSelector : public ui::UILayer, public core::IActionSelector {
 public:
  std::vector<std::string> calls;
  core::IActionSelectable* target = nullptr;
  int staticIndex = -1;
  int verbOnOpen = -1;

  int staticActionIndex() const override { return staticIndex; }
  utils::ObjectPtr actionTargetProps() const override { return target ? target->actionProps() : utils::makeObject(); }
  void activate(core::IActionSelectable* t) override {
    calls.push_back("activate");
    target = t;
    if (staticIndex >= 0) {
      t->setAction(staticIndex);
      staticIndex = -1;
      return;
    }
    if (verbOnOpen >= 0) t->setAction(verbOnOpen);
    if (platform::Stage* s = stage())
      release_ = s->subscribe(platform::MouseEvent::MOUSE_UP, [this](platform::Event&) { deactivate(); });
  }
  void deactivate() override {
    calls.push_back("deactivate");
    release_.reset();
    if (target) target->clearAction(true);
    target = nullptr;
  }

 private:
  platform::Subscription release_;
};

class Walking : public ::testing::Test {
 protected:
  void SetUp() override { r.rig().run("<script><game room=\"Camino:Entrada\" actor=\"Andante\"/></script>"), r.rig().frames(2); }
  PuppetLayer* puppet(const std::string& id) { return dynamic_cast<PuppetLayer*>(r.layer(id)); }
  AvatarLayer* avatar() { return r.room()->avatar(); }
  platform::Stage& stage() { return r.rig().runtime().stage(); }
  void press(double x, double y) {
    stage().pointerMove(x, y);
    stage().pointerDown(x, y);
  }
  void release(double x, double y) { stage().pointerUp(x, y); }
  void click(double x, double y) {
    press(x, y);
    release(x, y);
  }
  std::string log() { return r.rig().var("Log"); }
  int scrollX() { return r.room()->scroll()->scrollX(); }

  RoomRig r;
};

TEST_F(Walking, APuppetTweenTurnsTheAvatarAndWaits) {
  AvatarLayer* a = avatar();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->image(), nullptr);
  EXPECT_EQ(a->turnView(), 3);
  EXPECT_EQ(a->image()->currentFrame(), 1);  // rest3
  r.rig().run("<script><puppetTween target=\"_avatar\" type=\"turn\" to=\"view:5\"/><cache field=\"Log\" add=\"giro\"/></script>");
  EXPECT_EQ(log(), "");
  r.rig().frames(4);
  EXPECT_EQ(a->turnView(), 5);
  EXPECT_EQ(a->image()->currentFrame(), 2);  // rest5
  EXPECT_EQ(log(), "giro");
  // Recorded into the state.
  EXPECT_EQ(a->model()->layerState()->turnView(), 5);
}

TEST_F(Walking, BadWalksCompleteAtOnceAndNeverHang) {
  platform::TraceCapture trace;
  r.rig().run(
      "<script><puppetTween target=\"_avatar\" type=\"move\"/>"
      "<puppetTween target=\"nadie\" type=\"move\" to=\"point:10,10\"/>"
      "<puppetTween target=\"_avatar\" type=\"move\" to=\"position:Nada\"/>"
      "<puppetTween target=\"_avatar\" type=\"move\" to=\"layer:nada\"/>"
      "<puppetTween target=\"_avatar\" type=\"move\" to=\"point:x,y\" waitForComplete=\"0\"/>"
      "<cache field=\"Log\" add=\"fin\"/></script>");
  EXPECT_EQ(log(), "fin");
  EXPECT_TRUE(trace.containsSubstring("Error while trying to create command \"puppetTween\""));
  EXPECT_TRUE(trace.contains("[PuppetTween] could not parse \"targetPoint\""));
}

TEST_F(Walking, AFloorClickWalksTheGridScrollsAtTheNodeAndScalesByDepth) {
  AvatarLayer* a = avatar();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(scrollX(), 0);
  click(1000, 642);
  r.rig().frames(3);
  EXPECT_EQ(a->image()->currentFrame(), 3);  // move3
  EXPECT_LT(a->x(), 600);
  EXPECT_GT(a->x(), 200);
  // At the node "Medio" its script scrolls the room; the depth filter gives 0.925 at y 642.
  for (int i = 0; i < 200 && log().empty(); ++i) r.rig().frames(1);
  EXPECT_EQ(log(), "medio");
  EXPECT_EQ(scrollX(), 420);
  EXPECT_EQ(a->x(), 600);
  EXPECT_DOUBLE_EQ(a->scaleX(), 0.925);
  EXPECT_DOUBLE_EQ(a->rateFilterMatrix(), 0.75);
  for (int i = 0; i < 200 && a->walker().busy(); ++i) r.rig().frames(1);
  EXPECT_EQ(a->x(), 1000);
  EXPECT_EQ(a->y(), 642);
  EXPECT_EQ(a->image()->currentFrame(), 1);  // rest3
  EXPECT_EQ(a->model()->layerState()->x(), 1000);

  // Back west (the view at 420): view 7 is the mirrored view 3, behind the lower floating post.
  click(100, 650);
  r.rig().frames(3);
  EXPECT_EQ(a->turnView(), 1);  // turning 3, 2, 1, 8, 7 on every second frame
  r.rig().frames(7);
  EXPECT_EQ(a->turnView(), 7);
  EXPECT_EQ(a->image()->currentFrame(), 3);
  EXPECT_LT(a->image()->scaleX(), 0);
  for (int i = 0; i < 300 && a->walker().busy(); ++i) r.rig().frames(1);
  EXPECT_EQ(a->x(), 520);
  PuppetLayer* post = puppet("poste");
  ASSERT_NE(post, nullptr);
  FloatContainer* floats = r.room()->floats();
  EXPECT_LT(floats->getChildIndex(a), floats->getChildIndex(post));
}

TEST_F(Walking, ClickActionPressesRepeatWithin300Ms) {
  // The door's action changes rooms: a repeat within 300 ms is a quick exit, at once; else the
  // avatar first walks all the way across the room. The window is another click-action layer;
  // the chest runs no click action, so a press on it in between changes nothing.
  struct Case {
    int framesApart;  // 25 ms each
    double between;   // the view x of a click in between (0: none)
    bool quickExit;
  } cases[] = {{10, 0, true}, {14, 0, false}, {10, 830, false}, {10, 630, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.framesApart) + " " + std::to_string(c.between));
    r.rig().run("<script><game room=\"Camino:Lejos\"/></script>");
    r.rig().frames(20);  // the last case's presses are long past
    ASSERT_EQ(r.rig().roomShown(), "Camino");
    ASSERT_EQ(scrollX(), 420);
    click(1030, 130);
    for (int i = 0; i < c.framesApart; ++i) {
      r.rig().frames(1);
      if (c.between > 0 && i == c.framesApart / 2) click(c.between, 130);
    }
    click(1030, 130);
    r.rig().frames(2);
    EXPECT_EQ(r.rig().roomShown(), c.quickExit ? "Paseo" : "Camino");
  }
}

TEST_F(Walking, ActionsWalkInFrontUnlessTheScriptSaysNot) {
  r.rig().run("<script><game room=\"Camino:Lejos\"/></script>");
  r.rig().frames(2);
  // The window's action says "setCacheVar:WalkTo,false": it runs at once, no walk.
  click(830, 130);
  EXPECT_EQ(log(), "ventana");
  EXPECT_FALSE(avatar()->walker().busy());
  // The door's action walks first (its walk-to point is (150, 690)).
  click(1030, 130);
  EXPECT_EQ(log(), "ventana");
  EXPECT_TRUE(avatar()->walker().busy());
}

TEST_F(Walking, AHoldOpensTheSelectorAndItsVerbRunsBeforeItCloses) {
  auto selector = std::make_shared<RecordingSelector>();
  r.rig().registry().setActionSelector(selector);
  PuppetLayer* chest = puppet("cofre");
  ASSERT_NE(chest, nullptr);
  // The chest on screen (the walks scroll the room at the node "Medio").
  auto x = [this] { return 1050.0 - scrollX(); };
  // 375 ms: a tap, the avatar walks to the chest.
  press(x(), 130);
  r.rig().frames(15);
  release(x(), 130);
  EXPECT_TRUE(selector->calls.empty());
  EXPECT_TRUE(avatar()->walker().busy());
  // 400 ms: the selector opens; the verb chosen on it runs at the release, before it closes.
  selector->verbOnOpen = 1;
  for (int i = 0; i < 300 && avatar()->walker().busy(); ++i) r.rig().frames(1);
  press(x(), 130);
  r.rig().frames(16);
  EXPECT_EQ(selector->calls, (std::vector<std::string>{"activate"}));
  EXPECT_TRUE(chest->actionFocus());
  release(x(), 130);
  EXPECT_EQ(selector->calls, (std::vector<std::string>{"activate", "deactivate"}));
  EXPECT_FALSE(chest->actionFocus());
  // The walk in front has nothing left to do: the verb ran within the release.
  EXPECT_EQ(log(), "medio,usar");
  // A hold released over the selector away from its verbs runs nothing and walks nowhere.
  selector->verbOnOpen = -1;
  selector->calls.clear();
  press(x(), 130);
  r.rig().frames(16);
  release(x(), 130);
  EXPECT_EQ(selector->calls, (std::vector<std::string>{"activate", "deactivate"}));
  EXPECT_FALSE(avatar()->walker().busy());
  EXPECT_EQ(log(), "medio,usar");
  // Leaving the layer stops the hold timer: no selector.
  selector->calls.clear();
  press(x(), 130);
  stage().pointerMove(1200, 400);
  r.rig().frames(20);
  EXPECT_TRUE(selector->calls.empty());
  release(1200, 400);
  // The bar's verb runs at the press.
  selector->staticIndex = 0;
  ui::ActionSelect::setMode(ui::ActionSelectMode::STATIC);
  click(x(), 130);
  ui::ActionSelect::setMode(ui::ActionSelectMode::DYNAMIC);
  EXPECT_EQ(selector->calls, (std::vector<std::string>{"activate"}));
  EXPECT_FALSE(chest->actionFocus());
  EXPECT_EQ(chest->actionProps()->get("tipo").toText(), "mueble");
}

TEST_F(Walking, APuppetActionEndsTheTrunkThatCalledIt) {
  r.rig().run("<script><puppet target=\"Intro\" callAction=\"0\"/><cache field=\"Log\" add=\"despues\"/></script>");
  EXPECT_EQ(log(), "intro");
  r.rig().frames(50);
  EXPECT_EQ(log(), "intro,intro2");
  // In a branch the command goes on.
  r.rig().run("<script><puppet target=\"Intro\" callAction=\"z\" visualState=\"speak\"/><cache field=\"Log\" add=\"rama\"/></script>", true);
  EXPECT_EQ(log(), "intro,intro2,rama");
}

TEST_F(Walking, ScrollJumpsOrTweensWithinTheRange) {
  r.rig().run("<script><scroll to=\"1700,y\"/><cache field=\"Log\" add=\"uno\"/></script>");
  EXPECT_EQ(scrollX(), 420);
  EXPECT_EQ(log(), "uno");
  r.rig().run("<script><scroll by=\"-200,0\" seconds=\"1\"/><cache field=\"Log\" add=\"dos\"/></script>");
  r.rig().frames(20);
  EXPECT_GT(scrollX(), 220);
  EXPECT_LT(scrollX(), 420);
  EXPECT_EQ(log(), "uno");
  r.rig().frames(25);
  EXPECT_EQ(scrollX(), 220);
  EXPECT_EQ(log(), "uno,dos");
}

}  // namespace
}  // namespace vintrel::room
