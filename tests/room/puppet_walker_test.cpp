// The puppet walker on a puppet of its own, frame by frame: turns, straight moves, grid walks with
// their node scripts and contexts, skips, stop and resume, and walks that change under a script.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/events/puppet_event.h"
#include "player/geom/grid.h"
#include "player/room/grid_activity.h"
#include "player/room/puppet_walker.h"

namespace vintrel::room {
namespace {

using geom::Point;
using geom::PuppetTween;

struct Heard {
  std::string at, from, to;
  int inbound, outbound;
  bool calling;
};

class FakePuppet : public PuppetWalker::Puppet {
 public:
  FakePuppet() : display(platform::Sprite::create()) {
    done = display->subscribe(events::PuppetEvent::TWEEN_COMPLETE, [this](platform::Event&) {
      ++completions;
      if (onComplete) onComplete();
    });
  }
  platform::EventDispatcher& walkerDisplay() override { return *display; }
  std::shared_ptr<const void> walkerKeepAlive() override { return display; }
  std::string walkerName() const override { return "figura"; }
  Point walkerPosition() const override { return pos; }
  void walkerPlace(const Point& p) override { pos = p; }
  int walkerView() const override { return view; }
  double walkerSpeed() const override { return speed; }
  double walkerRate() const override { return rate; }
  void walkerRest(int v) override {
    if (v > -1) view = v;
    frames.push_back("rest" + std::to_string(view));
  }
  void walkerMove(int v) override {
    if (v > -1) view = v;
    frames.push_back("move" + std::to_string(view));
  }
  void walkerRecord() override { ++records; }
  void walkerGridSegment(const geom::FilterPole& pole) override { segments.push_back(pole); }
  const geom::Grid* walkerGrid() const override { return grid.get(); }
  std::optional<Point> walkerPositionPoint(const std::string& id) const override {
    if (id == "Puerta") return Point{100, 0};
    return std::nullopt;
  }
  std::optional<std::pair<Point, int>> walkerLayerTarget(const std::string& id) const override {
    if (id == "mesa") return std::make_pair(Point{50, 0}, 5);
    return std::nullopt;
  }
  void walkerScript(const platform::XmlRef& script) override {
    const std::string name = script.node.attribute("name").value();
    heard.push_back({GridActivity::atNodeName, GridActivity::fromNodeName, GridActivity::toNodeName,
                     GridActivity::inboundTurn, GridActivity::outboundTurn, GridActivity::callingGrid});
    if (onScript) onScript(name);
  }

  std::shared_ptr<platform::Sprite> display;
  platform::Subscription done;
  Point pos{0, 0};
  int view = 3;
  double speed = 10, rate = 1;
  int completions = 0, records = 0;
  std::vector<std::string> frames;
  std::vector<geom::FilterPole> segments;
  std::vector<Heard> heard;
  std::shared_ptr<geom::Grid> grid;
  std::function<void(const std::string&)> onScript;
  std::function<void()> onComplete;
};

class Walk : public ::testing::Test {
 protected:
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) stage->broadcastEnterFrame();
  }
  static PuppetTween point(const std::string& type, Point p, bool grid = false) {
    PuppetTween t(type, p, std::nullopt, std::nullopt, grid);
    return t;
  }
  static PuppetTween toView(int v) {
    PuppetTween t(PuppetTween::TURN, Point{0, 0});
    t.goalTurnView = v;
    return t;
  }
  // Nodes a (0,0), b (100,0), e (100,0) on b's point, c (100,100), joined a-b-e-c; a, b, e and
  // c carry scripts named after them (a's is the departure), c a scale pole.
  void buildGrid() {
    puppet.grid = std::make_shared<geom::Grid>("main");
    std::vector<platform::XmlDocPtr> docs;
    auto script = [&docs](const std::string& name) {
      docs.push_back(platform::parseMarkup("<script name=\"" + name + "\"><wait/></script>"));
      return docs.back()->document_element();
    };
    geom::Node a("a", 0, 0, "A"), b("b", 100, 0, "B"), e("e", 100, 0, "E"), c("c", 100, 100, "C");
    a.addNeighbor("b");
    b.addNeighbor("e");
    e.addNeighbor("c");
    for (geom::Node* n : {&a, &b, &e, &c}) n->setScript(script(n->id()));
    c.filter().scale = 0.8;
    c.filter().scaleEnabled = true;
    for (geom::Node* n : {&a, &b, &e, &c}) puppet.grid->addNode(*n);
  }

  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(1280, 752);
  FakePuppet puppet;
  PuppetWalker walker{puppet};
};

