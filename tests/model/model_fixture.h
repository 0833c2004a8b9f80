#pragma once
// The data registry on the model fixtures (files given in the test win over the fixtures), with
// a controller that records the scripts it is asked to run.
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
#include "player/data_registry.h"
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
    DataModel::setLanguageKey("en");
    platform::setMarkupIndent(true);
  }
  void TearDown() override {
    DataModel::setLanguageKey("en");
    platform::setMarkupIndent(true);
  }

  GameModel& game() { return data.game(); }
  fileio::GameCache& store() { return data.store(); }
  // The live game state.
  fileio::Cache session() { return store().getSession(); }

  // Loads the global file; true when "modelReady" was sent.
  bool loadGame() { return data.loadGame(); }

  std::shared_ptr<RecordingController> controller;  // made with the registry, below
  DataRegistry data{fixtureDir(), [this] {
                      ServiceFactories f;
                      f.controller = [this] {
                        controller = std::make_shared<RecordingController>();
                        return controller;
                      };
                      return f;
                    }()};
  std::map<std::string, std::string>& files = data.files;
  std::set<std::string>& missing = data.missing;
  std::map<std::string, int>& reads = data.reads;
  std::shared_ptr<MemoryStores>& stores = data.stores;
};

}  // namespace vintrel::model::testing
