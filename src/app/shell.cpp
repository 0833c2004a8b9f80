#include "app/shell.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "menu/controls/menu_controls.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/input_events.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/igame_sound.h"
#include "player/core/igame_system.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/registry.h"
#include "player/system/game_system.h"

namespace vintrel::app {

using platform::Trace;

// ------------------------------------------------------------------ fit

ShellFit computeShellFit(double sw, double sh) {
  ShellFit f;
  auto roundHalfUp = [](double v) { return std::floor(v + 0.5); };
  if (!(sw > 0) || !(sh > 0)) return f;
  if (static_cast<double>(kDesignWidth) / kDesignHeight > sw / sh) {
    f.s = sw / kDesignWidth;
    f.x0 = 0;
    f.y0 = roundHalfUp((sh - kDesignHeight * f.s) / 2);
  } else {
    f.s = sh / kDesignHeight;
    f.x0 = roundHalfUp((sw - kDesignWidth * f.s) / 2);
    f.y0 = 0;
  }
  return f;
}

// ------------------------------------------------------------------ game file and start image

GameFileResult readGameFileWithoutLibraries(platform::GameFolder* folder, const std::string& path) {
  GameFileResult r;
  r.loaded = true;
  r.gradient = [] { return std::make_shared<platform::BitmapData>(); };
  if (!folder || !folder->exists(path))
    Trace::warning("[SplashScreen] the game file " + path + " is missing; the bottom gradient is empty.");
  else
    Trace::warning("[SplashScreen] the game file " + path +
                   " cannot be read yet (no library reader); the bottom gradient is empty.");
  return r;
}

// Also built for AVX2, taken where the processor has it: the glow's loops then work on four
// distances at a time instead of two, with the same pixels.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
std::shared_ptr<platform::BitmapData> placeholderStartImage() {
  // Every row is written below.
  auto img = std::make_shared<platform::BitmapData>(kDesignWidth, kDesignHeight, platform::BitmapData::Unfilled{});
  const double cx = kDesignWidth / 2.0, cy = kDesignHeight * 0.45;
  // The moon's glow by distance from its centre, in eighths of a pixel; past kGlowEnd it moves
  // no channel by a whole step, so the sky there is the plain gradient.
  constexpr double kGlowEnd = 330;
  static const std::vector<double> glowAt = [] {
    std::vector<double> g(static_cast<std::size_t>(kGlowEnd * 8) + 1);
    for (std::size_t i = 0; i < g.size(); ++i) {
      const double d = i / 8.0;
      g[i] = d < 90 ? 1.0 : std::exp(-(d - 90) / 40.0);
    }
    return g;
  }();
  auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
  const int centre = static_cast<int>(cx);
  // The glow reaches no further than kGlowEnd from the centre column, on both sides.
  const int widest = std::min(centre, kDesignWidth - 1 - centre) + 1;
  // The per-distance loops below run in whole blocks of kBlock (so that the compiler turns them
  // into vector code); the arrays have room for the last block's overrun.
  constexpr int kBlock = 8;
  const std::size_t room = static_cast<std::size_t>((widest + kBlock - 1) / kBlock * kBlock);
  std::vector<double> dist(room);
  std::vector<std::int32_t> at(room);
  std::vector<std::uint32_t> lit(room);
  for (int y = 0; y < kDesignHeight; ++y) {
    // A night-blue gradient with a soft pale moon.
    const double t = static_cast<double>(y) / (kDesignHeight - 1);
    const double r0 = 12 + 20 * (1 - t), g0 = 16 + 28 * (1 - t), b0 = 40 + 60 * (1 - t);
    const std::uint32_t plain = 0xFF000000u | (c(r0) << 16) | (c(g0) << 8) | c(b0);
    const double dy = y - cy;
    // Opaque colours are their own premultiplied form, so the row is written directly.
    std::uint32_t* row = img->pixels() + static_cast<std::size_t>(y) * kDesignWidth;
    // The glow is the same at equal distances left and right of the centre column, so each
    // distance is worked out once: first where the glow ends on this row, then the distances,
    // the glow and the colours, each in a short loop of its own (faster than one loop doing all).
    // Where the glow ends on this row: from the root, then settled by the test itself.
    const double left = kGlowEnd * kGlowEnd - dy * dy;
    int reach = left > 0 ? std::min(widest, static_cast<int>(std::sqrt(left))) : 0;
    auto inside = [&](int k) { return static_cast<double>(k) * k + dy * dy < kGlowEnd * kGlowEnd; };
    while (reach > 0 && !inside(reach - 1)) --reach;
    while (reach < widest && inside(reach)) ++reach;
    // The plain sky on either side of the glow.
    if (reach == 0) {
      platform::fillPixels(row, kDesignWidth, plain);
      continue;
    }
    platform::fillPixels(row, static_cast<std::size_t>(centre - reach + 1), plain);
    platform::fillPixels(row + centre + reach, static_cast<std::size_t>(kDesignWidth - centre - reach), plain);
    const int blocks = (reach + kBlock - 1) / kBlock;
    const double dy2 = dy * dy;
    for (int b = 0; b < blocks; ++b)
      for (int j = 0; j < kBlock; ++j) {
        const int k = b * kBlock + j;
        dist[k] = std::sqrt(static_cast<double>(k) * k + dy2) * 8;
      }
    // Past the reach the distances are clamped to the table's end (their colours are not used).
    constexpr double kLast = kGlowEnd * 8;
    for (int b = 0; b < blocks; ++b)
      for (int j = 0; j < kBlock; ++j) {
        const int k = b * kBlock + j;
        at[k] = static_cast<std::int32_t>(std::min(dist[k], kLast));
      }
    // With the glow within 0..1 every channel lies between the sky's and the moon's, both within
    // 0..255, so no channel needs a clamp.
    const double dr = 220 - r0, dg = 214 - g0, db = 190 - b0;
    for (int b = 0; b < blocks; ++b)
      for (int j = 0; j < kBlock; ++j) {
        const int k = b * kBlock + j;
        const double glow = glowAt[static_cast<std::size_t>(at[k])];
        // Through int32: the channels fit, and that conversion has a vector form.
        const auto ch = [](double v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v)); };
        lit[k] = 0xFF000000u | (ch(r0 + dr * glow) << 16) | (ch(g0 + dg * glow) << 8) | ch(b0 + db * glow);
      }
    // Right of the centre in order; left of it mirrored, whole blocks first (the last block's
    // overrun would reach into the sky on the left).
    std::memcpy(row + centre, lit.data(), static_cast<std::size_t>(reach) * sizeof(std::uint32_t));
    const int whole = reach / kBlock * kBlock;
    for (int b = 0; b < whole / kBlock; ++b)
      for (int j = 0; j < kBlock; ++j) {
        const int k = b * kBlock + j;
        row[centre - k] = lit[k];
      }
    for (int k = whole; k < reach; ++k) row[centre - k] = lit[k];
  }
  img->markOpaque();
  img->touch();
  return img;
}

