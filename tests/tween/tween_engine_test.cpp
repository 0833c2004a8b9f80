/*
 * Runs tweens on a manual clock and checks where values stand, which callbacks have run and what
 * handles report after a known number of frames. A frame is 25 ms, so one second is 40 frames and
 * the counts below follow from the durations. A test hands a target and its parameters to the
 * engine, steps the loop with frames() and reads the target back. The later tests cover an engine
 * without a loop, the choice of the current engine, and throws, whose end and length can be
 * planned without a target.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "tween_fixture.h"

using namespace vintrel::tween;
using vintrel::platform::TraceCapture;
using tween_test::TweenFixture;

namespace {

// A target that is not a display object.
struct Channel {
  double volume = 1;
  // Counts the setter calls made through the registered property, so a test can tell how often the
  // engine wrote the value.
  int sets = 0;
};

using EngineTest = TweenFixture;

}  // namespace

// The start of 0.1 matters: computing 0.1 + (100.3 - 0.1) need not give exactly 100.3, so the
// exact comparison holds only if the goal itself is stored.
TEST_F(EngineTest, ReachesTheGoalExactlyAtTheLastStep) {
  // An overshooting curve and an awkward goal: the last step sets the goal itself, and not before.
  auto s = sprite();
  s->setX(0.1);
  int completed = 0;
  TweenParams p;
  p.to("x", 100.3).to("rotation", -45);
  p.ease = ease::backOut;
  p.onComplete = [&] { ++completed; };
  engine.to(s, 1.0, p);
  // 975 of the 1000 ms: the tween still follows its curve, so neither the goal nor the completion
  // may be there yet.
  frames(39);
  EXPECT_EQ(completed, 0);
  EXPECT_NE(s->x(), 100.3);
  frames(1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(s->x(), 100.3);
  EXPECT_EQ(s->rotation(), -45);
  EXPECT_EQ(engine.activeCount(), 0u);
  // More frames after the end show that a finished tween is dropped and can't complete twice.
  frames(5);
  EXPECT_EQ(completed, 1);
}

TEST_F(EngineTest, ValuesFollowTheCurveOnTheClock) {
  auto s = sprite();
  TweenParams p;
  p.to("y", 200).to("alpha", 0).to("scaleX", 3).to("scaleY", 0.5);
  p.ease = ease::linear;
  engine.to(s, 0.5, p);
  frames(10);  // 250 ms of 500
  // Half-way along a straight line: y from 0 to 200 is 100, alpha from 1 to 0 is 0.5, scaleX from
  // 1 to 3 is 2 and scaleY from 1 to 0.5 is 0.75.
  EXPECT_DOUBLE_EQ(s->y(), 100);
  EXPECT_DOUBLE_EQ(s->alpha(), 0.5);
  EXPECT_DOUBLE_EQ(s->scaleX(), 2);
  EXPECT_DOUBLE_EQ(s->scaleY(), 0.75);
}

TEST_F(EngineTest, DefaultCurveIsTheQuadraticEaseOut) {
  auto s = sprite();
  engine.to(s, 1.0, TweenParams{}.to("x", 100));
  frames(20);
  // The curve takes elapsed time, start, change and duration in that order: 0.5 s into 1 s, from 0
  // by 100, which a quadratic ease-out puts at 75, not 50.
  EXPECT_DOUBLE_EQ(s->x(), ease::quadOut(0.5, 0, 100, 1));
}

TEST_F(EngineTest, KillTweensOfLeavesValuesWhereTheyStandWithoutCompletion) {
  auto s = sprite();
  auto other = sprite();
  int completed = 0, otherCompleted = 0;
  TweenParams p;
  p.to("x", 100);
  p.ease = ease::linear;
  p.onComplete = [&] { ++completed; };
  engine.to(s, 1.0, p);
  // Copied before the completion is replaced, so both tweens share goal and curve and differ in
  // the counter they raise.
  TweenParams q = p;
  q.onComplete = [&] { ++otherCompleted; };
  engine.to(other, 1.0, q);
  frames(10);
  engine.killTweensOf(s);
  EXPECT_DOUBLE_EQ(s->x(), 25);
  EXPECT_FALSE(engine.isTweening(s));
  // 50 frames in all, past the end of both tweens: a killed tween that was still queued would have
  // moved x or completed by now.
  frames(40);
  EXPECT_DOUBLE_EQ(s->x(), 25);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(otherCompleted, 1);  // other targets are untouched
  EXPECT_EQ(other->x(), 100);
}

TEST_F(EngineTest, NewerTweenTakesThePropertyFromTheOlder) {
  auto s = sprite();
  std::vector<std::string> done;
  TweenParams first;
  first.to("x", 100).to("y", 100);
  first.ease = ease::linear;
  first.onComplete = [&] { done.push_back("first"); };
  Tween older = engine.to(s, 1.0, first);
  frames(20);  // x = y = 50
  TweenParams second;
  second.to("x", 0);
  second.ease = ease::linear;
  second.onComplete = [&] { done.push_back("second"); };
  // The newer tween claims x as soon as it is made, not at its first step, so the older one's
  // property list is already down to y.
  engine.to(s, 0.5, second);
  EXPECT_EQ(older.properties(), std::vector<std::string>{"y"});
  // The older tween keeps its own clock: 30 of its 40 frames put y at 75, while the newer one is
  // at 10 of its 20.
  frames(10);
  EXPECT_DOUBLE_EQ(s->x(), 25);  // 50 -> 0 half-way; the older tween no longer drives x
  EXPECT_DOUBLE_EQ(s->y(), 75);
  frames(10);
  // Both end on the same frame, the older at 1.0 s and the newer at 0.5 + 0.5 s, so the list also
  // fixes the order: the older completes first.
  EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(s->x(), 0);
  EXPECT_EQ(s->y(), 100);
}

TEST_F(EngineTest, AnOlderTweenLeftWithNothingStillCompletesOnTime) {
  // Someone waiting for the older tween is not left waiting.
  auto s = sprite();
  int olderDone = 0;
  TweenParams a;
  a.to("alpha", 0);
  a.onComplete = [&] { ++olderDone; };
  Tween older = engine.to(s, 1.0, a);
  frames(4);
  engine.to(s, 2.0, TweenParams{}.to("alpha", 1));
  EXPECT_TRUE(older.properties().empty());
  // 4 + 35 = 39 frames, one short of the older tween's second. Losing its last property neither
  // ends it early nor stops its clock.
  frames(35);
  EXPECT_EQ(olderDone, 0);
  frames(1);
  EXPECT_EQ(olderDone, 1);
  // The newer tween has run 36 of its 80 frames.
  EXPECT_LT(s->alpha(), 1);  // the newer one still runs
}

TEST_F(EngineTest, DelayedTweenStartsFromTheValueAtItsStartAndKeepsNewerOnes) {
  auto s = sprite();
  TweenParams delayed;
  delayed.to("x", 100);
  delayed.ease = ease::linear;
  delayed.delay = 0.5;
  bool started = false;
  delayed.onStart = [&] { started = true; };
  Tween d = engine.to(s, 0.5, delayed);
  // Moved after the tween was made but during its delay. A start value read at creation would be
  // 0, and the half-way check below would then see 50 instead of 80.
  s->setX(60);
  // The delay of 0.5 s is 20 frames: nothing may happen on the 19th, and onStart comes with the
  // 20th.
  frames(19);
  EXPECT_FALSE(started);
  EXPECT_EQ(s->x(), 60);
  frames(1);
  EXPECT_TRUE(started);
  frames(10);
  EXPECT_DOUBLE_EQ(s->x(), 80);  // 60 -> 100 half-way

  // An older delayed tween does not take a property from a newer one when it starts.
  auto t = sprite();
  TweenParams old;
  old.to("y", 500).to("x", 7);
  old.delay = 0.25;
  Tween o = engine.to(t, 1.0, old);
  // Made second but running first, since it has no delay. Creation order decides who owns y, not
  // the order of starting.
  engine.to(t, 1.0, TweenParams{}.to("y", -10));
  EXPECT_EQ(o.properties(), std::vector<std::string>{"x"});
  // 60 frames outlast both tweens, the longer of which needs 10 for its delay and 40 to run. Had
  // the older one taken y back, it would stand at 500.
  frames(60);
  EXPECT_EQ(t->y(), -10);
  EXPECT_EQ(t->x(), 7);
}

TEST_F(EngineTest, ZeroSecondTweensEndAtTheirFirstStepOrAtStart) {
  auto s = sprite();
  int done = 0;
  TweenParams p;
  p.to("x", 5);
  p.onComplete = [&] { ++done; };
  // Without the flag even a tween of 0 seconds waits for a frame: the call itself changes nothing
  // and runs no callback.
  engine.to(s, 0, p);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(s->x(), 0);
  frames(1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(s->x(), 5);

  p.to("x", 9);
  // With the flag the goal is set and the completion run inside the call, so no frame is needed
  // before the checks.
  engine.to(s, 0, p, /*zeroEndsAtStart=*/true);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(s->x(), 9);

  // Negative and unreadable durations count as 0.
  p.to("x", 11);
  engine.to(s, -3, p, true);
  EXPECT_EQ(s->x(), 11);
  p.to("x", 12);
  engine.to(s, std::nan(""), p, true);
  EXPECT_EQ(s->x(), 12);
  // One completion for each of the four tweens started from p, the last two with durations of -3
  // and NaN.
  EXPECT_EQ(done, 4);
}

