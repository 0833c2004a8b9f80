// The application shell: the fit, the start image, the main object's pieces and the installed
// application's strategies.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/shell.h"
#include "core_fakes.h"
#include "menu/vp_game_menu.h"
#include "platform/files.h"
#include "platform/input_events.h"
#include "platform/trace.h"
#include "player/fileio/fileio.h"
#include "player/system/system_params.h"
#include "player/ui/tree_menu.h"

using namespace vintrel;
using namespace vintrel::testing;
using app::ShellFit;

namespace {

// A game file that holds a gradient of the given size.
app::GameFileReader gradientOf(int w, int h) {
  return [w, h](platform::GameFolder*, const std::string&) {
    app::GameFileResult r;
    r.loaded = true;
    r.gradient = [w, h] { return std::make_shared<platform::BitmapData>(w, h, 0x80000000u); };
    return r;
  };
}

class ListOf : public core::ITreeMenuList {
 public:
  std::vector<platform::DisplayObjectPtr> items;
  std::vector<platform::DisplayObjectPtr> getOptionFields() override { return items; }
};

// Keeps the class-wide record-store factory as it was.
struct FactoryGuard {
  std::shared_ptr<fileio::FileIOFactory> saved = fileio::FileIO::factory();
  ~FactoryGuard() { fileio::FileIO::setFactory(saved); }
};

// The game file taken as loaded without reading it, for tests that have no library files.
app::ShellEnvironment withoutLibraries() {
  app::ShellEnvironment env;
  env.readGameFile = app::readGameFileWithoutLibraries;
  return env;
}

}  // namespace

TEST(Shell, TheGameFileIsReadAsALibraryForItsGradient) {
  platform::GameFolder built(std::string(VINTREL_BINARY_DIR) + "/game");
  app::GameFileResult r = app::readGameFileLibrary(&built, "Pellimor.alb");
  ASSERT_TRUE(r.loaded) << r.error;
  ASSERT_TRUE(r.gradient);
  auto gradient = r.gradient();
  ASSERT_TRUE(gradient);
  EXPECT_EQ(gradient->width(), 1280);
  EXPECT_EQ(gradient->height(), 258);
  // The bottom row is darker and more opaque than the top row.
  EXPECT_GT(gradient->getPixel32(10, 257) >> 24, gradient->getPixel32(10, 0) >> 24);

  platform::GameFolder empty(std::string(VINTREL_FIXTURES) + "/scene");
  app::GameFileResult missing = app::readGameFileLibrary(&empty, "Pellimor.alb");
  EXPECT_FALSE(missing.loaded);
  EXPECT_FALSE(missing.error.empty());
}

TEST(ShellFit, EdgeCaseScreens) {
  struct Case {
    double sw, sh, s, x0, y0;
  };
  for (const Case& c : {Case{1280, 1024, 1, 0, 136}, Case{800, 480, 0.625, 0, 5}, Case{960, 540, 540.0 / 752, 20, 0},
                        Case{1280, 752, 1, 0, 0}, Case{2560, 1504, 2, 0, 0}, Case{1920, 1080, 1080.0 / 752, 41, 0}}) {
    ShellFit f = app::computeShellFit(c.sw, c.sh);
    EXPECT_DOUBLE_EQ(f.s, c.s) << c.sw << "x" << c.sh;
    EXPECT_EQ(f.x0, c.x0) << c.sw << "x" << c.sh;
    EXPECT_EQ(f.y0, c.y0) << c.sw << "x" << c.sh;
  }
  // Halves round upward: 1280 by 753 leaves one pixel, so y0 is 0.5 rounded to 1.
  EXPECT_EQ(app::computeShellFit(1280, 753).y0, 1);
}

class ShellOnScreen : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void checkPieces(std::pair<int, int> screen, bool resized);
};

// Each screen as the start size, and as the size a 1280 x 752 window takes when it goes full screen
// after start-up: the pieces follow the new fit.
TEST_P(ShellOnScreen, PiecesSitOnTheFittedDesignArea) {
  for (bool resized : {false, true}) {
    SCOPED_TRACE(resized ? "resized" : "at start");
    checkPieces(GetParam(), resized);
  }
}

