// The bundled game's generated asset libraries, as the build writes them into its game folder.
//
// BM_StartupLibraries is one GameLibrary::load of the start-up list (the six global libraries,
// "lib/ui.alb" and "lib/menu.alb") to its completion event, on a fresh service each iteration,
// reading the files from memory; BM_StartupLibrariesReadBaseline opens the same eight files with
// the archive reader (libzip) and reads every entry. BM_RoomLibraries/EntradaPellimoor and
// BM_RoomLibrariesReadBaseline/EntradaPellimoor do the same for the list of the room
// EntradaPellimoor: its room library and the two effect libraries, whose 112 sounds stay
// undecoded until played.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/trace.h"
#include "player/events/library_event.h"
#include "player/media/game_library.h"

using namespace vintrel;

namespace {

constexpr const char* kStartupList =
    "lib/corbisk.alb,lib/UILayer.alb,lib/ObjetosEp1.alb,lib/Dulce.alb,lib/MusicEp1.alb,lib/MusicEp1B.alb,lib/ui.alb,"
    "lib/menu.alb";
constexpr const char* kEntradaPellimoorList = "lib/EntradaPellimoor.alb,lib/SoundsEp1.alb,lib/SoundsEp1b.alb";

std::vector<std::string> filesOf(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    out.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// The generated files, read once; empty when the game is not generated.
const std::map<std::string, std::string>& gameFiles() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> m;
    for (const char* list : {kStartupList, kEntradaPellimoorList})
      for (const auto& f : filesOf(list)) {
        std::ifstream in(std::filesystem::path(VINTREL_GAME_DIR) / f, std::ios::binary);
        if (in) m[f] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      }
    return m;
  }();
  return files;
}

bool haveAll(const std::string& list) {
  for (const auto& f : filesOf(list))
    if (!gameFiles().count(f)) return false;
  return true;
}

void BM_LoadList(benchmark::State& state, const char* list) {
  platform::TraceCapture quiet(platform::TraceLevel::Warning);
  if (!haveAll(list)) {
    state.SkipWithError("the game's libraries are not generated");
    return;
  }
  std::shared_ptr<media::GameLibrary> lib;
  for (auto _ : state) {
    state.PauseTiming();  // the service before it goes and the new one are not part of the load
    lib.reset();
    media::GameLibrary::resetInstance();
    media::GameLibrary::setBaseURL("");
    lib = media::GameLibrary::getInstance();
    lib->setFrameLoop(nullptr);
    lib->setEventRoot([] { return nullptr; });
    lib->setReader([](const std::string& path, std::string*) {
      auto it = gameFiles().find(path);
      return it == gameFiles().end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    bool done = false;
    std::string name = lib->getUniqueLoaderName();
    lib->addLoadListener(name, events::LibraryEvent::COMPLETE, [&](platform::Event&) { done = true; });
    state.ResumeTiming();
    lib->load(name, list);
    if (!done) state.SkipWithError("the load did not complete");
    benchmark::DoNotOptimize(lib);
  }
  lib.reset();
  media::GameLibrary::resetInstance();
}

void BM_ReadList(benchmark::State& state, const char* list) {
  if (!haveAll(list)) {
    state.SkipWithError("the game's libraries are not generated");
    return;
  }
  const auto files = filesOf(list);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& f : files) {
      auto ar = platform::Archive::open(gameFiles().at(f));
      if (!ar) state.SkipWithError("archive did not open");
      for (const auto& e : ar->entries()) total += ar->read(e.name)->size();
    }
    benchmark::DoNotOptimize(total);
  }
}

void BM_StartupLibraries(benchmark::State& state) { BM_LoadList(state, kStartupList); }
BENCHMARK(BM_StartupLibraries);
void BM_StartupLibrariesReadBaseline(benchmark::State& state) { BM_ReadList(state, kStartupList); }
BENCHMARK(BM_StartupLibrariesReadBaseline);

BENCHMARK_CAPTURE(BM_LoadList, EntradaPellimoor, kEntradaPellimoorList)->Name("BM_RoomLibraries/EntradaPellimoor");
BENCHMARK_CAPTURE(BM_ReadList, EntradaPellimoor, kEntradaPellimoorList)
    ->Name("BM_RoomLibrariesReadBaseline/EntradaPellimoor");

}  // namespace
