// The game menu through the real player: the menu file's root (the bundled game's menu file) in
// the display root's menu host, over a room of 40 layers of the form BM_LoadRoomModel/40 loads,
// with the controller and the game-state store on records in a folder of the build's disk.
//
// BM_MenuOpen shows the menu host (the root initialises: the menu tune's script, the language
// and legal text, MAIN with its labels and the player's state), renders one frame and closes the
// menu (the tune's end, the hide, no screen). Its baseline BM_MenuRedraw renders the same stage
// with MAIN shown, fully redrawn.
//
// BM_MenuSave runs a save action on slot 3 through the menu root and the controller (the status
// screen, the listener, the save, MAIN again), on the game state of BM_SaveGame after one
// variable changed; its baseline BM_PlayerSave calls the controller's saveGame(3, name) on the
// same state. The save's fsync on the build's disk is most of both, and on a busy machine one
// repetition differs from the next by 10 to 30%: compare the medians of
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true. The menu's own work
// (its status screen and MAIN taken off and put on the stage) is about 8% of a save's
// instructions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_game_files.h"
#include "bench_save_state.h"
#include "bench_shell_player.h"
#include "menu/actions/menu_action.h"
#include "menu/game_menu.h"
#include "menu/menu_view.h"
#include "menu/vp_game_menu.h"
#include "player/fileio/game_cache.h"

using namespace vintrel;

namespace {

const char* kGlobal =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<global id=\"bench-menu\" stageWidth=\"1280\" stageHeight=\"752\" langOptions=\"es,en\">"
    "<config actor=\"Corbisk\" room=\"Bench40:pos0\" language=\"es\"/>"
    "<verbDialect><es>#verb #noun</es></verbDialect><itemDialect><es>Usar #item con #noun</es></itemDialect>"
    "<actors><actor id=\"Corbisk\" inventory=\"inv\" response=\"main\">Corbisk</actor></actors>"
    "<inventories><inventory id=\"inv\" items=\"\"/></inventories>"
    "<responses><response id=\"main\"/></responses>"
    "<scripts><script id=\"_onStartUp\"><cache field=\"Arranque\" value=\"1\"/></script></scripts></global>\n";

const char* const kSaveName = "Partida 3<br>12/03/2024 18:43";

// The bench room of 40 layers, its own libraries left out: its layers are built without art.
std::string menuRoom() {
  std::string room = benchfiles::roomFile(40, 40 * 200 / 60);
  const std::string libs = " coreLibs=\"lib/Bench.alb\" voiceLibs=\"voice/BenchVoice.alb\"";
  if (auto at = room.find(libs); at != std::string::npos) room.erase(at, libs.size());
  return room;
}

// The player on the menu game, its room shown and the menu closed; `error` says what did not
// come up.
struct MenuPlayer : benchfiles::ShellPlayer {
  menu::GameMenu* host = nullptr;
  menu::VPGameMenu* root = nullptr;

  MenuPlayer()
      : ShellPlayer({.xml = {{"global.xml", kGlobal}, {"Bench40.xml", menuRoom()}},
                     .bundled = {"lib/menu.alb", "lib/ui.alb"},
                     .tweens = false}) {
    host = dynamic_cast<menu::GameMenu*>(registry->gameMenu());
    root = menu::VPGameMenu::instance();
    if (error.empty() && !(host && root && host->allowMenuAccess())) error = "the menu did not come up";
    if (!error.empty()) return;
    controller().setHasSelectedLanguage(true);
    enterRoom("Bench40:pos0", 0);
  }
  fileio::GameCache& store() { return *static_cast<fileio::GameCache*>(registry->cache()); }
  void open() { host->show(false); }
  // The menu hides itself through its `menu` command; a host it left open is closed here.
  void close() {
    root->close();
    if (host->visibility()) host->hide(false);
  }
  // The state of BM_SaveGame, saved once into slot 3.
  void fillState() {
    benchsave::fillState(store().getSession());
    controller().saveGame(3, kSaveName);
  }
};

// The player with its room shown, or null (the benchmark skipped) when it did not come up.
std::unique_ptr<MenuPlayer> playerInRoom(benchmark::State& st) {
  auto p = std::make_unique<MenuPlayer>();
  if (p->error.empty()) return p;
  st.SkipWithError(p->error.c_str());
  return nullptr;
}

void BM_MenuOpen(benchmark::State& st) {
  auto p = playerInRoom(st);
  if (!p) return;
  platform::Renderer& renderer = p->renderer();
  for (auto _ : st) {
    p->open();
    renderer.render(p->stage());
    p->close();
  }
  p->open();
  if (p->root->view() != p->root->screen(menu::MenuView::MAIN)) st.SkipWithError("the menu did not open on MAIN");
}
BENCHMARK(BM_MenuOpen)->Unit(benchmark::kMicrosecond);

void BM_MenuRedraw(benchmark::State& st) {
  auto p = playerInRoom(st);
  if (!p) return;
  p->open();
  platform::Renderer& renderer = p->renderer();
  for (auto _ : st) renderer.render(p->stage());
}
BENCHMARK(BM_MenuRedraw)->Unit(benchmark::kMicrosecond);

// Saves into slot 3 on the state of BM_SaveGame with the menu open, one variable changed before
// each save: through a save action of the menu, or by the controller's own call.
void saveOnSlot3(benchmark::State& st, bool throughMenu) {
  auto p = playerInRoom(st);
  if (!p) return;
  p->fillState();
  p->open();
  fileio::Cache vars = p->store().getSessionVars();
  int turn = 0;
  for (auto _ : st) {
    vars.setValue("turn", ++turn);
    if (throughMenu)
      std::make_shared<menu::SaveGameAction>(3, kSaveName)->call();
    else
      p->controller().saveGame(3, kSaveName);
  }
  if (throughMenu && p->root->view() != p->root->screen(menu::MenuView::MAIN))
    st.SkipWithError("the save did not return to MAIN");
}

void BM_MenuSave(benchmark::State& st) { saveOnSlot3(st, true); }
BENCHMARK(BM_MenuSave)->Unit(benchmark::kMicrosecond);

void BM_PlayerSave(benchmark::State& st) { saveOnSlot3(st, false); }
BENCHMARK(BM_PlayerSave)->Unit(benchmark::kMicrosecond);

}  // namespace
