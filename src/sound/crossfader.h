#pragma once
// A container with one active sound that crossfades into the next.
//
// addChild makes the new child the active one: the old active child fades out over
// `transitionSeconds` (standardized to the size of the swing) and is then removed, stopped and,
// in garbage-collection mode, destroyed; one that is stopped or silent cannot fade and goes at
// once. The new child is stopped and fades in to the crossfader's volume and plays, whether the
// crossfader is playing or not.
//
// At a crossfader volume of 0 the new child cannot fade in: it stays stopped and silent, the
// crossfader's play() leaves it so, and it fades in when the volume is raised again (at once
// while the crossfader plays; otherwise it takes the volume and starts with the next play()).
//
// A volume written to the crossfader reaches its active child (during its fade-in it re-aims
// that fade to the new volume). A child that is fading out keeps fading to silence and is
// removed when its fade ends.
#include <map>
#include <memory>
#include <string>

#include "platform/events.h"
#include "sound/sound_object_container.h"

namespace vintrel::sound {

class Crossfader : public SoundObjectContainer {
 public:
  Crossfader() = default;
  ~Crossfader() override = default;

  static std::shared_ptr<Crossfader> create() { return std::make_shared<Crossfader>(); }

  double transitionSeconds = 3;

  std::shared_ptr<SoundChild> activeSound() const { return _active; }
  // The active child waits for a volume above 0 to start.
  bool waitingForVolume() const { return _waiting; }
  // Children that are fading out.
  std::size_t fadingCount() const { return _fading.size(); }

  void setVolume(double value) override;
  void play() override;
  std::shared_ptr<SoundChild> addChild(const std::shared_ptr<SoundChild>& child) override;
  std::shared_ptr<SoundChild> removeChild(const std::shared_ptr<SoundChild>& child) override;
  // The active child stops being active and fades out (or goes at once when it cannot fade).
  void fadeOut();

 private:
  void _retire(const std::shared_ptr<SoundChild>& child);
  void _onFaded(const std::shared_ptr<SoundChild>& child);

  std::shared_ptr<SoundChild> _active;
  bool _waiting = false;
  // The fade-end listeners of the children fading out, by instance key.
  std::map<std::string, platform::Subscription> _fading;
};

}  // namespace vintrel::sound