// ------------------------------------------------------------------ quit, player root

void QuitApp::call() {
  Registry* r = Registry::current();
  if (r && r->stage()) {
    r->stage()->quit(0);
    return;
  }
  Trace::warning("[QuitApp] there is no application to quit.");
}

VintrelPlayerApp::VintrelPlayerApp(const ShellEnvironment& env) : VintrelPlayer(env.startInfo) {
  fileio::FileIOEnvironment files = fileio::FileIOEnvironment::defaults();
  if (!env.saveFolder.empty()) files.saveFolder = env.saveFolder;
  // Temporary files of saves that a crash or a kill interrupted are dropped before any is made.
  platform::SaveFolder(files.saveFolder).removeStaleTemporaries();
  fileio::FileIO::setFactory(std::make_shared<fileio::AppFileIOFactory>(files));
  if (core::IGameSystem* system = registry() ? registry()->system() : nullptr) {
    system->setQuit(std::make_shared<QuitApp>());
    system->setFullScreenDisplayState(core::FullScreenDisplayState::FullScreenInteractive);
    // The settings file is read from the game folder.
    if (auto* gs = dynamic_cast<system::GameSystem*>(system)) gs->setGameFolder(env.gameFolder);
  }
  if (auto* cache = registry() ? dynamic_cast<fileio::GameCache*>(registry()->cache()) : nullptr; cache && env.loop)
    cache->setSaveScheduler([loop = env.loop](std::function<void()> save) { loop->atTickEnd(std::move(save)); });
}

