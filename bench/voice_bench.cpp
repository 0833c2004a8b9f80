// Voice libraries: the bundled game's largest voice file, "voice/PitoFraguaVoice.alb" (305
// lines), as the build generates it.
//
// BM_VoiceLibraryLoad/PitoFragua opens and registers the file through the library service (from
// its bytes in memory); BM_VoiceLibraryReadBaseline/PitoFragua opens the same bytes with the
// archive reader and reads every entry.
//
// BM_VoiceFirstPlay plays the next of the 305 lines through GameSound::playVoice on the virtual
// back end, and takes the sound object out of the voice group and destroys it before the next,
// as the dialogue command does when a line ends: the library keeps compressed bytes only, so
// every play decodes its line. Its counter "held" is the number of decoded buffers still alive
// after the run (at most the one of the last line). BM_VoiceDecodeBaseline decodes the same
// entries, in the same order, from memory with libsndfile.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_sound_service.h"
#include "platform/archive.h"
#include "platform/trace.h"
#include "player/events/library_event.h"
#include "player/media/game_library.h"
#include "player/media/library_content.h"
#include "sound/sound_child.h"

using namespace vintrel;

namespace {

constexpr const char* kFile = "voice/PitoFraguaVoice.alb";

const std::string& voiceFile() {
  static const std::string bytes = [] {
    std::ifstream in(std::filesystem::path(VINTREL_GAME_DIR) / kFile, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// The library service with nothing loaded, reading the voice file from memory.
std::shared_ptr<media::GameLibrary> freshService() {
  media::GameLibrary::resetInstance();
  media::GameLibrary::setBaseURL("");
  auto lib = media::GameLibrary::getInstance();
  lib->setFrameLoop(nullptr);
  lib->setEventRoot([] { return nullptr; });
  lib->setReader([](const std::string& path, std::string*) {
    return path == kFile ? std::optional<std::string>(voiceFile()) : std::nullopt;
  });
  return lib;
}

void BM_VoiceLibraryLoad(benchmark::State& state, const char* file) {
  platform::TraceCapture quiet(platform::TraceLevel::Warning);
  if (voiceFile().empty()) state.SkipWithError("the game's voice libraries are not generated");
  std::shared_ptr<media::GameLibrary> lib;
  for (auto _ : state) {
    state.PauseTiming();  // the service before it goes and the new one are not part of the load
    lib.reset();
    lib = freshService();
    state.ResumeTiming();
    lib->load(lib->getUniqueLoaderName(), file);
    auto contents = lib->getSoundContents(file);
    if (!contents || contents->size() != 305) state.SkipWithError("the voice library did not load");
    benchmark::DoNotOptimize(contents);
  }
  lib.reset();
  media::GameLibrary::resetInstance();
}
BENCHMARK_CAPTURE(BM_VoiceLibraryLoad, PitoFragua, kFile);

void BM_VoiceLibraryReadBaseline(benchmark::State& state, const char*) {
  if (voiceFile().empty()) state.SkipWithError("the game's voice libraries are not generated");
  for (auto _ : state) {
    auto ar = platform::Archive::open(voiceFile());
    if (!ar) state.SkipWithError("archive did not open");
    std::size_t total = 0;
    for (const auto& e : ar->entries()) total += ar->read(e.name)->size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK_CAPTURE(BM_VoiceLibraryReadBaseline, PitoFragua, kFile);

// The service with the voice library loaded, and the addresses of its lines in order.
struct Player : benchfiles::SoundService {
  std::vector<std::string> lines;

  Player() : SoundService([] { return freshService(); }) {
    registry->library()->load(registry->library()->getUniqueLoaderName(), kFile);
    registry->sound()->load();
    if (auto contents = registry->library()->getSoundContents(kFile))
      for (const auto& k : *contents) lines.push_back(std::string(kFile) + ":" + k);
  }
  ~Player() {
    registry.reset();
    media::GameSound::resetInstance();
    media::GameLibrary::resetInstance();
  }
};

void BM_VoiceFirstPlay(benchmark::State& state) {
  platform::TraceCapture quiet(platform::TraceLevel::Warning);
  Player p;
  if (p.lines.size() != 305) {
    state.SkipWithError("the voice library did not load");
    return;
  }
  auto& sound = *static_cast<media::GameSound*>(p.registry->sound());
  std::size_t next = 0;
  for (auto _ : state) {
    auto voice = std::dynamic_pointer_cast<sound::SoundChild>(sound.playVoice(p.lines[next]));
    next = (next + 1) % p.lines.size();
    if (!voice) {
      state.SkipWithError("a line gave no voice");
      break;
    }
    benchmark::DoNotOptimize(voice.get());
    // The line ends: out of the group, destroyed.
    sound.voiceGroup()->removeChild(voice);
    voice->destroy();
  }
  state.counters["held"] = static_cast<double>(media::LibraryContent::decodedSoundsAlive());
}
BENCHMARK(BM_VoiceFirstPlay)->Unit(benchmark::kMicrosecond);

void BM_VoiceDecodeBaseline(benchmark::State& state) {
  // The entry behind each line, in the library's order, read into memory beforehand.
  std::vector<std::string> entries;
  auto ar = platform::Archive::open(voiceFile());
  if (!ar) {
    state.SkipWithError("the game's voice libraries are not generated");
    return;
  }
  auto manifest = ar->read("library.xml").value_or("");
  for (std::size_t at = manifest.find("file=\""); at != std::string::npos; at = manifest.find("file=\"", at + 1)) {
    std::size_t from = at + 6, to = manifest.find('"', from);
    entries.push_back(*ar->read(manifest.substr(from, to - from)));
  }
  if (entries.size() != 305) state.SkipWithError("the voice library holds other lines");
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& bytes = entries[next];
    next = (next + 1) % entries.size();
    auto buffer = platform::SoundBuffer::decode(bytes.data(), bytes.size(), kFile);
    // Every sample, as a full decode makes them (long sounds otherwise decode on demand).
    benchmark::DoNotOptimize(buffer->int16Samples().data());
    benchmark::DoNotOptimize(buffer.get());
  }
}
BENCHMARK(BM_VoiceDecodeBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
