#pragma once
// Notices of the system service, sent on the service itself (never bubbling in use).
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class SystemEvent final : public platform::Event {
 public:
  // The loader parameters and the settings file have been applied; the player root then loads
  // the game model.
  static constexpr const char* SYSTEM_READY = "vintrelSystemReady";

  explicit SystemEvent(std::string type, bool bubbles = false, bool cancelable = false)
      : platform::Event(std::move(type), bubbles, cancelable) {}

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<SystemEvent>(type(), bubbles(), cancelable());
  }
};

}  // namespace vintrel::events