TEST_F(EngineTest, ATweenWhoseTargetGoesStopsSilently) {
  auto s = sprite();
  int done = 0, updates = 0;
  TweenParams p;
  p.to("x", 100);
  p.onUpdate = [&] { ++updates; };
  p.onComplete = [&] { ++done; };
  Tween t = engine.to(s, 1.0, p);
  frames(5);
  EXPECT_EQ(updates, 5);
  // Drops the owning pointer of the test. The engine does not keep a target alive, so the tween
  // ends here without its completion, and the handle turns inactive.
  s.reset();
  frames(50);
  EXPECT_EQ(updates, 5);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(t.active());
  t.complete();  // nothing left to do
  EXPECT_EQ(done, 0);
}

TEST_F(EngineTest, CallbacksMayHoldTheirTargetWithoutLeaking) {
  auto s = sprite();
  std::weak_ptr<vintrel::platform::Sprite> weak = s;
  TweenParams p;
  p.to("x", 1);
  // The tween now owns its target through the callback, so the sprite lives until the engine lets
  // the callback go.
  p.onComplete = [s] {};
  // Moved, not copied: a callback left behind in p would hold the sprite to the end of the test,
  // and the weak pointer could not expire.
  engine.to(s, 0.1, std::move(p));
  s.reset();
  EXPECT_FALSE(weak.expired());
  // 0.1 s is 4 frames. Ending the tween releases its callbacks and, with them, the last owner of
  // the sprite.
  frames(4);
  EXPECT_TRUE(weak.expired());
}

