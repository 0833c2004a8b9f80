#pragma once
// The sound service on the virtual sound back end, over a frame loop on a manual clock, shared by
// the effect and voice benchmarks: the least model and the library service the benchmark makes.
#include <functional>
#include <memory>
#include <utility>

#include "platform/clock.h"
#include "platform/frame_loop.h"
#include "platform/sound.h"
#include "platform/stage.h"
#include "player/core/least/least_services.h"
#include "player/media/game_sound.h"
#include "player/registry.h"
#include "sound/sound_platform.h"

namespace vintrel::benchfiles {

struct SoundService {
  platform::ManualClock clock;
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(1280, 752);
  platform::FrameLoop loop{clock, *stage};
  platform::VirtualSoundBackend backend{clock};
  sound::ScopedSoundPlatform scoped{sound::SoundPlatform{&backend, &loop.timers(), nullptr}};
  std::unique_ptr<Registry> registry;

  explicit SoundService(std::function<std::shared_ptr<core::IGameLibrary>()> library) {
    loop.addHook(platform::TickPhase::Replies, [this] { backend.poll(); });
    ServiceFactories f;
    f.model = [] { return std::make_shared<core::LeastGameModel>(); };
    f.library = std::move(library);
    f.sound = [] {
      media::GameSound::resetInstance();
      return media::GameSound::getInstance();
    };
    registry = std::make_unique<Registry>(f);
  }
  ~SoundService() {
    registry.reset();
    media::GameSound::resetInstance();
  }
  SoundService(const SoundService&) = delete;
  SoundService& operator=(const SoundService&) = delete;
};

}  // namespace vintrel::benchfiles
