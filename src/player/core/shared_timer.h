#pragma once
// Class-wide timer objects on the running frame loop: one timer of fixed length shared by every
// user (the press targets' repeat timer, the verb selector's hold timer). It is made on first use
// and made anew when the loop it was made on has gone; null without a runtime.
#include <memory>

#include "platform/frame_loop.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/timer.h"

namespace vintrel::core {

class SharedTimer {
 public:
  explicit SharedTimer(double ms, int repeatCount = 1) : _ms(ms), _repeat(repeatCount) {}
  platform::Timer* get() {
    platform::Runtime* rt = platform::Runtime::current();
    if (!rt) return nullptr;
    platform::TimerService* service = &rt->loop().timers();
    if (!_timer || _service != service || _alive.expired()) {
      _timer = platform::Timer::create(*service, _ms, _repeat);
      _service = service;
      _alive = rt->stagePtr();
    }
    return _timer.get();
  }

 private:
  double _ms;
  int _repeat;
  std::shared_ptr<platform::Timer> _timer;
  platform::TimerService* _service = nullptr;
  std::weak_ptr<void> _alive;
};

// The verb selector's hold timer: 400 ms, one firing. Press targets add their completion
// listener, reset and start it; the last press decides.
inline platform::Timer* actionHoldTimer() {
  static SharedTimer timer(400);
  return timer.get();
}

}  // namespace vintrel::core
