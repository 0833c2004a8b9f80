#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/timer.h"
#include "platform/trace.h"

using namespace vintrel::platform;

namespace {
// Steps the clock by one 25 ms frame and runs the timers phase; returns what fired.
struct Frames {
  ManualClock clock;
  TimerService timers{clock};
  void step(double ms = 25) {
    clock.advance(ms);
    timers.runDue();
  }
};
}  // namespace

TEST(Timers, ZeroDelayNeverFiresInsideTheStartingCall) {
  Frames f;
  int oneShot = 0, classic = 0;
  f.timers.callLater(0, [&] { ++oneShot; });
  Timer t(f.timers, 0, 1);
  t.on(TimerEvent::TIMER, [&](Event&) { ++classic; });
  t.start();
  EXPECT_EQ(oneShot, 0);
  EXPECT_EQ(classic, 0);
  // Due at once, so the very next timers phase runs them, even without time passing.
  f.timers.runDue();
  EXPECT_EQ(oneShot, 1);
  EXPECT_EQ(classic, 1);

  // A 0 ms timer started from inside the timers phase waits for the next phase.
  int nested = 0;
  f.timers.callLater(0, [&] { f.timers.callLater(0, [&] { ++nested; }); });
  f.step();
  EXPECT_EQ(nested, 0);
  f.step();
  EXPECT_EQ(nested, 1);
}

TEST(Timers, DueTimersFireInDueOrderSeveralPerFrame) {
  Frames f;
  std::vector<std::string> log;
  // A is started first, so at 20 ms its first firing comes before B's second (a tie).
  f.timers.callEvery(20, [&] { log.push_back("A" + std::to_string(int(f.timers.nowMs()))); });
  f.timers.callEvery(10, [&] { log.push_back("B"); });
  f.timers.callLater(15, [&] { log.push_back("C"); });
  f.step();
  EXPECT_EQ(log, (std::vector<std::string>{"B", "C", "A25", "B"}));

  // A 10 ms repeating timer fires 2 or 3 times in each 25 ms frame, keeping its 10 ms grid.
  Frames g;
  int count = 0;
  g.timers.callEvery(10, [&] { ++count; });
  std::vector<int> perFrame;
  for (int i = 0; i < 4; ++i) {
    int before = count;
    g.step();
    perFrame.push_back(count - before);
  }
  EXPECT_EQ(perFrame, (std::vector<int>{2, 3, 2, 3}));
}

TEST(Timers, ZeroAndTinyRepeatingTimersFireOncePerPhase) {
  Frames f;
  Timer zero(f.timers, 0);
  int zeroCount = 0;
  zero.on(TimerEvent::TIMER, [&](Event&) { ++zeroCount; });
  zero.start();
  int tiny = 0;
  f.timers.callEvery(0.001, [&] { ++tiny; });
  for (int i = 0; i < 5; ++i) f.step();
  EXPECT_EQ(zeroCount, 5);
  EXPECT_EQ(tiny, 5);
}

TEST(Timers, StallBacklogIsCappedThenTheGridGoesOn) {
  Frames f;
  int count = 0;
  f.timers.callEvery(1, [&] { ++count; });
  f.step(10000);  // ten seconds without a frame
  EXPECT_EQ(count, TimerService::kMaxCatchUp);
  count = 0;
  f.step(25);
  EXPECT_EQ(count, 25);
}

TEST(Timers, CancelAndThrowInsideThePhase) {
  Frames f;
  TraceCapture trace;
  std::vector<std::string> log;
  TimerId later = 0;
  f.timers.callLater(5, [&] {
    log.push_back("first");
    EXPECT_TRUE(f.timers.cancel(later));  // due in the same phase, never runs
  });
  later = f.timers.callLater(10, [&] { log.push_back("cancelled"); });
  f.timers.callLater(12, [] { throw std::runtime_error("boom"); });
  f.timers.callLater(20, [&] { log.push_back("last"); });
  TimerId self = 0;
  self = f.timers.callEvery(7, [&] {
    log.push_back("self");
    f.timers.cancel(self);
  });
  f.step();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "self", "last"}));
  EXPECT_TRUE(trace.contains("Timer callback failed: boom"));
  EXPECT_EQ(f.timers.size(), 0u);
  EXPECT_FALSE(f.timers.cancel(later));
}

TEST(Timers, ClassicTimerCountsCompletesStopsAndResets) {
  Frames f;
  Timer t(f.timers, 10, 3);
  std::vector<std::string> log;
  t.on(TimerEvent::TIMER, [&](Event&) { log.push_back("timer" + std::to_string(t.currentCount())); });
  t.on(TimerEvent::TIMER_COMPLETE, [&](Event&) { log.push_back("complete"); });
  t.start();
  EXPECT_TRUE(t.running());
  f.step();  // 10, 20
  f.step();  // 30 and complete
  f.step();
  EXPECT_EQ(log, (std::vector<std::string>{"timer1", "timer2", "timer3", "complete"}));
  EXPECT_FALSE(t.running());
  EXPECT_EQ(t.currentCount(), 3);

  // stop keeps the count; a later start waits a full delay from then.
  log.clear();
  t.reset();
  t.setRepeatCount(0);
  t.start();
  f.step(12);
  t.stop();
  f.step();
  EXPECT_EQ(t.currentCount(), 1);
  t.start();
  f.step(9);
  EXPECT_EQ(t.currentCount(), 1);
  f.step(1);
  EXPECT_EQ(t.currentCount(), 2);
  t.reset();
  EXPECT_EQ(t.currentCount(), 0);
  EXPECT_FALSE(t.running());
  f.step();
  EXPECT_EQ(t.currentCount(), 0);
}

TEST(Timers, DestroyedTimerIsNeverCalled) {
  Frames f;
  int calls = 0;
  // Destroyed before it is due.
  auto t1 = std::make_unique<Timer>(f.timers, 5);
  t1->on(TimerEvent::TIMER, [&](Event&) { ++calls; });
  t1->start();
  t1.reset();
  // Destroyed by its own listener, in a phase where it is due several times.
  auto t2 = std::make_unique<Timer>(f.timers, 5, 2);
  int completes = 0;
  t2->on(TimerEvent::TIMER, [&](Event&) {
    ++calls;
    t2.reset();
  });
  t2->on(TimerEvent::TIMER_COMPLETE, [&](Event&) { ++completes; });
  t2->start();
  f.step();
  f.step();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(f.timers.size(), 0u);

  // A timer that outlives its service stays quiet.
  auto clock = std::make_unique<ManualClock>();
  auto service = std::make_unique<TimerService>(*clock);
  Timer orphan(*service, 1);
  orphan.start();
  service.reset();
  orphan.stop();
  TraceCapture trace;
  orphan.start();
  EXPECT_FALSE(orphan.running());
  EXPECT_EQ(trace.lines().size(), 1u);
}