TEST_F(EngineTest, AutoAlphaHidesAtZeroAndShowsAboveIt) {
  auto s = sprite();
  TweenParams out;
  out.autoAlpha = 0;
  out.to("alpha", 0.7);  // autoAlpha takes the place of an alpha goal
  engine.to(s, 0.25, out);
  // Half-way: alpha is on its way down but above 0, so the sprite must still show.
  frames(5);
  EXPECT_TRUE(s->visible());
  frames(5);
  EXPECT_EQ(s->alpha(), 0);
  EXPECT_FALSE(s->visible());

  TweenParams in;
  in.autoAlpha = 1;
  engine.to(s, 0.25, in);
  // Making the tween does not show the sprite; the first step that lifts alpha above 0 does.
  EXPECT_FALSE(s->visible());
  frames(1);
  EXPECT_TRUE(s->visible());
  frames(9);
  EXPECT_EQ(s->alpha(), 1);
}

TEST_F(EngineTest, PropertiesOfOtherTargetsByTypeAndByTween) {
  // Registered for the type, not for one object, so it outlasts this test's channel and is taken
  // out again below.
  TweenProperties::define<Channel>(
      "volume", [](const Channel& c) { return c.volume; },
      [](Channel& c, double v) {
        c.volume = v;
        ++c.sets;
      });
  auto ch = std::make_shared<Channel>();
  TweenParams p;
  // "pan" is not registered: it is reported and left out, while volume is still tweened.
  p.to("volume", 0).to("pan", 1);
  p.ease = ease::linear;
  {
    TraceCapture trace;
    engine.to(ch, 0.5, p);
    EXPECT_TRUE(trace.contains("[TweenEngine] unknown property \"pan\""));
  }
  frames(10);
  EXPECT_DOUBLE_EQ(ch->volume, 0.5);
  frames(10);
  EXPECT_EQ(ch->volume, 0);
  // One write per step over 20 frames, with no extra write at the start or for the goal.
  EXPECT_EQ(ch->sets, 20);
  TweenProperties::remove(typeid(Channel), "volume");

  // A property of the tween's own, as the commands drive their progress.
  struct Command {
    double tweenPercent = 0;
  };
  auto cmd = std::make_shared<Command>();
  TweenParams q;
  // The accessors hold a plain pointer: a shared one would keep the target alive through its own
  // tween. cmd outlives the tween here, so the pointer stays valid.
  q.property("tweenPercent", [c = cmd.get()] { return c->tweenPercent; },
             [c = cmd.get()](double v) { c->tweenPercent = v; });
  q.to("tweenPercent", 1);
  engine.to(cmd, 0.1, q);
  frames(4);
  EXPECT_EQ(cmd->tweenPercent, 1);
}

