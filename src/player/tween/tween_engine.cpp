/*
 * Moves numeric properties of targets over time. A new tween becomes a shared TweenState in the
 * engine's list; its start turns goals into channels with start values, steps write eased values,
 * and finishing writes the goals and reports completion. Handles and timelines hold weak
 * references and act on that same state. Ending a tween just marks it, and the list is cleaned
 * when the outermost BusyGuard closes. Since callbacks may destroy the engine, code that runs them
 * keeps a copy of alive_ and checks it before touching members again.
 */
#include "player/tween/tween_engine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/frame_loop.h"
#include "platform/trace.h"

namespace vintrel::tween {

using platform::Trace;

namespace detail {

// One property of a started tween. Going from 20 to 50 gives start 20, change 30 and goal 50; the
// goal is kept apart so that the last write is exact and not a rounded sum.
struct Channel {
  std::string name;
  TweenProperty prop;
  TweenProperty visible;  // autoAlpha: the target's visibility, when it has one
  bool autoAlpha = false;
  double start = 0, change = 0, goal = 0;
};

// Owned by the engine's list, while handles refer to it weakly. Before the start the work is
// described by goals and autoAlpha, afterwards by channels, so code that asks what a tween drives
// must look at started first.
struct TweenState {
  TweenEngine* engine = nullptr;
  std::uint64_t seq = 0;
  TweenTarget target;
  double seconds = 0;
  double delayMs = 0;
  // Unpaused time since the tween was made, with the delay included.
  double elapsedMs = 0;
  // Clock reading up to which elapsedMs has been counted.
  double lastMs = 0;
  bool started = false;
  bool ended = false;
  bool paused = false;
  EaseFunction ease = ease::quadOut;
  std::vector<std::pair<std::string, double>> goals;  // until the start
  std::optional<double> autoAlpha;                    // until the start
  std::vector<Channel> channels;                      // from the start
  TweenCallback onComplete;
  TweenArgs onCompleteParams;
  std::function<void()> onUpdate;
  std::function<void()> onStart;
  std::map<std::string, TweenProperty> properties;

  bool drives(const std::string& name) const {
    if (started)
      return std::any_of(channels.begin(), channels.end(), [&](const Channel& c) { return c.name == name; });
    if (name == "alpha" && autoAlpha) return true;
    return std::any_of(goals.begin(), goals.end(), [&](const auto& g) { return g.first == name; });
  }
  void giveUp(const std::string& name) {
    if (started) {
      std::erase_if(channels, [&](const Channel& c) { return c.name == name; });
      return;
    }
    // Both forms of alpha must go: with autoAlpha alone cleared, a plain "alpha" goal that it had
    // hidden would come back into force.
    if (name == "alpha") autoAlpha.reset();
    std::erase_if(goals, [&](const auto& g) { return g.first == name; });
  }
};

}  // namespace detail

using detail::Channel;
using detail::TweenState;

namespace {

// Never destroyed: objects released while the program ends (held by other statics) still ask
// for the current engine.
std::vector<TweenEngine*>& currentStack() {
  static auto* stack = new std::vector<TweenEngine*>();
  return *stack;
}

// Keeps a throwing callback or property accessor from cutting short the step for other tweens, or
// from leaving finish before the tween is marked as ended.
template <class F>
void guardedCall(const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& ex) {
    Trace::error(std::string("[TweenEngine] ") + what + " failed: " + ex.what());
  } catch (...) {
    Trace::error(std::string("[TweenEngine] ") + what + " failed");
  }
}

void setChannel(const Channel& c, double value) {
  c.prop.set(value);
  // An alpha of 0.01 writes visibility 1; an alpha of 0 or below writes 0.
  if (c.autoAlpha && c.visible) c.visible.set(value > 0 ? 1 : 0);
}

// Builds the channels of a tween's goals; unknown properties and goals that are no number are
// left out with a trace line.
std::vector<Channel> buildChannels(const TweenState& s) {
  std::vector<Channel> out;
  auto add = [&](const std::string& name, double goal, bool autoAlpha) {
    // An infinite or NaN goal would spread through change into the values written at each step.
    if (!std::isfinite(goal)) {
      Trace::warning("[TweenEngine] goal of \"" + name + "\" is not a number");
      return;
    }
    auto prop = s.target.resolve(name, &s.properties);
    if (!prop) {
      Trace::warning("[TweenEngine] unknown property \"" + name + "\"");
      return;
    }
    Channel c;
    c.name = name;
    c.prop = std::move(*prop);
    c.autoAlpha = autoAlpha;
    if (autoAlpha)
      if (auto vis = s.target.resolve("visible", &s.properties)) c.visible = std::move(*vis);
    c.goal = goal;
    // The goals vector is public, so a name can appear twice without passing through
    // TweenParams::to. The later entry wins and takes its place at the end.
    std::erase_if(out, [&](const Channel& o) { return o.name == name; });
    out.push_back(std::move(c));
  };
  for (const auto& [name, value] : s.goals) {
    if (name == "alpha" && s.autoAlpha) continue;
    add(name, value, false);
  }
  if (s.autoAlpha) add("alpha", *s.autoAlpha, true);
  return out;
}

}  // namespace

