// The built `vintrel` program, headless, on a copy of the room fixture game that starts in the
// walking room "Camino" with the actor whose clip has one colour per label (green "rest5", red
// "rest3", blue "move3") and a white mark at its top right, so a screenshot shows the view, the
// mirroring and the depth scale. The room's enter script turns the avatar to view 5; a floor
// click walks it along the grid and the node's script scrolls the room; a click back walks it
// west, facing view 7 as the mirrored view 3, and it stops behind the lower floating post.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/bitmap_data.h"
#include "room/room_rig.h"

namespace vintrel::room {
namespace {
namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct HeadlessWalk : ::testing::Test {
  void SetUp() override {
    // The program's own game file comes from the build's game folder.
    const fs::path shell = fs::path(VINTREL_BINARY_DIR) / "game" / "Pellimor.alb";
    if (!fs::exists(fs::path(VINTREL_BINARY_DIR) / "vintrel") || !fs::exists(shell))
      GTEST_SKIP() << "the player or its game file is not built";
    fs::copy_file(shell, game.dir() / "Pellimor.alb");
    const fs::path global = game.dir() / "xml" / "global.xml";
    std::string text = readAll(global);
    const std::string from = "<scripts/>";
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(),
                 R"(<scripts><script id="_onStartUp"><game room="Camino:Entrada" actor="Andante"/></script></scripts>)");
    std::ofstream(global, std::ios::binary) << text;
    // The enter script turns the avatar to face the player.
    const fs::path room = game.dir() / "xml" / "Camino.xml";
    text = readAll(room);
    const std::string curtain = R"(<curtain blackout="0" seconds="0"/>)";
    const auto enter = text.find(curtain);
    ASSERT_NE(enter, std::string::npos);
    text.insert(enter + curtain.size(), R"(<puppetTween target="_avatar" type="turn" to="view:5"/>)");
    std::ofstream(room, std::ios::binary) << text;
  }
  // Runs the player for `frames` frames on the input lines and returns its last frame.
  std::shared_ptr<platform::BitmapData> shot(const std::string& input, long frames) {
    const fs::path dir = game.dir().parent_path();
    const fs::path in = dir / "walk.in", png = dir / "walk.png", saves = dir / "saves";
    fs::create_directories(saves);
    std::ofstream(in) << input;
    fs::remove(png);
    const std::string cmd = "timeout 120 " + (fs::path(VINTREL_BINARY_DIR) / "vintrel").string() +
                            " --headless --game " + game.dir().string() + " --save-dir " + saves.string() +
                            " --frames " + std::to_string(frames) + " --log error --input " + in.string() +
                            " --screenshot " + png.string() + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return nullptr;
    char buf[4096];
    while (std::fread(buf, 1, sizeof buf, p) > 0) log.append(buf);
    EXPECT_EQ(::pclose(p), 0) << log;
    return platform::BitmapData::fromPng(readAll(png));
  }
  static std::uint32_t rgb(const platform::BitmapData& b, int x, int y) { return b.getPixel32(x, y) & 0xFFFFFF; }
  // The bounding box of the pixels whose colour matches.
  struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    bool found() const { return x1 >= 0; }
  };
  template <typename Pred>
  static Box box(const platform::BitmapData& b, Pred pred) {
    Box out;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        if (pred(rgb(b, x, y))) {
          out.x0 = std::min(out.x0, x);
          out.y0 = std::min(out.y0, y);
          out.x1 = std::max(out.x1, x);
          out.y1 = std::max(out.y1, y);
        }
    return out;
  }

  testing::RoomGame game;
  std::string log;
};

TEST_F(HeadlessWalk, TheEnterScriptTurnsTheAvatarToView5) {
  auto b = shot("", 30);
  ASSERT_TRUE(b);
  // At the entrance (200, 690), the view not scrolled: "rest5" in green, scaled by 0.96.
  EXPECT_EQ(rgb(*b, 210, 660), 0x00FF00u);
  EXPECT_EQ(rgb(*b, 235, 618), 0xFFFFFFu);
  EXPECT_EQ(rgb(*b, 190, 660), 0x808080u);
}

// The first click: (1000, 642) of the room, the view not yet scrolled.
constexpr const char* kThere = "10 move 1000 642\n10 press 1000 642\n11 release 1000 642\n12 move 1270 740\n";

TEST_F(HeadlessWalk, AFloorClickWalksTheGridAndTheNodeScrollsTheRoom) {
  auto b = shot(kThere, 150);
  ASSERT_TRUE(b);
  // Scrolled by 420: the chest (room 1000..1100, 100..160) stands at 580..680 of the view.
  EXPECT_EQ(rgb(*b, 630, 130), 0xAA5500u);
  EXPECT_EQ(rgb(*b, 1030, 130), 0xAA5500u) << "the door at room x 1400";
  // The avatar at rest on (1000, 642), view 580 of it: "rest3" in red, 40 by 80 scaled by 0.925
  // (37 by 74), drawn right of its feet with the mark at its top right.
  EXPECT_EQ(rgb(*b, 590, 620), 0xFF0000u);
  EXPECT_EQ(rgb(*b, 613, 575), 0xFFFFFFu);
  EXPECT_EQ(rgb(*b, 570, 620), 0x808080u) << "nothing left of its feet";
  EXPECT_EQ(rgb(*b, 590, 565), 0x808080u) << "nothing above its scaled height";
}

TEST_F(HeadlessWalk, AClickBackWalksWestMirroredAndStopsBehindTheLowerPost) {
  // Back to (550, 650) of the room, 130 of the scrolled view: the path runs west through the
  // nodes "Medio" and "Izquierda", then east to the point.
  const std::string back = std::string(kThere) + "130 move 130 650\n130 press 130 650\n131 release 130 650\n";
  // Walking west to "Medio": view 7 is "move3" mirrored, blue left of its feet, the mark at its
  // top left.
  auto walking = shot(back, 150);
  ASSERT_TRUE(walking);
  const Box blue = box(*walking, [](std::uint32_t c) { return c == 0x0000FF; });
  const Box mark = box(*walking, [](std::uint32_t c) { return c == 0xFFFFFF; });
  ASSERT_TRUE(blue.found() && mark.found());
  EXPECT_GT(blue.x0, 130) << "still on its way west of the first place";
  EXPECT_LT(blue.x1, 580);
  EXPECT_LE(mark.x0, blue.x0 + 1) << "the mark at the left: mirrored";
  EXPECT_LT(mark.x1, blue.x0 + 15);
  // At rest on the point, facing east: the lower post (room 520..560 up to y 720, view
  // 100..140) floats in front of the avatar, whose red "rest3" shows right of it.
  auto resting = shot(back, 300);
  ASSERT_TRUE(resting);
  EXPECT_EQ(rgb(*resting, 135, 620), 0xFF00FFu);
  EXPECT_EQ(rgb(*resting, 150, 620), 0xFF0000u);
  EXPECT_EQ(rgb(*resting, 125, 700), 0xFF00FFu);
}

}  // namespace
}  // namespace vintrel::room