void ShellOnScreen::checkPieces(std::pair<int, int> screen, bool resized) {
  auto [sw, sh] = screen;
  ChainLog log;
  ServiceFactories f = fakeFactories(log, Completion::Inside);
  f.controller = [&log] { return std::make_shared<FakeController>(log, false); };  // the menu stays shut
  Registry reg(f);
  // The stage goes first: its teardown still reaches the registry's services.
  StageRig rig(resized ? 1280 : sw, resized ? 752 : sh);
  FactoryGuard guard;
  app::ShellEnvironment env = withoutLibraries();
  env.readGameFile = gradientOf(1280, 200);
  auto splash = std::make_shared<app::SplashScreen>(env);
  rig.stage->addChild(splash);
  if (resized) rig.stage->resize(sw, sh);
  ShellFit fit = app::computeShellFit(sw, sh);

  // The start image, fitted.
  auto image = splash->startImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->x(), fit.x0);
  EXPECT_EQ(image->y(), fit.y0);
  EXPECT_NEAR(image->width(), 1280 * fit.s, 1e-6);
  EXPECT_EQ(rig.stage->align(), "TL");
  EXPECT_TRUE(rig.stage->keepAwake());

  // The main object above the image: player root, scroller, gradient from the bottom up.
  auto main = splash->main();
  ASSERT_NE(main, nullptr);
  EXPECT_GT(splash->getChildIndex(main.get()), splash->getChildIndex(image.get()));
  ASSERT_EQ(main->numChildren(), 3);
  EXPECT_EQ(main->getChildAt(0), main->player());
  EXPECT_EQ(main->getChildAt(1), main->scroller());
  EXPECT_EQ(main->getChildAt(2), main->gradient());
  EXPECT_EQ(main->player()->startupState(), VintrelPlayer::StartupState::Running);

  // The scroller's top edge 494 design pixels below the design area's top; the gradient's
  // bottom edge on the design area's bottom edge (its image joins it when it first shows).
  const platform::Rect& b = main->scroller()->bounds();
  EXPECT_EQ(b.x, fit.x0);
  EXPECT_NEAR(b.y, 494 * fit.s + fit.y0, 1e-9);
  EXPECT_EQ(b.width, sw);
  EXPECT_NEAR(b.height, 258 * fit.s, 1e-9);
  auto g = main->gradient();
  EXPECT_FALSE(g->mouseEnabled());
  EXPECT_FALSE(main->scroller()->visible());
  EXPECT_FALSE(g->visible());
  ListOf none;
  main->loadDialogueTree(none);
  ASSERT_TRUE(g->visible());
  EXPECT_EQ(g->x(), fit.x0);
  EXPECT_NEAR(g->y() + g->height(), sh - fit.y0, 1e-9);
  EXPECT_NEAR(g->width(), 1280 * fit.s, 1e-9);
  if (!resized) {
    // Shown, it follows a later change of size too.
    rig.stage->resize(1280, 1024);
    ShellFit after = app::computeShellFit(1280, 1024);
    EXPECT_EQ(g->x(), after.x0);
    EXPECT_NEAR(g->y() + g->height(), 1024 - after.y0, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ShellOnScreen,
                         ::testing::Values(std::pair{1280, 1024}, std::pair{800, 480}, std::pair{960, 540},
                                           std::pair{1280, 752}));

TEST(Shell, TheScrollerTopOn1280By1024) {
  Registry reg(ServiceFactories::defaults());
  StageRig rig(1280, 1024);
  FactoryGuard guard;
  auto splash = std::make_shared<app::SplashScreen>(withoutLibraries());
  platform::TraceCapture quiet;
  rig.stage->addChild(splash);
  ASSERT_NE(splash->main(), nullptr);
  EXPECT_EQ(splash->main()->scroller()->bounds(), (platform::Rect{0, 630, 1280, 258}));
}

TEST(Shell, DialoguePiecesShowAndHideTogether) {
  ChainLog log;
  Registry reg(fakeFactories(log, Completion::Inside));
  // The stage goes first: its teardown still reaches the registry's services.
  StageRig rig;
  FactoryGuard guard;
  app::ShellEnvironment env = withoutLibraries();
  env.readGameFile = gradientOf(1280, 100);
  auto splash = std::make_shared<app::SplashScreen>(env);
  rig.stage->addChild(splash);
  auto main = splash->main();
  ASSERT_NE(main, nullptr);
  // Hiding first leaves both hidden.
  main->hideDialogueTree();
  EXPECT_FALSE(main->scroller()->visible());
  EXPECT_FALSE(main->gradient()->visible());
  ListOf list;
  for (int i = 0; i < 3; ++i) {
    auto option = platform::Sprite::create();
    option->graphics().beginFill(0xFFFFFF);
    option->graphics().drawRect(0, 0, 100, 30);
    list.items.push_back(option);
  }
  // The tree menu reaches the main object as an ancestor of the player root.
  auto* host = core::findAncestor<core::IDialogueTreeHost>(reg.root());
  ASSERT_EQ(host, main.get());
  host->loadDialogueTree(list);
  EXPECT_TRUE(main->scroller()->visible());
  EXPECT_TRUE(main->gradient()->visible());
  EXPECT_EQ(list.items[2]->y(), 60);  // stacked from the top
  EXPECT_EQ(list.items[0]->parent(), main->scroller()->content().get());
  host->hideDialogueTree();
  EXPECT_FALSE(main->scroller()->visible());
  EXPECT_FALSE(main->gradient()->visible());
}

// Presses reach the dialogue options through the real display tree: the strip lies beneath the
// gradient, which must let them through (it once made the main object the target of every press
// over the bottom of the screen, so no option ever saw a tap). With a 1280 x 1024 screen the
// strip starts at y 630.
TEST(Shell, TapsOnTheStripReachTheOptionsThroughTheGradient) {
  ChainLog log;
  Registry reg(fakeFactories(log, Completion::Inside));
  StageRig rig(1280, 1024);
  FactoryGuard guard;
  app::ShellEnvironment env = withoutLibraries();
  env.readGameFile = gradientOf(1280, 258);
  auto splash = std::make_shared<app::SplashScreen>(env);
  rig.stage->addChild(splash);
  auto main = splash->main();
  ASSERT_NE(main, nullptr);
  ListOf list;
  std::vector<std::shared_ptr<ui::TreeMenuOption>> options;
  for (const char* title : {"\u2022 Uno", "\u2022 Dos"}) {
    auto option = std::make_shared<ui::TreeMenuOption>(1280);
    option->render(title);
    options.push_back(option);
    list.items.push_back(option);
  }
  std::vector<std::string> heard;
  platform::SubscriptionSet subs;
  for (std::size_t i = 0; i < options.size(); ++i)
    for (const char* type : {platform::MouseEvent::MOUSE_DOWN, platform::MouseEvent::MOUSE_UP})
      subs += options[i]->subscribe(type, [&heard, i](platform::Event& e) { heard.push_back(e.type() + std::to_string(i)); });
  main->loadDialogueTree(list);
  ASSERT_TRUE(main->gradient()->visible());
  // The middle of the second option, in stage coordinates.
  const platform::Rect second = options[1]->getBounds(rig.stage.get());
  ASSERT_GT(second.y, 630);
  const double x = 100, y = second.y + second.height / 2;
  rig.stage->pointerMove(x, y);
  EXPECT_EQ(options[1]->getTextField()->getTextFormat(0, 1).color, system::SystemParams::treeOnColor);
  rig.stage->pointerDown(x, y);
  rig.stage->pointerUp(x, y);
  EXPECT_EQ(heard, (std::vector<std::string>{std::string(platform::MouseEvent::MOUSE_DOWN) + "1",
                                             std::string(platform::MouseEvent::MOUSE_UP) + "1"}));
  // The strip's own drag saw the press too, and let go at the release.
  EXPECT_FALSE(main->scroller()->dragging());
}

// The least library with a menu root of its own for the menu file.
class LibraryWithMenu : public core::LeastGameLibrary {
 public:
  platform::DisplayObjectPtr getRootClip(const std::string& id) override {
    if (id != "lib/menu.alb") return nullptr;
    if (!root_) root_ = std::make_shared<menu::VPGameMenu>();
    return root_;
  }

 private:
  platform::DisplayObjectPtr root_;
};

TEST(Shell, StartImageStaysUntilTheMenuFirstInitialises) {
  StageRig rig;
  FactoryGuard guard;
  // The least controller shows the menu at the end of the chain; its root drops the image.
  ServiceFactories factories = leastFactories();
  factories.library = [] { return std::make_shared<LibraryWithMenu>(); };
  Registry reg(factories);
  app::ShellEnvironment env = withoutLibraries();
  env.loop = rig.loop.get();
  platform::TraceCapture trace(platform::TraceLevel::Warning);
  auto splash = std::make_shared<app::SplashScreen>(env);
  rig.stage->addChild(splash);
  // The image shows first; the game file is read after the first frame.
  EXPECT_NE(splash->startImage(), nullptr);
  EXPECT_EQ(splash->main(), nullptr);
  rig.frames(1);
  ASSERT_NE(splash->main(), nullptr);
  EXPECT_TRUE(trace.contains("[SplashScreen] the game file Pellimor.alb is missing; the bottom gradient is empty."));
  EXPECT_EQ(splash->main()->player()->startupState(), VintrelPlayer::StartupState::Running);
  EXPECT_EQ(splash->startImage(), nullptr);
  EXPECT_EQ(splash->numChildren(), 1);
  // Later calls do nothing.
  splash->removeSplash();
  splash->removeSplash();
  EXPECT_EQ(splash->numChildren(), 1);
  rig.stage->removeChildren();
}

TEST(Shell, AGameFileThatDoesNotLoadLeavesTheStartImage) {
  StageRig rig;
  app::ShellEnvironment env = withoutLibraries();
  env.readGameFile = [](platform::GameFolder*, const std::string&) {
    app::GameFileResult r;
    r.error = "not a library file";
    return r;
  };
  platform::TraceCapture trace;
  auto splash = std::make_shared<app::SplashScreen>(env);
  rig.stage->addChild(splash);
  rig.frames(2);
  EXPECT_TRUE(splash->failed());
  EXPECT_EQ(splash->main(), nullptr);
  EXPECT_NE(splash->startImage(), nullptr);
  EXPECT_EQ(splash->startImage()->parent(), splash.get());
  EXPECT_TRUE(trace.contains("[SplashScreen] the game file Pellimor.alb could not be loaded: not a library file"));
  EXPECT_EQ(trace.lines().back().level, platform::TraceLevel::Error);
}

TEST(Shell, StartImageComesFromTheGameFolderOrIsGenerated) {
  auto dir = std::filesystem::temp_directory_path() / "vintrel-shell-image";
  std::filesystem::create_directories(dir);
  platform::BitmapData small(64, 32, 0xFF336699u);
  auto png = small.toPng();
  {
    std::FILE* f = std::fopen((dir / "splash.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
  platform::GameFolder folder(dir);
  app::ShellEnvironment env = withoutLibraries();
  env.gameFolder = &folder;
  app::SplashScreen fromFolder(env);
  ASSERT_NE(fromFolder.startImage(), nullptr);
  EXPECT_EQ(fromFolder.startImage()->bitmapData()->width(), 64);
  EXPECT_EQ(fromFolder.startImage()->bitmapData()->getPixel32(3, 3), 0xFF336699u);
  std::filesystem::remove_all(dir);

  app::SplashScreen generated;
  ASSERT_NE(generated.startImage(), nullptr);
  EXPECT_EQ(generated.startImage()->bitmapData()->width(), 1280);
  EXPECT_EQ(generated.startImage()->bitmapData()->height(), 752);
  EXPECT_EQ(generated.startImage()->bitmapData()->getPixel32(0, 0) >> 24, 0xFFu);  // opaque
}

TEST(Shell, TheInstalledApplicationInstallsItsStrategies) {
  ChainLog log;
  Registry reg(fakeFactories(log, Completion::Inside));
  // The stage goes first: its teardown still reaches the registry's services.
  StageRig rig;
  FactoryGuard guard;
  auto dir = std::filesystem::temp_directory_path() / "vintrel-shell-saves";
  app::ShellEnvironment env = withoutLibraries();
  env.saveFolder = dir;
  auto player = std::make_shared<app::VintrelPlayerApp>(env);
  // Installed at construction, before the player is on the stage.
  auto* factory = dynamic_cast<fileio::AppFileIOFactory*>(fileio::FileIO::factory().get());
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->environment().saveFolder, dir);
  EXPECT_EQ(fileio::FileIO::create("vintrel-x")->kind(), "app");
  auto* system = dynamic_cast<core::LeastGameSystem*>(reg.system());
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->fullScreenDisplayState(), core::FullScreenDisplayState::FullScreenInteractive);
  ASSERT_NE(dynamic_cast<app::QuitApp*>(system->quitStrategy().get()), nullptr);
  // Quitting exits with status 0.
  int status = -1;
  rig.stage->host().quit = [&](int s) { status = s; };
  rig.stage->addChild(player);
  reg.system()->quit();
  EXPECT_EQ(status, 0);
}

TEST(Shell, DeactivationStopsAllSoundAndActivationPlaysIt) {
  ChainLog log;
  Registry reg(fakeFactories(log, Completion::Inside));
  // The stage goes first: its teardown still reaches the registry's services.
  StageRig rig;
  FactoryGuard guard;
  app::ShellEnvironment env = withoutLibraries();
  auto splash = std::make_shared<app::SplashScreen>(env);
  platform::TraceCapture quiet;
  rig.stage->addChild(splash);
  auto* sound = dynamic_cast<FakeSound*>(reg.sound());
  ASSERT_NE(sound, nullptr);
  int plays = sound->plays;
  rig.stage->notifyActivation(false);
  EXPECT_EQ(sound->stops, 1);
  EXPECT_FALSE(sound->playing());
  rig.stage->notifyActivation(true);
  EXPECT_EQ(sound->plays, plays + 1);
  EXPECT_TRUE(sound->playing());
}
