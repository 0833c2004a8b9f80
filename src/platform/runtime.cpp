/*
 * Builds the platform services in dependency order, ties them together with callbacks and drives
 * them one frame at a time. Window requests from the stage come back through its host callbacks,
 * while polling and drawing run as hooks inside the loop's tick. Runtimes nest: each new one
 * becomes current and remembers the one before it. Quitting is a flag that step() reads before and
 * after the tick.
 */
#include "platform/runtime.h"

#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/render.h"
#include "platform/sound.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "platform/web.h"
#include "platform/window.h"

namespace vintrel::platform {

namespace {
Runtime* g_current = nullptr;
}

Runtime* Runtime::current() { return g_current; }
void Runtime::makeCurrent() { g_current = this; }

Runtime::Runtime(const RuntimeConfig& config) : config_(config) {
  previous_ = g_current;
  g_current = this;
  if (config_.headless) {
    auto m = std::make_unique<ManualClock>();
    // A borrowed view of the clock that clock_ owns; it stays null with a window, which is how
    // step() tells the two cases apart.
    manual_ = m.get();
    clock_ = std::move(m);
  } else {
    clock_ = std::make_unique<SteadyClock>();
  }
  wallClock_ = std::make_unique<WallClock>();
  // Seeded from the time of day, so even headless runs differ unless setRandom() replaces the
  // source.
  random_ = std::make_unique<RandomSource>(static_cast<std::uint64_t>(wallClock_->unixMs()));
  int w = config_.width, h = config_.height;
  if (!config_.headless) {
    window_ = Window::open(config_.title, w, h, config_.fullScreen);
    if (window_) {
      w = window_->drawableWidth();
      h = window_->drawableHeight();
    } else {
      Trace::warning("Running without a window.");
    }
  }
  stage_ = std::make_shared<Stage>(w, h);
  stage_->notifyFullScreen(window_ ? window_->fullScreen() : config_.fullScreen);
  StageHost& host = stage_->host();
  host.quit = [this](int status) { requestQuit(status); };
  if (window_) {
    host.setFullScreen = [this](bool on) {
      // Only entering can be refused. The stage is then told the window's actual state and size,
      // not the requested ones.
      if (!on || config_.fullScreenAllowed) window_->setFullScreen(on);
      stage_->notifyFullScreen(window_->fullScreen());
      stage_->resize(window_->drawableWidth(), window_->drawableHeight());
    };
    host.setKeepAwake = [this](bool on) { window_->setKeepAwake(on); };
    host.showCursor = [this](bool on) { window_->showCursor(on); };
  }
  loop_ = std::make_unique<FrameLoop>(*clock_, *stage_);
  renderer_ = std::make_unique<Renderer>();
  sound_ = createSoundBackend(config_.headless, *clock_);
  // Transfers take real time whatever clock the frames follow: a headless run's manual clock
  // races ahead of the network and would time requests out within a fraction of a second.
  transportClock_ = std::make_unique<SteadyClock>();
  web_ = std::make_unique<WebClient>(*transportClock_);
  gameFolder_ = std::make_unique<GameFolder>(config_.gameDir);
  saveFolder_ = config_.saveDir.empty() ? std::make_unique<SaveFolder>() : std::make_unique<SaveFolder>(config_.saveDir);

  loop_->addHook(TickPhase::Replies, [this] {
    web_->poll();
    sound_->poll();
  });
  loop_->addHook(TickPhase::Render, [this] {
    // The render call stands first so that frame() is kept up to date without a window too.
    if (renderer_->renderIfNeeded(*stage_) && window_) {
      const BitmapData& f = renderer_->frame();
      window_->present(f.pixels(), f.width(), f.height(), f.stride(), renderer_->changedRects());
    }
  });
}

Runtime::~Runtime() {
  // Objects on the stage may hold listeners on services owned here; drop the tree first.
  if (stage_) stage_->removeChildren();
  // The loop goes first because its hooks use web_ and sound_.
  loop_.reset();
  web_.reset();
  sound_.reset();
  // If another runtime has been made current since, it stays so.
  if (g_current == this) g_current = previous_;
}

void Runtime::requestQuit(int status) {
  quit_ = true;
  exitStatus_ = status;
}

bool Runtime::step() {
  if (quit_) return false;
  if (window_) {
    Stage& s = *stage_;
    loop_->postInput([this, &s] {
      if (!window_->pump(s)) requestQuit(0);
    });
  }
  // Moved before the tick, so each headless tick finds one whole frame interval elapsed, however
  // fast steps follow one another.
  if (manual_) manual_->advance(loop_->frameIntervalMs());
  loop_->tick();
  return !quit_;
}

}  // namespace vintrel::platform