TEST_F(EngineTest, PauseStopsTheClockOfATween) {
  auto s = sprite();
  TweenParams p;
  p.to("x", 100);
  p.ease = ease::linear;
  Tween t = engine.to(s, 1.0, p);
  frames(10);
  t.pause();
  EXPECT_TRUE(t.paused());
  // Far more than the 30 frames the tween has left; on resuming it goes on from 250 ms, so 10 more
  // frames give 50.
  frames(100);
  EXPECT_DOUBLE_EQ(s->x(), 25);
  t.resume();
  frames(10);
  EXPECT_DOUBLE_EQ(s->x(), 50);
  // complete() of a paused tween ends it at its goal with its completion.
  t.pause();
  int done = 0;
  TweenParams r;
  r.to("y", 3);
  r.onComplete = [&] { ++done; };
  Tween u = engine.to(s, 1.0, r);
  u.pause();
  u.complete();
  // The second call finds the tween already ended and must not run the completion again.
  u.complete();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(s->y(), 3);
}

TEST_F(EngineTest, CompletionParamsAndCallbackOrder) {
  auto s = sprite();
  std::vector<std::string> log;
  TweenParams p;
  p.to("x", 1);
  p.onStart = [&] { log.push_back("start"); };
  p.onUpdate = [&] { log.push_back("update"); };
  p.onComplete = [&](const TweenArgs& args) {
    log.push_back("complete " + std::any_cast<std::string>(args.at(0)) + " " + std::to_string(std::any_cast<int>(args.at(1))));
  };
  // std::any_cast needs the exact stored type, so the text is wrapped in std::string; a bare
  // literal would be stored as a const char* and the cast would throw.
  p.onCompleteParams = {std::string("room"), 7};
  engine.to(s, 0.05, p);
  // 0.05 s is 2 frames. The first brings the start and an update, and the last still updates
  // before it completes.
  frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "update", "update", "complete room 7"}));
}