VintrelPlayerApp::~VintrelPlayerApp() {
  // What is gathered is written now, while the loop is still there.
  if (auto* cache = registry() ? dynamic_cast<fileio::GameCache*>(registry()->cache()) : nullptr)
    cache->setSaveScheduler(nullptr);
}

// ------------------------------------------------------------------ main object

Pellimor::Pellimor(ShellEnvironment env, GradientImage gradient,
                   std::function<platform::DisplayObjectPtr(const std::string&)> newSymbol)
    : env_(std::move(env)), gradientImage_(std::move(gradient)), newSymbol_(std::move(newSymbol)) {
  // Input arrives as pointer presses, moves and releases; the platform routes the primary touch
  // there already.
}

Pellimor::~Pellimor() = default;

void Pellimor::_finit() {
  platform::Stage* stage = platform::DisplayObject::stage();
  // 1. The player root; adding it starts the start-up chain at once. The menu file's classes are
  // bound first, so the libraries the chain loads build them with their behaviours.
  menu::defineMenuBehaviours();
  player_ = std::make_shared<VintrelPlayerApp>(env_);
  addChildAt(player_, 0);
  // 2.-3. The fit and the scroller.
  scroller_ = makeScroller();
  scroller_->setVisible(false);
  // 4. Deactivation and activation.
  listenOn(*stage, platform::StageEvent::DEACTIVATE, [this](platform::Event&) { onDeactivate(); });
  listenOn(*stage, platform::StageEvent::ACTIVATE, [this](platform::Event&) { onActivate(); });
  // 5. The gradient, its bottom edge on the bottom edge of the fitted design area.
  gradient_ = platform::Sprite::create();
  gradient_->setMouseEnabled(false);
  gradient_->setMouseChildren(false);
  gradient_->setVisible(false);
  // 6. Player root, scroller, gradient from the bottom up.
  addChild(scroller_);
  addChild(gradient_);
  // A window that goes full screen after start-up: both pieces follow the new fit (an open
  // option strip keeps its options and is rebuilt at the next size change after it closes).
  listenOn(*stage, platform::StageEvent::RESIZE, [this](platform::Event&) {
    placeGradient();
    if (scroller_ && !scroller_->visible()) {
      auto fresh = makeScroller();
      fresh->setVisible(false);
      addChildAt(fresh, getChildIndex(scroller_.get()));
      removeChild(scroller_.get());
      scroller_ = std::move(fresh);
    }
  });
}

std::shared_ptr<menu::ScrollMenuOptions> Pellimor::makeScroller() const {
  platform::Stage* stage = platform::DisplayObject::stage();
  double sw = stage->stageWidth(), sh = stage->stageHeight();
  ShellFit fit = computeShellFit(sw, sh);
  return std::make_shared<menu::ScrollMenuOptions>(fit.x0, 494 * fit.s + fit.y0, sw, 258 * fit.s);
}

void Pellimor::showGradient() {
  if (!gradient_) return;
  if (!gradientData_) {
    gradientData_ = gradientImage_ ? gradientImage_() : nullptr;
    if (!gradientData_) gradientData_ = std::make_shared<platform::BitmapData>();
    gradient_->addChild(platform::Bitmap::create(gradientData_, true));
    placeGradient();
  }
  gradient_->setVisible(true);
}

void Pellimor::placeGradient() {
  platform::Stage* stage = platform::DisplayObject::stage();
  if (!stage || !gradient_ || !gradientData_) return;
  double sh = stage->stageHeight();
  ShellFit fit = computeShellFit(stage->stageWidth(), sh);
  gradient_->setScale(fit.s);
  gradient_->setPosition(fit.x0, sh - fit.y0 - gradientData_->height() * fit.s);
}

