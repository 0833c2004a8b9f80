/*
 * Builds registries of recording services and a hand-driven stage, so that tests can watch
 * start-up without game files. Every fake holds the ChainLog by reference, so the log must outlive
 * the registry. The system, model and display fakes pass their completion to the log, which runs
 * it at once or queues it on the loop, and then continue in the real or least form they derive
 * from. A test that wants deferred completion sets log.loop from its StageRig before adding the
 * player, then calls frames() to let the queued work run.
 */
#pragma once
// Fake services for the start-up chain: each records its calls in a shared log and completes
// its load inside the call or a frame later (through the frame loop's input queue).
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/frame_loop.h"
#include "platform/stage.h"
#include "player/display/game_display.h"
#include "player/core/least/least_services.h"
#include "player/vintrel_player.h"
#include "player/events/startup_event.h"
#include "player/registry.h"
#include "player/ui/game_debugger.h"

namespace vintrel::testing {

// Fail is as immediate as Inside; the fake looks at it inside its completion and reports a failure
// instead of going on.
enum class Completion { Inside, NextFrame, Fail };

struct ChainLog {
  std::vector<std::string> calls;
  // Borrowed, not owned. While it is null even NextFrame completes at once.
  platform::FrameLoop* loop = nullptr;
  void add(std::string s) { calls.push_back(std::move(s)); }
  // Runs fn now or at the next input phase.
  template <class F>
  void complete(Completion how, F fn) {
    if (how == Completion::NextFrame && loop) loop->postInput(fn);
    else fn();
  }
};

class FakeSystem : public core::LeastGameSystem {
 public:
  FakeSystem(ChainLog& log, Completion how) : log_(log), how_(how) { log_.add("create system"); }
  void load(const core::StartInfo& info, const core::StartInfo* parent) override {
    log_.add("system.load");
    // The shared reference keeps the fake alive until a queued completion has run. It needs an
    // object already owned by a shared_ptr, so fakes are made with make_shared.
    auto self = std::static_pointer_cast<FakeSystem>(shared_from_this());
    // info is captured by value because the caller's object may be gone a frame later. The parent
    // pointer is not kept, and the base load receives null.
    log_.complete(how_, [self, info] {
      if (self->how_ == Completion::Fail) {
        events::StartupEvent e(events::StartupEvent::STEP_FAILED, "settings broken");
        self->dispatchEvent(e);
        return;
      }
      // Logged before the base load, since that load can start the next step before it returns;
      // the other way round "model.load" would come ahead of "system ready".
      self->log_.add("system ready");
      self->LeastGameSystem::load(info, nullptr);
    });
  }

 private:
  ChainLog& log_;
  Completion how_;
};

class FakeModel : public core::LeastGameModel {
 public:
  FakeModel(ChainLog& log, Completion how) : log_(log), how_(how) { log_.add("create model"); }
  void load() override {
    log_.add("model.load");
    auto self = std::static_pointer_cast<FakeModel>(shared_from_this());
    log_.complete(how_, [self] {
      // Returning here skips both the ready entry and the base load, so the chain hears of a
      // failure and never of readiness. The chain tests compare this reason text word for word.
      if (self->how_ == Completion::Fail) {
        events::StartupEvent e(events::StartupEvent::STEP_FAILED, "xml/global.xml could not be read");
        self->dispatchEvent(e);
        return;
      }
      self->log_.add("model ready");
      self->LeastGameModel::load();
    });
  }

 private:
  ChainLog& log_;
  Completion how_;
};

class FakeDisplay : public display::GameDisplay {
 public:
  FakeDisplay(ChainLog& log, Completion how) : log_(log), how_(how) { log_.add("create display"); }
  void load() override {
    log_.add("display.load");
    auto self = std::static_pointer_cast<FakeDisplay>(shared());
    // Fail has no branch here and would load normally; fakeFactories passes Inside in its place.
    log_.complete(how_, [self] { self->GameDisplay::load(); });
  }

 protected:
  // Logs the moment the display first reaches the stage, which the tests expect after
  // "display.load".
  void _finit() override {
    log_.add("display added");
    GameDisplay::_finit();
  }

 private:
  ChainLog& log_;
  Completion how_;
};

class FakeSound : public core::LeastGameSound {
 public:
  explicit FakeSound(ChainLog& log) : log_(log) { log_.add("create sound"); }
  void load() override {
    log_.add("sound.load");
    LeastGameSound::load();
  }
  // Counted but not logged, so playing and stopping cannot disturb the expected call lists.
  void play() override {
    ++plays;
    LeastGameSound::play();
  }
  void stop() override {
    ++stops;
    LeastGameSound::stop();
  }
  int plays = 0, stops = 0;

