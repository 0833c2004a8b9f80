/*
 * Connects three tween back ends to the one shared TweenEngine. A proxy either starts a tween and
 * forgets it or hands out a player that can control it; the back ends differ in default ease, in
 * the zero-duration flag passed to the engine and in how ease names are looked up. Lilt and surge
 * players keep their tween in a timeline of their own. A drift player keeps only the target and
 * parameters, so its calls act on whatever the engine runs for that target.
 */
#include <cctype>
#include <cmath>
#include <exception>
#include <string>

#include "platform/trace.h"
#include "player/tween/tween_proxy.h"

namespace vintrel::tween {

using platform::Trace;

namespace {

// The getEase methods give null for an unknown name, so a caller that passes such a result on gets
// the fallback curve here.
TweenParams withEase(TweenParams params, EaseFunction fallback) {
  if (!params.ease) params.ease = fallback;
  return params;
}

// Turns an exception into a trace line, so one failing property setter in skip() does not stop the
// remaining goals or the completion callback.
template <class F>
void guarded(const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& ex) {
    Trace::error(std::string("[DriftPlayer] ") + what + " failed: " + ex.what());
  } catch (...) {
    Trace::error(std::string("[DriftPlayer] ") + what + " failed");
  }
}

}  // namespace

// ---------------------------------------------------------------- players

namespace detail {

void TimelinePlayer::begin(const TweenTarget& target, double seconds, TweenParams params, EaseFunction defaultEase,
                           bool zeroEndsAtStart) {
  // With autoDestroy the caller's onComplete is replaced, not chained. The callback holds a weak
  // pointer, so the engine's copy of it does not keep the player alive. weak_from_this needs a
  // shared owner, which is why create() calls make_shared before begin().
  if (params.autoDestroy) {
    std::weak_ptr<TimelinePlayer> self = weak_from_this();
    params.onComplete = [self] {
      if (auto p = self.lock()) p->destroy();
    };
  }
  Tween t = TweenEngine::current().to(target, seconds, withEase(std::move(params), defaultEase), zeroEndsAtStart);
  // If completion already ran destroy() inside to(), adding the tween now would refill a timeline
  // that was just cleared.
  if (!destroyed_) timeline_.add(t);
}

void TimelinePlayer::destroy() {
  destroyed_ = true;
  timeline_.clear();
}

}  // namespace detail

std::shared_ptr<LiltPlayer> LiltPlayer::create(const TweenTarget& target, double seconds, TweenParams params) {
  auto p = std::make_shared<LiltPlayer>();
  p->begin(target, seconds, std::move(params), ease::quadOut, true);
  return p;
}

std::shared_ptr<SurgePlayer> SurgePlayer::create(const TweenTarget& target, double seconds, TweenParams params) {
  auto p = std::make_shared<SurgePlayer>();
  p->begin(target, seconds, std::move(params), ease::quadOut, false);
  return p;
}

std::shared_ptr<DriftPlayer> DriftPlayer::create(const TweenTarget& target, double seconds, TweenParams params) {
  auto p = std::make_shared<DriftPlayer>();
  if (params.autoDestroy) {
    std::weak_ptr<DriftPlayer> self = p;
    params.onComplete = [self] {
      if (auto q = self.lock()) q->destroy();
    };
  }
  params = withEase(std::move(params), ease::expoOut);
  // Stored before the tween starts: if it completes inside to(), destroy() clears both fields, and
  // storing them later would bring them back.
  p->target_ = target;
  p->params_ = params;
  TweenEngine::current().to(target, seconds, std::move(params), false);
  return p;
}

// Pauses every tween of the target, including ones that this player did not start.
void DriftPlayer::pause() {
  TweenEngine::current().pauseTweensOf(target_);
  playing_ = false;
}

void DriftPlayer::resume() {
  TweenEngine::current().resumeTweensOf(target_);
  playing_ = true;
}

