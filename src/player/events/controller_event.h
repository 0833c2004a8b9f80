#pragma once
// Completion of a script command (or of a process, which is a command).
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class ControllerEvent final : public platform::Event {
 public:
  // Sent by a command on itself when it completes; its process then runs the next command.
  static constexpr const char* COMMAND_COMPLETE = "commandComplete";

  explicit ControllerEvent(std::string type, bool bubbles = false, bool cancelable = false)
      : platform::Event(std::move(type), bubbles, cancelable) {}

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<ControllerEvent>(type(), bubbles(), cancelable());
  }
};

}  // namespace vintrel::events
