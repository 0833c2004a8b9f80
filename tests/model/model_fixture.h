#pragma once
// Builds a registry with a game-state store on memory records and the real game model, and
// reads data files from the model fixtures (files given in the test win over the fixtures).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/files.h"
#include "platform/markup.h"
#include "player/events/model_event.h"
#include "player/fileio/fileio.h"
#include "player/fileio/memory_store.h"
#include "player/fileio/game_cache.h"
#include "player/model/data_model.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"
#include "player/core/least/least_services.h"
#include "player/registry.h"
#include "utils/object_util.h"

namespace vintrel::model::testing {

// Records kept in memory.
using MemoryStores = fileio::MemoryFileIOFactory;

// Every event of the given types that a dispatcher sends, in order.
struct Heard {
  std::vector<std::string> types;
  platform::SubscriptionSet subs;
  Heard() = default;
  Heard(platform::EventDispatcher& target, std::initializer_list<const char*> list) { listen(target, list); }
  void listen(platform::EventDispatcher& target, std::initializer_list<const char*> list) {
    for (const char* type : list)
      subs += target.subscribe(type, [this](platform::Event& e) { types.push_back(e.type()); });
  }
  int count(const std::string& type) const {
    int n = 0;
    for (const auto& t : types) n += t == type;
    return n;
  }
  std::vector<std::string> take() { return std::exchange(types, {}); }
};

// The controller's least form, recording the scripts it is asked to run.
class RecordingController : public core::LeastGameController {
 public:
  void processXML(const platform::XmlRef& xml, bool processAsBranch = false) override {
    scripts.push_back(xml);
    branches.push_back(processAsBranch);
  }
  std::vector<platform::XmlRef> scripts;
  std::vector<bool> branches;
};

inline std::filesystem::path fixtureDir() { return std::filesystem::path(VINTREL_FIXTURES) / "model"; }

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XMLLoader::resetDefaults();
    DataModel::setLanguageKey("en");
    platform::setMarkupIndent(true);
    folder = std::make_unique<platform::GameFolder>(fixtureDir());
    XMLLoader::setTextReader([this](std::string_view path) -> std::optional<std::string> {
      ++reads[std::string(path)];
      if (missing.count(std::string(path))) return std::nullopt;
      auto it = files.find(std::string(path));
      if (it != files.end()) return it->second;
      return folder->readText(path);
    });
    stores = std::make_shared<MemoryStores>();
    ServiceFactories f;
    f.cache = [this] { return std::make_shared<fileio::GameCache>(stores); };
    f.model = [] { return GameModel::create(); };
    f.controller = [this] {
      controller = std::make_shared<RecordingController>();
      return controller;
    };
    registry = std::make_unique<Registry>(f);
  }
  void TearDown() override {
    registry.reset();
    XMLLoader::resetDefaults();
    DataModel::setLanguageKey("en");
    platform::setMarkupIndent(true);
  }

  GameModel& game() { return *GameModel::getInstance(); }
  fileio::GameCache& store() { return *static_cast<fileio::GameCache*>(registry->cache()); }
  // The live game state.
  fileio::Cache session() { return store().getSession(); }

  // Loads the global file; true when "modelReady" was sent.
  bool loadGame() {
    Heard heard(game(), {events::ModelEvent::MODEL_READY});
    game().load();
    return heard.count(events::ModelEvent::MODEL_READY) == 1;
  }

  std::map<std::string, std::string> files;
  std::set<std::string> missing;
  std::map<std::string, int> reads;
  std::shared_ptr<RecordingController> controller;
  std::unique_ptr<platform::GameFolder> folder;
  std::shared_ptr<MemoryStores> stores;
  std::unique_ptr<Registry> registry;
};

}  // namespace vintrel::model::testing
