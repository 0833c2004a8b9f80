// The clips' frame programs on a headless stage of the generated game (build/game), with the
// real library, controller and sound service (virtual back end).
//
// BM_ClipPrograms/145: the 145 programmed clips of the game's movies side by side on the stage,
// one clips phase per iteration: their programs run, their cues go through the controller to
// started sounds. BM_ClipTimelines/145: the same 145 timelines (frames, labels, placements) built
// without their programs, one clips phase per iteration.
// BM_ClipCue: one cue of a clip, from the step to the started sound (script text, parse, the
// bubbling event, the branch process, the sound command, playSound). BM_PlaySoundDirect:
// playSound of the same address.
// Sounds that pile up are stopped outside the timing every 512 iterations.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/clip_program.h"
#include "content/content_behaviours.h"
#include "events/vintrel_event.h"
#include "platform/files.h"
#include "platform/movie_clip.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/vp_sprite.h"
#include "player/events/library_event.h"
#include "player/media/file_symbols.h"
#include "player/media/game_library.h"
#include "player/media/game_sound.h"
#include "player/media/library_file.h"
#include "player/registry.h"

using namespace vintrel;

namespace {

namespace fs = std::filesystem;

const fs::path kGame = VINTREL_GAME_DIR;

// The game folder's libraries with the services a cue reaches.
struct Player {
  platform::TraceCapture quiet{platform::TraceLevel::Error};
  std::unique_ptr<platform::Runtime> runtime;
  std::unique_ptr<Registry> registry;
  std::shared_ptr<media::GameLibrary> library;
  std::shared_ptr<media::GameSound> sound;
  std::shared_ptr<core::VPSprite> socket = std::make_shared<core::VPSprite>();
  platform::Subscription scripts;
  std::vector<media::OpenedLibrary> files;  // the files with programmed clips, read apart
  bool ok = false;

