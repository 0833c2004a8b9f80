#pragma once
// The sound service: two crossfading music channels, recorded voice lines and sound effects.
//
// Every sound is named by an asset address ("lib/MusicEp1.alb:MenuSound") and taken from the
// library service, which decodes a sound when it is looked up and shares the decoded buffer while
// something plays it; every play wraps it in a new SoundChild. An address without sound writes
// one debug line per address and run, and nothing above that level.
//
// Channel 1 and channel 2 are Crossfaders (transition 1.5 s, standardized, so a fade lasts 1.5 s
// times the change in volume). Writing an address to a channel crossfades to its tune, which
// loops without end. Channel 1 remembers where each tune was left and resumes it there; writing
// "ExitFromMenu" to it brings back the last tune asked for other than the menu tune. An address
// without sound fades the channel out and leaves it at "". A tune set while the music volume is
// 0 starts when the volume is raised again.
//
// Voice lines and effects play once in their groups at the model's voice and effects volumes.
// When one ends (or could not start: then on the next frame) "complete" is sent on it, and then,
// unless a listener already took it out, it leaves its group and is destroyed.
//
// The four volumes and the display root's subtree volume follow the model's volumes on every
// "changeVolume". stop() and play() (deactivation and activation of the application) stop and
// resume everything; each sound starts again from the position it was started from.
//
// Nothing throws to callers: faults of the sound containers are caught here with a trace line.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/events.h"
#include "player/core/igame_sound.h"
#include "sound/crossfader.h"
#include "sound/sound_child.h"
#include "sound/sound_group_control.h"

namespace vintrel::media {

class GameSound final : public core::IGameSound {
  struct Enforcer {
   private:
    Enforcer() = default;
    friend class GameSound;
  };

 public:
  static constexpr double TRANSITION_SECONDS = 1.5;
  // The menu tune: never remembered as the tune to come back to.
  static constexpr const char* MENU_TUNE = "lib/MusicEp1.alb:MenuSound";
  // Written to channel 1: the tune that played before the menu.
  static constexpr const char* EXIT_FROM_MENU = "ExitFromMenu";
  // Sent on a voice line or an effect when it has ended.
  static constexpr const char* COMPLETE = "complete";

  explicit GameSound(Enforcer);
  ~GameSound() override;

  // The one instance, made on the first call.
  static std::shared_ptr<GameSound> getInstance();
  // Drops the instance (a new registry makes a new one).
  static void resetInstance();

  // --- IGameSound
  void load() override;
  void play() override;
  void stop() override;
  void stopFX() override;
  void playFX() override;
  void toggle() override;
  std::string channel1() const override { return _channel1Address; }
  void setChannel1(const std::string& address) override;
  std::string channel2() const override { return _channel2Address; }
  void setChannel2(const std::string& address) override;
  std::shared_ptr<sound::ISoundObject> playVoice(const std::string& address) override;
  std::shared_ptr<sound::ISoundObject> playSound(const std::string& address) override;

  // Stops following the volumes and destroys both channels and both groups with their children.
  void destroy();
  // Every sound the mixer plays stops at once; the voices and effects it cuts end as ended sounds
  // ("complete" on each, then each leaves its group), so whoever waits on one goes on.
  void stopAll();

  // --- beside the interface
  bool isPlaying() const { return _playing; }
  const std::string& previousTune() const { return _previousTune; }
  // The stored position of a tune in ms; -1 when none is stored.
  double tunePosition(const std::string& address) const;
  const std::shared_ptr<sound::Crossfader>& soundChannel1() const { return _channel1; }
  const std::shared_ptr<sound::Crossfader>& soundChannel2() const { return _channel2; }
  const std::shared_ptr<sound::SoundGroupControl>& voiceGroup() const { return _voices; }
  const std::shared_ptr<sound::SoundGroupControl>& effectsGroup() const { return _effects; }

 private:
  struct Volumes {
    double soundtrack = 1, voice = 1, soundfx = 1;
  };
  Volumes _readVolumes() const;
  void _applyVolumes();
  void _onChangeVolume();
  platform::SoundBuffer::Ptr _lookup(const std::string& address);
  std::shared_ptr<sound::SoundChild> _playIn(const std::shared_ptr<sound::SoundGroupControl>& group,
                                             const std::string& address);
  void _onSoundPlayed(const std::shared_ptr<sound::SoundChild>& child);

  std::shared_ptr<sound::Crossfader> _channel1;
  std::shared_ptr<sound::Crossfader> _channel2;
  std::shared_ptr<sound::SoundGroupControl> _voices;
  std::shared_ptr<sound::SoundGroupControl> _effects;
  std::string _channel1Address;
  std::string _channel2Address;
  std::string _previousTune;
  std::map<std::string, double> _tunePositions;
  std::set<std::string> _reportedMissing;  // addresses without sound, reported once
  bool _playing = false;
  bool _destroyed = false;
  platform::Subscription _volumeListener;
};

}  // namespace vintrel::media
