#pragma once
// The platform of one run together with the player's own services that live on its frame loop,
// as `vintrel` starts it, in a window and headless alike: the tween engine steps in the loop's
// tweens phase and is the current engine from start-up to the end of the run.
#include "platform/runtime.h"
#include "player/tween/tween_engine.h"

namespace vintrel::app {

struct Options;

class AppRuntime {
 public:
  explicit AppRuntime(const platform::RuntimeConfig& config);
  AppRuntime(const AppRuntime&) = delete;
  AppRuntime& operator=(const AppRuntime&) = delete;

  platform::Runtime& platform() { return runtime_; }
  tween::TweenEngine& tweens() { return tweens_; }

 private:
  platform::Runtime runtime_;
  // Made after the runtime and gone before it, so its hook never outlives the loop.
  tween::TweenEngine tweens_;
};

// The runtime settings a command line asks for.
platform::RuntimeConfig runtimeConfig(const Options& opts);

}  // namespace vintrel::app
