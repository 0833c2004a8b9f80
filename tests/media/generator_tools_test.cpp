// The library generator on bad catalogues and on game data naming missing symbols, and
// `vintrel-alb play` on the generated game: pixels of its screenshots, its display tree and its
// refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media/media_fixtures.h"
#include "platform/bitmap_data.h"

using namespace vintrel;
using namespace vintrel::testing;

namespace {

namespace fs = std::filesystem;

// The generated game that the build leaves in its output tree. The fixture skips unless
// lib/Barra.alb is in it, so the tests below take its contents for granted.
const fs::path kGame = fs::path(VINTREL_BINARY_DIR) / "game";

// Joins everything into one argument string, so a case can carry file, symbol and flags separated
// by spaces. The pair holds the exit status first and the tool's output second.
std::pair<int, std::string> play(const std::string& args) {
  return runBuiltTool("vintrel-alb", "play --game " + kGame.string() + " " + args);
}

// The screenshot of a symbol, decoded.
std::shared_ptr<platform::BitmapData> shot(const MediaTempDir& dir, const std::string& args) {
  // Each call writes the same file name in the test's own directory, so a second shot overwrites
  // the first. The picture is decoded before the function returns, so bitmaps from earlier calls
  // stay usable.
  const fs::path png = dir.path() / "shot.png";
  auto [status, out] = play(args + " --screenshot " + png.string());
  // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
  // Callers assert on the returned pointer before they read pixels.
  EXPECT_EQ(status, 0) << out;
  std::ifstream in(png, std::ios::binary);
  return platform::BitmapData::fromPng(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// Clears the top byte so that expected values can be written as plain six-digit colours.
std::uint32_t rgb(const platform::BitmapData& b, int x, int y) { return b.getPixel32(x, y) & 0xFFFFFF; }

// Whether any pixel of the box is (nearly) white: the text of a label.
bool anyWhite(const platform::BitmapData& b, int x0, int y0, int x1, int y1) {
  // The right and bottom edges are excluded: the box 440, 100, 840, 200 covers x 440 to 839 and y
  // 100 to 199. The mask asks for a high digit of F in each channel, so 0xF0F5FF counts as white
  // and 0xEFFFFF does not.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if ((b.getPixel32(x, y) & 0xF0F0F0) == 0xF0F0F0) return true;
  return false;
}

struct PlayOnTheGame : ::testing::Test {
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so a partial build reports skips
    // instead of failures.
    if (!fs::exists(kGame / "lib" / "Barra.alb") || !fs::exists(fs::path(VINTREL_BINARY_DIR) / "vintrel-alb"))
      GTEST_SKIP() << "the game or the tool is not built";
  }
  // A new fixture object is made for each test, so screenshots are not shared between tests.
  MediaTempDir dir;
};

}  // namespace

TEST_F(PlayOnTheGame, ABackgroundShowsItsColoursAndItsName) {
  auto barra = shot(dir, "lib/Barra.alb FondoBarra");
  ASSERT_TRUE(barra);
  EXPECT_EQ(rgb(*barra, 20, 300), 0x6B4A2Eu);   // the wall
  EXPECT_EQ(rgb(*barra, 20, 700), 0x3B2716u);   // the floor
  EXPECT_EQ(rgb(*barra, 20, 505), 0xA07A4Cu);   // the horizon band
  EXPECT_EQ(rgb(*barra, 100, 300), 0x3E2A18u);  // an upright
  EXPECT_TRUE(anyWhite(*barra, 440, 100, 840, 200));  // "FondoBarra" in large type
  // This box spans the full width below the name, so white found in the first box comes from the
  // lettering and not from the wall.
  EXPECT_FALSE(anyWhite(*barra, 0, 250, 1280, 480));

  auto muerte = shot(dir, "lib/MuerteTorre.alb FondoMuerteTorre");
  ASSERT_TRUE(muerte);
  // Wall and floor are sampled at the same points as in the first picture, so the two backgrounds
  // must differ in both colours.
  EXPECT_NE(rgb(*muerte, 20, 300), rgb(*barra, 20, 300));
  EXPECT_NE(rgb(*muerte, 20, 700), rgb(*barra, 20, 700));

  // The tower's top is open: its sky band shows the black stage beneath.
  auto torre = shot(dir, "lib/AltoTorre.alb FondoAltoTorre --size 1700x752");
  ASSERT_TRUE(torre);
  EXPECT_EQ(rgb(*torre, 20, 100), 0x000000u);
  // The same column further down is painted, which shows that the black above is an opening and
  // not an empty picture.
  EXPECT_EQ(rgb(*torre, 20, 400), 0x7C8594u);
}

TEST_F(PlayOnTheGame, APuppetStandsOnItsFeetInTheSpanOfItsViewAndState) {
  // The feet stand at 640,600, and the samples below are written as offsets from that point. The
  // head, for example, is read at y 600 - 210 + 26 = 416.
  auto tabernero = shot(dir, "lib/Barra.alb TaberneroPuppet --frame rest3 --at 640,600 --size 1280x752");
  ASSERT_TRUE(tabernero);
  EXPECT_EQ(rgb(*tabernero, 640, 600 - 210 + 26), 0xE8C39Eu);  // the head
  EXPECT_EQ(rgb(*tabernero, 640 - 20, 600 - 110), rgb(*tabernero, 640 - 20, 600 - 140));  // the body, one colour
  // The equality above would also hold on an empty stage, so this line rules out black for both
  // samples.
  EXPECT_NE(rgb(*tabernero, 640 - 20, 600 - 110), 0x000000u);
  EXPECT_EQ(rgb(*tabernero, 640 - 100, 600 - 100), 0x000000u);  // nothing beside it
  EXPECT_EQ(rgb(*tabernero, 640, 620), 0x000000u);              // nothing below its feet
  EXPECT_TRUE(anyWhite(*tabernero, 640 + 2, 600 - 140, 640 + 30, 600 - 110));  // the arrow points right
  // The mirror image of the box above: x 610 to 637 against 642 to 669, over the same rows. White
  // on one side only is what gives the arrow its direction.
  EXPECT_FALSE(anyWhite(*tabernero, 640 - 30, 600 - 140, 640 - 2, 600 - 110));

  auto [status, tree] = play("lib/Barra.alb TaberneroPuppet --frame rest3 --at 640,600 --tree");
  EXPECT_EQ(status, 0) << tree;
  // A search from the end limited to position 0 is a starts-with test, so the clip must be the
  // first thing printed.
  EXPECT_EQ(tree.rfind("MovieClip - ", 0), 0u) << tree;
  // The newline and exactly two spaces tie the match to a direct child; a line indented deeper
  // would not match.
  EXPECT_NE(tree.find("\n  Shape - "), std::string::npos) << tree;
  EXPECT_NE(tree.find("\n  TextField - "), std::string::npos) << tree;
}

TEST_F(PlayOnTheGame, UnknownSymbolsFramesAndFilesAreOneLineEach) {
  struct Case {
    const char* args;
    const char* says;
  };
  // A frame can be given as a label or as a number, so both forms are tried. The last case leaves
  // the symbol out altogether.
  for (const Case& c : {Case{"lib/Barra.alb Nadie", "defines no clip symbol Nadie"},
                        Case{"lib/Barra.alb TaberneroPuppet --frame volar9", "has no frame volar9"},
                        Case{"lib/Barra.alb TaberneroPuppet --frame 9999", "has no frame 9999"},
                        Case{"lib/Sonido.alb Fondo", "lib/Sonido.alb: no such file"},
                        Case{"lib/Barra.alb", "play takes a FILE and a SYMBOL"}}) {
    auto [status, out] = play(c.args);
    EXPECT_EQ(status, 1) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    // Exactly one newline means the message stands alone, with no usage text or second complaint
    // around it.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.args << ": " << out;
  }
}

TEST(GeneratorCatalogues, ABadEntryFailsNamingTheCatalogueAndItsLine) {
  if (!fs::exists(fs::path(VINTREL_BINARY_DIR) / "vintrel-gen-libs")) GTEST_SKIP() << "vintrel-gen-libs is not built";
  struct Case {
    const char* entry;  // on line 3 of the catalogue
    const char* says;
  };
  // Each entry is well-formed markup, so the refusal must come from its meaning. Fantasma is
  // defined nowhere in the catalogue, which makes both ways of referring to it fail.
  for (const Case& c : {Case{"<clip class=\"Fondo Barra\"/>", "no usable class name"},
                        Case{"<clip class=\"Mesa\" color=\"#12345G\"/>", "is no colour"},
                        Case{"<clip class=\"Mesa\" width=\"ancho\"/>", "is no number"},
                        Case{"<clip class=\"Mesa\" puppet=\"rest:x\"/>", "is no frame count"},
                        Case{"<again class=\"Fantasma\"/>", "which the catalogue does not define"},
                        Case{"<register><clip class=\"Fantasma\"/></register>", "which the catalogue does not define"},
                        Case{"<clip class=\"Mesa\" art=\"mural\"/>", "art=\"mural\""}}) {
    // A new directory for each case, so the check for a missing output file cannot be upset by an
    // earlier run.
    MediaTempDir dir;
    writeFile(dir.path() / "cat" / "Mala.xml",
              std::string("<catalogue file=\"lib/Mala.alb\" class=\"LibraryMala\">\n  <clip class=\"Silla\"/>\n  ") + c.entry +
                  "\n</catalogue>\n");
    auto [status, out] = runBuiltTool("vintrel-gen-libs", (dir.path() / "cat").string() + " " + (dir.path() / "out").string());
    EXPECT_EQ(status, 1) << c.entry;
    EXPECT_NE(out.find("Mala.xml:3: "), std::string::npos) << c.entry << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.entry << ": " << out;
    // The valid Silla entry does not save the library: one bad entry means that no file is written
    // for the catalogue.
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "lib" / "Mala.alb")) << c.entry;
  }
}

