#pragma once
// Notices of the display root and of room displays.
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class DisplayEvent final : public platform::Event {
 public:
  // Sent by the display root on itself once every interface layer is built and registered.
  static constexpr const char* DISPLAY_READY = "displayReady";
  // Sent by a room display on the display root (on itself for a layout overlay) once it is built.
  static constexpr const char* ROOM_DISPLAY_READY = "roomDisplayReady";

  explicit DisplayEvent(std::string type, bool bubbles = false, bool cancelable = false)
      : platform::Event(std::move(type), bubbles, cancelable) {}

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<DisplayEvent>(type(), bubbles(), cancelable());
  }
};

}  // namespace vintrel::events
