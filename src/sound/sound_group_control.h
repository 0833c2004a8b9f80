#pragma once
// A container whose volume, mute and playback reach its children only while the matching group
// flag is on (all three are on by default). A child added to the group takes, for each flag
// that is on, the group's volume, its mute, and its playback (it plays when the group plays and
// is stopped otherwise).
#include "sound/sound_object_container.h"

namespace vintrel::sound {

class SoundGroupControl : public SoundObjectContainer {
 public:
  SoundGroupControl() = default;
  ~SoundGroupControl() override = default;

  static std::shared_ptr<SoundGroupControl> create() { return std::make_shared<SoundGroupControl>(); }

  bool groupVolume() const { return _groupVolume; }
  // Turning it on applies the stored volume to every child.
  void setGroupVolume(bool value);
  bool groupMute() const { return _groupMute; }
  void setGroupMute(bool value);
  bool groupPlayback() const { return _groupPlayback; }
  // Turning it on plays or stops every child according to the group's playing flag.
  void setGroupPlayback(bool value);

  // While groupVolume is off the write only stores the value.
  void setVolume(double value) override;
  void applyVolume();
  void setMute(bool value) override;
  void applyMute();
  bool playing() const override { return _playing; }
  // While groupPlayback is off these only set the group's flag.
  void play() override;
  void stop() override;
  // Every child plays (stops) whatever groupPlayback says; the flag follows.
  void playAllSounds();
  void stopAllSounds();
  void applyPlayback();
  std::shared_ptr<SoundChild> addChild(const std::shared_ptr<SoundChild>& child) override;

 private:
  bool _groupVolume = true;
  bool _groupMute = true;
  bool _groupPlayback = true;
};

}  // namespace vintrel::sound
