#include "app/app_runtime.h"

#include "app/options.h"

namespace vintrel::app {

AppRuntime::AppRuntime(const platform::RuntimeConfig& config) : runtime_(config), tweens_(runtime_.loop()) {
  tweens_.makeCurrent();
}

platform::RuntimeConfig runtimeConfig(const Options& opts) {
  platform::RuntimeConfig config;
  config.headless = opts.headless;
  config.width = opts.width;
  config.height = opts.height;
  // The game asks for full screen once its display is up; a window opens that way from the start
  // unless the player asked for a window.
  config.fullScreen = opts.fullscreen.value_or(!opts.headless);
  config.fullScreenAllowed = opts.fullscreen.value_or(true);
  config.gameDir = opts.gameDir.empty() ? std::string(".") : opts.gameDir;
  config.saveDir = opts.saveDir;
  return config;
}

}  // namespace vintrel::app
