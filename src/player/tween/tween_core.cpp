/*
 * Passes static calls on to one shared back end, a LiltProxy until setEngine or reset puts a new
 * object in its place. The calls look it up again through proxy(), so a switch counts from the
 * next call. Killing by bare address goes around the back end to the current TweenEngine.
 */
#include "player/tween/tween_core.h"

namespace vintrel::tween {

namespace {

// Never destroyed: objects released while the program ends may still tween or kill tweens.
std::unique_ptr<TweenProxy>& proxy() {
  static auto* current = new std::unique_ptr<TweenProxy>(std::make_unique<LiltProxy>());
  return *current;
}

}  // namespace

std::string TweenCore::engine() { return proxy()->name(); }

void TweenCore::setEngine(std::string_view name) {
  // Asking for the current name keeps the same object, so references from backend() stay valid.
  if (name == proxy()->name()) return;
  if (name == TweenEngineName::LILT)
    proxy() = std::make_unique<LiltProxy>();
  else if (name == TweenEngineName::DRIFT)
    proxy() = std::make_unique<DriftProxy>();
  else if (name == TweenEngineName::SURGE)
    proxy() = std::make_unique<SurgeProxy>();
}

// The reference dangles once setEngine switches or reset runs, so fetch it again instead of
// storing it.
TweenProxy& TweenCore::backend() { return *proxy(); }

void TweenCore::tween(const TweenTarget& target, double seconds, TweenParams params) {
  proxy()->tween(target, seconds, std::move(params));
}

std::shared_ptr<TweenPlayer> TweenCore::getTween(const TweenTarget& target, double seconds, TweenParams params) {
  return proxy()->getTween(target, seconds, std::move(params));
}

EaseFunction TweenCore::getEase(std::string_view type, std::string_view method) {
  return proxy()->getEase(type, method);
}

EaseFunction TweenCore::parseEase(std::string_view value) {
  const EaseText text = splitEaseText(value);
  return proxy()->getEase(text.family, text.method);
}

void TweenCore::killTweensOf(const TweenTarget& target) { proxy()->killTweensOf(target); }

void TweenCore::killTweensOf(const void* targetKey) {
  // Every back end kills through the engine; a key alone reaches it directly.
  if (targetKey) TweenEngine::current().killTweensOf(targetKey);
}

void TweenCore::reset() { proxy() = std::make_unique<LiltProxy>(); }

}  // namespace vintrel::tween
