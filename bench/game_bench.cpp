// The bundled game (build/game) as `vintrel --headless` runs it, in process.
//
// Each run plays the title screen as the playthrough does (tests/playthrough/title-es.in: the
// language screen's Spanish flag, then "New game").
//
// BM_GameStartToFirstRoom: from the start-up chain's beginning (the shell added to the stage)
// through the title screen's new game to the first room's ready notice, frame by frame on the
// manual clock. The clock stops when the notice goes out on the game display, before any of its
// listeners runs: what the notice sets off (the auto-save, the curtain's lift) is the first
// room's work, not the start's. BM_GameFilesReadBaseline reads the same files raw: the game file,
// global and first room files as bytes, and every library file that start-up and the first room
// load, each opened as an archive with every entry read (inflated and checked).
//
// BM_PlaythroughFrame: one frame (a tick of the frame loop and the renderer's redraw of what
// changed) of the headless run the playthrough makes of the game from its start, the run made
// afresh, outside the timing, each time it has played its 400 frames. Its baseline is
// BM_PixmanBaseline/room (render_bench.cpp), in the same run.
#include <benchmark/benchmark.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "app/app_runtime.h"
#include "app/input_script.h"
#include "app/options.h"
#include "app/shell.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/render.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/igame_display.h"
#include "player/events/display_event.h"
#include "player/registry.h"
#include "player/room/room_display.h"

using namespace vintrel;

namespace {

namespace fs = std::filesystem;

const fs::path kGame = VINTREL_GAME_DIR;
const fs::path kTitle = fs::path(VINTREL_FIXTURES).parent_path() / "playthrough" / "title-es.in";

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One headless run of the game, as the command line starts it with the title screen's input, with
// a save folder of its own.
class GameRun {
 public:
  explicit GameRun(const fs::path& saves) : title_(app::parseInputScript(readAll(kTitle))) {
    app::Options opts;
    opts.headless = true;
    opts.gameDir = kGame.string();
    opts.saveDir = saves.string();
    app_ = std::make_unique<app::AppRuntime>(app::runtimeConfig(opts));
    platform::Runtime& rt = app_->platform();
    app::ShellEnvironment env;
    env.gameFolder = &rt.gameFolder();
    env.loop = &rt.loop();
    env.saveFolder = rt.saveFolder().path();
    env.startInfo.url = "file://" + fs::absolute(kGame).lexically_normal().generic_string() + "/";
    shell_ = std::make_shared<app::SplashScreen>(env);
    rt.stage().addChild(shell_);
    rt.loop().addHook(platform::TickPhase::Input, [this] { app::applyInputSteps(title_, ++frame_, app_->platform().stage()); });
  }
  ~GameRun() {
    rt().stage().removeChildren();
    shell_.reset();
    app_.reset();
  }
  platform::Runtime& rt() { return app_->platform(); }
  void frame() {
    rt().step();
    rt().renderer().renderIfNeeded(rt().stage());
  }
  bool roomReady() const {
    Registry* reg = Registry::current();
    auto* room = reg ? dynamic_cast<room::RoomDisplay*>(reg->room()) : nullptr;
    return room && room->loaded();
  }
  // Calls fn once, when the first room's ready notice goes out on the game display, ahead of
  // every other listener. Called after each frame until it holds; true once it is in place.
  bool onFirstRoomNotice(std::function<void()> fn) {
    if (noticeWatch_.id() != 0) return true;
    Registry* reg = Registry::current();
    core::IGameDisplay* display = reg ? reg->display() : nullptr;
    if (!display) return false;
    platform::ListenerOptions first;
    first.priority = INT_MAX;
    first.once = true;
    noticeWatch_ = display->subscribe(events::DisplayEvent::ROOM_DISPLAY_READY,
                                      [fn = std::move(fn)](platform::Event&) { fn(); }, first);
    return true;
  }

 private:
  std::vector<app::InputStep> title_;
  long frame_ = 0;
  std::unique_ptr<app::AppRuntime> app_;
  std::shared_ptr<app::SplashScreen> shell_;
  platform::Subscription noticeWatch_;
};

fs::path benchSaves() {
  fs::path p = fs::temp_directory_path() / ("vintrel-game-bench-" + std::to_string(::getpid()));
  fs::create_directories(p);
  return p;
}

bool gameBuilt(benchmark::State& state) {
  if (fs::exists(kGame / "xml" / "global.xml")) return true;
  state.SkipWithError("the game is not built");
  return false;
}

void BM_GameStartToFirstRoom(benchmark::State& state) {
  if (!gameBuilt(state)) return;
  platform::TraceCapture quiet(platform::TraceLevel::Error);
  const fs::path saves = benchSaves();
  long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(saves);
    fs::create_directories(saves);
    state.ResumeTiming();
    auto run = std::make_unique<GameRun>(saves);
    bool noticed = false;
    auto notice = [&] {
      noticed = true;
      state.PauseTiming();
    };
    int n = 0;
    // The display is made during the start; the watch goes on as soon as it is there, long
    // before the first room is asked for.
    bool watching = run->onFirstRoomNotice(notice);
    while (!run->roomReady() && n < 400) {
      run->rt().step();
      ++n;
      if (!watching) watching = run->onFirstRoomNotice(notice);
    }
    if (!noticed || !run->roomReady()) state.SkipWithError("the first room never became ready");
    frames = n;
    if (!noticed) state.PauseTiming();
    run.reset();  // the run's end is no part of the start
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(frames);
  fs::remove_all(saves);
}
BENCHMARK(BM_GameStartToFirstRoom)->Unit(benchmark::kMillisecond);

void BM_GameFilesReadBaseline(benchmark::State& state) {
  if (!gameBuilt(state)) return;
  const std::vector<std::string> data = {"xml/system.xml", "xml/global.xml", "xml/AltoTorre.xml"};
  // The game file, the global libraries with the interface and menu files and the global voices,
  // then the first room's libraries.
  const std::vector<std::string> libs = {"Pellimor.alb",        "lib/corbisk.alb",       "lib/UILayer.alb",
                                         "lib/ObjetosEp1.alb",  "lib/Dulce.alb",         "lib/MusicEp1.alb",
                                         "lib/MusicEp1B.alb",   "lib/ui.alb",            "lib/menu.alb",
                                         "voice/GlobalVoice.alb", "lib/AltoTorre.alb",   "lib/SoundsEp1.alb",
                                         "voice/AltoTorreVoice.alb"};
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& f : data) total += readAll(kGame / f).size();
    for (const auto& f : libs) {
      auto ar = platform::Archive::open(readAll(kGame / f));
      if (!ar) {
        state.SkipWithError(("could not open " + f).c_str());
        return;
      }
      for (const auto& e : ar->entries()) total += ar->read(e.name)->size();
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_GameFilesReadBaseline)->Unit(benchmark::kMillisecond);

void BM_PlaythroughFrame(benchmark::State& state) {
  if (!gameBuilt(state)) return;
  platform::TraceCapture quiet(platform::TraceLevel::Error);
  const fs::path saves = benchSaves();
  constexpr int kFrames = 400;
  std::unique_ptr<GameRun> run;
  int played = kFrames;
  for (auto _ : state) {
    if (played == kFrames) {
      state.PauseTiming();
      run.reset();
      fs::remove_all(saves);
      fs::create_directories(saves);
      run = std::make_unique<GameRun>(saves);
      played = 0;
      state.ResumeTiming();
    }
    run->frame();
    ++played;
  }
  run.reset();
  fs::remove_all(saves);
}
BENCHMARK(BM_PlaythroughFrame)->Unit(benchmark::kMillisecond);

}  // namespace
