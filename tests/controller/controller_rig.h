#pragma once
// A headless run of the real player on a fixture game folder under tests/fixtures/controller:
// the installed application's root (record stores as files in a temporary save folder), the
// settings service, the game-state store, the game model, the least display root with the least
// room display, the real controller, and a library service whose loads the test can hold back.
// The start-up chain runs to its end in the constructor; the game menu is opened (the gate)
// unless the test asks otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell.h"
#include "events/vintrel_menu_event.h"
#include "menu/game_menu.h"
#include "menu/vp_game_menu.h"
#include "platform/clock.h"
#include "platform/markup.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "platform_io/temp_dir.h"
#include "player/control/game_controller.h"
#include "player/control/process.h"
#include "player/core/least/least_services.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/record_codec.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"
#include "player/tween/tween_engine.h"
#include "player/display/game_display.h"
#include "player/room/room_display.h"
#include "player/ui/game_debugger.h"

namespace vintrel::controller::testing {

// A fresh temporary folder, removed with everything in it when the object goes.
struct TempDir : vintrel::testing::TempDir {
  TempDir() : vintrel::testing::TempDir("ctl") {}
};

// The least library service; loads that name a held file complete only when released.
class HeldLibrary : public core::LeastGameLibrary {
 public:
  std::string held = "lib/Lento.alb";
  std::vector<std::string> pending;   // loader names waiting
  std::vector<std::string> unloads;   // every list given to unload
  std::vector<std::string> loads;     // every list given to load

  void load(const std::string& loadName, const std::string& csv) override {
    loads.push_back(csv);
    if (!held.empty() && csv.find(held) != std::string::npos) {
      pending.push_back(loadName);
      return;
    }
    LeastGameLibrary::load(loadName, csv);
  }
  void unload(const std::string& csv) override { unloads.push_back(csv); }
  // Completes every held load.
  void release() {
    std::vector<std::string> names = std::move(pending);
    pending.clear();
    for (const auto& name : names) {
      platform::Event e(loadEventType(name, COMPLETE));
      dispatchEvent(e);
    }
  }
};

// Every menu notice the controller sends, in order: type and success.
struct MenuNotices {
  std::vector<std::pair<std::string, bool>> heard;
  platform::SubscriptionSet subs;
  explicit MenuNotices(platform::EventDispatcher& controller) {
    for (const char* type : {events::VintrelMenuEvent::LOAD_COMPLETE, events::VintrelMenuEvent::SAVE_COMPLETE,
                             events::VintrelMenuEvent::CLEAR_COMPLETE})
      subs += controller.subscribe(type, [this](platform::Event& e) {
        auto* me = e.as<events::VintrelMenuEvent>();
        heard.emplace_back(e.type(), me && me->success());
      });
  }
  std::vector<std::pair<std::string, bool>> take() { return std::exchange(heard, {}); }
};

inline std::filesystem::path fixtureGame(const std::string& name) {
  return std::filesystem::path(VINTREL_FIXTURES) / "controller" / name;
}

// Keeps the class-wide record-store factory as it was.
struct FactoryGuard {
  std::shared_ptr<fileio::FileIOFactory> saved = fileio::FileIO::factory();
  ~FactoryGuard() { fileio::FileIO::setFactory(saved); }
};

class Rig {
 public:
  struct Options {
    std::string game = "game";
    bool openMenu = true;
    // A save folder that cannot hold files (a regular file stands in its place).
    bool brokenSaves = false;
    // A game folder elsewhere (in place of the fixture named by game).
    std::filesystem::path gameDir;
    // The real library service (loading the game folder's library files) in place of the held one.
    bool realLibrary = false;
    // A tween engine on the frame loop (else tweens end at once).
    bool tweens = false;
    // The sound service (the least one when empty).
    std::function<std::shared_ptr<core::IGameSound>()> sound;
  };