  Player() {
    platform::RuntimeConfig config;
    config.headless = true;
    config.gameDir = kGame;
    runtime = std::make_unique<platform::Runtime>(config);
    runtime->random().seed(7);
    ServiceFactories all = ServiceFactories::defaults(), f;
    f.library = all.library;
    f.controller = all.controller;
    f.sound = all.sound;
    registry = std::make_unique<Registry>(f);
    library = media::GameLibrary::getInstance();
    library->setEventRoot([this] { return &runtime->stage(); });
    sound = media::GameSound::getInstance();
    sound->load();
    // The controller's own listener on the stage, as the player sets it up at start.
    auto* controller = registry->controller();
    scripts = runtime->stage().subscribe(events::VintrelEvent::SCRIPT, [controller](platform::Event& e) {
      auto* ve = e.as<events::VintrelEvent>();
      if (ve && ve->hasScript()) controller->processXML(ve->script(), ve->branchProcess());
    });
    std::string list = "lib/SoundsEp1.alb,lib/SoundsEp1b.alb";
    std::error_code ec;
    for (fs::directory_iterator it(kGame / "lib", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string key = "lib/" + it->path().filename().string();
      auto bytes = platform::readRegularFile(it->path(), 0);
      if (!bytes) continue;
      // Read apart from the run's name space: what the file defines, and its contents.
      auto opened = media::openLibrary(*bytes, key, media::SymbolSpace::create());
      bool has = false;
      if (opened.ok)
        for (const auto& c : opened.manifest->clips) has = has || static_cast<bool>(c.program);
      if (!has) continue;
      files.push_back(std::move(opened));
      list += "," + key;
    }
    bool done = false;
    const std::string name = library->getUniqueLoaderName();
    library->addLoadListener(name, events::LibraryEvent::COMPLETE, [&](platform::Event&) { done = true; });
    library->load(name, list);
    for (int i = 0; !done && i < 1000; ++i) runtime->step();
    runtime->stage().addChild(socket);
    ok = done;
  }
  ~Player() {
    runtime->stage().removeChildren();
    scripts.reset();
    sound.reset();
    library.reset();
    registry.reset();
    media::GameLibrary::resetInstance();
    media::GameSound::resetInstance();
  }

  // The programmed clips' definitions of every movie, with the contents of their file.
  std::vector<std::pair<std::shared_ptr<media::LibraryContent>, const media::ClipDef*>> programmed() const {
    std::vector<std::pair<std::shared_ptr<media::LibraryContent>, const media::ClipDef*>> out;
    for (const auto& f : files)
      for (const auto& c : f.manifest->clips)
        if (c.program) out.emplace_back(f.content, &c);
    return out;
  }
  void phase() { platform::MovieClip::advanceAll(runtime->stage()); }
  void quiet_sounds() { sound->stopAll(); }
};

void BM_ClipPrograms(benchmark::State& state) {
  Player p;
  if (!p.ok) {
    state.SkipWithError("the game is not generated");
    return;
  }
  for (const auto& [content, def] : p.programmed()) {
    auto clip = p.library->symbols()->newClip(def->className);
    if (clip) p.socket->addChild(clip);
  }
  if (p.socket->numChildren() != state.range(0)) {
    state.SkipWithError("not every programmed clip could be built");
    return;
  }
  std::int64_t n = 0;
  for (auto _ : state) {
    p.phase();
    if ((++n & 511) == 0) {
      state.PauseTiming();
      p.quiet_sounds();
      platform::MovieClip::releaseDiscarded();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ClipPrograms)->Arg(145)->Unit(benchmark::kMicrosecond);

void BM_ClipTimelines(benchmark::State& state) {
  Player p;
  if (!p.ok) {
    state.SkipWithError("the game is not generated");
    return;
  }
  // The same definitions without their programs, built over the same files' contents.
  std::vector<std::shared_ptr<media::ClipDef>> defs;
  std::vector<std::shared_ptr<media::ClipSymbol>> symbols;
  for (const auto& [content, def] : p.programmed()) {
    auto copy = std::make_shared<media::ClipDef>(*def);
    copy->program = nullptr;
    defs.push_back(copy);
    auto sym = std::make_shared<media::ClipSymbol>(copy, content, p.library->symbols());
    symbols.push_back(sym);
    if (auto clip = sym->build()) p.socket->addChild(clip);
  }
  if (p.socket->numChildren() != state.range(0)) {
    state.SkipWithError("not every timeline could be built");
    return;
  }
  for (auto _ : state) p.phase();
}
BENCHMARK(BM_ClipTimelines)->Arg(145)->Unit(benchmark::kMicrosecond);

constexpr const char* kCueAddress = "lib/SoundsEp1.alb:PelotaSound";

void BM_ClipCue(benchmark::State& state) {
  Player p;
  if (!p.ok) {
    state.SkipWithError("the game is not generated");
    return;
  }
  // UlfJuega's frame 11: cue SoundsEp1 PelotaSound.
  auto clip = std::dynamic_pointer_cast<content::ProgramClip>(p.library->symbols()->newClip("UlfJuega"));
  if (!clip || !clip->timeline()->frame(11) || clip->timeline()->frame(11)->actions.empty()) {
    state.SkipWithError("UlfJuega has no cue on frame 11");
    return;
  }
  p.socket->addChild(clip);
  clip->gotoAndStop(11);
  const platform::FrameAction cue = clip->timeline()->frame(11)->actions.front();
  const std::size_t before = p.sound->effectsGroup()->numChildren();
  cue(*clip);
  if (p.sound->effectsGroup()->numChildren() != before + 1) {
    state.SkipWithError("the cue started no sound");
    return;
  }
  std::int64_t n = 0;
  for (auto _ : state) {
    cue(*clip);
    if ((++n & 511) == 0) {
      state.PauseTiming();
      p.quiet_sounds();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ClipCue)->Unit(benchmark::kMicrosecond);

void BM_PlaySoundDirect(benchmark::State& state) {
  Player p;
  if (!p.ok || !p.sound->playSound(kCueAddress)) {
    state.SkipWithError("the game is not generated");
    return;
  }
  std::int64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.sound->playSound(kCueAddress));
    if ((++n & 511) == 0) {
      state.PauseTiming();
      p.quiet_sounds();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PlaySoundDirect)->Unit(benchmark::kMicrosecond);

}  // namespace