void Pellimor::loadDialogueTree(core::ITreeMenuList& treeMenu) {
  if (scroller_) {
    scroller_->setText(treeMenu.getOptionFields());
    scroller_->setVisible(true);
  }
  showGradient();
}

platform::DisplayObjectPtr Pellimor::newGameSymbol(const std::string& className) {
  return newSymbol_ ? newSymbol_(className) : nullptr;
}

void Pellimor::hideDialogueTree() {
  if (scroller_) scroller_->setVisible(false);
  if (gradient_) gradient_->setVisible(false);
}

void Pellimor::onDeactivate() {
  // Pixel buffers kept for reuse go back to the system with the rest.
  platform::pixel_pool::release();
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  if (Registry* r = player_ ? player_->registry() : nullptr)
    if (core::IGameSound* sound = r->sound()) sound->stop();
}

void Pellimor::onActivate() {
  if (Registry* r = player_ ? player_->registry() : nullptr)
    if (core::IGameSound* sound = r->sound()) sound->play();
}

// ------------------------------------------------------------------ start screen

SplashScreen::SplashScreen(ShellEnvironment env) : env_(std::move(env)) {
  std::shared_ptr<platform::BitmapData> data;
  if (env_.gameFolder) {
    if (auto bytes = env_.gameFolder->readBytes(START_IMAGE)) {
      data = platform::BitmapData::fromPng(
          std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), START_IMAGE);
      if (data && data->empty()) data.reset();
    }
  }
  if (!data) data = placeholderStartImage();
  image_ = platform::Bitmap::create(std::move(data), true);
}

SplashScreen::~SplashScreen() {
  if (renderHook_ && env_.loop) env_.loop->removeHook(renderHook_);
}

void SplashScreen::_finit() {
  platform::Stage* stage = platform::DisplayObject::stage();
  // The device stays awake while the application runs.
  stage->setKeepAwake(true);
  stage->setAlign("TL");
  stage->setScaleMode("noScale");
  if (image_) {
    addChildAt(image_, 0);
    placeImage();
  }
  // A window that goes full screen (or changes size) after the start image is up refits it.
  listenOn(*stage, platform::StageEvent::RESIZE, [this](platform::Event&) { placeImage(); });
  if (env_.loop) {
    // After the first frame that shows the start image.
    renderHook_ = env_.loop->addHook(platform::TickPhase::Render, [this] {
      if (loadStarted_) return;
      env_.loop->removeHook(renderHook_);
      renderHook_ = 0;
      loadGameFile();
    });
  } else {
    loadGameFile();
  }
}

void SplashScreen::placeImage() {
  platform::Stage* stage = platform::DisplayObject::stage();
  if (!stage || !image_) return;
  ShellFit fit = computeShellFit(stage->stageWidth(), stage->stageHeight());
  const auto& d = image_->bitmapData();
  // A start image of another size than the design area is fitted into it.
  double fx = d && d->width() > 0 ? static_cast<double>(kDesignWidth) / d->width() : 1;
  double fy = d && d->height() > 0 ? static_cast<double>(kDesignHeight) / d->height() : 1;
  image_->setScaleX(fit.s * fx);
  image_->setScaleY(fit.s * fy);
  image_->setPosition(fit.x0, fit.y0);
}

void SplashScreen::loadGameFile() {
  if (loadStarted_) return;
  loadStarted_ = true;
  GameFileResult result = env_.readGameFile ? env_.readGameFile(env_.gameFolder, GAME_FILE) : GameFileResult{};
  if (!result.loaded) {
    // The start image simply stays.
    failed_ = true;
    Trace::error(std::string("[SplashScreen] the game file ") + GAME_FILE + " could not be loaded" +
                 (result.error.empty() ? "." : ": " + result.error));
    return;
  }
  main_ = std::make_shared<Pellimor>(env_, result.gradient, result.newSymbol);
  addChild(main_);
}

void SplashScreen::removeSplash() {
  if (!image_) return;
  if (image_->parent()) image_->parent()->removeChild(image_.get());
  image_->setBitmapData(nullptr);
  image_.reset();
}

}  // namespace vintrel::app
