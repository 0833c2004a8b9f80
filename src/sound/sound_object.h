#pragma once
// The base of the sound objects: a destroyed flag, a one-time destroy() that runs the clean-up
// of every class from the most derived up, and neutral forms of the ISoundObject operations
// (volume reads 0, mute reads off, writes are ignored; play() and stop() only set and clear the
// playing flag).
#include <memory>

#include "sound/isound_object.h"

namespace vintrel::sound {

class SoundObject : public ISoundObject {
 public:
  SoundObject() = default;
  ~SoundObject() override = default;

  bool destroyed() const { return _destroyed; }
  // The first call sets the destroyed flag and runs _destroy(); later calls do nothing. Safe
  // from inside the object's own event handlers.
  void destroy();

  double volume() const override { return 0; }
  void setVolume(double) override {}
  bool mute() const override { return false; }
  void setMute(bool) override {}
  bool toggleMute() override { return false; }
  bool playing() const override { return _playing; }
  void play() override { _playing = true; }
  void stop() override { _playing = false; }
  bool togglePlayback() override { return false; }

 protected:
  // The clean-up hook: an override does its own clean-up, then calls its base's.
  virtual void _destroy() {}

  // Keeps the object alive through a call that may drop the last outside reference (null when
  // the object is not held by a std::shared_ptr).
  std::shared_ptr<platform::EventDispatcher> _keepAlive() { return weak_from_this().lock(); }
  // Sends a SoundObjectEvent of that type on the object.
  void _send(const char* type);

  double _volume = 1;
  bool _mute = false;
  bool _playing = false;
  bool _destroyed = false;
};

}  // namespace vintrel::sound
