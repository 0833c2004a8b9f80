#pragma once
// The application shell: the start screen, the main object of the game file and the player root
// of the installed application.
//
// SplashScreen shows the start image at once (the game folder's "splash.png", or a generated
// placeholder), fitted to the screen, then loads the game file "Pellimor.alb" and adds the main
// object above the image. The image stays beneath the game until the game menu first initialises
// (removeSplash). Pellimor binds the menu file's classes to their behaviours, creates the player
// root (which starts the start-up chain) and places the two pieces that the dialogue-tree menu
// shows on touch screens: the option strip (a flick scroller) and the bottom gradient, both hidden
// until loadDialogueTree. VintrelPlayerApp installs the
// application-storage record stores, the quit strategy and the full-screen state before the chain
// begins.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap_data.h"
#include "menu/ui/touch_scroller.h"
#include "platform/display.h"
#include "player/core/base_sprite.h"
#include "player/core/igame_system.h"
#include "player/core/shell_interfaces.h"
#include "player/vintrel_player.h"

namespace vintrel::platform {
class GameFolder;
class FrameLoop;
}  // namespace vintrel::platform

namespace vintrel::app {

// The design area of the shell.
constexpr int kDesignWidth = 1280;
constexpr int kDesignHeight = 752;

// The fit of the design area into a screen of sw by sh: scale s, left edge x0, top edge y0.
struct ShellFit {
  double s = 1;
  double x0 = 0, y0 = 0;
};
ShellFit computeShellFit(double sw, double sh);

// The bottom gradient image, made when first asked for: it shows only with a dialogue tree, so a
// run that never opens one never decodes it. Never null once called (empty when there is none).
using GradientImage = std::function<std::shared_ptr<platform::BitmapData>()>;

// What the game file gives the shell.
struct GameFileResult {
  bool loaded = false;
  std::string error;  // why it did not load
  GradientImage gradient;  // the bottom gradient image (GradientBottom); empty: none
  // Makes a new instance of a symbol of the game file; empty without one.
  std::function<platform::DisplayObjectPtr(const std::string&)> newSymbol;
};
using GameFileReader = std::function<GameFileResult(platform::GameFolder* folder, const std::string& path)>;
// Takes the game file as loaded with an empty gradient (a trace line says whether the file is
// missing or was not read); for tests that run without library files.
GameFileResult readGameFileWithoutLibraries(platform::GameFolder* folder, const std::string& path);
// Opens the game file as a library file; the bottom gradient ("GradientBottom") is taken from it
// when first asked for. A missing or unreadable file does not load (the start image stays); a file
// without the gradient loads, and gives an empty one with a trace line when asked for it.
GameFileResult readGameFileLibrary(platform::GameFolder* folder, const std::string& path);

struct ShellEnvironment {
  platform::GameFolder* gameFolder = nullptr;  // the start image and the game file; none: placeholders
  // With a loop, the game file is read after the first frame that shows the start image;
  // without one, at once.
  platform::FrameLoop* loop = nullptr;
  std::filesystem::path saveFolder;  // empty: the default save folder
  core::StartInfo startInfo;         // the loader parameters
  GameFileReader readGameFile = readGameFileLibrary;
};

// The start image when the game folder has none: a dark gradient at the design size.
std::shared_ptr<platform::BitmapData> placeholderStartImage();

// Exits the installed application with status 0.
class QuitApp final : public core::Quit {
 public:
  void call() override;
};

class VintrelPlayerApp : public VintrelPlayer {
 public:
  // With a loop, the saves of the settings record asked for within one frame are made once, at
  // the frame's end.
  explicit VintrelPlayerApp(const ShellEnvironment& env = {});
  ~VintrelPlayerApp() override;

 protected:
  void _initWindow() override {}
};

class Pellimor : public core::BaseSprite, public core::IDialogueTreeHost, public core::IGameMovie {
 public:
  Pellimor(ShellEnvironment env, GradientImage gradient,
           std::function<platform::DisplayObjectPtr(const std::string&)> newSymbol = {});
  ~Pellimor() override;

  void loadDialogueTree(core::ITreeMenuList& treeMenu) override;
  void hideDialogueTree() override;
  platform::DisplayObjectPtr newGameSymbol(const std::string& className) override;

  const std::shared_ptr<VintrelPlayerApp>& player() const { return player_; }
  const std::shared_ptr<menu::ScrollMenuOptions>& scroller() const { return scroller_; }
  // The bottom gradient: its image inside a holder that, with everything in it, takes no presses
  // (an image alone would make the main object the target of every press over it, so the
  // options in the strip beneath would never see their taps). The image joins the holder when
  // the holder first shows.
  const std::shared_ptr<platform::Sprite>& gradient() const { return gradient_; }

 protected:
  void _finit() override;

 private:
  void onDeactivate();
  void onActivate();
  std::shared_ptr<menu::ScrollMenuOptions> makeScroller() const;
  void placeGradient();
  void showGradient();

  ShellEnvironment env_;
  GradientImage gradientImage_;
  std::shared_ptr<platform::BitmapData> gradientData_;  // null until the gradient first shows
  std::function<platform::DisplayObjectPtr(const std::string&)> newSymbol_;
  std::shared_ptr<VintrelPlayerApp> player_;
  std::shared_ptr<menu::ScrollMenuOptions> scroller_;
  std::shared_ptr<platform::Sprite> gradient_;
};

class SplashScreen : public core::BaseSprite, public core::ISplashScreen {
 public:
  static constexpr const char* START_IMAGE = "splash.png";
  static constexpr const char* GAME_FILE = "Pellimor.alb";

  explicit SplashScreen(ShellEnvironment env = {});
  ~SplashScreen() override;

  void removeSplash() override;

  // The start image (null once removed) and the main object (null until the game file loaded).
  const std::shared_ptr<platform::Bitmap>& startImage() const { return image_; }
  const std::shared_ptr<Pellimor>& main() const { return main_; }
  // The game file did not load (an error trace line has said why).
  bool failed() const { return failed_; }

 protected:
  void _finit() override;

 private:
  void placeImage();
  void loadGameFile();

  ShellEnvironment env_;
  std::shared_ptr<platform::Bitmap> image_;
  std::shared_ptr<Pellimor> main_;
  std::uint64_t renderHook_ = 0;
  bool loadStarted_ = false;
  bool failed_ = false;
};

}  // namespace vintrel::app
