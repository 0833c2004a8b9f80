#pragma once
// Notices of the puppet walker.
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class PuppetEvent final : public platform::Event {
 public:
  // Sent on the puppet display when its queue of walk and turn steps is empty.
  static constexpr const char* TWEEN_COMPLETE = "puppetTweenComplete";

  explicit PuppetEvent(std::string type, bool bubbles = false, bool cancelable = false)
      : platform::Event(std::move(type), bubbles, cancelable) {}

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<PuppetEvent>(type(), bubbles(), cancelable());
  }
};

}  // namespace vintrel::events
