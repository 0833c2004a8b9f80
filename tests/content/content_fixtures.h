#pragma once
// Fixture libraries for the scene extras, packed from tests/fixtures/content/NAME with the
// author's tool (vintrel-alb pack), and a stage with a frame loop on a manual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "content/content_behaviours.h"
#include "platform/clock.h"
#include "platform/frame_loop.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "player/media/library_file.h"
#include "player/media/symbol_space.h"

namespace vintrel::testing {

inline std::filesystem::path contentTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vintrel-content-XXXXXX";
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl;
}

// The bytes of the fixture folder packed by vintrel-alb.
inline std::string packFixture(const std::string& name) {
  auto dir = contentTempDir();
  auto out = dir / (name + ".alb");
  std::string cmd = std::string(VINTREL_BINARY_DIR) + "/vintrel-alb pack " + VINTREL_FIXTURES + "/content/" + name +
                    " " + out.string() + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return bytes;
}

// A stage of the design size with its frame loop and renderer; the scene extras' behaviours are
// defined.
struct ContentStage {
  platform::ManualClock clock;
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(1280, 752);
  platform::FrameLoop loop{clock, *stage};
  platform::Renderer renderer;
  std::shared_ptr<media::SymbolSpace> space = media::SymbolSpace::create();

  ContentStage() {
    stage->setFrameRate(40);
    content::defineContentBehaviours();
    loop.addHook(platform::TickPhase::Render, [this] { renderer.renderIfNeeded(*stage); });
  }
  media::OpenedLibrary open(const std::string& fixture, const std::string& path) {
    auto o = media::openLibrary(packFixture(fixture), path, space);
    EXPECT_TRUE(o.ok) << o.error;
    return o;
  }
  void frames(int n) { loop.runHeadless(n); }
};

}  // namespace vintrel::testing

namespace vintrel::testing {

// A headless run on a temporary game folder the test fills.
struct ContentRun {
  std::filesystem::path dir = contentTempDir();
  std::unique_ptr<platform::Runtime> rt;
  std::shared_ptr<media::SymbolSpace> space = media::SymbolSpace::create();

  ContentRun() {
    platform::RuntimeConfig config;
    config.gameDir = dir;
    config.saveDir = dir / "saves";
    rt = std::make_unique<platform::Runtime>(config);
    content::defineContentBehaviours();
  }
  ~ContentRun() {
    rt->stage().removeChildren();
    rt.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void write(const std::string& gamePath, const std::string& text) {
    auto p = dir / gamePath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  platform::Stage& stage() { return rt->stage(); }
  double now() { return rt->clock().nowMs(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->step();
  }
  media::OpenedLibrary open(const std::string& fixture, const std::string& path) {
    auto o = media::openLibrary(packFixture(fixture), path, space);
    EXPECT_TRUE(o.ok) << o.error;
    return o;
  }
};

}  // namespace vintrel::testing
