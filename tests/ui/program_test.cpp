// The vintrel program on the display fixture games: the curtain lifted over 2 s with an
// intermediate frame, a 1 s effect waited for before the red curtain drops, the fit of the
// design area clipped on a wider stage; Corbisk's voiced and timed lines with his subtitle over
// him and his speak frames, and Tab dropping the lines.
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

std::string secondOfTone() {
  auto tone = vintrel::platform::SoundBuffer::tone(440, 1000, 8000);
  auto wav = vintrel::platform::encodeSound(*tone, vintrel::platform::SoundFileFormat::Wav);
  return std::string(wav.begin(), wav.end());
}

// A fixture game with its library: a 1.0 s tone as "lib/Sonidos.alb:Pitido" and the navy
// background "Fondo". The dialogue game also gets the built game's Corbisk and interface movie
// (the subtitle's fields) and a voice library
// whose "Sala0001" lasts 1.0 s.
struct Game {
  TempDir dir;
  explicit Game(const std::string& fixture = "display") {
    fs::copy(fs::path(VINTREL_FIXTURES) / fixture / "game", dir.path / "game", fs::copy_options::recursive);
    const std::string wav = secondOfTone();
    std::string error;
    auto bytes = vintrel::media::packLibrary(
        R"(<library format="1" root="library" class="LibrarySonidos" trace="silent"><register><sound class="Pitido"/>)"
        R"(<clip class="Fondo"/></register><sound class="Pitido" file="snd/pitido.wav"/>)"
        R"(<clip class="Fondo"><shape><fill color="#000080"/><rect x="0" y="0" width="1280" height="752"/></shape></clip></library>)",
        {{"snd/pitido.wav", wav}}, &error);
    EXPECT_TRUE(bytes) << error;
    fs::create_directories(dir.path / "game/lib");
    std::ofstream(dir.path / "game/lib/Sonidos.alb", std::ios::binary) << bytes.value_or("");
    // The game file with its main object.
    auto main = vintrel::media::packLibrary(R"(<library format="1" root="movie" class="Pellimor"><clip class="Pellimor"/></library>)",
                                            {}, &error);
    EXPECT_TRUE(main) << error;
    std::ofstream(dir.path / "game/Pellimor.alb", std::ios::binary) << main.value_or("");
    if (fixture != "dialogue") return;
    for (const char* lib : {"lib/corbisk.alb", "lib/ui.alb"})
      fs::copy_file(fs::path(VINTREL_BINARY_DIR) / "game" / lib, dir.path / "game" / lib);
    auto voices = vintrel::media::packLibrary(
        R"(<library format="1" root="library" class="LibraryVoces" trace="silent"><register><sound class="Sala0001"/>)"
        R"(</register><sound class="Sala0001" file="snd/sala0001.wav"/></library>)",
        {{"snd/sala0001.wav", wav}}, &error);
    EXPECT_TRUE(voices) << error;
    fs::create_directories(dir.path / "game/voice");
    std::ofstream(dir.path / "game/voice/Voces.alb", std::ios::binary) << voices.value_or("");
  }
  // The last frame of a headless run of `frames` frames, with the events of `input` replayed.
  std::shared_ptr<BitmapData> shot(int frames, const std::string& size = "1280x752", const std::string& input = "") {
    fs::path png = dir.path / ("shot" + std::to_string(frames) + size + ".png");
    std::string cmd = "'" + binary().string() + "' --game '" + (dir.path / "game").string() + "' --headless --size " + size +
                      " --frames " + std::to_string(frames) + " --save-dir '" + (dir.path / "saves").string() +
                      "' --screenshot '" + png.string() + "'";
    if (!input.empty()) {
      fs::path file = dir.path / "input.txt";
      std::ofstream(file) << input;
      cmd += " --input '" + file.string() + "'";
    }
    cmd += " >/dev/null 2>&1";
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

namespace {

bool yellow(std::uint32_t c) { return red(c) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 60; }

// Yellow pixels in the band above Corbisk's head (he stands at x 640 with his feet at y 650).
int subtitlePixels(const std::shared_ptr<BitmapData>& img) {
  int n = 0;
  for (int y = 300; y < 440; ++y)
    for (int x = 440; x < 840; ++x) n += yellow(rgb(img, x, y));
  return n;
}

// A hash of Corbisk (his frame label, head and body), to tell his speak frames from his rest frames.
std::uint64_t figure(const std::shared_ptr<BitmapData>& img) {
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 415; y < 650; ++y)
    for (int x = 590; x < 690; ++x) h = (h ^ rgb(img, x, y)) * 1099511628211ull;
  return h;
}

// The first frame at or after `from` whose last image satisfies `shows` (frames up to `to`).
template <class Shows>
int firstFrame(Game& game, int from, int to, Shows shows, const std::string& input = "") {
  while (from < to) {
    int mid = (from + to) / 2;
    auto img = game.shot(mid, "1280x752", input);
    if (img && shows(img)) to = mid;
    else from = mid + 1;
  }
  return from;
}

}  // namespace

TEST(DialogueProgram, AVoicedAndATimedLineThenTheAwaitedEffectThenTheMarker) {
  if (!fs::exists(binary()) || !fs::exists(fs::path(VINTREL_BINARY_DIR) / "game/lib/ui.alb"))
    GTEST_SKIP() << "vintrel or its game is not built";
  Game game("dialogue");
  auto isRed = [](const auto& img) { return rgb(img, 100, 100) == 0xFF0000u; };
  auto lifted = [](const auto& img) { return rgb(img, 100, 100) == 0x000080u; };
  const int start = firstFrame(game, 1, 200, lifted);
  ASSERT_LT(start, 200) << "the curtain never lifted";
  // The voice (1.0 s), the pause (400 ms), the timed line ("Adios": 400 + 5 x 50 ms) and the
  // effect (1.0 s): 3,050 ms, 122 frames of 25 ms, give or take the frame a sound ends on.
  const int marker = firstFrame(game, start, start + 200, [&](const auto& img) { return isRed(img); });
  EXPECT_NEAR(marker - start, 122, 2);

  // Both lines show in his colour above him, with his speak frames; between and after the lines
  // he is at rest and no subtitle shows.
  auto voiced = game.shot(start + 20);
  auto pause = game.shot(start + 48);
  auto timed = game.shot(start + 74);
  auto after = game.shot(start + 100);
  ASSERT_TRUE(voiced && pause && timed && after);
  EXPECT_GT(subtitlePixels(voiced), 50);
  EXPECT_GT(subtitlePixels(timed), 20);
  EXPECT_EQ(subtitlePixels(pause), 0);
  EXPECT_EQ(subtitlePixels(after), 0);
  EXPECT_NE(figure(voiced), figure(after));
  EXPECT_NE(figure(timed), figure(after));
  EXPECT_EQ(figure(pause), figure(after));

  // Tab in the voiced line drops both lines: the effect starts at once and the marker follows
  // it, long before the lines would have ended.
  const std::string tab = std::to_string(start + 10) + " key Tab\n";
  const int skipped = firstFrame(game, start + 10, start + 200, isRed, tab);
  EXPECT_NEAR(skipped - (start + 10), 40, 3);
  EXPECT_EQ(subtitlePixels(game.shot(start + 14, "1280x752", tab)), 0);
}
