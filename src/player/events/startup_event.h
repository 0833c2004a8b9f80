#pragma once
// A start-up step that cannot complete.
//
// A service of the start-up chain that cannot get ready (its data cannot be read, say) sends
// STEP_FAILED on itself instead of its ready event; the player root then writes an error trace
// line naming the step and the reason and sends FAILED on itself. The shell keeps the start image
// on screen, and a headless run ends with exit status 1 instead of running for ever.
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class StartupEvent final : public platform::Event {
 public:
  // Sent by a service on itself when its load cannot complete.
  static constexpr const char* STEP_FAILED = "vintrelStartupStepFailed";
  // Sent by the player root on itself when the chain has stopped at a failed step.
  static constexpr const char* FAILED = "vintrelStartupFailed";

  explicit StartupEvent(std::string type, std::string reason = "", std::string step = "")
      : platform::Event(std::move(type), false, false), reason_(std::move(reason)), step_(std::move(step)) {}

  // What failed, in words ("xml/global.xml could not be read").
  const std::string& reason() const { return reason_; }
  // The chain step ("system", "model", "display"); set by the player root on FAILED.
  const std::string& step() const { return step_; }

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<StartupEvent>(type(), reason_, step_);
  }

 private:
  std::string reason_;
  std::string step_;
};

}  // namespace vintrel::events
