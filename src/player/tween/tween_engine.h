#pragma once
// The tween engine: timed changes of numeric properties, stepped once per frame in the frame
// loop's tweens phase, on the loop's clock.
//
// A tween moves each of its goals from the property's value at the tween's start to the goal
// over the duration (seconds), along its easing curve; at the last step every property gets its
// goal exactly. A tween starts when it is made, or after its delay. Per step, in order: the
// values are set, onUpdate runs; at the end, the tween leaves the engine and then onComplete
// runs with onCompleteParams (so onComplete may start new tweens of the same properties).
//
// Overwriting: when a tween starts, every older tween (made earlier) of the same target gives
// up the properties that the new one drives. An older tween left with nothing to drive still
// runs to its end and completes, so whoever waits for it is not left waiting.
//
// A tween whose target has gone stops silently at its next step. killTweensOf ends tweens where
// they stand without their onComplete. Callbacks that throw are caught with a trace line.
//
// An engine made without a frame loop (and the fallback returned by current() when none is
// current) ends every tween at once, inside the call that starts it, as if it lasted 0 seconds,
// with the trace line "[TweenEngine] no frame loop: tweens end at once".
#include <any>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "player/tween/ease.h"
#include "player/tween/tween_target.h"

namespace vintrel::platform {
class FrameLoop;
}

namespace vintrel::tween {

using TweenArgs = std::vector<std::any>;

// A completion callback: either without arguments or taking the tween's onCompleteParams.
class TweenCallback {
 public:
  TweenCallback() = default;
  TweenCallback(std::nullptr_t) {}  // NOLINT
  template <class F>
    requires(std::invocable<F&> && !std::invocable<F&, const TweenArgs&>)
  TweenCallback(F f) {  // NOLINT
    if constexpr (std::is_constructible_v<bool, const F&>)
      if (!static_cast<bool>(f)) return;
    fn_ = [f = std::move(f)](const TweenArgs&) mutable { f(); };
  }
  template <class F>
    requires std::invocable<F&, const TweenArgs&>
  TweenCallback(F f) {  // NOLINT
    if constexpr (std::is_constructible_v<bool, const F&>)
      if (!static_cast<bool>(f)) return;
    fn_ = std::move(f);
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  void operator()(const TweenArgs& args = {}) const {
    if (fn_) fn_(args);
  }

 private:
  std::function<void(const TweenArgs&)> fn_;
};

// The parameters of one tween. Goals are kept in the order given; setting a goal again replaces
// its value.
struct TweenParams {
  std::vector<std::pair<std::string, double>> goals;
  EaseFunction ease = nullptr;  // null: the default curve of whoever starts the tween
  TweenCallback onComplete;
  TweenArgs onCompleteParams;
  std::function<void()> onUpdate;
  std::function<void()> onStart;
  // A goal for alpha; at every step (and at the end) the target is visible exactly when the value
  // is above 0. Takes the place of an "alpha" goal.
  std::optional<double> autoAlpha;
  // For players only: the player destroys itself when the tween ends (instead of onComplete).
  bool autoDestroy = false;
  double delay = 0;  // seconds before the tween starts
  // Properties of this tween's own, by name (found before the target's).
  std::map<std::string, TweenProperty> properties;

  TweenParams& to(const std::string& name, double value);
  TweenParams& property(const std::string& name, std::function<double()> get, std::function<void(double)> set);
  std::optional<double> goal(const std::string& name) const;
  bool removeGoal(const std::string& name);
};

namespace detail {
struct TweenState;
}

class TweenEngine;

// A handle of one tween; it does not keep the tween alive. Every operation on an ended tween
// does nothing.
class Tween {
 public:
  Tween() = default;
  bool active() const;   // not yet ended
  bool started() const;  // past its delay, start values taken
  bool paused() const;
  void pause();
  void resume();
  // Ends the tween at once at its goals and runs onComplete (also when paused).
  void complete();
  // Ends the tween where it stands, without onComplete.
  void kill();
  const void* targetKey() const;
  // The names of the properties the tween drives now (after overwriting), in goal order.
  std::vector<std::string> properties() const;
  double seconds() const;
  bool operator==(const Tween& other) const;

