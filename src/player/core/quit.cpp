/*
 * Quits through the current registry's stage, or only leaves a warning when the registry or stage
 * is missing.
 */
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/igame_system.h"
#include "player/registry.h"

namespace vintrel::core {

void Quit::call() {
  Registry* r = Registry::current();
  if (r && r->stage()) {
    r->stage()->quit(0);
    return;
  }
  platform::Trace::warning("[Quit] there is no host to quit.");
}

}  // namespace vintrel::core