// Jumps to the end state by hand. The tweens are killed first so that none of them can write over
// the final values.
void DriftPlayer::skip() {
  if (!params_) return;
  TweenEngine::current().killTweensOf(target_);
  playing_ = false;
  // Copies: onComplete may destroy this player.
  const TweenParams params = *params_;
  const TweenTarget target = target_;
  // The lock keeps the target alive while its properties are set. If the target is gone the values
  // are dropped, but onComplete still runs.
  if (auto lock = target.lock()) {
    for (const auto& goal : params.goals) {
      // autoAlpha sets alpha itself below, so a plain alpha goal gives way to it.
      if (goal.first == "alpha" && params.autoAlpha) continue;
      if (!std::isfinite(goal.second)) continue;
      if (auto prop = target.resolve(goal.first, &params.properties))
        guarded("setting a property", [&] { prop->set(goal.second); });
    }
    // Visibility follows the final alpha: 0.4 writes alpha 0.4 and visible 1, while 0 writes both
    // as 0.
    if (params.autoAlpha && std::isfinite(*params.autoAlpha)) {
      const double a = *params.autoAlpha;
      if (auto alpha = target.resolve("alpha", &params.properties)) guarded("setting a property", [&] { alpha->set(a); });
      if (auto visible = target.resolve("visible", &params.properties))
        guarded("setting a property", [&] { visible->set(a > 0 ? 1 : 0); });
    }
  }
  if (params.onComplete) guarded("onComplete", [&] { params.onComplete(params.onCompleteParams); });
}

void DriftPlayer::destroy() {
  TweenEngine::current().killTweensOf(target_);
  target_ = {};
  params_.reset();
  playing_ = false;
}

// ---------------------------------------------------------------- proxies

std::string LiltProxy::name() const { return "lilt"; }

void LiltProxy::tween(const TweenTarget& target, double seconds, TweenParams params) {
  TweenEngine::current().to(target, seconds, withEase(std::move(params), defaultEase()), true);
}

std::shared_ptr<TweenPlayer> LiltProxy::getTween(const TweenTarget& target, double seconds, TweenParams params) {
  return LiltPlayer::create(target, seconds, std::move(params));
}

EaseFunction LiltProxy::getEase(std::string_view type, std::string_view method) const {
  return familyEase(type, method);
}

void LiltProxy::killTweensOf(const TweenTarget& target) { TweenEngine::current().killTweensOf(target); }

std::string SurgeProxy::name() const { return "surge"; }

void SurgeProxy::tween(const TweenTarget& target, double seconds, TweenParams params) {
  TweenEngine::current().to(target, seconds, withEase(std::move(params), defaultEase()), false);
}

std::shared_ptr<TweenPlayer> SurgeProxy::getTween(const TweenTarget& target, double seconds, TweenParams params) {
  return SurgePlayer::create(target, seconds, std::move(params));
}

EaseFunction SurgeProxy::getEase(std::string_view type, std::string_view method) const {
  return familyEase(type, method);
}

void SurgeProxy::killTweensOf(const TweenTarget& target) { TweenEngine::current().killTweensOf(target); }

std::string DriftProxy::name() const { return "drift"; }

void DriftProxy::tween(const TweenTarget& target, double seconds, TweenParams params) {
  TweenEngine::current().to(target, seconds, withEase(std::move(params), defaultEase()), false);
}

std::shared_ptr<TweenPlayer> DriftProxy::getTween(const TweenTarget& target, double seconds, TweenParams params) {
  return DriftPlayer::create(target, seconds, std::move(params));
}

// Builds the table key from method and type with the type's first letter raised: "quad" and
// "easeOut" give "easeOutQuad". An empty type leaves the method as the whole key, which is how
// "linear" is found.
EaseFunction DriftProxy::getEase(std::string_view type, std::string_view method) const {
  std::string name(method);
  if (!type.empty()) {
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(type.front())));
    name.append(type.substr(1));
  }
  return driftEase(name);
}

void DriftProxy::killTweensOf(const TweenTarget& target) { TweenEngine::current().killTweensOf(target); }

}  // namespace vintrel::tween
