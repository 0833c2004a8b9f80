#pragma once
// Notices of an interface layer, sent on the layer itself.
//
// A tweened show sends "uiShow" at once, later "uiTweenComplete" and then "uiShowComplete". When
// the value is already there or the duration is 0, the tween completes inside the call:
// "uiTweenComplete", "uiShowComplete" and only then "uiShow". A show without tween sets the value
// and sends only "uiShow". Hide mirrors show with the hide types.
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class UIEvent final : public platform::Event {
 public:
  static constexpr const char* SHOW = "uiShow";
  static constexpr const char* HIDE = "uiHide";
  static constexpr const char* TWEEN_COMPLETE = "uiTweenComplete";
  static constexpr const char* SHOW_COMPLETE = "uiShowComplete";
  static constexpr const char* HIDE_COMPLETE = "uiHideComplete";

  explicit UIEvent(std::string type, bool bubbles = false, bool cancelable = false)
      : platform::Event(std::move(type), bubbles, cancelable) {}

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<UIEvent>(type(), bubbles(), cancelable());
  }
};

}  // namespace vintrel::events