// Counts nested sections in which callbacks may run; ended tweens leave the list only when the
// outermost one closes, so no callback is released while it runs.
struct BusyGuard {
  // Copies the shared flag, not the engine's member, so that it can still be read after a callback
  // has destroyed the engine.
  explicit BusyGuard(TweenEngine& e) : engine(e), alive(e.alive_) { ++engine.busy_; }
  ~BusyGuard() {
    if (!*alive) return;
    // With step at depth 1, finish at 2 and a kill inside onComplete at 3, the list is cleaned
    // when the count is back at 0.
    if (--engine.busy_ == 0) engine.compact();
  }
  TweenEngine& engine;
  std::shared_ptr<bool> alive;
};

// ---------------------------------------------------------------- TweenParams

TweenParams& TweenParams::to(const std::string& name, double value) {
  for (auto& g : goals)
    if (g.first == name) {
      g.second = value;
      return *this;
    }
  goals.emplace_back(name, value);
  return *this;
}

TweenParams& TweenParams::property(const std::string& name, std::function<double()> get,
                                   std::function<void(double)> set) {
  properties[name] = TweenProperty{std::move(get), std::move(set)};
  return *this;
}

std::optional<double> TweenParams::goal(const std::string& name) const {
  for (const auto& g : goals)
    if (g.first == name) return g.second;
  return std::nullopt;
}

bool TweenParams::removeGoal(const std::string& name) {
  return std::erase_if(goals, [&](const auto& g) { return g.first == name; }) > 0;
}

// ---------------------------------------------------------------- Tween

bool Tween::active() const {
  auto s = state_.lock();
  // A state can outlive its engine while a running call still holds it; the engine's destructor
  // then leaves engine null.
  return s && !s->ended && s->engine;
}
bool Tween::started() const {
  auto s = state_.lock();
  return s && s->started;
}
bool Tween::paused() const {
  auto s = state_.lock();
  return s && !s->ended && s->paused;
}

void Tween::pause() {
  auto s = state_.lock();
  if (!s || s->ended || !s->engine || s->paused) return;
  const double now = s->engine->nowMs();
  // Counts the part of the frame before the pause: with 100 ms elapsed, a last reading of 1000 and
  // a clock at 1016, elapsedMs becomes 116. A clock that runs backwards adds nothing.
  s->elapsedMs += std::max(0.0, now - s->lastMs);
  s->lastMs = now;
  s->paused = true;
}

void Tween::resume() {
  auto s = state_.lock();
  if (!s || s->ended || !s->engine || !s->paused) return;
  s->paused = false;
  // Restarts counting from now, so the paused time is not added at the next step.
  s->lastMs = s->engine->nowMs();
}

void Tween::complete() {
  auto s = state_.lock();
  if (!s || s->ended || !s->engine) return;
  s->engine->finish(s);
}

void Tween::kill() {
  auto s = state_.lock();
  if (!s || s->ended || !s->engine) return;
  TweenEngine& e = *s->engine;
  // Outside any step or callback this guard is the outermost one, so the state leaves the list as
  // soon as kill returns.
  BusyGuard guard(e);
  e.end(*s);
}

