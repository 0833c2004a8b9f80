// The vintrel program on a game folder: the start image fitted to the --size stage, the chain,
// and the exit status of a headless run that cannot start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bitmap_data.h"

namespace fs = std::filesystem;
using vintrel::platform::BitmapData;

namespace {

// Builds the path without checking it; each test skips itself when the program is not there.
fs::path binary() { return fs::path(VINTREL_BINARY_DIR) / "vintrel"; }

// Owns a folder for the length of a scope. Clearing it first matters because process ids are
// reused, and a run that was killed may have left files under the same name.
struct TempDir {
  fs::path path;
  // Named by process, so runs of the suite side by side never share a folder.
  explicit TempDir(const std::string& name)
      : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Gives the shell's exit status, 0 to 255, or -1 when it did not exit normally. Arguments go to
// the shell as they are, so callers quote their own paths.
int run(const std::string& args) {
  std::string cmd = "'" + binary().string() + "' " + args + " >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A missing file reads as an empty string, so callers check the pointer before use. The extra
// parentheses around the first iterator stop the line from being parsed as a function declaration.
std::shared_ptr<BitmapData> readPng(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return BitmapData::fromPng(bytes, p.string());
}

// The mask drops alpha, so transparent and opaque black both count as bare stage.
bool black(std::uint32_t argb) { return (argb & 0xFFFFFFu) == 0; }

}  // namespace

TEST(Program, StartImageIsFittedToTheSizeGiven) {
  if (!fs::exists(binary())) GTEST_SKIP() << "vintrel is not built";
  TempDir game("vintrel-cli-game");
  fs::create_directories(game.path / "xml");
  TempDir out("vintrel-cli-out");
  struct Case {
    int w, h, x0, y0;
  };
  // The offsets follow from fitting a 1280 by 752 picture. For 800x480 the scale is 0.625, the
  // height 470 and the margin (480 - 470) / 2 = 5. For 960x540 the height limits: the width is
  // about 919.1 and the margin about 20.4. For 1280x1024 the scale is 1 and the margin 136.
  for (const Case& c : {Case{800, 480, 0, 5}, Case{960, 540, 20, 0}, Case{1280, 1024, 0, 136}}) {
    fs::path shot = out.path / ("shot" + std::to_string(c.w) + ".png");
    std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    // Zero frames end the run with status 0 although the xml folder is empty; the next test shows
    // the same kind of folder failing once frames run.
    ASSERT_EQ(run("--game '" + game.path.string() + "' --headless --size " + size + " --frames 0 --save-dir '" +
                  out.path.string() + "' --screenshot '" + shot.string() + "'"),
              0)
        << size;
    auto img = readPng(shot);
    ASSERT_TRUE(img && img->width() == c.w && img->height() == c.h) << size;
    int midX = c.w / 2, midY = c.h / 2;
    // Outside the fitted area the stage is bare; inside, the start image.
    if (c.y0 > 0) {
      EXPECT_TRUE(black(img->getPixel32(midX, c.y0 - 1))) << size;
      EXPECT_FALSE(black(img->getPixel32(midX, c.y0))) << size;
      EXPECT_TRUE(black(img->getPixel32(midX, c.h - c.y0))) << size;
      EXPECT_FALSE(black(img->getPixel32(midX, c.h - c.y0 - 1))) << size;
    }
    // The side edges fall between pixels, near 20.4 and 939.6, so columns 20 and 939 may be
    // blended. The checks use 19 and 21 on the left, 938 and 941 on the right.
    if (c.x0 > 0) {
      EXPECT_TRUE(black(img->getPixel32(c.x0 - 1, midY))) << size;
      EXPECT_FALSE(black(img->getPixel32(c.x0 + 1, midY))) << size;
      EXPECT_FALSE(black(img->getPixel32(c.w - c.x0 - 2, midY))) << size;
      EXPECT_TRUE(black(img->getPixel32(c.w - c.x0 + 1, midY))) << size;
    }
  }
}

TEST(Program, RunsTheChainOnAGameFolderAndFailsWithoutOne) {
  if (!fs::exists(binary())) GTEST_SKIP() << "vintrel is not built";
  const std::string game = std::string(VINTREL_BINARY_DIR) + "/game";
  TempDir saves("vintrel-cli-saves");
  EXPECT_EQ(run("--game '" + game + "' --headless --frames 5 --save-dir '" + saves.path.string() + "'"), 0);
  TempDir noGlobal("vintrel-cli-chain");
  fs::create_directories(noGlobal.path / "xml");
  EXPECT_EQ(run("--game '" + noGlobal.path.string() + "' --headless --frames 5 --save-dir '" + saves.path.string() + "'"), 1);
  TempDir empty("vintrel-cli-empty");
  // There is no --frames limit here, so the program has to end by itself when it cannot start.
  EXPECT_EQ(run("--game '" + empty.path.string() + "' --headless"), 1);
}
