#pragma once
// Timers of the interface layers on the running frame loop. Without a runtime (a display tree
// built alone) there is no timer service: a delay then never runs and a one-shot is null.
#include <functional>
#include <memory>

#include "platform/frame_loop.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/timer.h"

namespace vintrel::ui {

inline platform::TimerService* uiTimerService() {
  platform::Runtime* rt = platform::Runtime::current();
  return rt ? &rt->loop().timers() : nullptr;
}

// A one-shot delay of fixed length owned by one object: start() while it runs does nothing;
// stop() cancels it. Destroying the delay cancels it, so its function never outlives the owner.
class Delay {
 public:
  explicit Delay(double ms) : _ms(ms) {}
  ~Delay() { stop(); }
  Delay(const Delay&) = delete;
  Delay& operator=(const Delay&) = delete;

  double ms() const { return _ms; }
  bool running() const { return _id && _service && !_alive.expired() && _service->scheduled(_id); }
  // False without a timer service.
  bool start(std::function<void()> fn) {
    if (running()) return true;
    platform::TimerService* service = uiTimerService();
    if (!service) return false;
    _service = service;
    _alive = platform::Runtime::current()->stagePtr();
    _id = service->callLater(_ms, [this, fn = std::move(fn)] {
      _id = 0;
      fn();
    });
    return true;
  }
  void stop() {
    if (running()) _service->cancel(_id);
    _id = 0;
  }

 private:
  double _ms;
  platform::TimerService* _service = nullptr;
  std::weak_ptr<void> _alive;
  platform::TimerId _id = 0;
};

// A shared one-shot timer object of fixed length on the running loop, made on first use and made
// anew when the loop it was made on has gone; null without a runtime.
class SharedOneShot {
 public:
  explicit SharedOneShot(double ms) : _ms(ms) {}
  platform::Timer* get() {
    platform::TimerService* service = uiTimerService();
    if (!service) return nullptr;
    if (!_timer || _service != service || _alive.expired()) {
      _timer = platform::Timer::create(*service, _ms, 1);
      _service = service;
      _alive = platform::Runtime::current()->stagePtr();
    }
    return _timer.get();
  }

 private:
  double _ms;
  std::shared_ptr<platform::Timer> _timer;
  platform::TimerService* _service = nullptr;
  std::weak_ptr<void> _alive;
};

}  // namespace vintrel::ui