const void* Tween::targetKey() const {
  auto s = state_.lock();
  return s ? s->target.key() : nullptr;
}

std::vector<std::string> Tween::properties() const {
  std::vector<std::string> out;
  auto s = state_.lock();
  if (!s || s->ended) return out;
  if (s->started) {
    for (const auto& c : s->channels) out.push_back(c.name);
  } else {
    // Same choice and order as buildChannels: a plain alpha goal is hidden by autoAlpha, which
    // comes last.
    for (const auto& g : s->goals)
      if (!(g.first == "alpha" && s->autoAlpha)) out.push_back(g.first);
    if (s->autoAlpha) out.push_back("alpha");
  }
  return out;
}

double Tween::seconds() const {
  auto s = state_.lock();
  return s ? s->seconds : 0;
}

bool Tween::operator==(const Tween& other) const {
  // Compares ownership, not the locked states, so handles of the same tween stay equal after its
  // state is gone. Two empty handles are equal too.
  return !state_.owner_before(other.state_) && !other.state_.owner_before(state_);
}

// ---------------------------------------------------------------- TweenTimeline

void TweenTimeline::add(const Tween& tween) {
  // Ended tweens are dropped here and not when they end, so size() may count some of them until
  // the next add.
  std::erase_if(tweens_, [](const Tween& t) { return !t.active(); });
  if (!tween.active()) return;
  Tween t = tween;
  // The copied handle refers to the same state, so the caller's tween is paused as well.
  if (paused_) t.pause();
  tweens_.push_back(t);
}

void TweenTimeline::pause() {
  paused_ = true;
  for (auto& t : tweens_) t.pause();
}

void TweenTimeline::resume() {
  paused_ = false;
  for (auto& t : tweens_) t.resume();
}

void TweenTimeline::complete() {
  // Completion callbacks may touch this timeline: work on a copy.
  auto tweens = tweens_;
  for (auto& t : tweens) t.complete();
}

void TweenTimeline::clear() {
  // Taken out of the member first, because killing can release callbacks whose captured objects
  // use this timeline again. The paused flag stays, so tweens added later to a paused timeline are
  // still paused.
  auto tweens = std::move(tweens_);
  tweens_.clear();
  for (auto& t : tweens) t.kill();
}

bool TweenTimeline::active() const {
  return std::any_of(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.active(); });
}

// ---------------------------------------------------------------- TweenEngine

TweenEngine::TweenEngine() = default;

TweenEngine::TweenEngine(platform::FrameLoop& loop) : loop_(&loop) {
  hook_ = loop.addHook(platform::TickPhase::Tweens, [this] { step(); });
}

TweenEngine::~TweenEngine() {
  *alive_ = false;
  // The hook captured this, so it must be gone before the engine is.
  if (loop_) loop_->removeHook(hook_);
  auto& stack = currentStack();
  std::erase(stack, this);
  // States may still be held by a step or handle call further up the stack; these marks make such
  // code and later handle calls do nothing.
  for (auto& s : tweens_) {
    s->ended = true;
    s->engine = nullptr;
  }
}

TweenEngine& TweenEngine::current() {
  auto& stack = currentStack();
  if (!stack.empty()) return *stack.back();
  // Never destroyed, like the stack.
  static auto* fallback = new TweenEngine();
  return *fallback;
}

void TweenEngine::makeCurrent() {
  auto& stack = currentStack();
  // Keeps one entry per engine: with A below B, making A current gives B below A, and B is current
  // again when A goes.
  std::erase(stack, this);
  stack.push_back(this);
}

bool TweenEngine::isCurrent() const {
  const auto& stack = currentStack();
  return !stack.empty() && stack.back() == this;
}

double TweenEngine::nowMs() const { return loop_ ? loop_->clock().nowMs() : 0; }

// Written for every such tween, so that what a test captures does not depend on test order.
void TweenEngine::warnDetached() {
  Trace::warning("[TweenEngine] no frame loop: tweens end at once");
}

