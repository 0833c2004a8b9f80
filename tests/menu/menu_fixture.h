#pragma once
// The menu kit's tests run through the real display tree of a headless runtime, over the menu
// file generated from the game's own catalogue (so the controls are the menu file's symbols,
// bound to the kit's behaviours by class name).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "menu/controls/menu_controls.h"
#include "platform/frame_loop.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/media/library_file.h"
#include "player/tween/tween_engine.h"

namespace vintrel::testing {

// A fresh temporary folder (under $TMPDIR), empty when none could be made.
inline std::filesystem::path makeTempDir(const char* prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl;
}

// The bytes of the menu file generated from the game's catalogue, made once per test program;
// empty when the generator is not built or fails.
inline const std::string& generatedMenuFile() {
  static const std::string bytes = [] {
    std::string tool = std::string(VINTREL_BINARY_DIR) + "/vintrel-gen-libs";
    if (!std::filesystem::exists(tool)) return std::string();
    std::filesystem::path dir = makeTempDir("vintrel-menu");
    if (dir.empty()) return std::string();
    std::filesystem::create_directories(dir / "catalogue");
    std::filesystem::copy_file(std::string(VINTREL_FIXTURES) + "/../../game/catalogue/menu.xml",
                               dir / "catalogue" / "menu.xml");
    std::string cmd = tool + " " + (dir / "catalogue").string() + " " + (dir / "game").string() + " > /dev/null";
    std::string out;
    if (std::system(cmd.c_str()) == 0) {
      std::ifstream in(dir / "game" / "lib" / "menu.alb", std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      out = ss.str();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return out;
  }();
  return bytes;
}

struct MenuKit : ::testing::Test {
  static inline std::filesystem::path dir;
  static inline std::string menuBytes;

  static void SetUpTestSuite() {
    if (!menuBytes.empty()) return;
    menuBytes = generatedMenuFile();
    if (menuBytes.empty()) return;
    dir = makeTempDir("vintrel-menu");
    std::filesystem::create_directories(dir / "game" / "lib");
    std::ofstream(dir / "game" / "lib" / "menu.alb", std::ios::binary) << menuBytes;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    dir.clear();
    menuBytes.clear();
  }

  std::unique_ptr<platform::Runtime> rt;
  std::unique_ptr<tween::TweenEngine> tweens;
  media::SymbolSpacePtr space;
  media::OpenedLibrary menu;

  void SetUp() override {
    if (menuBytes.empty()) GTEST_SKIP() << "vintrel-gen-libs is not built or failed";
    menu::defineMenuBehaviours();
    platform::RuntimeConfig config;
    config.headless = true;
    config.gameDir = dir / "game";
    config.saveDir = dir / "save";
    rt = std::make_unique<platform::Runtime>(config);
    rt->makeCurrent();
    tweens = std::make_unique<tween::TweenEngine>(rt->loop());
    tweens->makeCurrent();
    space = media::SymbolSpace::create();
    platform::TraceCapture quiet;
    menu = media::openLibrary(menuBytes, "lib/menu.alb", space);
    ASSERT_TRUE(menu.ok) << menu.error;
  }
  void TearDown() override {
    if (rt) rt->stage().removeChildren();
    tweens.reset();
    rt.reset();
  }

  platform::Stage& stage() { return rt->stage(); }
  double now() { return rt->clock().nowMs(); }

  // A new instance of a menu file symbol as the behaviour T, on the stage at (x, y).
  template <class T>
  std::shared_ptr<T> place(const std::string& symbol, double x = 0, double y = 0) {
    auto clip = space->newClip(symbol);
    auto out = std::dynamic_pointer_cast<T>(clip);
    EXPECT_TRUE(out) << symbol << " is not bound to the expected behaviour";
    if (out) {
      out->setPosition(x, y);
      stage().addChild(out);
    }
    return out;
  }
  // Frames of the loop on the manual clock (25 ms each).
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->step();
  }
  void move(double x, double y) { stage().pointerMove(x, y); }
  void press(double x, double y) { stage().pointerDown(x, y); }
  void release(double x, double y) { stage().pointerUp(x, y); }
  std::uint32_t pixel(int x, int y) {
    rt->renderer().render(stage());
    return rt->renderer().getPixel32(x, y) & 0xFFFFFF;
  }
};

// Counts the events of one type at one dispatcher.
struct Counter {
  int count = 0;
  Counter(platform::EventDispatcher& d, const std::string& type) {
    d.on(type, [this](platform::Event&) { ++count; });
  }
};

}  // namespace vintrel::testing