TEST(GeneratorCatalogues, TheGamesDataMayNameOnlyRegisteredSymbols) {
  if (!fs::exists(fs::path(VINTREL_BINARY_DIR) / "vintrel-gen-libs")) GTEST_SKIP() << "vintrel-gen-libs is not built";
  MediaTempDir dir;
  // Copia is defined but kept out of the registration list by register="0"; the first bad case
  // below depends on that difference.
  writeFile(dir.path() / "cat" / "Barra.xml",
            "<catalogue file=\"lib/Barra.alb\" class=\"LibraryBarra\" trace=\"B\">\n"
            "  <clip class=\"FondoBarra\"/>\n  <clip class=\"Copia\" register=\"0\"/>\n</catalogue>\n");
  // Each call overwrites the same room file and leaves the catalogue alone, so the outcome depends
  // only on the room text passed in.
  auto check = [&](const std::string& room) {
    writeFile(dir.path() / "xml" / "Barra.xml", room);
    return runBuiltTool("vintrel-gen-libs", "--check-data " + (dir.path() / "xml").string() + " " +
                                                (dir.path() / "cat").string() + " " + (dir.path() / "out").string());
  };
  // The background, the plane the original room names without a symbol, and a voice line.
  auto good = check("<room>\n<layer asset=\"lib/Barra.alb:FondoBarra\"/><layer asset=\"lib/Barra.alb:Barra\"/>\n"
                    "<dia sound=\"voice/BarraVoice.alb:barra0001\"/></room>\n");
  EXPECT_EQ(good.first, 0) << good.second;
  // The second case differs from a valid name only in the capital B, so library paths are matched
  // with regard to case.
  for (const auto& [asset, says] :
       {std::pair{"lib/Barra.alb:Copia", "names a symbol that lib/Barra.alb does not register"},
        std::pair{"lib/barra.alb:FondoBarra", "names a library that no catalogue makes"},
        std::pair{"lib/Sonido.alb:CogerSound", "names a library that no catalogue makes"}}) {
    auto bad = check(std::string("<room>\n\n<layer asset=\"") + asset + "\"/></room>\n");
    EXPECT_EQ(bad.first, 1) << asset;
    EXPECT_NE(bad.second.find(std::string("Barra.xml:3: ") + asset + " " + says), std::string::npos) << bad.second;
  }
}
