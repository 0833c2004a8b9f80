#pragma once
// A copy of a fixture game (tests/fixtures/NAME/game) whose library files are packed from the
// folders under tests/fixtures/NAME/lib, for the real player with the real library service.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "controller/controller_rig.h"
#include "platform/render.h"
#include "platform/stage.h"
#include "player/media/library_pack.h"

namespace vintrel::controller::testing {

class PackedGame {
 public:
  explicit PackedGame(const std::string& fixture) {
    namespace fs = std::filesystem;
    const fs::path fixtures = fs::path(VINTREL_FIXTURES) / fixture;
    dir_ = folder_.path() / "game";
    fs::copy(fixtures / "game", dir_, fs::copy_options::recursive);
    fs::create_directories(dir_ / "lib");
    for (const auto& entry : fs::directory_iterator(fixtures / "lib")) {
      std::string error;
      auto bytes = media::packFolder(entry.path(), &error);
      EXPECT_TRUE(bytes) << error;
      if (bytes) std::ofstream(dir_ / "lib" / (entry.path().filename().string() + ".alb"), std::ios::binary) << *bytes;
    }
  }
  const std::filesystem::path& dir() const { return dir_; }

  // The rig on this folder: the real library service, tweens on the frame loop.
  Rig::Options options() const {
    Rig::Options o;
    o.gameDir = dir_;
    o.realLibrary = true;
    o.tweens = true;
    return o;
  }

 private:
  TempDir folder_;
  std::filesystem::path dir_;
};

// The rig's stage drawn now; 0xRRGGBB at (x, y).
inline std::uint32_t renderedPixel(Rig& rig, int x, int y) {
  platform::Runtime& rt = rig.runtime();
  rt.renderer().render(rt.stage());
  return rt.renderer().getPixel32(x, y) & 0xFFFFFF;
}

}  // namespace vintrel::controller::testing
