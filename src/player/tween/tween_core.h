#pragma once
// TweenCore: the one entry point for timed changes of numeric properties (script commands and
// interface layers), over one back end chosen by name at start-up.
//
// Tweens run in the current TweenEngine (TweenEngine::current()): whoever owns the frame loop
// makes one over it and makes it current. Without one, tweens end at once.
#include <memory>
#include <string>
#include <string_view>

#include "player/tween/tween_proxy.h"

namespace vintrel::tween {

struct TweenEngineName {
  static constexpr const char* LILT = "lilt";
  static constexpr const char* DRIFT = "drift";
  static constexpr const char* SURGE = "surge";
};

class TweenCore final {
 public:
  TweenCore() = delete;

  // The current back end's name ("lilt" until another is chosen).
  static std::string engine();
  // "lilt", "drift" or "surge", when it is not the current name, makes a new back end of that
  // kind; any other name, and the current one, leave the back end in place. Tweens already
  // running go on.
  static void setEngine(std::string_view name);
  static TweenProxy& backend();

  // Starts a tween without a handle; it runs to its end unless killed.
  static void tween(const TweenTarget& target, double seconds, TweenParams params);
  // Starts a tween and returns its player (null from the neutral base only).
  static std::shared_ptr<TweenPlayer> getTween(const TweenTarget& target, double seconds, TweenParams params);
  static EaseFunction getEase(std::string_view type, std::string_view method);
  // The curve an ease text names ("quad:easeOut"), or null: then leave `ease` unset.
  static EaseFunction parseEase(std::string_view value);
  // Ends every tween of the target at once, where it stands, without onComplete.
  static void killTweensOf(const TweenTarget& target);
  static void killTweensOf(const void* targetKey);

  // Back to a new lilt back end (tests).
  static void reset();
};

}  // namespace vintrel::tween
