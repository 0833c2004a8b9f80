#pragma once
// The assembled platform for one run: clock, stage, frame loop, renderer, sound back end, web
// client, game folder and save folder, and (when not headless) the window. The player's registry
// reaches it through Runtime::current().
#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"

namespace vintrel::platform {

class Stage;
class FrameLoop;
class Renderer;
class SoundBackend;
class WebClient;
class GameFolder;
class SaveFolder;
class Window;

struct RuntimeConfig {
  bool headless = true;      // no window, no audio device, manual clock
  int width = 1280, height = 752;
  bool fullScreen = false;         // start in full screen
  bool fullScreenAllowed = true;   // false: requests for full screen are refused (--windowed)
  std::filesystem::path gameDir = ".";
  std::filesystem::path saveDir;  // empty: the default save folder
  std::string title = "Vintrel";
};

class Runtime {
 public:
  explicit Runtime(const RuntimeConfig& config);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime most recently made current (tests make their own and discard it).
  static Runtime* current();
  void makeCurrent();

  const RuntimeConfig& config() const { return config_; }
  bool headless() const { return config_.headless; }
  Clock& clock() { return *clock_; }
  // Only in headless runs: the clock as a manual one.
  ManualClock* manualClock() { return manual_; }
  WallClock& wallClock() { return *wallClock_; }
  void setWallClock(std::unique_ptr<WallClock> w) { wallClock_ = std::move(w); }
  RandomSource& random() { return *random_; }
  // Replaces the random source (tests that script their draws).
  void setRandom(std::unique_ptr<RandomSource> r) {
    if (r) random_ = std::move(r);
  }
  Stage& stage() { return *stage_; }
  std::shared_ptr<Stage> stagePtr() { return stage_; }
  FrameLoop& loop() { return *loop_; }
  Renderer& renderer() { return *renderer_; }
  SoundBackend& sound() { return *sound_; }
  WebClient& web() { return *web_; }
  GameFolder& gameFolder() { return *gameFolder_; }
  SaveFolder& saveFolder() { return *saveFolder_; }
  Window* window() { return window_.get(); }

  // One frame: advances the manual clock by one frame interval when headless, pumps the window,
  // runs the tick (render and present included). False once quit was asked for.
  bool step();
  bool quitRequested() const { return quit_; }
  int exitStatus() const { return exitStatus_; }
  void requestQuit(int status);

 private:
  RuntimeConfig config_;
  std::unique_ptr<Clock> clock_;
  ManualClock* manual_ = nullptr;
  std::unique_ptr<WallClock> wallClock_;
  std::unique_ptr<Clock> transportClock_;  // web timeouts: monotonic wall time in every run
  std::unique_ptr<RandomSource> random_;
  std::shared_ptr<Stage> stage_;
  std::unique_ptr<FrameLoop> loop_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SoundBackend> sound_;
  std::unique_ptr<WebClient> web_;
  std::unique_ptr<GameFolder> gameFolder_;
  std::unique_ptr<SaveFolder> saveFolder_;
  std::unique_ptr<Window> window_;
  Runtime* previous_ = nullptr;
  bool quit_ = false;
  int exitStatus_ = 0;
};

}  // namespace vintrel::platform
