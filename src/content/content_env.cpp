/*
 * Finds the running platform's services through the current runtime, looked up anew on each call,
 * so callers need not hold a runtime themselves.
 */
#include "content/content_env.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/runtime.h"

namespace vintrel::content {

std::optional<std::string> readContentText(std::string_view url) {
  platform::Runtime* rt = platform::Runtime::current();
  if (!rt) return std::nullopt;
  auto path = rt->gameFolder().resolve(CONTENT_FOLDER, url);
  if (!path) return std::nullopt;
  return rt->gameFolder().readText(*path);
}

platform::TimerService* contentTimers() {
  if (platform::Runtime* rt = platform::Runtime::current()) return &rt->loop().timers();
  return nullptr;
}

platform::RandomSource& contentRandom() {
  if (platform::Runtime* rt = platform::Runtime::current()) return rt->random();
  // Static, so its sequence goes on from call to call instead of starting over.
  static platform::RandomSource fallback;
  return fallback;
}

}  // namespace vintrel::content
