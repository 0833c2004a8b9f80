#pragma once
// The game menu through the real player: a headless run of the player on the menu fixture game
// (tests/fixtures/menu/game) with the menu file generated from the game's catalogue, the real
// library service, controller, game-state store and display root, and a sound service that logs
// the soundtrack addresses it is given. The display root hosts the menu file's root in its menu
// host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controller/controller_rig.h"
#include "events/vintrel_menu_event.h"
#include "menu/controls/menu_controls.h"
#include "menu/game_menu.h"
#include "menu/menu_view.h"
#include "menu/views/panel_view.h"
#include "menu/vp_game_menu.h"
#include "menu_fixture.h"
#include "platform/render.h"
#include "player/fileio/app_file.h"

namespace vintrel::menu::testing {

// The soundtrack addresses given to channel 1, in order.
class LoggingSound : public core::LeastGameSound {
 public:
  std::vector<std::string> channel1Log;
  void setChannel1(const std::string& address) override {
    channel1Log.push_back(address);
    core::LeastGameSound::setChannel1(address);
  }
};

struct MenuRunOptions {
  bool brokenSaves = false;
  // Settings lines put in place of the fixture's menu options (whole elements).
  std::string menuOptions;
  // The bundled game as built, in place of the fixture.
  bool bundledGame = false;
};

struct MenuRun {
  using Options = MenuRunOptions;
  std::filesystem::path gameDir;
  bool ownGame = false;
  std::shared_ptr<LoggingSound> sound = std::make_shared<LoggingSound>();
  std::unique_ptr<controller::testing::Rig> rig;
  menu::GameMenu* host = nullptr;
  std::shared_ptr<VPGameMenu> root;

  explicit MenuRun(Options options = {}) {
    if (options.bundledGame) {
      start(std::filesystem::path(VINTREL_BINARY_DIR) / "game", options);
      return;
    }
    const std::string& menuFile = vintrel::testing::generatedMenuFile();
    if (menuFile.empty()) return;
    gameDir = vintrel::testing::makeTempDir("vintrel-menu-run");
    ownGame = true;
    const auto fixture = std::filesystem::path(VINTREL_FIXTURES) / "menu" / "game";
    std::filesystem::copy(fixture, gameDir, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(gameDir / "lib");
    std::ofstream(gameDir / "lib" / "menu.alb", std::ios::binary) << menuFile;
    if (!options.menuOptions.empty()) rewriteOptions(options.menuOptions);
    start(gameDir, options);
  }
  void start(const std::filesystem::path& game, const Options& options) {
    menu::defineMenuBehaviours();
    controller::testing::Rig::Options o;
    o.gameDir = game;
    o.realLibrary = true;
    o.openMenu = false;
    o.brokenSaves = options.brokenSaves;
    o.sound = [s = sound] { return s; };
    rig = std::make_unique<controller::testing::Rig>(o);
    root = std::dynamic_pointer_cast<VPGameMenu>(
        rig->registry().library()->getRootClip("lib/menu.alb"));
    if (!root) return;
    host = dynamic_cast<menu::GameMenu*>(rig->registry().gameMenu());
  }
  ~MenuRun() {
    host = nullptr;
    root.reset();
    rig.reset();
    std::error_code ec;
    if (ownGame && !gameDir.empty()) std::filesystem::remove_all(gameDir, ec);
  }
  bool ready() const { return rig && rig->running() && root && host; }

  void rewriteOptions(const std::string& lines) {
    auto file = gameDir / "xml" / "system.xml";
    std::string text = controller::testing::Rig::bytesOf(file);
    auto from = text.find("  <menuSubtitle>");
    auto to = text.find("</system>");
    text = text.substr(0, from) + lines + "\n" + text.substr(to);
    std::ofstream(file, std::ios::binary) << text;
  }

  control::GameController& player() { return rig->controller(); }
  platform::Stage& stage() { return rig->runtime().stage(); }
  void open() { host->show(false); }
  // Opens the menu afresh (hidden first when it still shows).
  void reopen() {
    host->hide(false);
    host->show(false);
  }
  void frames(int n) { rig->frames(n); }

  PanelView* view() const { return root->view(); }
  bool showing(const char* key) const { return root->view() && root->view() == root->screen(key); }
  template <class T>
  std::shared_ptr<T> partOf(const char* key, const char* name) const {
    PanelView* screen = root->screen(key);
    return screen ? std::dynamic_pointer_cast<T>(screen->getChildByName(name)) : nullptr;
  }
  std::shared_ptr<ButtonControl> button(const char* key, const char* name) const {
    return partOf<ButtonControl>(key, name);
  }

  // A press and release at the middle of the object, as the pointer would make them.
  void click(const platform::DisplayObject& target) {
    platform::Rect box = target.getBounds(&stage());
    tap(box.x + box.width / 2, box.y + box.height / 2);
  }
  void tap(double x, double y) {
    stage().pointerMove(x, y);
    stage().pointerDown(x, y);
    stage().pointerUp(x, y);
  }
  std::uint32_t pixel(int x, int y) {
    rig->runtime().renderer().render(stage());
    return rig->runtime().renderer().getPixel32(x, y) & 0xFFFFFF;
  }

  std::filesystem::path recordFile(int slot) const {
    return rig->saveDir() / (rig->store().slotUri(slot) + fileio::AppFile::EXTENSION);
  }
  // The slot name the settings record holds.
  std::string slotName(int slot) { return player().savedGames().at(slot); }
};

}  // namespace vintrel::menu::testing
