#pragma once
// One sound with its playing channel, its passes and its playhead.
//
// A sprite plays a decoded buffer on the platform's sound back end. `loops` passes are asked for
// (0 or less: without end); the first starts at the playhead, every later one at 0. The back end
// plays the passes back to back, and a timer on the platform's timer service marks the end of
// each pass that is not the last, so "soundObjectLoop" goes out after each pass while the sound
// itself runs without a gap. After the last pass "soundObjectPlayed" goes out.
//
// stop() does not move the playhead: the next play() starts from the same playhead again (the
// start time given at construction during the first pass, 0 once a pass has ended).
//
// A sound that cannot start (no free channel, no output at all, an empty buffer) leaves the
// sprite not playing; its back end reports the failed start on the next frame, and a sprite
// with an end then counts all its passes as done and sends "soundObjectPlayed" there, so a
// waiter is never left hanging. An endless sound that cannot start stays silent.
#include <memory>
#include <string>

#include "platform/events.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "sound/sound_object.h"

namespace vintrel::sound {

class SoundSprite : public SoundObject {
 public:
  explicit SoundSprite(platform::SoundBuffer::Ptr sound = nullptr, int loops = 1, double startTime = 0);
  ~SoundSprite() override;

  // Passes; 0 or less plays without end.
  int loops = 1;

  // Only when the sprite has no address yet and nothing is loaded: reads the game-relative file
  // from the game folder and decodes it; "soundObjectLoaded" follows on a later frame. The whole
  // file is decoded before the sound can play, so `bufferSeconds` only records what was asked.
  // A file that cannot be read or decoded leaves the sprite unloaded, with a trace line.
  void load(const std::string& url, double bufferSeconds = 1);
  const platform::SoundBuffer::Ptr& sound() const { return _sound; }
  bool loaded() const { return _loaded; }
  const std::string& url() const { return _url; }
  double bufferSeconds() const { return _bufferSeconds; }

  // True while it holds a channel that started.
  bool playing() const override;
  // The decoded length in ms.
  double length() const;
  double estimatedLength() const;
  // Loaded part of the sound, 0 or 1 (a sound is decoded whole).
  double percentLoaded() const;
  double percentPlayback() const;
  void setPercentPlayback(double value);
  // The channel's playhead while playing, else the playhead the next play() starts from.
  double position() const;
  // Stops, sets the playhead (clamped to 0..length) and plays again when it was playing.
  void setPosition(double ms);
  // Rewind after the last pass.
  virtual bool autoReset() const { return _autoReset; }
  void setAutoReset(bool value) { _autoReset = value; }

  double volume() const override { return _volume; }
  void setVolume(double value) override;
  bool mute() const override { return _mute; }
  void setMute(bool value) override;
  bool toggleMute() override;

  // Playhead to 0; a playing sprite stops and plays again from 0.
  void rewind();
  // Loop count to 0, then rewind().
  void reset();

  void play() override;
  void stop() override;
  bool togglePlayback() override;

  int loopCount() const { return _loopCount; }

 protected:
  void _destroy() override;
  // Stores the volume and applies it to the channel at once (no fade involved).
  void _applyVolume(double value);

 private:
  void _onChannelEnd();
  void _onStartFailed();
  void _onPassEnd();
  void _armPassTimer(platform::TimerService* timers, double ms);
  void _dropChannel();
  void _finishLoad();
  double _gain() const { return _mute ? 0.0 : _volume; }

  platform::SoundBuffer::Ptr _sound;
  std::shared_ptr<platform::SoundChannel> _channel;
  platform::Subscription _channelEnd;
  // Marks the end of each pass that is not the last.
  std::shared_ptr<platform::Timer> _passTimer;
  platform::Subscription _passListener;
  // Stands in for the back end's failure notice when there is no sound output at all.
  std::shared_ptr<platform::Timer> _failTimer;
  platform::Subscription _failListener;
  std::shared_ptr<platform::Timer> _loadTimer;
  platform::Subscription _loadListener;
  int _loopCount = 0;
  double _playhead = 0;
  bool _autoReset = true;
  bool _loaded = false;
  std::string _url;
  double _bufferSeconds = 1;
};

}  // namespace vintrel::sound
