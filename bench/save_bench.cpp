// Saving and loading a game through the game-state store, on application-storage files, against
// the plain file work underneath.
//
// The game state: 60 rooms with 20 layers each (a chosen state, a visibility flag and a moved
// position in the state's own namespace), 200 script variables and the game model's globals;
// the settings record holds 25 slot names.
//
// BM_SaveGame saves slot 3 under its own name after one variable changed, as a player who saves
// over the same game does: the slot is written, the settings record is saved (unchanged, so
// nothing is rewritten), "saveGame" goes out and the auto-save slot is written with the same
// bytes. BM_SaveBaseline writes the slot's bytes once with the platform's atomic write (write,
// flush, rename) in the same folder. Each run of either waits for the folder's flush that the
// writes leave to the background, so both count what makes their records durable.
//
// BM_LoadGame loads slot 3: the record is read and parsed, becomes the game state, the settings
// record is saved and "cacheRefresh" and "loadGame" go out. BM_LoadBaseline reads the same file
// and parses its JSON text with nlohmann-json.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/trace.h"
#include "player/fileio/app_file.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/record_codec.h"
#include "bench_save_state.h"

namespace fs = std::filesystem;
using namespace vintrel;
using fileio::Cache;
using fileio::GameCache;

namespace {

using benchsave::BenchFolder;
using benchsave::fillState;

// A store on a fresh folder with the settings record, 25 named slots and the live state.
struct Setup {
  BenchFolder folder;
  std::unique_ptr<GameCache> cache;

  Setup() {
    platform::Trace::setLevel(platform::TraceLevel::Error);
    fileio::FileIOEnvironment env;
    env.saveFolder = folder.path();
    cache = std::make_unique<GameCache>(std::make_shared<fileio::AppFileIOFactory>(env));
    cache->load("bench");
    for (int slot = 0; slot < GameCache::DATA_SLOTS; ++slot)
      cache->importData(utils::makeObject(), slot, "Partida " + std::to_string(slot) + "<br>12/03/2024 18:4" + std::to_string(slot % 10));
    cache->newData();
    fillState(cache->getSession());
    cache->saveData(3, "Partida 3<br>12/03/2024 18:43");
  }

  fs::path slotFile(int slot) const { return folder.path() / (cache->slotUri(slot) + fileio::AppFile::EXTENSION); }
};

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void BM_SaveGame(benchmark::State& st) {
  Setup s;
  Cache vars = s.cache->getSessionVars();
  int turn = 0;
  for (auto _ : st) {
    vars.setValue("turn", ++turn);
    s.cache->saveData(3);
    platform::SaveFolder::waitForFlushes();
  }
  st.counters["bytes"] = static_cast<double>(fs::file_size(s.slotFile(3)));
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMicrosecond);

void BM_SaveBaseline(benchmark::State& st) {
  Setup s;
  const std::string bytes = readBytes(s.slotFile(3));
  platform::SaveFolder folder(s.folder.path());
  for (auto _ : st) {
    bool ok = folder.writeAtomic("baseline.txt", bytes);
    benchmark::DoNotOptimize(ok);
    platform::SaveFolder::waitForFlushes();
  }
  st.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveBaseline)->Unit(benchmark::kMicrosecond);

void BM_LoadGame(benchmark::State& st) {
  Setup s;
  for (auto _ : st) s.cache->loadData(3);
  if (!s.cache->getSessionVars().hasValue("variable199")) st.SkipWithError("the slot did not load");
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMicrosecond);

void BM_LoadBaseline(benchmark::State& st) {
  Setup s;
  platform::SaveFolder folder(s.folder.path());
  const std::string name = s.slotFile(3).filename().string();
  for (auto _ : st) {
    std::string bytes = folder.read(name).value_or("00");
    auto json = nlohmann::json::parse(bytes.begin() + 2, bytes.end());
    benchmark::DoNotOptimize(json);
  }
}
BENCHMARK(BM_LoadBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