Tween TweenEngine::to(const TweenTarget& target, double seconds, TweenParams params, bool zeroEndsAtStart) {
  if (!target) {
    Trace::warning("[TweenEngine] tween without a target");
    return {};
  }
  if (target.expired()) return {};
  auto s = std::make_shared<TweenState>();
  s->engine = this;
  // Rises with each tween made, which lets overwrite tell older from newer whatever their delays.
  s->seq = nextSeq_++;
  s->target = target;
  s->seconds = seconds > 0 ? seconds : 0;  // also for NaN
  // A negative, infinite or NaN delay counts as none; 0.5 becomes 500 ms.
  s->delayMs = params.delay > 0 && std::isfinite(params.delay) ? params.delay * 1000 : 0;
  s->lastMs = nowMs();
  s->ease = params.ease ? params.ease : ease::quadOut;
  s->goals = std::move(params.goals);
  s->autoAlpha = params.autoAlpha;
  s->onComplete = std::move(params.onComplete);
  s->onCompleteParams = std::move(params.onCompleteParams);
  s->onUpdate = std::move(params.onUpdate);
  s->onStart = std::move(params.onStart);
  s->properties = std::move(params.properties);
  // Listed before it starts, so that onStart can already find, pause or kill it through the
  // engine.
  tweens_.push_back(s);
  Tween handle(s);

  auto alive = alive_;
  BusyGuard guard(*this);
  if (!attached()) {
    warnDetached();
    if (s->delayMs == 0) start(s);
    // onStart may have destroyed the engine or ended this tween. The flag is tested first because
    // finish uses members.
    if (*alive && !s->ended) finish(s);
    return handle;
  }
  if (s->delayMs == 0) {
    start(s);
    // Without zeroEndsAtStart a tween of 0 seconds stays listed, and the next step finishes it
    // because its time is already up.
    if (*alive && !s->ended && s->seconds == 0 && zeroEndsAtStart) finish(s);
  }
  return handle;
}

void TweenEngine::start(const std::shared_ptr<TweenState>& s) {
  auto lock = s->target.lock();
  if (!lock) {
    end(*s);
    return;
  }
  s->channels = buildChannels(*s);
  // Set before the goals are cleared and before overwrite runs, since from here on drives and
  // giveUp must look at channels.
  s->started = true;
  for (auto& c : s->channels) {
    // If the getter throws, start stays 0 and the tween runs from there.
    guardedCall("reading a property", [&] { c.start = c.prop.get(); });
    c.change = c.goal - c.start;
  }
  s->goals.clear();
  s->autoAlpha.reset();
  // Done before onStart, so a tween made inside onStart is newer and takes properties from this
  // one, not the other way round.
  overwrite(*s);
  if (s->onStart) {
    auto fn = s->onStart;
    guardedCall("onStart", fn);
  }
}

void TweenEngine::overwrite(const TweenState& newer) {
  for (auto& other : tweens_) {
    // Judged by the order of making, not of starting. If tween 1 moves x after a delay and tween 2
    // moves x at once, tween 1 loses x while it waits and later starts without it.
    if (other.get() == &newer || other->ended || other->seq > newer.seq) continue;
    if (!other->target.sameAs(newer.target)) continue;
    for (const auto& c : newer.channels)
      if (other->drives(c.name)) other->giveUp(c.name);
  }
}

void TweenEngine::step() {
  if (!attached()) return;
  auto alive = alive_;
  BusyGuard guard(*this);
  // Read once, so all tweens of this step are placed at the same moment even if callbacks are
  // slow.
  const double now = nowMs();
  // Tweens made during this step wait for the next one.
  auto snapshot = tweens_;
  for (const auto& s : snapshot) {
    if (!*alive) return;
    // A callback earlier in this step may have ended it; the snapshot still lists it.
    if (s->ended) continue;
    stepOne(s, now);
  }
}

