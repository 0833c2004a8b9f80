// Starting an effect through the sound service against decoding it.
//
// The effect: a one-second tone, encoded as Ogg Vorbis as the game's libraries hold their
// sounds, decoded once by the library and shared from then on.
//
// BM_SoundStart plays it through GameSound::playSound on the virtual back end and steps the frame
// loop on a manual clock (40 frames of 25 ms) until its "complete" arrives, then lets the service
// take it out of its group. BM_SoundDecodeBaseline decodes the same Ogg bytes with libsndfile.
// The ratio stays far below 1 only while a play never decodes the sound again.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench_sound_service.h"
#include "platform/trace.h"

using namespace vintrel;

namespace {

constexpr const char* kEffect = "lib/SoundsEp1.alb:CogerSound";

const std::vector<std::uint8_t>& effectBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    auto tone = platform::SoundBuffer::tone(660, 1000, 22050, 0.25, 1);
    return platform::encodeSound(*tone, platform::SoundFileFormat::Ogg, 0.2);
  }();
  return bytes;
}

// The library's part: the effect decoded once, handed out by address.
class EffectLibrary : public core::LeastGameLibrary {
 public:
  platform::SoundBuffer::Ptr getSoundByAddress(const std::string& address) override {
    return address == kEffect ? effect : nullptr;
  }
  platform::SoundBuffer::Ptr effect = platform::SoundBuffer::decode(effectBytes(), kEffect);
};

// The service with the effect's library, its groups loaded.
struct Service : benchfiles::SoundService {
  Service() : SoundService([] { return std::make_shared<EffectLibrary>(); }) { registry->sound()->load(); }
};

void BM_SoundStart(benchmark::State& state) {
  Service s;
  core::IGameSound& sound = *s.registry->sound();
  for (auto _ : state) {
    auto effect = sound.playSound(kEffect);
    bool done = false;
    auto sub = effect->subscribe(media::GameSound::COMPLETE, [&done](platform::Event&) { done = true; });
    for (int frame = 0; frame < 200 && !done; ++frame) s.loop.runHeadless(1);
    if (!done) {
      state.SkipWithError("the effect never completed");
      break;
    }
    benchmark::DoNotOptimize(effect.get());
  }
}
BENCHMARK(BM_SoundStart)->Unit(benchmark::kMicrosecond);

void BM_SoundDecodeBaseline(benchmark::State& state) {
  const auto& bytes = effectBytes();
  for (auto _ : state) {
    auto buffer = platform::SoundBuffer::decode(bytes, kEffect);
    // Every sample, as a full decode makes them (long sounds otherwise decode on demand).
    benchmark::DoNotOptimize(buffer->int16Samples().data());
    benchmark::DoNotOptimize(buffer.get());
  }
}
BENCHMARK(BM_SoundDecodeBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
