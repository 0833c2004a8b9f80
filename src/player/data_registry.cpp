/*
 * Brings up a Registry whose store sits on in-memory records and whose model reads its data
 * through a reader hooked into the static XMLLoader. That reader captures `this`, so the
 * destructor has to unhook it.
 */
#include "player/data_registry.h"

#include "platform/files.h"
#include "player/core/least/least_services.h"
#include "player/events/model_event.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/memory_store.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"

namespace vintrel {

DataRegistry::DataRegistry(std::optional<std::filesystem::path> gameDir, ServiceFactories factories)
    : stores(std::make_shared<fileio::MemoryFileIOFactory>()) {
  model::XMLLoader::resetDefaults();
  if (gameDir) folder_ = std::make_unique<platform::GameFolder>(*gameDir);
  // The read is counted before the lookup, so misses count too. A path in `missing` fails even
  // when `files` has a text for it, and `files` goes before the folder.
  model::XMLLoader::setTextReader([this](std::string_view path) -> std::optional<std::string> {
    const std::string key(path);
    ++reads[key];
    if (missing.count(key)) return std::nullopt;
    if (auto it = files.find(key); it != files.end()) return it->second;
    if (folder_) return folder_->readText(path);
    return std::nullopt;
  });
  factories.cache = [stores = stores] { return std::make_shared<fileio::GameCache>(stores); };
  factories.model = [] { return model::GameModel::create(); };
  if (!factories.controller) factories.controller = [] { return std::make_shared<core::LeastGameController>(); };
  registry_ = std::make_unique<Registry>(std::move(factories));
}

DataRegistry::~DataRegistry() {
  // The services go first, while the reader and its maps still exist.
  registry_.reset();
  model::XMLLoader::resetDefaults();
}

fileio::GameCache& DataRegistry::store() { return *static_cast<fileio::GameCache*>(registry_->cache()); }

model::GameModel& DataRegistry::game() { return *model::GameModel::getInstance(); }

bool DataRegistry::loadGame() {
  int readies = 0;
  // The handler counts in a local, so the subscription must not outlive this call.
  auto sub = game().subscribe(events::ModelEvent::MODEL_READY, [&](platform::Event&) { ++readies; });
  game().load();
  return readies == 1;
}

}  // namespace vintrel