TEST_F(EngineTest, CallbacksThatThrowOrStartTweensAreSafe) {
  auto s = sprite();
  TraceCapture trace;
  TweenParams p;
  p.to("x", 10);
  // Thrown from inside a step: the engine reports it and carries on, so the tween still reaches
  // its completion.
  p.onUpdate = [] { throw std::runtime_error("boom"); };
  bool chained = false;
  p.onComplete = [&] {
    // Chaining on the same property from the completion is not overwritten by the old tween.
    TweenParams next;
    next.to("x", 20);
    next.onComplete = [&] { chained = true; };
    engine.to(s, 0.05, next);
  };
  engine.to(s, 0.05, p);
  // Two frames for the first tween and two for the one chained from its completion.
  frames(4);
  EXPECT_TRUE(chained);
  EXPECT_EQ(s->x(), 20);
  EXPECT_TRUE(trace.containsSubstring("[TweenEngine] onUpdate failed: boom"));

  // A tween that kills its own target's tweens while it steps.
  TweenParams k;
  k.to("y", 10);
  // Ends the running tween from its own callback, so the engine must cope with its tweens changing
  // while it steps them.
  k.onUpdate = [&] { engine.killTweensOf(s); };
  engine.to(s, 1.0, k);
  frames(3);
  EXPECT_EQ(engine.activeCount(), 0u);
}

TEST_F(EngineTest, BadGoalsAreLeftOut) {
  auto s = sprite();
  TraceCapture trace;
  TweenParams p;
  p.to("x", std::nan("")).to("y", 4);
  engine.to(s, 0, p, true);
  EXPECT_EQ(s->x(), 0);
  EXPECT_EQ(s->y(), 4);
  EXPECT_TRUE(trace.contains("[TweenEngine] goal of \"x\" is not a number"));
  // An empty target makes nothing.
  EXPECT_FALSE(engine.to(std::shared_ptr<Channel>(), 1, p).active());
}

TEST_F(EngineTest, TimelineControlsItsTweensTogether) {
  auto s = sprite();
  TweenTimeline tl;
  int done = 0;
  TweenParams p;
  p.ease = ease::linear;
  p.onComplete = [&] { ++done; };
  // Each tween gets its own copy of p with a goal added, so p keeps the shared curve and
  // completion and no goal of its own.
  tl.add(engine.to(s, 1.0, TweenParams(p).to("x", 100)));
  tl.add(engine.to(s, 1.0, TweenParams(p).to("y", 100)));
  frames(10);
  tl.pause();
  EXPECT_TRUE(tl.paused());
  frames(10);
  EXPECT_DOUBLE_EQ(s->x(), 25);
  tl.resume();
  frames(10);
  EXPECT_DOUBLE_EQ(s->y(), 50);
  // Clearing kills the tweens: values stay at the half-way 50 and the completions never run.
  tl.clear();
  frames(40);
  EXPECT_EQ(done, 0);
  EXPECT_DOUBLE_EQ(s->x(), 50);
  EXPECT_FALSE(tl.active());
}

TEST_F(EngineTest, DetachedEngineEndsTweensAtOnce) {
  TweenEngine detached;
  auto s = sprite();
  int done = 0;
  TweenParams p;
  p.to("x", 3);
  p.delay = 2;
  p.onComplete = [&] { ++done; };
  TraceCapture trace;
  // Neither the 2 s delay nor the 5 s duration is waited for: goal and completion are done when
  // the call returns.
  detached.to(s, 5, p);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(s->x(), 3);
  EXPECT_TRUE(trace.contains("[TweenEngine] no frame loop: tweens end at once"));
}

TEST_F(EngineTest, CurrentEngineFollowsTheMostRecentLiveOne) {
  EXPECT_TRUE(engine.isCurrent());
  {
    TweenEngine inner(loop);
    inner.makeCurrent();
    EXPECT_EQ(&TweenEngine::current(), &inner);
  }
  // The inner engine is gone by now, so the choice falls back to the fixture's engine.
  EXPECT_EQ(&TweenEngine::current(), &engine);
}

