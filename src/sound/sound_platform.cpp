/*
 * Decides which platform the sound objects use: an installed one wins as a whole, even where its
 * fields are null, over the current runtime's. Each scope saves the setting it finds and puts it
 * back, so nested scopes must end in the reverse order of their creation.
 */
#include "sound/sound_platform.h"

#include "platform/frame_loop.h"
#include "platform/runtime.h"

namespace vintrel::sound {

namespace {
struct Installed {
  SoundPlatform platform;
  bool set = false;
};
Installed& installed() {
  static Installed i;
  return i;
}
}  // namespace

SoundPlatform SoundPlatform::current() {
  if (installed().set) return installed().platform;
  SoundPlatform p;
  if (platform::Runtime* rt = platform::Runtime::current()) {
    p.backend = &rt->sound();
    p.timers = &rt->loop().timers();
    p.folder = &rt->gameFolder();
  }
  return p;
}

ScopedSoundPlatform::ScopedSoundPlatform(const SoundPlatform& platform)
    : previous_(installed().platform), hadPrevious_(installed().set) {
  installed().platform = platform;
  installed().set = true;
}

ScopedSoundPlatform::~ScopedSoundPlatform() {
  installed().platform = previous_;
  installed().set = hadPrevious_;
}

}  // namespace vintrel::sound
