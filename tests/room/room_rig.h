#pragma once
// The real player on a copy of tests/fixtures/room/game with its library files packed, and the
// real library service. Rooms are entered with the `game` command; frames are rendered with the
// runtime's renderer.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "controller/packed_game.h"
#include "player/room/background_layer.h"
#include "player/room/float_container.h"
#include "player/room/plane_layer.h"
#include "player/room/room_display.h"
#include "player/room/room_layer_display.h"

namespace vintrel::room::testing {

// A copy of the fixture game with its libraries packed into lib/, and a library file that is no
// archive.
class RoomGame : public controller::testing::PackedGame {
 public:
  RoomGame() : PackedGame("room") { std::ofstream(dir() / "lib" / "Roto.alb", std::ios::binary) << "not a library"; }
};

class RoomRig {
 public:
  RoomRig() : rig_(game_.options()) {}

  controller::testing::Rig& rig() { return rig_; }
  // Enters the room ("Torre:Lejos") through a `game` command and runs a frame.
  void enter(const std::string& roomAndPosition) {
    rig_.run("<script><game room=\"" + roomAndPosition + "\"/></script>");
    rig_.frames(1);
  }
  RoomDisplay* room() { return dynamic_cast<RoomDisplay*>(rig_.registry().room()); }
  RoomLayerDisplay* layer(const std::string& id) { return room() ? room()->layerDisplay(id) : nullptr; }
  std::uint32_t pixel(int x, int y) { return controller::testing::renderedPixel(rig_, x, y); }

 private:
  RoomGame game_;
  controller::testing::Rig rig_;
};

}  // namespace vintrel::room::testing
