#pragma once
// The platform for the sound tests: a manual clock stepped by frame-loop ticks (25 ms each), the
// virtual sound back end on that clock polled in the replies phase, and the loop's timers for
// fades and passes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/frame_loop.h"
#include "platform/sound.h"
#include "platform/stage.h"
#include "sound/sound_platform.h"

namespace vintrel::sound::testing {

// A mono buffer of exactly `ms` milliseconds at 1 kHz (so lengths are whole milliseconds).
inline platform::SoundBuffer::Ptr buffer(double ms) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(ms), 1000);
  return platform::SoundBuffer::fromSamples(std::move(samples), 1, 1000);
}

class SoundRig {
 public:
  explicit SoundRig(std::size_t maxChannels = 0)
      : stage_(std::make_shared<platform::Stage>(1280, 752)),
        loop_(clock_, *stage_),
        backend_(clock_, maxChannels),
        scoped_(platform_()) {
    loop_.addHook(platform::TickPhase::Replies, [this] { backend_.poll(); });
  }

  platform::ManualClock& clock() { return clock_; }
  platform::FrameLoop& loop() { return loop_; }
  platform::Stage& stage() { return *stage_; }
  platform::VirtualSoundBackend& backend() { return backend_; }
  double now() const { return clock_.nowMs(); }

  // Ticks frame by frame (25 ms each).
  void frames(int n) { loop_.runHeadless(n); }
  // Ticks until `ms` have passed (a whole number of frames).
  void run(double ms) { frames(static_cast<int>(std::ceil(ms / 25.0 - 1e-9))); }

 private:
  SoundPlatform platform_() { return SoundPlatform{&backend_, &loop_.timers(), nullptr}; }

  platform::ManualClock clock_;
  std::shared_ptr<platform::Stage> stage_;
  platform::FrameLoop loop_;
  platform::VirtualSoundBackend backend_;
  ScopedSoundPlatform scoped_;
};

// Counts the events of some types on a dispatcher, with the clock time of each.
struct Heard {
  struct Entry {
    std::string type;
    double at;
  };
  std::vector<Entry> entries;
  platform::SubscriptionSet subs;
  Heard(platform::EventDispatcher& target, const platform::Clock& clock, std::initializer_list<const char*> types) {
    for (const char* t : types)
      subs += target.subscribe(t, [this, &clock](platform::Event& e) { entries.push_back({e.type(), clock.nowMs()}); });
  }
  int count(const std::string& type) const {
    int n = 0;
    for (const auto& e : entries) n += e.type == type;
    return n;
  }
  double firstAt(const std::string& type) const {
    for (const auto& e : entries)
      if (e.type == type) return e.at;
    return -1;
  }
};

}  // namespace vintrel::sound::testing