TEST_F(EngineTest, EngineGoingAwayLeavesHandlesHarmless) {
  auto s = sprite();
  // Declared outside the block so that it outlives the engine that made the tween.
  Tween t;
  {
    TweenEngine inner(loop);
    t = inner.to(s, 1, TweenParams{}.to("x", 1));
    EXPECT_TRUE(t.active());
  }
  EXPECT_FALSE(t.active());
  t.pause();
  t.complete();
  t.kill();
  // The loop is still the fixture's: an engine that goes away must also leave the loop, or these
  // frames would step a destroyed object.
  frames(2);
  EXPECT_EQ(s->x(), 0);
}

// ---------------------------------------------------------------- throw

TEST_F(EngineTest, ThrowGlidesToRestInsideTheLimits) {
  ThrowParams p;
  p.resistance = 300;
  p.min = -400;
  p.max = 0;
  p.minDuration = 0.3;
  p.maxDuration = 0.5;
  p.overshootTolerance = 1;
  const struct {
    double start, velocity;
  } cases[] = {{-100, 0}, {-100, -600}, {-100, 5000}, {-100, -50000}, {40, 0}, {-450, 100}, {0, 0}};
  // At rest and flicked both ways inside the limits, flicked far beyond them, let go outside
  // either limit, and resting exactly on one.
  for (const auto& c : cases) {
    p.velocity = c.velocity;
    const ThrowPlan plan = TweenEngine::planThrow(c.start, p);
    EXPECT_GE(plan.end, -400) << c.start << " " << c.velocity;
    EXPECT_LE(plan.end, 0) << c.start << " " << c.velocity;
    EXPECT_GE(plan.seconds, 0.3) << c.start << " " << c.velocity;
    EXPECT_LE(plan.seconds, 0.5) << c.start << " " << c.velocity;
  }
  // Carried on in the direction of the flick; from the rubber band back to the nearer end.
  p.velocity = -600;
  EXPECT_LT(TweenEngine::planThrow(-100, p).end, -100);
  p.velocity = 0;
  EXPECT_EQ(TweenEngine::planThrow(40, p).end, 0);
  EXPECT_EQ(TweenEngine::planThrow(-450, p).end, -400);
  // A limit that cuts a strong flick short: without tolerance the glide stops as it gets there
  // (the shortest duration), with it the glide settles over its natural length.
  p.velocity = -50000;
  p.overshootTolerance = 0;
  EXPECT_DOUBLE_EQ(TweenEngine::planThrow(-100, p).seconds, 0.3);
  p.overshootTolerance = 1;
  EXPECT_DOUBLE_EQ(TweenEngine::planThrow(-100, p).seconds, 0.5);
  EXPECT_EQ(TweenEngine::planThrow(-100, p).end, -400);
}

TEST_F(EngineTest, ThrowTweenMovesTheContentAndAPressStopsIt) {
  auto content = sprite();
  content->setY(60);  // dragged past the top edge
  ThrowParams p;
  p.resistance = 300;
  p.min = -400;
  p.max = 0;
  p.minDuration = 0.3;
  p.maxDuration = 0.5;
  int updates = 0, done = 0;
  p.onUpdate = [&] { ++updates; };
  p.onComplete = [&] { ++done; };
  engine.throwTween(content, "y", p);
  // The content starts outside the limits and has to return to 0, which takes the minimum
  // duration: 0.3 s is 12 frames, with an update on each.
  frames(12);  // 0.3 s
  EXPECT_EQ(content->y(), 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(updates, 12);

  // A flick, then a press during the throw: the content stops where it is.
  p.velocity = -3000;
  engine.throwTween(content, "y", p);
  // 0.1 s, less than the minimum duration, so the throw is certainly still moving when it is
  // killed.
  frames(4);
  const double there = content->y();
  EXPECT_LT(there, 0);
  engine.killTweensOf(content);
  frames(20);
  EXPECT_EQ(content->y(), there);
  EXPECT_EQ(done, 1);
}
