#pragma once
// What every sound object offers its users: volume, mute and playback. Sound objects are event
// dispatchers and are always held by std::shared_ptr.
#include "platform/events.h"

namespace vintrel::sound {

class ISoundObject : public platform::EventDispatcher {
 public:
  ~ISoundObject() override = default;

  // 0 silent .. 1 full.
  virtual double volume() const = 0;
  virtual void setVolume(double value) = 0;
  virtual bool mute() const = 0;
  virtual void setMute(bool value) = 0;
  // Flips mute; returns the new flag.
  virtual bool toggleMute() = 0;
  virtual bool playing() const = 0;
  virtual void play() = 0;
  virtual void stop() = 0;
  // Stops when playing, else plays; returns the new playing state.
  virtual bool togglePlayback() = 0;
};

}  // namespace vintrel::sound
