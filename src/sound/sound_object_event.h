#pragma once
// The events of the sound objects. None of them bubbles.
#include <string>

#include "platform/events.h"

namespace vintrel::sound {

class SoundObjectEvent final : public platform::Event {
 public:
  // A sound sprite, when a streamed load has finished.
  static constexpr const char* SOUND_LOADED = "soundObjectLoaded";
  // A sound sprite, after its last pass.
  static constexpr const char* SOUND_COMPLETE = "soundObjectPlayed";
  // A sound sprite, after starting another pass.
  static constexpr const char* SOUND_LOOP = "soundObjectLoop";
  // A sound clip, when a fade has ended.
  static constexpr const char* SOUND_FADE = "soundObjectFaded";

  explicit SoundObjectEvent(std::string type, bool bubbles = false, bool cancelable = false)
      : platform::Event(std::move(type), bubbles, cancelable) {}

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<SoundObjectEvent>(type(), bubbles(), cancelable());
  }
};

}  // namespace vintrel::sound
