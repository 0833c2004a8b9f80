#pragma once
// The boundary between the sound objects and the frame loop or timers that call them: a fault
// raised while handling a channel's end, a pass, a fade step or a load is caught here with a
// trace line, so the other sounds of the same poll or timers phase still get their turn.
#include <exception>
#include <string>

#include "platform/trace.h"

namespace vintrel::sound::detail {

template <class Fn>
void guarded(const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& ex) {
    platform::Trace::error(std::string("[SoundObject] ") + what + " failed: " + ex.what());
  } catch (...) {
    platform::Trace::error(std::string("[SoundObject] ") + what + " failed: unknown exception");
  }
}

}  // namespace vintrel::sound::detail
