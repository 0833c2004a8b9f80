// Rooms of the original game on the real room display over the generated libraries of the build
// (build/game/lib): a layer whose symbol its library never registered, and an effect library
// that only an earlier room of the run can have loaded.
#include <gtest/gtest.h>

#include <filesystem>

#include "controller/controller_rig.h"
#include "platform/render.h"
#include "platform/trace.h"
#include "player/room/room_display.h"
#include "player/room/room_layer_display.h"

using namespace vintrel;

namespace {

namespace fs = std::filesystem;

// tests/fixtures/libraries with the build's generated lib/.
class GeneratedGame {
 public:
  GeneratedGame() {
    dir_ = folder_.path() / "game";
    fs::copy(fs::path(VINTREL_FIXTURES) / "libraries", dir_, fs::copy_options::recursive);
    fs::copy(fs::path(VINTREL_BINARY_DIR) / "game" / "lib", dir_ / "lib", fs::copy_options::recursive);
  }
  const fs::path& dir() const { return dir_; }

 private:
  controller::testing::TempDir folder_;
  fs::path dir_;
};

struct GeneratedRooms : ::testing::Test {
  void SetUp() override {
    if (!fs::exists(fs::path(VINTREL_BINARY_DIR) / "game" / "lib" / "Barra.alb")) GTEST_SKIP() << "the game is not generated";
    game = std::make_unique<GeneratedGame>();
    controller::testing::Rig::Options o;
    o.gameDir = game->dir();
    o.realLibrary = true;
    rig = std::make_unique<controller::testing::Rig>(o);
  }
  void TearDown() override {
    rig.reset();
    game.reset();
  }
  room::RoomDisplay* enter(const std::string& roomAndPosition) {
    rig->run("<script><game room=\"" + roomAndPosition + "\"/></script>");
    rig->frames(5);
    return dynamic_cast<room::RoomDisplay*>(rig->registry().room());
  }

  std::unique_ptr<GeneratedGame> game;
  std::unique_ptr<controller::testing::Rig> rig;
};

}  // namespace

TEST_F(GeneratedRooms, BarraFinalBuildsItsPlaneBarraEmptyWithoutAMessage) {
  platform::TraceCapture trace(platform::TraceLevel::Info);  // messages, not the debug lines
  auto* room = enter("BarraFinal:Puerta");
  ASSERT_TRUE(room && room->loaded());
  auto* plane = room->layerDisplay("Barra");
  ASSERT_TRUE(plane);
  EXPECT_FALSE(plane->image());
  ASSERT_TRUE(room->layerDisplay("_bg"));
  EXPECT_TRUE(room->layerDisplay("_bg")->image());
  for (const auto& line : trace.texts()) EXPECT_EQ(line.find("Barra.alb:Barra"), std::string::npos) << line;
  EXPECT_FALSE(trace.contains("[LibraryManager] Load error. "));
  auto& rt = rig->runtime();
  rt.renderer().render(rt.stage());
  EXPECT_EQ(rt.renderer().getPixel32(20, 300) & 0xFFFFFF, 0x6B4A2Eu);  // FondoBarra's wall shows
}

TEST_F(GeneratedRooms, AnEffectOfALibraryNoRoomOfTheRunListedGivesNothing) {
  auto* lib = rig->registry().library();
  auto* room = enter("SacristiaAbierta:Entrada");
  ASSERT_TRUE(room && room->loaded());
  EXPECT_TRUE(lib->getSoundByAddress("lib/SoundsEp1b.alb:CorbiskBebeSound"));
  EXPECT_FALSE(lib->getSoundByAddress("lib/SoundsEp1.alb:CogerSound"));
  // The room's own script goes on at once past the effect that gives no sound.
  rig->run("<script><sound effect=\"lib/SoundsEp1.alb:CogerSound\"/><cache field=\"Despues\" value=\"1\"/></script>");
  rig->frames(1);
  EXPECT_EQ(rig->var("Despues"), "1");

  room = enter("Barra:Puerta");
  ASSERT_TRUE(room && room->loaded());
  room = enter("SacristiaAbierta:Entrada");
  ASSERT_TRUE(room && room->loaded());
  EXPECT_TRUE(lib->getSoundByAddress("lib/SoundsEp1.alb:CogerSound"));
}