TEST_F(Walk, TurnsOneViewEverySecondFrameTheShorterWay) {
  struct Case {
    int from, to;
    std::vector<int> views;  // the view after each frame until the completion
  } cases[] = {
      {3, 7, {2, 2, 1, 1, 8, 8, 7, 7}},
      {7, 3, {8, 8, 1, 1, 2, 2, 3, 3}},
      {5, 1, {6, 6, 7, 7, 8, 8, 1, 1}},
      {1, 6, {8, 8, 7, 7, 6, 6}},
      {4, 5, {5}},  // adjacent: taken in the first frame, which ends the turn
      {1, 8, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    puppet.view = c.from;
    puppet.completions = 0;
    ASSERT_EQ(walker.frameCount(), 0);
    walker.queue(toView(c.to));
    EXPECT_EQ(puppet.completions, 0);
    for (std::size_t i = 0; i < c.views.size(); ++i) {
      frame();
      EXPECT_EQ(puppet.view, c.views[i]) << "frame " << i + 1;
      EXPECT_EQ(puppet.completions, i + 1 == c.views.size() ? 1 : 0) << "frame " << i + 1;
    }
    EXPECT_FALSE(walker.busy());
    // The counter is never reset: line the next case up on an even frame.
    if (walker.frameCount() == 1) {
      puppet.view = 2;
      walker.queue(toView(3));
      frame();
    }
  }
  // Facing the goal already: complete within the call.
  puppet.completions = 0;
  walker.queue(toView(3));
  EXPECT_EQ(puppet.completions, 1);
}

TEST_F(Walk, AStraightMoveStepsAtItsSpeedAndLandsOnTheGoal) {
  PuppetTween t = point(PuppetTween::MOVE, {35, 0});
  t.goalTurnView = 7;  // off the grid a given view is shown while walking
  walker.queue(t);
  EXPECT_EQ(puppet.frames.back(), "move7");
  std::vector<double> xs;
  for (int i = 0; i < 4; ++i) {
    frame();
    xs.push_back(puppet.pos.x);
  }
  EXPECT_EQ(xs, (std::vector<double>{10, 20, 30, 35}));
  EXPECT_EQ(puppet.completions, 1);
  EXPECT_EQ(puppet.frames.back(), "rest7");
  EXPECT_GE(puppet.records, 1);
  // The rate filter scales the step.
  puppet.rate = 0.5;
  walker.queue(point(PuppetTween::MOVE, {35, 20}));
  frame();
  EXPECT_DOUBLE_EQ(puppet.pos.y, 5);
  // Where the puppet stands already: nothing to do, complete within the call.
  puppet.completions = 0;
  walker.queue(point(PuppetTween::MOVE, puppet.pos));
  EXPECT_EQ(puppet.completions, 1);
}

TEST_F(Walk, AMoveThatCannotAdvanceArrivesAtOnceWithAWarning) {
  for (double speed : {0.0, std::nan("")}) {
    platform::TraceCapture trace;
    puppet.speed = speed;
    puppet.pos = {0, 0};
    puppet.completions = 0;
    walker.queue(point(PuppetTween::MOVE, {100, 40}));
    frame();
    EXPECT_EQ(puppet.pos.x, 100);
    EXPECT_EQ(puppet.pos.y, 40);
    EXPECT_EQ(puppet.completions, 1);
    EXPECT_TRUE(trace.containsSubstring("puppet \"figura\" cannot advance"));
  }
}

TEST_F(Walk, UnresolvedTargetsCompleteWithinTheCall) {
  walker.queue(PuppetTween(PuppetTween::MOVE, std::nullopt, std::string("Nadie")));
  EXPECT_EQ(puppet.completions, 1);
  walker.queue(PuppetTween(PuppetTween::MOVE, std::nullopt, std::nullopt, std::string("nada")));
  EXPECT_EQ(puppet.completions, 2);
  // Known ones resolve: the position's point, the layer's walk-to point.
  walker.queue(PuppetTween(PuppetTween::MOVE, std::nullopt, std::string("Puerta")));
  EXPECT_EQ(walker.record()->goalMovePoint->x, 100);
}

TEST_F(Walk, AGridWalkTurnsPerSegmentAndStartsNodeScriptsWithTheirContext) {
  buildGrid();
  puppet.view = 5;
  walker.queue(point(PuppetTween::MOVE, {100, 100}, true));
  // The departure from a, the path's first node: seen while it starts.
  ASSERT_EQ(puppet.heard.size(), 1u);
  EXPECT_EQ(puppet.heard[0].at, "A");
  EXPECT_EQ(puppet.heard[0].from, "");
  EXPECT_EQ(puppet.heard[0].to, "B");
  EXPECT_EQ(puppet.heard[0].inbound, -1);
  EXPECT_EQ(puppet.heard[0].outbound, 3);
  EXPECT_TRUE(puppet.heard[0].calling);
  EXPECT_FALSE(GridActivity::callingGrid);  // reset right after the start
  // Turn 5 -> 3 (two changes, four frames), then ten frames east to b.
  frame(4);
  EXPECT_EQ(puppet.view, 3);
  frame(10);
  EXPECT_EQ(puppet.pos.x, 100);
  ASSERT_EQ(puppet.heard.size(), 2u);
  EXPECT_EQ(puppet.heard[1].at, "B");
  EXPECT_EQ(puppet.heard[1].from, "A");
  EXPECT_EQ(puppet.heard[1].to, "E");
  EXPECT_EQ(puppet.heard[1].inbound, 7);
  // e stands on b's point: no turn toward it, and its move is passed over without its script.
  // Turn 3 -> 5, then south to c, which re-poles the grid filter toward its scale.
  frame(4);
  EXPECT_EQ(puppet.view, 5);
  ASSERT_FALSE(puppet.segments.empty());
  EXPECT_DOUBLE_EQ(puppet.segments.back().scale, 0.8);
  frame(10);
  EXPECT_EQ(puppet.pos.y, 100);
  ASSERT_EQ(puppet.heard.size(), 3u);
  EXPECT_EQ(puppet.heard[2].at, "C");
  EXPECT_EQ(puppet.heard[2].from, "E");
  EXPECT_EQ(puppet.heard[2].to, "");
  EXPECT_EQ(puppet.heard[2].inbound, 1);
  EXPECT_EQ(puppet.heard[2].outbound, -1);
  EXPECT_EQ(puppet.completions, 1);
  EXPECT_FALSE(walker.busy());
}

TEST_F(Walk, SkipsPutThePuppetWhereTheWalkEnds) {
  // A straight move just started.
  walker.queue(point(PuppetTween::MOVE, {300, 0}));
  frame();
  walker.skip();
  EXPECT_EQ(puppet.pos.x, 300);
  EXPECT_FALSE(walker.busy());
  // A turn before its first frame.
  puppet.view = 3;
  walker.queue(toView(7));
  walker.skip();
  EXPECT_EQ(puppet.view, 7);
  // A moveThenTurn to a layer whose turn-to view is 5: on the walk-to point facing down.
  walker.queue(PuppetTween(PuppetTween::MOVE_THEN_TURN, std::nullopt, std::nullopt, std::string("mesa"), false));
  frame(2);
  walker.skip();
  EXPECT_EQ(puppet.pos.x, 50);
  EXPECT_EQ(puppet.pos.y, 0);
  EXPECT_EQ(puppet.view, 5);
  // No event and no script for any skip.
  EXPECT_EQ(puppet.completions, 0);
  frame(5);
  EXPECT_EQ(puppet.completions, 0);
}

TEST_F(Walk, StopRestsTheMoveAndResumeGoesOnAlongTheSameLine) {
  walker.queue(point(PuppetTween::MOVE, {100, 0}));
  frame(3);
  walker.stop();
  EXPECT_EQ(puppet.frames.back(), "rest3");
  frame(5);
  EXPECT_EQ(puppet.pos.x, 30);
  walker.resume();
  EXPECT_EQ(puppet.frames.back(), "move3");
  frame(7);
  EXPECT_EQ(puppet.pos.x, 100);
  EXPECT_EQ(puppet.completions, 1);
}

TEST_F(Walk, AScriptThatReplacesItsOwnWalkLeavesNothingOfTheOldOne) {
  buildGrid();
  puppet.pos = {0, 0};
  puppet.view = 3;
  // At b's arrival the script sends the puppet straight to (100, -50).
  puppet.onScript = [this](const std::string& name) {
    if (name == "b") walker.queue(point(PuppetTween::MOVE, {100, -50}));
  };
  walker.queue(point(PuppetTween::MOVE, {100, 100}, true));
  frame(10);
  ASSERT_EQ(puppet.pos.x, 100);
  frame(5);
  EXPECT_EQ(puppet.pos.y, -50);
  EXPECT_EQ(puppet.completions, 1);
  frame(20);
  EXPECT_EQ(puppet.pos.y, -50);
  EXPECT_EQ(puppet.heard.size(), 2u);  // a and b only: c's step was dropped
  // A departure script that clears the walk: nothing is built.
  puppet.onScript = [this](const std::string& name) {
    if (name == "a") walker.clear();
  };
  puppet.pos = {0, 0};
  walker.queue(point(PuppetTween::MOVE, {100, 100}, true));
  EXPECT_FALSE(walker.busy());
  frame(30);
  EXPECT_EQ(puppet.pos.x, 0);
  // A script that stops the walker at an arrival: the walk waits for the resume.
  puppet.onScript = [this](const std::string& name) {
    if (name == "b") walker.stop();
  };
  walker.queue(point(PuppetTween::MOVE, {100, 100}, true));
  frame(20);
  EXPECT_EQ(puppet.pos.x, 100);
  EXPECT_EQ(puppet.pos.y, 0);
  walker.resume();
  frame(20);
  EXPECT_EQ(puppet.pos.y, 100);
}

TEST_F(Walk, ACompletionListenerMayQueueTheNextWalk) {
  int chained = 0;
  puppet.onComplete = [&] {
    if (chained++ == 0) walker.queue(point(PuppetTween::MOVE, {0, 20}));
  };
  walker.queue(point(PuppetTween::MOVE, {10, 0}));
  frame(1);
  EXPECT_EQ(puppet.pos.x, 10);
  frame(3);
  EXPECT_EQ(puppet.pos.y, 20);
  EXPECT_EQ(puppet.completions, 2);
}

}  // namespace
}  // namespace vintrel::room