 private:
  friend class TweenEngine;
  explicit Tween(std::weak_ptr<detail::TweenState> s) : state_(std::move(s)) {}
  std::weak_ptr<detail::TweenState> state_;
};

// A group of tweens controlled together (the players' timelines).
class TweenTimeline {
 public:
  // A tween added to a paused timeline is paused.
  void add(const Tween& tween);
  void pause();
  void resume();
  bool paused() const { return paused_; }
  // Every tween of the timeline to its end, with its onComplete.
  void complete();
  // Every tween ended where it stands, without onComplete; the timeline is then empty.
  void clear();
  bool active() const;  // some tween still runs
  std::size_t size() const { return tweens_.size(); }

 private:
  std::vector<Tween> tweens_;
  bool paused_ = false;
};

// The inertia ("throw") tween: a glide of one property that starts at a given speed and slows to
// rest inside limits, along a decelerating curve (the quintic ease-out by default).
struct ThrowParams {
  double velocity = 0;      // start speed in units per second (sign gives the direction)
  double resistance = 100;  // slowing in units per second per second; the glide lasts speed/resistance
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  double minDuration = 0.2;  // seconds
  double maxDuration = 3;
  // Seconds the glide may take, beyond reaching a limit that cuts it short, to settle into the
  // limit (up to its natural length); 0 stops it at the limit as it gets there.
  double overshootTolerance = 1;
  EaseFunction ease = ease::quintOut;
  std::function<void()> onUpdate;
  std::function<void()> onStart;
  TweenCallback onComplete;
  TweenArgs onCompleteParams;
  std::map<std::string, TweenProperty> properties;
};

struct ThrowPlan {
  double end = 0;
  double seconds = 0;
};

class TweenEngine {
 public:
  // Detached: every tween ends at once.
  TweenEngine();
  // Steps in the loop's tweens phase, on its clock. The loop must outlive the engine.
  explicit TweenEngine(platform::FrameLoop& loop);
  ~TweenEngine();
  TweenEngine(const TweenEngine&) = delete;
  TweenEngine& operator=(const TweenEngine&) = delete;

  // The engine most recently made current and still alive, else a detached fallback.
  static TweenEngine& current();
  // Makes this the current engine; when it goes, the one current before it is current again.
  void makeCurrent();
  bool isCurrent() const;
  bool attached() const { return loop_ != nullptr; }

  // Starts a tween. With 0 seconds (or less, or not a number) and no delay, the tween ends at
  // its first step: inside this call when zeroEndsAtStart is set, else at the next tweens
  // phase. ease null: the quadratic ease-out.
  Tween to(const TweenTarget& target, double seconds, TweenParams params, bool zeroEndsAtStart = false);

  // A throw tween of one property (see ThrowParams); planThrow gives its end and duration.
  Tween throwTween(const TweenTarget& target, const std::string& property, ThrowParams params);
  static ThrowPlan planThrow(double start, const ThrowParams& params);

  // Ends every tween of the target where it stands, without onComplete.
  void killTweensOf(const TweenTarget& target);
  void pauseTweensOf(const TweenTarget& target);
  void resumeTweensOf(const TweenTarget& target);
  bool isTweening(const TweenTarget& target) const;
  std::vector<Tween> tweensOf(const TweenTarget& target) const;
  // By address only, for owners that can no longer give a shared pointer of themselves (while
  // they are being destroyed): every tween whose target has that address.
  void killTweensOf(const void* key);
  std::size_t activeCount() const;
  // Ends every tween without onComplete.
  void killAll();

  // One step of every running tween (the loop calls it; tests may too).
  void step();
  double nowMs() const;

 private:
  friend class Tween;
  void start(const std::shared_ptr<detail::TweenState>& s);
  void stepOne(const std::shared_ptr<detail::TweenState>& s, double now);
  // Sets the goals, runs onUpdate, ends the tween, then runs onComplete.
  void finish(const std::shared_ptr<detail::TweenState>& s);
  void end(detail::TweenState& s);
  void overwrite(const detail::TweenState& newer);
  void compact();
  void warnDetached();

  platform::FrameLoop* loop_ = nullptr;
  std::uint64_t hook_ = 0;
  std::vector<std::shared_ptr<detail::TweenState>> tweens_;
  std::uint64_t nextSeq_ = 1;
  int busy_ = 0;  // callbacks may run: ended tweens leave the list afterwards
  friend struct BusyGuard;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vintrel::tween
