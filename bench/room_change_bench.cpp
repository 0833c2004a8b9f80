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

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_game_files.h"
#include "platform/trace.h"
#include "player/room/room_display.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {
using namespace vintrel::benchfiles;

// ------------------------------------------------------------------ generated rooms

// The game folder with the two rooms, made once and removed at exit.
const fs::path& gameDir() {
  static TempGameFolder game("rooms", [] {
    const std::string room = roomFile(40, 40 * 200 / 60);
    return std::vector<std::pair<std::string, std::string>>{
        {"global.xml", globalFile("bench-rooms", "BenchA:pos0")}, {"BenchA.xml", room}, {"BenchB.xml", room}};
  }());
  return game.dir();
}

// A player up to the end of its start-up chain, with the game menu open.
struct Player : BenchPlayer {
  Player() : BenchPlayer(gameDir(), 1280, 752, [] { return std::make_shared<core::LeastGameLibrary>(); }) {}
  bool running() const { return root->startupState() == VintrelPlayer::StartupState::Running; }
  std::string shown() const {
    room::RoomDisplay* shownRoom = room();
    return shownRoom && shownRoom->loaded() && shownRoom->model() ? shownRoom->model()->id() : "";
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
