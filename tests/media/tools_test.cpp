// The author tool's check and listing, and the tool itself on a good and a damaged file.
#include <gtest/gtest.h>

#include <filesystem>

#include "media/media_fixtures.h"
#include "player/media/library_check.h"

using namespace vintrel;
using namespace vintrel::testing;

namespace {

// The registration list names only Fondo and Golpe. Brazo is defined and placed inside Fondo but
// not registered, so the listing counts 2 entries and the check must still find nothing wrong.
std::string goodLibrary() {
  return packed(libraryXml("LibraryBuena",
                           "<clip class=\"Fondo\"/><sound class=\"Golpe\"/>",
                           "<clip class=\"Fondo\" frames=\"5\"><label name=\"rest1\" frame=\"1\"/><label name=\"move1\" frame=\"2\"/>"
                           "<bitmap file=\"img/f.png\"/><symbol class=\"Brazo\"/></clip><clip class=\"Brazo\"/>"
                           "<sound class=\"Golpe\" file=\"snd/g.wav\"/>"),
                {{"img/f.png", pngBytes()}, {"snd/g.wav", wavBytes(250)}});
}

// Each fault here answers to a message counted in EveryProblemOfADamagedFileIsOneLine: Fantasma is
// registered but undefined, Golpe is a sound registered a second time as a clip, Fondo has an
// unknown attribute, a missing bitmap and an undefined symbol, and the bytes of Sordo's file are
// no readable sound. A fault added or removed here needs its count changed there.
std::string damagedLibrary() {
  return packed(libraryXml("LibraryMala",
                           "<clip class=\"Fondo\"/><clip class=\"Fantasma\"/><sound class=\"Golpe\"/>"
                           "<clip class=\"Golpe\"/><sound class=\"Sordo\"/>",
                           "<clip class=\"Fondo\" sparkle=\"1\"><bitmap file=\"img/missing.png\"/>"
                           "<symbol class=\"Nadie\"/></clip>"
                           "<sound class=\"Golpe\" file=\"snd/g.wav\"/><sound class=\"Sordo\" file=\"snd/s.wav\"/>"),
                {{"snd/g.wav", wavBytes()}, {"snd/s.wav", "RIFF....WAVEjunk"}});
}

// The pair holds the tool's exit status first and its output second.
std::pair<int, std::string> runTool(const std::string& args) { return runBuiltTool("vintrel-alb", args); }

}  // namespace

TEST(LibraryCheck, AGoodFileHasNoProblemsAndIsListed) {
  EXPECT_TRUE(media::checkLibrary(goodLibrary(), "lib/Buena.alb").empty());
  bool ok = false;
  std::string listing = media::listLibrary(goodLibrary(), "lib/Buena.alb", &ok);
  EXPECT_TRUE(ok);
  // The expected parts follow from goodLibrary(): 5 frames, the labels written as name@frame, and
  // 250 ms because the sound was made with wavBytes(250).
  for (const char* part : {"root: library LibraryBuena (trace wording A)", "registration list (2):", "  clip Fondo",
                           "  sound Golpe", "  Fondo: 5 frames", "labels: rest1@1 move1@2", "  Golpe: snd/g.wav, 250 ms"})
    EXPECT_NE(listing.find(part), std::string::npos) << part << "\n" << listing;
}

TEST(LibraryCheck, EveryProblemOfADamagedFileIsOneLine) {
  auto problems = media::checkLibrary(damagedLibrary(), "lib/Mala.alb");
  // Counts the problem lines that hold the text. Comparing the count with 1 catches a problem
  // reported twice as well as one not reported.
  auto has = [&](const std::string& part) {
    return std::count_if(problems.begin(), problems.end(),
                         [&](const std::string& p) { return p.find(part) != std::string::npos; });
  };
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  EXPECT_EQ(has("registers Fantasma, which the file does not define"), 1) << all;
  EXPECT_EQ(has("registers the sound Golpe as a clip"), 1) << all;
  EXPECT_EQ(has("\"img/missing.png\", which the file does not hold"), 1) << all;
  EXPECT_EQ(has("\"snd/s.wav\" of Sordo does not decode"), 1) << all;
  EXPECT_EQ(has("places Nadie, which the file does not define"), 1) << all;
  EXPECT_EQ(has("unknown attribute \"sparkle\""), 1) << all;
  // Fondo's failure to build is reported beside the lines for its faulty parts, not in place of
  // them.
  EXPECT_EQ(has("the clip Fondo cannot be built"), 1) << all;
  // rfind with position 0 can match only at the start, so this is a prefix test: each line must
  // open with the address given to checkLibrary.
  for (const auto& p : problems) EXPECT_EQ(p.rfind("lib/Mala.alb: ", 0), 0u) << p;

  // Bytes that are no archive give one problem and end the check there. The size is asserted first
  // because broken[0] is read next.
  auto broken = media::checkLibrary("not a zip", "x.alb");
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_NE(broken[0].find("the archive cannot be opened"), std::string::npos);
}

TEST(LibraryCheck, TheToolsExitStatusTellsGoodFromDamaged) {
  std::string tool = std::string(VINTREL_BINARY_DIR) + "/vintrel-alb";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "vintrel-alb is not built";
  MediaTempDir dir;
  writeFile(dir.path() / "good.alb", goodLibrary());
  writeFile(dir.path() / "bad.alb", damagedLibrary());
  auto good = runTool("check " + (dir.path() / "good.alb").string());
  EXPECT_EQ(good.first, 0) << good.second;
  EXPECT_TRUE(good.second.empty()) << good.second;
  auto bad = runTool("check " + (dir.path() / "bad.alb").string());
  EXPECT_EQ(bad.first, 1);
  // The tool prints one line for each problem, so its newlines must equal the count checkLibrary
  // gives for the same bytes and path. The cast keeps both sides signed, as std::count returns a
  // signed number.
  EXPECT_EQ(std::count(bad.second.begin(), bad.second.end(), '\n'),
            static_cast<long>(media::checkLibrary(damagedLibrary(), (dir.path() / "bad.alb").string()).size()));
  // An unknown command exits with 2, apart from the 1 of a file with problems.
  EXPECT_EQ(runTool("frobnicate").first, 2);

  // pack: a folder with library.xml and its files.
  auto src = dir.path() / "src";
  writeFile(src / "library.xml", libraryXml("LibraryPacked", "<clip class=\"F\"/>", "<clip class=\"F\"><bitmap file=\"img/f.png\"/></clip>"));
  writeFile(src / "img/f.png", pngBytes());
  // The output goes into an out folder that this test does not create beforehand.
  auto packedRun = runTool("pack " + src.string() + " " + (dir.path() / "out/p.alb").string());
  EXPECT_EQ(packedRun.first, 0) << packedRun.second;
  // The packed file is read back by the tool's own list and check, so pack must write what the
  // other two commands accept.
  auto listed = runTool("list " + (dir.path() / "out/p.alb").string());
  EXPECT_EQ(listed.first, 0);
  EXPECT_NE(listed.second.find("root: library LibraryPacked"), std::string::npos) << listed.second;
  EXPECT_EQ(runTool("check " + (dir.path() / "out/p.alb").string()).first, 0);
}
