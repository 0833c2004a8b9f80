#pragma once
// Timers on the platform clock, run by the frame loop in its timers phase.
//
// Rules:
// - Nothing fires inside the call that starts it: a timer of 0 ms fires at the earliest in the
//   next timers phase (of this tick when started before it, of the next tick when started during
//   it or after it).
// - In one timers phase every timer whose due time has come fires, in due order; ties go in start
//   order. A repeating timer fires as often as its delay fits into the time that passed (a 10 ms
//   timer fires 2 or 3 times in a 25 ms frame); its next due time is the last one plus the delay.
// - A repeating timer of under 1 ms fires at most once per timers phase, and no repeating timer
//   fires more than kMaxCatchUp times in one phase (after a stall the backlog is dropped and the
//   timer goes on from now), so no timer can hold the loop.
// - A timer started during the timers phase fires no earlier than the next tick.
// - A callback that throws is caught with a trace line; the other timers still run.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/events.h"

namespace vintrel::platform {

using TimerId = std::uint64_t;

class TimerService {
 public:
  static constexpr int kMaxCatchUp = 64;

  explicit TimerService(Clock& clock);
  ~TimerService();
  TimerService(const TimerService&) = delete;
  TimerService& operator=(const TimerService&) = delete;

  // One-shot: fn runs once, when ms have passed. Negative or NaN delays count as 0.
  TimerId callLater(double ms, std::function<void()> fn);
  // Repeating: fn runs every ms until cancelled.
  TimerId callEvery(double ms, std::function<void()> fn);
  // False when the id is unknown (already fired, cancelled, or never issued). Safe from inside a
  // callback, also for the timer that is running.
  bool cancel(TimerId id);
  bool scheduled(TimerId id) const;
  std::size_t size() const;

  // The timers phase: runs every due callback (the frame loop calls this once per tick).
  void runDue();

  Clock& clock() const;
  double nowMs() const;

  struct Core;

 private:
  friend class Timer;
  std::shared_ptr<Core> core_;
};

struct TimerEvent {
  static constexpr const char* TIMER = "timer";
  static constexpr const char* TIMER_COMPLETE = "timerComplete";
};

// The classic timer object: sends "timer" at each firing and "timerComplete" after the last one.
// repeatCount 0 repeats for ever. Destroying the timer cancels it, so a destroyed owner is never
// called; it may be destroyed from inside its own listeners. It may outlive its service (it then
// never fires again).
class Timer : public EventDispatcher {
 public:
  Timer(TimerService& service, double delayMs, int repeatCount = 0);
  ~Timer() override;

  static std::shared_ptr<Timer> create(TimerService& service, double delayMs, int repeatCount = 0) {
    return std::make_shared<Timer>(service, delayMs, repeatCount);
  }

  // Starts counting from now; does nothing while running.
  void start();
  // Halts; currentCount is kept, a later start waits a full delay.
  void stop();
  // Halts and sets currentCount back to 0.
  void reset();
  bool running() const { return id_ != 0; }
  int currentCount() const { return count_; }
  double delay() const { return delay_; }
  // Changing the delay of a running timer starts its delay again from now.
  void setDelay(double ms);
  int repeatCount() const { return repeatCount_; }
  // A running timer that has already fired the new count completes at its next firing.
  void setRepeatCount(int n) { repeatCount_ = n < 0 ? 0 : n; }

 private:
  void fire();

  std::weak_ptr<TimerService::Core> core_;
  double delay_;
  int repeatCount_;
  int count_ = 0;
  TimerId id_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vintrel::platform
