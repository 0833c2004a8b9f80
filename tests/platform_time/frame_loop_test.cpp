/*
 * Drives a frame loop by hand and checks what runs in each tick, in what order and in which tick.
 * Most tests register callbacks that append words to a shared log, run a few ticks on a manual
 * clock, then compare the whole log, so a missing, extra or misplaced call fails alike. The others
 * cover failing callbacks, hook removal, the clock each kind of run accepts, and work deferred to
 * the end of a tick.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/frame_loop.h"
#include "platform/input_events.h"
#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "platform/timer.h"
#include "platform/trace.h"

using namespace vintrel::platform;

namespace {
struct LoopFixture : ::testing::Test {
  ManualClock clock;
  std::shared_ptr<Stage> stage = std::make_shared<Stage>(1280, 752);
  // Members initialise in declaration order, so the clock and stage must stay declared above the
  // loop that is built from them.
  FrameLoop loop{clock, *stage};
  std::vector<std::string> log;
  std::function<void()> logger(std::string what) {
    return [this, what] { log.push_back(what); };
  }
};
}  // namespace

TEST_F(LoopFixture, OneTickRunsEveryPhaseInTheDocumentedOrder) {
  // Registered in reverse so that the order comes from the loop, not from registration.
  loop.addHook(TickPhase::Render, logger("render"));
  loop.addHook(TickPhase::Replies, logger("replies"));
  loop.addHook(TickPhase::Tweens, logger("tweens"));
  loop.addHook(TickPhase::EnterFrame, logger("enterFrame hook"));
  loop.addHook(TickPhase::Clips, logger("clips hook"));
  loop.addHook(TickPhase::Timers, logger("timers hook"));
  loop.addHook(TickPhase::Input, logger("input hook"));

  auto clip = MovieClip::create();
  clip->addFrameScript(1, [this](MovieClip&) { log.push_back("frame action"); });
  stage->addChild(clip);
  auto listener = Sprite::create();
  listener->on(StageEvent::ENTER_FRAME, [this](Event&) { log.push_back("enterFrame listener"); });
  // With a delay of 0 the timer is already due when the only tick reaches its timers phase.
  Timer timer(loop.timers(), 0, 1);
  timer.on(TimerEvent::TIMER, [this](Event&) { log.push_back("timer"); });
  timer.start();
  loop.postInput(logger("input event"));

  loop.runHeadless(1);
  // Input hooks run before the queued input events, whereas the hooks of the timers, clips and
  // enterFrame phases run after that phase's own work.
  EXPECT_EQ(log, (std::vector<std::string>{"input hook", "input event", "timer", "timers hook", "frame action",
                                           "clips hook", "enterFrame listener", "enterFrame hook", "tweens",
                                           "replies", "render"}));
  EXPECT_EQ(loop.frameCount(), 1u);
  EXPECT_EQ(clock.nowMs(), 25);
}

TEST_F(LoopFixture, InputAndTimersStartedInsideATickWaitTheirTurn) {
  // Input posted while the queue runs goes to the next tick; a 0 ms timer started by an input
  // event fires in the same tick's timers phase, one started by a timer in the next tick.
  loop.postInput([this] {
    log.push_back("input1");
    loop.postInput(logger("input2"));
    loop.timers().callLater(0, [this] {
      // The frame count already reads 1 during the first tick, so the suffix names the tick that
      // ran the callback.
      log.push_back("timer1 @" + std::to_string(loop.frameCount()));
      loop.timers().callLater(0, [this] { log.push_back("timer2 @" + std::to_string(loop.frameCount())); });
    });
  });
  loop.runHeadless(2);
  EXPECT_EQ(log, (std::vector<std::string>{"input1", "timer1 @1", "input2", "timer2 @2"}));
}

TEST_F(LoopFixture, HooksCanBeRemovedAndFailuresStayInsideTheirHook) {
  TraceCapture trace;
  HookId later = loop.addHook(TickPhase::Tweens, logger("removed"));
  // Input comes before tweens, so the hook is gone before its phase is reached in this same tick.
  loop.addHook(TickPhase::Input, [this, later] { loop.removeHook(later); });
  loop.addHook(TickPhase::Timers, [] { throw std::runtime_error("bad hook"); });
  // An int is not a std::exception and carries no message, hence the "unknown exception" text
  // expected below.
  loop.postInput([] { throw 42; });
  loop.addHook(TickPhase::Render, logger("render"));
  loop.tick();
  EXPECT_EQ(log, (std::vector<std::string>{"render"}));
  EXPECT_TRUE(trace.contains("Frame loop: timers phase failed: bad hook"));
  EXPECT_TRUE(trace.contains("Frame loop: input phase failed: unknown exception"));
  EXPECT_FALSE(loop.removeHook(later));
}

TEST_F(LoopFixture, HeadlessAndRealtimeRunsNeedTheirClocks) {
  EXPECT_EQ(loop.frameIntervalMs(), 25);
  int renders = 0;
  loop.addHook(TickPhase::Render, [&] {
    if (++renders == 3) loop.requestStop();
  });
  // The stop requested in the third render ends the run at 3 of 10 ticks, and 3 * 25 ms gives the
  // 75 below.
  EXPECT_EQ(loop.runHeadless(10), 3);
  EXPECT_EQ(clock.nowMs(), 75);
  TraceCapture trace;
  // A real-time run on the manual clock executes no tick and leaves one trace line.
  EXPECT_EQ(loop.runRealtime(), 0);
  EXPECT_EQ(trace.lines().size(), 1u);

  // A clock whose time passes by itself: every reading is a frame later, so the loop never
  // has to sleep; keepRunning ends the run.
  struct RushingClock : Clock {
    mutable double now = 0;
    // A step of 30 ms exceeds the 25 ms frame interval.
    double nowMs() const override { return now += 30; }
  } rushing;
  FrameLoop real(rushing, *stage);
  int ticks = 0;
  real.addHook(TickPhase::Render, [&] { ++ticks; });
  EXPECT_EQ(real.runRealtime([&] { return ticks < 4; }), 4);
  FrameLoop wrong(rushing, *stage);
  // The reverse case: a headless run gets 0 ticks from a clock that isn't manual.
  EXPECT_EQ(wrong.runHeadless(1), 0);
}

TEST_F(LoopFixture, TickEndWorkRunsOnceAfterTheRenderPhase) {
  // Between ticks it runs at once.
  loop.atTickEnd(logger("at once"));
  EXPECT_EQ(log, (std::vector<std::string>{"at once"}));
  log.clear();
  loop.addHook(TickPhase::Timers, [this] {
    loop.atTickEnd(logger("first"));
    loop.atTickEnd([this] {
      log.push_back("second");
      // Queued while the tick-end work is being run, this still runs in the same tick, but behind
      // everything queued earlier, so it is logged last.
      loop.atTickEnd(logger("given while they run"));
    });
    loop.atTickEnd([] { throw std::runtime_error("broken"); });
    loop.atTickEnd(logger("after a failure"));
  });
  loop.addHook(TickPhase::Render, logger("render"));
  TraceCapture quiet;
  loop.tick();
  EXPECT_EQ(log, (std::vector<std::string>{"render", "first", "second", "after a failure", "given while they run"}));
  // A failure in tick-end work is reported under the render phase.
  EXPECT_TRUE(quiet.contains("Frame loop: render phase failed: broken"));
}
