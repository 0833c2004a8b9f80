#pragma once
// The game state that the save benchmarks write, and the folder on the build's disk they write
// it to, shared by the store's and the menu's save benchmarks.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "player/fileio/cache.h"

namespace vintrel::benchsave {

namespace fs = std::filesystem;
using fileio::Cache;

// A fresh folder next to the benchmark program, on the disk of the build: a save is written to
// a disk, and a memory file system would make every flush free.
class BenchFolder {
 public:
  BenchFolder() {
    std::error_code ec;
    fs::path base = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec || base.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string tmpl = (base / "vintrel-bench-save-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~BenchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void fillState(const Cache& state) {
  Cache global = state.getNamespace("global");
  global.setValue("room", "Room17");
  global.setValue("actor", "Pellimor");
  global.setValue("language", "es");
  global.setValue("voice", 0.8);
  global.setValue("subtitle", true);
  for (int r = 0; r < 60; ++r) {
    const std::string roomId = "Room" + std::to_string(r);
    Cache room = state.getNamespace("rooms." + roomId);
    room.setValue("sound1", "lib/" + roomId + ".alb:Ambiente");
    for (int l = 0; l < 20; ++l) {
      Cache layer = room.getNamespace("Layer" + std::to_string(l));
      const std::string stateId = l % 3 == 0 ? "abierto" : "cerrado";
      layer.setValue("state", stateId);
      layer.setValue("vis", l % 2 == 0);
      Cache layerState = layer.getNamespace(stateId);
      layerState.setValue("x", 100 + 37 * l);
      layerState.setValue("y", 420 + r);
    }
  }
  Cache vars = state.getNamespace("vars");
  for (int v = 0; v < 200; ++v) vars.setValue("variable" + std::to_string(v), "valor " + std::to_string(v * 7));
}

}  // namespace vintrel::benchsave
