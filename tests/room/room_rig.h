#pragma once
// The real player on a copy of tests/fixtures/room/game whose library files are packed from the
// fixture folders under tests/fixtures/room/lib, with the real library service. Rooms are
// entered with the `game` command; frames are rendered with the runtime's renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "controller/controller_rig.h"
#include "platform/render.h"
#include "platform/stage.h"
#include "player/media/library_pack.h"
#include "player/room/background_layer.h"
#include "player/room/float_container.h"
#include "player/room/plane_layer.h"
#include "player/room/room_display.h"
#include "player/room/room_layer_display.h"

namespace vintrel::room::testing {

// A copy of the fixture game with its libraries packed into lib/.
class RoomGame {
 public:
  RoomGame() {
    namespace fs = std::filesystem;
    const fs::path fixtures = fs::path(VINTREL_FIXTURES) / "room";
    dir_ = folder_.path() / "game";
    fs::copy(fixtures / "game", dir_, fs::copy_options::recursive);
    fs::create_directories(dir_ / "lib");
    for (const auto& entry : fs::directory_iterator(fixtures / "lib")) {
      std::string error;
      auto bytes = media::packFolder(entry.path(), &error);
      EXPECT_TRUE(bytes) << error;
      if (bytes) std::ofstream(dir_ / "lib" / (entry.path().filename().string() + ".alb"), std::ios::binary) << *bytes;
    }
    // A library file that is no archive.
    std::ofstream(dir_ / "lib" / "Roto.alb", std::ios::binary) << "not a library";
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  controller::testing::TempDir folder_;
  std::filesystem::path dir_;
};

class RoomRig {
 public:
  RoomRig() : rig_(options(game_.dir())) {}

  static controller::testing::Rig::Options options(const std::filesystem::path& dir) {
    controller::testing::Rig::Options o;
    o.gameDir = dir;
    o.realLibrary = true;
    o.tweens = true;
    return o;
  }

  controller::testing::Rig& rig() { return rig_; }
  // Enters the room ("Torre:Lejos") through a `game` command and runs a frame.
  void enter(const std::string& roomAndPosition) {
    rig_.run("<script><game room=\"" + roomAndPosition + "\"/></script>");
    rig_.frames(1);
  }
  RoomDisplay* room() { return dynamic_cast<RoomDisplay*>(rig_.registry().room()); }
  RoomLayerDisplay* layer(const std::string& id) { return room() ? room()->layerDisplay(id) : nullptr; }
  std::uint32_t pixel(int x, int y) {
    platform::Runtime& rt = rig_.runtime();
    rt.renderer().render(rt.stage());
    return rt.renderer().getPixel32(x, y) & 0xFFFFFF;
  }

 private:
  RoomGame game_;
  controller::testing::Rig rig_;
};

}  // namespace vintrel::room::testing