void TweenEngine::stepOne(const std::shared_ptr<TweenState>& s, double now) {
  if (s->paused) {
    // Moves the reading along so that paused frames are not counted later.
    s->lastMs = now;
    return;
  }
  s->elapsedMs += std::max(0.0, now - s->lastMs);
  s->lastMs = now;
  auto lock = s->target.lock();
  if (!lock) {
    end(*s);  // the target has gone: stop silently
    return;
  }
  auto alive = alive_;
  if (!s->started) {
    if (s->elapsedMs < s->delayMs) return;
    start(s);
    if (!*alive || s->ended) return;
  }
  // Time past the delay counts at once: with a delay of 500 ms and 516 ms elapsed, the first
  // values are those for 0.016 s, not the start values.
  const double t = (s->elapsedMs - s->delayMs) / 1000.0;
  if (t >= s->seconds) {
    finish(s);
    return;
  }
  for (const auto& c : s->channels)
    guardedCall("setting a property", [&] { setChannel(c, s->ease(t, c.start, c.change, s->seconds)); });
  if (s->onUpdate) {
    auto fn = s->onUpdate;
    guardedCall("onUpdate", fn);
  }
}

void TweenEngine::finish(const std::shared_ptr<TweenState>& s) {
  if (s->ended) return;
  auto alive = alive_;
  // Needed for calls from Tween::complete, which opens no guard itself.
  BusyGuard guard(*this);
  auto lock = s->target.lock();
  if (!lock) {
    end(*s);
    return;
  }
  // Skipped before its start: the goals are set without taking properties from other tweens.
  if (!s->started) {
    s->channels = buildChannels(*s);
    s->started = true;
  }
  // Writes the stored goal instead of asking the curve, so the end value does not depend on the
  // easing function.
  for (const auto& c : s->channels) guardedCall("setting a property", [&] { setChannel(c, c.goal); });
  if (s->onUpdate) {
    auto fn = s->onUpdate;
    guardedCall("onUpdate", fn);
    if (!*alive || s->ended) return;
  }
  // Moved into locals so that the callback and its arguments survive even if the callback destroys
  // the engine.
  auto onComplete = std::move(s->onComplete);
  auto args = std::move(s->onCompleteParams);
  // Marked as ended before onComplete, so inside the callback this tween no longer counts as
  // active and new tweens do not overwrite it.
  end(*s);
  if (onComplete) guardedCall("onComplete", [&] { onComplete(args); });
}

// Removes nothing from the list. Callers need an open BusyGuard, whose closing leads to compact.
void TweenEngine::end(TweenState& s) {
  s.ended = true;
  s.paused = false;
}

void TweenEngine::compact() {
  // Holds the ended states while the list is changed. Releasing callbacks below may destroy
  // objects that kill tweens and so enter compact again; by then the list is already consistent.
  std::vector<std::shared_ptr<TweenState>> gone;
  for (auto& s : tweens_)
    if (s->ended) gone.push_back(s);
  if (gone.empty()) return;
  std::erase_if(tweens_, [](const auto& s) { return s->ended; });
  // Let go of what the ended tweens hold (their callbacks may hold their targets).
  for (auto& s : gone) {
    s->onComplete = {};
    s->onCompleteParams.clear();
    s->onUpdate = {};
    s->onStart = {};
    s->properties.clear();
    s->channels.clear();
    s->goals.clear();
  }
}

void TweenEngine::killTweensOf(const TweenTarget& target) {
  if (!target) return;
  BusyGuard guard(*this);
  for (auto& s : tweens_)
    if (!s->ended && s->target.sameAs(target)) end(*s);
}

void TweenEngine::killTweensOf(const void* key) {
  if (!key) return;
  BusyGuard guard(*this);
  for (auto& s : tweens_)
    if (!s->ended && s->target.key() == key) end(*s);
}

// Tweens still waiting for their start are included, and their delay stops counting. Tweens made
// later are not affected.
void TweenEngine::pauseTweensOf(const TweenTarget& target) {
  for (auto& t : tweensOf(target)) t.pause();
}

void TweenEngine::resumeTweensOf(const TweenTarget& target) {
  for (auto& t : tweensOf(target)) t.resume();
}

bool TweenEngine::isTweening(const TweenTarget& target) const {
  return target && std::any_of(tweens_.begin(), tweens_.end(),
                               [&](const auto& s) { return !s->ended && s->target.sameAs(target); });
}

