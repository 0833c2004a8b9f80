// A room change through the real controller and the room display between two rooms of 40 layers
// of the form that BM_LoadRoomModel/40 loads (generated at start into a temporary game folder:
// about 3.3 states per layer with actions, two walk grids, positions, a depth filter, room
// scripts and a dialogue tree).
//
// BM_RoomChange runs, per iteration, the `game` command into the other room (first pass, exit
// script, the exit save into slot 0 with the auto-save, cleanup script, the destroy of the old
// room's layer displays, the new room's model read from its file, prerender script, libraries,
// the build of a display for each of its 40 layers, entry position script, enter script and the
// entry's auto-save), then unloads the room left, so every change reads its room file anew. The
// game state lives in memory records. Its baseline is BM_LoadRoomModel/40.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "menu/game_menu.h"
#include "menu/vp_game_menu.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/markup.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/control/game_controller.h"
#include "player/core/least/least_services.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"
#include "player/core/least/least_ui.h"
#include "player/display/game_display.h"
#include "player/room/room_display.h"
#include "player/vintrel_player.h"
#include "utils/object_util.h"
#include "bench_game_files.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {
using namespace vintrel::benchfiles;

// ------------------------------------------------------------------ generated rooms

const char* kGlobal =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<global id=\"bench-rooms\" stageWidth=\"1280\" stageHeight=\"752\">"
    "<config actor=\"Corbisk\" room=\"BenchA:pos0\" language=\"es\"/>"
    "<verbDialect><es>#verb #noun</es></verbDialect><itemDialect><es>Usar #item con #noun</es></itemDialect>"
    "<actors><actor id=\"Corbisk\" inventory=\"inv\" response=\"main\">Corbisk</actor></actors>"
    "<inventories><inventory id=\"inv\" items=\"\"/></inventories>"
    "<responses><response id=\"main\"/></responses></global>\n";

// The game folder with the two rooms, made once and removed at exit.
class RoomsGame {
 public:
  static RoomsGame& get() {
    static RoomsGame game;
    return game;
  }
  const fs::path& dir() const { return dir_; }
  ~RoomsGame() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

 private:
  RoomsGame() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vintrel-bench-rooms-XXXXXX";
    if (::mkdtemp(tmpl.data())) dir_ = tmpl;
    fs::create_directories(dir_ / "xml");
    write("global.xml", kGlobal);
    const std::string room = roomFile(40, 40 * 200 / 60);
    write("BenchA.xml", room);
    write("BenchB.xml", room);
  }
  void write(const std::string& file, const std::string& text) {
    std::ofstream out(dir_ / "xml" / file, std::ios::binary);
    out << text;
  }
  fs::path dir_;
};

// A player on a stage of its own, up to the end of its start-up chain, with the game menu open.
struct Player {
  platform::ManualClock clock;
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(1280, 752);
  std::unique_ptr<platform::FrameLoop> loop = std::make_unique<platform::FrameLoop>(clock, *stage);
  std::shared_ptr<MemoryStores> stores = std::make_shared<MemoryStores>();
  std::unique_ptr<platform::GameFolder> folder;
  std::unique_ptr<Registry> registry;
  std::shared_ptr<VintrelPlayer> root;

  Player() {
    folder = std::make_unique<platform::GameFolder>(RoomsGame::get().dir());
    model::XMLLoader::setTextReader([this](std::string_view p) { return folder->readText(p); });
    ServiceFactories f;
    f.system = [] { return std::make_shared<core::LeastGameSystem>(); };
    f.cache = [this] { return std::make_shared<fileio::GameCache>(stores); };
    f.model = [] { return model::GameModel::create(); };
    f.display = [] { return std::make_shared<display::GameDisplay>(); };
    f.library = [] { return std::make_shared<core::LeastGameLibrary>(); };
    f.controller = [] { return control::GameController::create(); };
    f.sound = [] { return std::make_shared<core::LeastGameSound>(); };
    f.debug = [] { return std::make_shared<core::LeastGameDebugger>(); };
    registry = std::make_unique<Registry>(f);
    root = std::make_shared<VintrelPlayer>();
    stage->addChild(root);
    registry->setGameMenu(std::make_shared<menu::GameMenu>(std::make_shared<menu::VPGameMenu>()));
  }
  ~Player() {
    stage->removeChildren();
    root.reset();
    registry.reset();
    loop.reset();
    model::XMLLoader::resetDefaults();
  }
  bool running() const { return root->startupState() == VintrelPlayer::StartupState::Running; }
  void run(const std::string& markup) {
    if (auto* c = registry->controller()) c->processXML(platform::parseMarkupRoot(markup), false);
  }
  std::string shown() const {
    auto* room = dynamic_cast<room::RoomDisplay*>(registry->room());
    return room && room->loaded() && room->model() ? room->model()->id() : "";
  }
};

void BM_RoomChange(benchmark::State& state) {
  platform::TraceLevel level = platform::Trace::level();
  platform::Trace::setLevel(platform::TraceLevel::Error);
  {
    Player player;
    player.run("<script><game room=\"BenchA:pos0\"/></script>");
    if (!player.running() || player.shown() != "BenchA") {
      state.SkipWithError("the first room was not shown");
    } else {
      bool toB = true;
      int position = 1;
      for (auto _ : state) {
        const char* to = toB ? "BenchB" : "BenchA";
        const char* from = toB ? "BenchA" : "BenchB";
        player.run(std::string("<script><game room=\"") + to + ":pos" + std::to_string(position) + "\"/></script>");
        player.run(std::string("<script><data unloadRooms=\"") + from + "\"/></script>");
        if (player.shown() != to) {
          state.SkipWithError("the room change did not complete");
          break;
        }
        toB = !toB;
        position = (position + 1) % 5;
      }
    }
  }
  platform::Trace::setLevel(level);
}
BENCHMARK(BM_RoomChange)->Unit(benchmark::kMicrosecond);

}  // namespace
