#pragma once
// Notices of room layer displays.
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class RoomEvent final : public platform::Event {
 public:
  // Sent bubbling by a layer display whose layering changed while it floats or stands behind
  // another layer; the float container stops it and restacks its layers.
  static constexpr const char* RESTACK_LAYERS = "restackLayers";

  explicit RoomEvent(std::string type, bool bubbles = false, bool cancelable = false)
      : platform::Event(std::move(type), bubbles, cancelable) {}

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<RoomEvent>(type(), bubbles(), cancelable());
  }
};

}  // namespace vintrel::events
