#pragma once
// A registry of the data services brought up on a game folder, as the logic tool and the tests
// use it: the game-state store on records kept in memory, the real game model, and the
// controller and debug console the caller gives (the least controller when none is given).
// Data files are read from the game folder (without one every read misses); a text in `files`
// stands in for the file of that game-relative path, a path in `missing` cannot be read, and
// `reads` counts the reads of each path. The data loader's reader and settings are set back to
// their defaults when the object goes.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "player/registry.h"

namespace vintrel::platform {
class GameFolder;
}
namespace vintrel::fileio {
class GameCache;
class MemoryFileIOFactory;
}  // namespace vintrel::fileio
namespace vintrel::model {
class GameModel;
}

namespace vintrel {

class DataRegistry {
 public:
  // `factories` gives the services beyond the store and the model (those two are always the
  // ones described above).
  explicit DataRegistry(std::optional<std::filesystem::path> gameDir = std::nullopt, ServiceFactories factories = {});
  ~DataRegistry();
  DataRegistry(const DataRegistry&) = delete;
  DataRegistry& operator=(const DataRegistry&) = delete;

  Registry& registry() { return *registry_; }
  fileio::GameCache& store();
  model::GameModel& game();
  // Reads the global file; true when the model reported ready (once).
  bool loadGame();

  std::map<std::string, std::string> files;
  std::set<std::string> missing;
  std::map<std::string, int> reads;
  std::shared_ptr<fileio::MemoryFileIOFactory> stores;

 private:
  std::unique_ptr<platform::GameFolder> folder_;
  std::unique_ptr<Registry> registry_;
};

}  // namespace vintrel