 private:
  ChainLog& log_;
};

class FakeController : public core::LeastGameController {
 public:
  // showMenu: do what the default start-up script does (show the game menu) on load.
  explicit FakeController(ChainLog& log, bool showMenu = true) : log_(log), showMenu_(showMenu) {
    log_.add("create controller");
  }
  void load() override {
    // Looks the registry up at load time, so the entry records how things stood at that moment.
    // With an empty slot or no registry the suffix is left off rather than a null followed.
    Registry* r = Registry::current();
    bool displayIsChild = r && r->display() && r->root() && r->display()->parent() == r->root();
    log_.add(std::string("controller.load") + (displayIsChild ? " (display is the root's child)" : ""));
    if (showMenu_) LeastGameController::load();
  }

 private:
  ChainLog& log_;
  bool showMenu_;
};

// A registry of fakes; `how` sets how the system, model and display loads complete.
inline ServiceFactories fakeFactories(ChainLog& log, Completion how, Completion modelHow = Completion::Inside) {
  // All eight slots are replaced below. The factories keep a reference to log but copies of the
  // timings, because they run after this function has returned.
  ServiceFactories f = ServiceFactories::defaults();
  f.system = [&log, how] { return std::make_shared<FakeSystem>(log, how == Completion::Fail ? Completion::Inside : how); };
  // Leaves the cache slot empty after logging, so no real game-state store is made.
  f.cache = [&log]() -> std::shared_ptr<fileio::IGameCache> {
    log.add("create cache");
    return nullptr;
  };
  f.model = [&log, how, modelHow] {
    // Fail takes precedence. Otherwise a modelHow of Inside means "same as how": (NextFrame,
    // Inside) gives a model that waits, and (Inside, NextFrame) makes the model alone wait.
    return std::make_shared<FakeModel>(log, how == Completion::Fail ? Completion::Fail : (modelHow == Completion::Inside ? how : modelHow));
  };
  f.display = [&log, how] { return std::make_shared<FakeDisplay>(log, how == Completion::Fail ? Completion::Inside : how); };
  f.library = [&log]() -> std::shared_ptr<core::IGameLibrary> {
    log.add("create library");
    return std::make_shared<core::LeastGameLibrary>();
  };
  f.controller = [&log] { return std::make_shared<FakeController>(log); };
  f.sound = [&log] { return std::make_shared<FakeSound>(log); };
  f.debug = [&log]() -> std::shared_ptr<core::IGameDebugger> {
    log.add("create debug");
    return std::make_shared<ui::TraceDebugger>();
  };
  return f;
}

// The default registry with the least forms standing in for the model, display, library,
// controller and sound: start-up runs to the end without any game files.
inline ServiceFactories leastFactories() {
  // The system, cache and debugger keep their default factories.
  ServiceFactories f = ServiceFactories::defaults();
  f.model = [] { return std::make_shared<core::LeastGameModel>(); };
  f.display = [] { return std::make_shared<display::GameDisplay>(); };
  f.library = [] { return std::make_shared<core::LeastGameLibrary>(); };
  f.controller = [] { return std::make_shared<core::LeastGameController>(); };
  f.sound = [] { return std::make_shared<core::LeastGameSound>(); };
  return f;
}

// A stage and a frame loop on a manual clock.
struct StageRig {
  // Declared before the loop, which is built on the clock and the stage; members are destroyed in
  // reverse, so both outlive it.
  platform::ManualClock clock;
  std::shared_ptr<platform::Stage> stage;
  std::unique_ptr<platform::FrameLoop> loop;
  explicit StageRig(int w = 1280, int h = 752) : stage(std::make_shared<platform::Stage>(w, h)) {
    loop = std::make_unique<platform::FrameLoop>(clock, *stage);
  }
  // Children leave first, while the stage and loop still exist, because their removal hooks may
  // run code. The registry should still be alive at this point if those hooks need it.
  ~StageRig() {
    stage->removeChildren();
    loop.reset();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The clock moves one interval before each tick, so every tick has a frame due. The interval
      // is read again each time because the player changes the frame rate during start-up.
      clock.advance(loop->frameIntervalMs());
      loop->tick();
    }
  }
};

}  // namespace vintrel::testing
