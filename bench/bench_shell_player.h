#pragma once
// The real player in the application's headless runtime, over a game folder of its own on the
// build's disk, shared by the benchmarks that drive it frame by frame (the tree and console, the
// pointer, the menu screens).
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shell.h"
#include "bench_save_state.h"
#include "menu/controls/menu_controls.h"
#include "platform/markup.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/control/game_controller.h"
#include "player/core/least/least_services.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"
#include "player/room/room_display.h"
#include "player/tween/tween_engine.h"
#include "player/vintrel_player.h"

namespace vintrel::benchfiles {

// The game a shell player runs and how it is put together.
struct ShellGame {
  std::vector<std::pair<std::string, std::string>> xml;  // file name under xml/, text
  std::vector<std::string> bundled;                      // files of the bundled game, copied in
  // Under the shell's main object (the option strip and the bottom gradient over the player), as
  // the program runs it; else the player on the stage alone.
  bool shell = false;
  // A tween engine of its own, current while the player lives.
  bool tweens = true;
};

// The player of a ShellGame, started, with the least sound and the program's other services; the
// saves go to a folder beside the game. `error` says what did not come up. A benchmark run makes
// its own, so that its registry is the current one only while it runs.
class ShellPlayer {
 public:
  explicit ShellPlayer(const ShellGame& game) : gameDir(saves.path() / "game") {
    namespace fs = std::filesystem;
    platform::Trace::setLevel(platform::TraceLevel::Error);
    fs::create_directories(gameDir / "xml");
    fs::create_directories(gameDir / "lib");
    for (const auto& [name, text] : game.xml) std::ofstream(gameDir / "xml" / name, std::ios::binary) << text;
    for (const std::string& file : game.bundled) {
      std::error_code ec;
      fs::copy_file(fs::path(VINTREL_GAME_DIR) / file, gameDir / file, ec);
      if (ec) error = "the bundled game's " + file + " is missing";
    }
    model::XMLLoader::resetDefaults();
    platform::RuntimeConfig config;
    config.headless = true;
    config.gameDir = gameDir;
    config.saveDir = saves.path() / "records";
    fs::create_directories(config.saveDir);
    runtime = std::make_unique<platform::Runtime>(config);
    if (game.tweens) {
      tweens = std::make_unique<tween::TweenEngine>(runtime->loop());
      tweens->makeCurrent();
    }
    ServiceFactories f = ServiceFactories::defaults();
    f.sound = [] { return std::make_shared<core::LeastGameSound>(); };
    registry = std::make_unique<Registry>(f);
    app::ShellEnvironment env;
    env.gameFolder = &runtime->gameFolder();
    env.saveFolder = config.saveDir;
    if (game.shell) {
      app::GameFileResult file = app::readGameFileLibrary(env.gameFolder, app::SplashScreen::GAME_FILE);
      shell = std::make_shared<app::Pellimor>(env, file.gradient);
      runtime->stage().addChild(shell);
    } else {
      // The menu file's classes bound first, as the shell binds them.
      menu::defineMenuBehaviours();
      app = std::make_shared<app::VintrelPlayerApp>(env);
      runtime->stage().addChild(app);
    }
    for (int i = 0; i < 40 && !running(); ++i) runtime->step();
    if (!running()) error = "the player did not start";
  }
  ~ShellPlayer() {
    runtime->stage().removeChildren();
    shell.reset();
    app.reset();
    registry.reset();
    tweens.reset();
    runtime.reset();
    model::XMLLoader::resetDefaults();
  }
  ShellPlayer(const ShellPlayer&) = delete;
  ShellPlayer& operator=(const ShellPlayer&) = delete;

  VintrelPlayer& player() const { return shell ? *shell->player() : *app; }
  bool running() const { return player().startupState() == VintrelPlayer::StartupState::Running; }
  control::GameController& controller() { return *static_cast<control::GameController*>(registry->controller()); }
  platform::Stage& stage() { return runtime->stage(); }
  platform::Renderer& renderer() { return runtime->renderer(); }
  // Runs a script as a new main process.
  void run(const std::string& markup) { controller().processXML(platform::parseMarkupRoot(markup), false); }
  bool roomShown() const {
    auto* room = dynamic_cast<room::RoomDisplay*>(registry->room());
    return room && room->loaded();
  }
  // Goes into a room ("Room:position") and runs frames until it shows, then `settle` frames more.
  void enterRoom(const std::string& room, int settle) {
    if (!error.empty()) return;
    run("<script><game room=\"" + room + "\"/></script>");
    for (int i = 0; i < 80 && !roomShown(); ++i) runtime->step();
    for (int i = 0; i < settle; ++i) runtime->step();
    if (!roomShown()) error = "the room was not shown";
  }

  benchsave::BenchFolder saves;
  std::filesystem::path gameDir;
  std::unique_ptr<platform::Runtime> runtime;
  std::unique_ptr<tween::TweenEngine> tweens;
  std::unique_ptr<Registry> registry;
  std::shared_ptr<app::Pellimor> shell;        // with ShellGame::shell
  std::shared_ptr<app::VintrelPlayerApp> app;  // without
  std::string error;
};

}  // namespace vintrel::benchfiles