std::vector<Tween> TweenEngine::tweensOf(const TweenTarget& target) const {
  std::vector<Tween> out;
  if (!target) return out;
  for (const auto& s : tweens_)
    if (!s->ended && s->target.sameAs(target)) out.push_back(Tween(s));
  return out;
}

std::size_t TweenEngine::activeCount() const {
  // Ended tweens can still be listed while a guard is open, so the list's size would be too high.
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& s) { return !s->ended; }));
}

void TweenEngine::killAll() {
  BusyGuard guard(*this);
  for (auto& s : tweens_) end(*s);
}

// ---------------------------------------------------------------- throw

ThrowPlan TweenEngine::planThrow(double start, const ThrowParams& p) {
  const double inf = std::numeric_limits<double>::infinity();
  double lo = std::isnan(p.min) ? -inf : p.min;
  double hi = std::isnan(p.max) ? inf : p.max;
  // Limits given in the wrong order are swapped, which also keeps the clamp below valid.
  if (lo > hi) std::swap(lo, hi);
  const double v = std::isfinite(p.velocity) ? p.velocity : 0;
  const double minD = std::isfinite(p.minDuration) && p.minDuration > 0 ? p.minDuration : 0;
  // A maximum below the minimum is raised to it, so the duration range cannot be reversed.
  const double maxD = std::isfinite(p.maxDuration) && p.maxDuration > minD ? p.maxDuration : minD;
  const double tolerance = std::isfinite(p.overshootTolerance) && p.overshootTolerance > 0 ? p.overshootTolerance : 0;

  // The free glide lasts speed / resistance (clamped to the duration range); with a quintic
  // ease-out it starts at the given speed when it covers speed x duration / 5.
  double seconds = std::isfinite(p.resistance) && p.resistance > 0 ? std::abs(v) / p.resistance : maxD;
  seconds = std::clamp(seconds, minD, maxD);
  // A speed of 500 with resistance 250 lasts 2 s and covers 500 x 2 / 5 = 200.
  const double natural = start + v * seconds / 5;

  ThrowPlan plan;
  plan.end = std::clamp(natural, lo, hi);
  plan.seconds = seconds;
  // A start outside the limits, or no speed, keeps the full duration for the move to the end.
  const bool startInside = start >= lo && start <= hi;
  if (plan.end != natural && startInside && v != 0 && seconds > 0) {
    // A limit cuts the glide short: it takes as long as the glide needs to reach the limit, plus
    // the tolerance for settling, but no longer than the free glide.
    const double fraction = std::clamp(std::abs(plan.end - start) / std::abs(natural - start), 0.0, 1.0);
    // Inverts the quintic ease-out, where the covered fraction is 1 - (1 - t/T)^5. With that glide
    // of 200 in 2 s and a limit at 100, the fraction is 0.5 and the limit is reached after about
    // 0.26 s; a tolerance of 1 makes the tween last about 1.26 s.
    const double reach = seconds * (1 - std::pow(1 - fraction, 0.2));
    plan.seconds = std::clamp(std::min(seconds, reach + tolerance), minD, maxD);
  }
  return plan;
}

Tween TweenEngine::throwTween(const TweenTarget& target, const std::string& property, ThrowParams params) {
  auto lock = target.lock();
  if (!lock) return {};
  auto prop = target.resolve(property, &params.properties);
  if (!prop) {
    Trace::warning("[TweenEngine] unknown property \"" + property + "\"");
    return {};
  }
  double start = 0;
  guardedCall("reading a property", [&] { start = prop->get(); });
  // Planned from the value just read. No delay is set below, so to() reads the property again
  // within this same call.
  const ThrowPlan plan = planThrow(start, params);
  TweenParams tp;
  tp.to(property, plan.end);
  tp.ease = params.ease ? params.ease : ease::quintOut;
  tp.onUpdate = std::move(params.onUpdate);
  tp.onStart = std::move(params.onStart);
  tp.onComplete = std::move(params.onComplete);
  tp.onCompleteParams = std::move(params.onCompleteParams);
  tp.properties = std::move(params.properties);
  return to(target, plan.seconds, std::move(tp));
}

}  // namespace vintrel::tween
