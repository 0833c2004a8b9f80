// The vintrel program on the display fixture game: the curtain lifted over 2 s with an
// intermediate frame, a 1 s effect waited for before the red curtain drops, and the fit of the
// design area clipped on a wider stage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bitmap_data.h"
#include "platform/sound.h"
#include "player/media/library_pack.h"

namespace fs = std::filesystem;
using vintrel::platform::BitmapData;

namespace {

fs::path binary() { return fs::path(VINTREL_BINARY_DIR) / "vintrel"; }

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vintrel-display-XXXXXX";
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!std::getenv("VINTREL_KEEP_TEMP")) fs::remove_all(path, ec);
  }
  fs::path path;
};

// The fixture game with its library: a 1.0 s tone as "lib/Sonidos.alb:Pitido" and the navy
// background "Fondo".
struct Game {
  TempDir dir;
  Game() {
    fs::copy(fs::path(VINTREL_FIXTURES) / "display/game", dir.path / "game", fs::copy_options::recursive);
    auto tone = vintrel::platform::SoundBuffer::tone(440, 1000, 8000);
    auto wav = vintrel::platform::encodeSound(*tone, vintrel::platform::SoundFileFormat::Wav);
    std::string error;
    auto bytes = vintrel::media::packLibrary(
        R"(<library format="1" root="library" class="LibrarySonidos" trace="silent"><register><sound class="Pitido"/>)"
        R"(<clip class="Fondo"/></register><sound class="Pitido" file="snd/pitido.wav"/>)"
        R"(<clip class="Fondo"><shape><fill color="#000080"/><rect x="0" y="0" width="1280" height="752"/></shape></clip></library>)",
        {{"snd/pitido.wav", std::string(wav.begin(), wav.end())}}, &error);
    EXPECT_TRUE(bytes) << error;
    fs::create_directories(dir.path / "game/lib");
    std::ofstream(dir.path / "game/lib/Sonidos.alb", std::ios::binary) << bytes.value_or("");
    // The game file with its main object.
    auto main = vintrel::media::packLibrary(R"(<library format="1" root="movie" class="Pellimor"><clip class="Pellimor"/></library>)",
                                            {}, &error);
    EXPECT_TRUE(main) << error;
    std::ofstream(dir.path / "game/Pellimor.alb", std::ios::binary) << main.value_or("");
  }
  // The last frame of a headless run of `frames` frames.
  std::shared_ptr<BitmapData> shot(int frames, const std::string& size = "1280x752") {
    fs::path png = dir.path / ("shot" + std::to_string(frames) + size + ".png");
    std::string cmd = "'" + binary().string() + "' --game '" + (dir.path / "game").string() + "' --headless --size " + size +
                      " --frames " + std::to_string(frames) + " --save-dir '" + (dir.path / "saves").string() +
                      "' --screenshot '" + png.string() + "' >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
    std::ifstream in(png, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return BitmapData::fromPng(data, png.string());
  }
};

std::uint32_t rgb(const std::shared_ptr<BitmapData>& img, int x, int y) { return img->getPixel32(x, y) & 0xFFFFFF; }
int red(std::uint32_t c) { return (c >> 16) & 0xFF; }

}  // namespace

TEST(DisplayProgram, TheCurtainLiftsTheEffectIsAwaitedAndTheRedCurtainDrops) {
  if (!fs::exists(binary())) GTEST_SKIP() << "vintrel is not built";
  Game game;
  // Up from the start, white (the fade has at most just begun).
  auto start = game.shot(3);
  ASSERT_TRUE(start);
  EXPECT_GT(red(rgb(start, 640, 376)), 240);
  // Half-way through the 2 s fade: neither white nor gone.
  auto middle = game.shot(50);
  ASSERT_TRUE(middle);
  EXPECT_GT(red(rgb(middle, 640, 376)), 10);
  EXPECT_LT(red(rgb(middle, 640, 376)), 245);
  // Lifted off the navy room, while the effect plays.
  auto lifted = game.shot(105);
  ASSERT_TRUE(lifted);
  EXPECT_EQ(rgb(lifted, 640, 376), 0x000080u);
  // The effect's end lets the script go on: the red curtain.
  auto marker = game.shot(160);
  ASSERT_TRUE(marker);
  EXPECT_EQ(rgb(marker, 640, 376), 0xFF0000u);
}

TEST(DisplayProgram, TheDesignAreaIsFittedAndClippedOnAWiderStage) {
  if (!fs::exists(binary())) GTEST_SKIP() << "vintrel is not built";
  Game game;
  // 1366 x 768: scale 768/752, offset 29; the white curtain covers the design area only.
  auto img = game.shot(3, "1366x768");
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width(), 1366);
  EXPECT_GT(red(rgb(img, 683, 384)), 240);
  EXPECT_GT(red(rgb(img, 30, 384)), 240);
  EXPECT_GT(red(rgb(img, 1335, 384)), 240);
  EXPECT_EQ(rgb(img, 27, 384), 0x000000u);
  EXPECT_EQ(rgb(img, 1338, 384), 0x000000u);
}
