/*
 * Each tick walks the phases in order through runPhase, which records the current phase, does its
 * built-in work and calls its hooks, with guarded() around every call so that one throw costs only
 * that call. Both run loops merely pace tick(): the headless one by moving a manual clock, the
 * real-time one by sleeping. They share stopRequested_ and clear it on entry, so a stop asked for
 * before a run has no effect on it.
 */
#include "platform/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "platform/trace.h"

namespace vintrel::platform {

const char* tickPhaseName(TickPhase phase) {
  switch (phase) {
    case TickPhase::Input: return "input";
    case TickPhase::Timers: return "timers";
    case TickPhase::Clips: return "clips";
    case TickPhase::EnterFrame: return "enterFrame";
    case TickPhase::Tweens: return "tweens";
    case TickPhase::Replies: return "replies";
    case TickPhase::Render: return "render";
  }
  return "unknown";
}

FrameLoop::FrameLoop(Clock& clock, Stage& stage) : clock_(clock), stage_(stage), timers_(clock) {}
FrameLoop::~FrameLoop() = default;

void FrameLoop::postInput(std::function<void()> fn) {
  if (fn) input_.push_back(std::move(fn));
}

HookId FrameLoop::addHook(TickPhase phase, std::function<void()> fn) {
  auto h = std::make_shared<Hook>();
  h->id = nextHook_++;
  h->phase = phase;
  h->fn = std::move(fn);
  hooks_.push_back(h);
  return h->id;
}

// Erasing is not enough: a running phase may hold the hook in its snapshot, and the flag is what
// makes it skip the call. The snapshot's shared pointer also lets a hook remove itself while it
// runs.
bool FrameLoop::removeHook(HookId id) {
  auto it = std::find_if(hooks_.begin(), hooks_.end(), [&](const auto& h) { return h->id == id; });
  if (it == hooks_.end()) return false;
  (*it)->removed = true;
  hooks_.erase(it);
  return true;
}

void FrameLoop::atTickEnd(std::function<void()> fn) {
  if (!fn) return;
  if (phase_ < 0) {
    guarded(TickPhase::Render, fn);
    return;
  }
  tickEnd_.push_back(std::move(fn));
}

double FrameLoop::frameIntervalMs() const {
  double fps = stage_.frameRate();
  return fps > 0 ? 1000.0 / fps : 25.0;
}

void FrameLoop::guarded(TickPhase phase, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& ex) {
    Trace::error(std::string("Frame loop: ") + tickPhaseName(phase) + " phase failed: " + ex.what());
  } catch (...) {
    Trace::error(std::string("Frame loop: ") + tickPhaseName(phase) + " phase failed: unknown exception");
  }
}

void FrameLoop::runPhase(TickPhase phase, const std::function<void()>& builtIn) {
  phase_ = static_cast<int>(phase);
  if (phase == TickPhase::Input) {
    // The window pumps first, so what it posts is handled in this same tick.
    std::vector<std::shared_ptr<Hook>> snapshot;
    for (const auto& h : hooks_)
      if (h->phase == phase) snapshot.push_back(h);
    for (const auto& h : snapshot)
      if (!h->removed && h->fn) guarded(phase, h->fn);
    if (builtIn) guarded(phase, builtIn);
    return;
  }
  if (builtIn) guarded(phase, builtIn);
  // Taken after the built-in work, so hooks which that work adds run in this tick. Hooks may add
  // or remove others, which would invalidate iterators into hooks_.
  std::vector<std::shared_ptr<Hook>> snapshot;
  for (const auto& h : hooks_)
    if (h->phase == phase) snapshot.push_back(h);
  for (const auto& h : snapshot)
    if (!h->removed && h->fn) guarded(phase, h->fn);
}

void FrameLoop::tick() {
  ++frameCount_;
  // Holds a shared stage until the tick ends, even if a callback drops the last outside reference.
  // The lock gives null, not an exception, for a stage that no shared pointer owns.
  std::shared_ptr<EventDispatcher> keepStage = stage_.weak_from_this().lock();

  runPhase(TickPhase::Input, [this] {
    std::deque<std::function<void()>> batch;
    batch.swap(input_);
    for (auto& fn : batch) guarded(TickPhase::Input, fn);
  });
  runPhase(TickPhase::Timers, [this] { timers_.runDue(); });
  runPhase(TickPhase::Clips, [this] { MovieClip::advanceAll(stage_); });
  runPhase(TickPhase::EnterFrame, [this] { stage_.broadcastEnterFrame(); });
  runPhase(TickPhase::Tweens, {});
  runPhase(TickPhase::Replies, {});
  runPhase(TickPhase::Render, {});
  while (!tickEnd_.empty()) {
    // Moved out and popped first, since the function may append to this queue through atTickEnd;
    // phase_ is still set here, so such calls are queued and run in this same loop.
    std::function<void()> fn = std::move(tickEnd_.front());
    tickEnd_.pop_front();
    guarded(TickPhase::Render, fn);
  }
  phase_ = -1;
  MovieClip::releaseDiscarded();
}

int FrameLoop::runHeadless(int frames) {
  auto* manual = dynamic_cast<ManualClock*>(&clock_);
  if (!manual) {
    Trace::error("Frame loop: a headless run needs the manual clock");
    return 0;
  }
  stopRequested_ = false;
  int run = 0;
  while (run < frames && !stopRequested_) {
    manual->advance(frameIntervalMs());
    tick();
    ++run;
  }
  return run;
}

int FrameLoop::runRealtime(const std::function<bool()>& keepRunning) {
  if (dynamic_cast<ManualClock*>(&clock_)) {
    Trace::error("Frame loop: a real-time run needs a clock whose time passes");
    return 0;
  }
  stopRequested_ = false;
  int run = 0;
  double next = clock_.nowMs();
  while (!stopRequested_ && (!keepRunning || keepRunning())) {
    tick();
    ++run;
    if (stopRequested_) break;
    double interval = frameIntervalMs();
    next += interval;
    double now = clock_.nowMs();
    // With an interval of 25 and next at 100, a now of 130 resets next to 130; a now of 120 keeps
    // 100, and the following ticks catch up.
    if (next < now - interval) next = now;  // fell behind: do not race to catch up
    if (next > now) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(next - now));
  }
  return run;
}

}  // namespace vintrel::platform
