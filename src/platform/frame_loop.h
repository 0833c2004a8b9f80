#pragma once
// The frame loop: one tick per frame at the stage's frame rate (40), in a fixed order.
//
// Order of one tick:
//   1. Input     - the Input hooks (a window pumps its events here), then the input queue: every
//                  function posted with postInput before this phase began, in order (input posted
//                  while the queue runs waits for the next tick).
//   2. Timers    - due timers of the TimerService, in due order, several per tick when due; then
//                  the Timers hooks.
//   3. Clips     - MovieClip::advanceAll: clip advance with frame actions; then the Clips hooks.
//   4. EnterFrame- Stage::broadcastEnterFrame: "enterFrame" listeners in the order added; then
//                  the EnterFrame hooks.
//   5. Tweens    - the Tweens hooks (the tween engine registers here).
//   6. Replies   - the Replies hooks: web replies and sound end notices (the web client's and the
//                  sound back end's poll()).
//   7. Render    - the Render hooks.
// Then the functions given to atTickEnd during the tick run, and the clips discarded during the
// tick are released.
//
// Hooks of one phase run in the order added; a hook removed during a tick is not called after
// its removal; a hook added during a tick runs from its phase's next start on (this tick, when its
// phase has not begun yet). An exception from a hook, a posted input function or a phase's own
// work is caught where it was thrown with a trace line; the rest of the tick goes on.
// frameCount() is the number of the tick that runs (1 in the first tick), and after it the number
// of ticks run.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/timer.h"

namespace vintrel::platform {

class Stage;

enum class TickPhase { Input = 0, Timers, Clips, EnterFrame, Tweens, Replies, Render };
constexpr int kTickPhaseCount = 7;
const char* tickPhaseName(TickPhase phase);

using HookId = std::uint64_t;

class FrameLoop {
 public:
  FrameLoop(Clock& clock, Stage& stage);
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  Clock& clock() const { return clock_; }
  Stage& stage() const { return stage_; }
  TimerService& timers() { return timers_; }

  // Queued for the next input phase.
  void postInput(std::function<void()> fn);
  HookId addHook(TickPhase phase, std::function<void()> fn);
  // False when the id is unknown.
  bool removeHook(HookId id);
  // Runs fn once when the tick that runs now ends, after its Render phase (those given while these
  // run, too); between ticks, at once. Work that several steps of one tick ask for can so be done
  // once for all of them.
  void atTickEnd(std::function<void()> fn);

  // One tick, in the order above.
  void tick();
  std::uint64_t frameCount() const { return frameCount_; }
  // 1000 / the stage's frame rate (25 at 40 frames per second).
  double frameIntervalMs() const;
  // The phase that runs now (a TickPhase value), or -1 between ticks.
  int currentPhase() const { return phase_; }

  // Headless: for a ManualClock only; advances it by one frame interval, then ticks, `frames`
  // times (or until requestStop). Returns the ticks run; 0 with a trace line for another clock.
  int runHeadless(int frames);
  // The real run loop on a clock whose time passes (SteadyClock): ticks at the frame rate,
  // sleeping until each next frame time, until requestStop or until keepRunning (when given)
  // returns false. After a stall of more than a frame the schedule restarts from now (no burst
  // of catch-up ticks). Returns the ticks run; 0 with a trace line for a ManualClock.
  int runRealtime(const std::function<bool()>& keepRunning = {});
  // Ends runHeadless or runRealtime after the tick that runs.
  void requestStop() { stopRequested_ = true; }
  bool stopRequested() const { return stopRequested_; }

 private:
  struct Hook {
    HookId id;
    TickPhase phase;
    std::function<void()> fn;
    bool removed = false;
  };
  void runPhase(TickPhase phase, const std::function<void()>& builtIn);
  void guarded(TickPhase phase, const std::function<void()>& fn);

  Clock& clock_;
  Stage& stage_;
  TimerService timers_;
  std::deque<std::function<void()>> input_;
  std::deque<std::function<void()>> tickEnd_;
  std::vector<std::shared_ptr<Hook>> hooks_;
  HookId nextHook_ = 1;
  std::uint64_t frameCount_ = 0;
  int phase_ = -1;
  bool stopRequested_ = false;
};

}  // namespace vintrel::platform