  explicit Rig(Options options) : options_(std::move(options)) {
    model::XMLLoader::resetDefaults();
    platform::RuntimeConfig config;
    config.headless = true;
    config.gameDir = options_.gameDir.empty() ? fixtureGame(options_.game) : options_.gameDir;
    saveDir_ = saves_.path() / "saves";
    if (options_.brokenSaves) std::ofstream(saveDir_.string()) << "not a folder";
    else std::filesystem::create_directories(saveDir_);
    config.saveDir = saveDir_;
    runtime_ = std::make_unique<platform::Runtime>(config);
    clock_ = new platform::FixedWallClock(0, platform::LocalTime{2024, 3, 5, 14, 5, 9, 0, 2});
    runtime_->setWallClock(std::unique_ptr<platform::WallClock>(clock_));
    if (options_.tweens) {
      tweens_ = std::make_unique<tween::TweenEngine>(runtime_->loop());
      tweens_->makeCurrent();
    }

    ServiceFactories f = ServiceFactories::defaults();
    f.display = [] { return std::make_shared<display::GameDisplay>(); };
    if (!options_.realLibrary)
      f.library = [this] {
        library = std::make_shared<HeldLibrary>();
        return library;
      };
    f.controller = [] { return control::GameController::create(); };
    f.sound = options_.sound ? options_.sound : [] { return std::make_shared<core::LeastGameSound>(); };
    f.debug = [] { return std::make_shared<ui::GameDebugger>(); };
    registry_ = std::make_unique<Registry>(f);

    app::ShellEnvironment env;
    env.gameFolder = &runtime_->gameFolder();
    env.saveFolder = saveDir_;
    player_ = std::make_shared<app::VintrelPlayerApp>(env);
    runtime_->stage().addChild(player_);
    for (int i = 0; i < 20 && player_->startupState() != VintrelPlayer::StartupState::Running; ++i) runtime_->step();
    // The menu host over a menu root of its own: the menu gives access.
    if (options_.openMenu) registry_->setGameMenu(std::make_shared<menu::GameMenu>(std::make_shared<menu::VPGameMenu>()));
  }
  Rig() : Rig(Options{}) {}

  ~Rig() {
    runtime_->stage().removeChildren();
    player_.reset();
    registry_.reset();
    tweens_.reset();
    runtime_.reset();
    model::XMLLoader::resetDefaults();
  }

  bool running() const { return player_->startupState() == VintrelPlayer::StartupState::Running; }
  Registry& registry() { return *registry_; }
  control::GameController& controller() { return *static_cast<control::GameController*>(registry_->controller()); }
  model::GameModel& game() { return *model::GameModel::getInstance(); }
  fileio::GameCache& store() { return *static_cast<fileio::GameCache*>(registry_->cache()); }
  platform::FixedWallClock& wallClock() { return *clock_; }
  const std::filesystem::path& saveDir() const { return saveDir_; }

  platform::Runtime& runtime() { return *runtime_; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime_->step();
  }

  // Runs a script given as markup, as a new trunk unless branch.
  void run(const std::string& markup, bool branch = false) {
    platform::XmlRef script = platform::parseMarkupRoot(markup);
    ASSERT_TRUE(script) << markup;
    controller().processXML(script, branch);
  }

  std::string var(const std::string& name) { return controller().getCacheVar(name); }
  std::string currentRoom() { return game().currentRoom(); }
  // The room on screen, "" when none.
  std::string roomShown() {
    auto* room = dynamic_cast<room::RoomDisplay*>(registry_->room());
    return room && room->model() ? room->model()->id() : "";
  }
  bool roomReady() {
    auto* room = dynamic_cast<room::RoomDisplay*>(registry_->room());
    return room && room->loaded();
  }

  std::filesystem::path recordFile(int slot) const {
    return saveDir_ / ("vintrel-ctl-test-save" + std::to_string(slot) + ".txt");
  }
  std::filesystem::path settingsFile() const { return saveDir_ / "vintrel-ctl-test.txt"; }
  // The record of a file; null when missing or unreadable.
  static utils::ObjectPtr readRecord(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto object = fileio::decodeRecord(bytes.str());
    return object ? *object : nullptr;
  }
  utils::ObjectPtr record(int slot) const { return readRecord(recordFile(slot)); }
  static std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // A game-state variable of a record ("" when absent); "global.<key>" reads the model's values.
  static std::string valueIn(const utils::ObjectPtr& rec, const std::string& name) {
    if (!rec) return "";
    std::string scope = "_vars", key = name;
    if (name.rfind("global.", 0) == 0) {
      scope = "_global";
      key = name.substr(7);
    }
    utils::Value ns = rec->get(scope);
    if (!ns.isObject()) return "";
    utils::Value v = ns.asObject()->get(key);
    return v.isNull() ? "" : v.toText();
  }

  std::shared_ptr<HeldLibrary> library;

 private:
  Options options_;
  TempDir saves_;
  std::filesystem::path saveDir_;
  FactoryGuard factoryGuard_;
  std::unique_ptr<platform::Runtime> runtime_;
  std::unique_ptr<tween::TweenEngine> tweens_;
  platform::FixedWallClock* clock_ = nullptr;
  std::unique_ptr<Registry> registry_;
  std::shared_ptr<app::VintrelPlayerApp> player_;
};

}  // namespace vintrel::controller::testing
