#pragma once
// Where the sound objects find the platform: the sound back end that plays their buffers, the
// timer service that steps their fades and counts their passes, and the game folder that
// streamed loads read from.
//
// By default that is the current platform runtime's (its sound back end, its frame loop's
// timers and its game folder). A test or a tool without a runtime installs its own with
// ScopedSoundPlatform. Each is looked up when it is needed (at play, at the start of
// a fade, at a load), never kept by the objects beyond what they started.
#include "platform/files.h"
#include "platform/sound.h"
#include "platform/timer.h"

namespace vintrel::sound {

struct SoundPlatform {
  platform::SoundBackend* backend = nullptr;
  platform::TimerService* timers = nullptr;
  const platform::GameFolder* folder = nullptr;

  // The installed one, else the current runtime's; empty fields where there is neither.
  static SoundPlatform current();
};

// Installs a platform for the sound objects while it lives (nested ones stack).
class ScopedSoundPlatform {
 public:
  explicit ScopedSoundPlatform(const SoundPlatform& platform);
  ~ScopedSoundPlatform();
  ScopedSoundPlatform(const ScopedSoundPlatform&) = delete;
  ScopedSoundPlatform& operator=(const ScopedSoundPlatform&) = delete;

 private:
  SoundPlatform previous_;
  bool hadPrevious_;
};

}  // namespace vintrel::sound
