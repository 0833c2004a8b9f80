// The catalogues' frame program notation as the library generator reads it: the forms the game's
// tables use become the library format's program, and a bad text fails the build naming the
// library, the clip and the text.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/program_rig.h"
#include "media/media_fixtures.h"
#include "platform/files.h"
#include "player/media/library_file.h"
#include "player/media/symbol_space.h"

namespace vintrel::testing {
namespace {

namespace fs = std::filesystem;

// Lets the test skip, not fail, in a build tree without the generator.
bool haveGenerator() { return fs::exists(fs::path(VINTREL_BINARY_DIR) / "vintrel-gen-libs"); }

// Generates one catalogue holding a puppet and the program entry; status and output.
std::pair<int, std::string> generate(const MediaTempDir& dir, const std::string& entry) {
  // The entry must stay on the third line of the file, after the catalogue and the puppet: the
  // test below expects messages that begin with "Mala.xml:3:".
  writeFile(dir.path() / "cat" / "Mala.xml",
            "<catalogue file=\"lib/Mala.alb\" class=\"LibraryMala\">\n  <clip class=\"MalaPuppet\" puppet=\"rest:1\"/>\n  " +
                entry + "\n</catalogue>\n");
  return runBuiltTool("vintrel-gen-libs", (dir.path() / "cat").string() + " " + (dir.path() / "out").string());
}

TEST(ProgramNotation, ABadProgramFailsTheBuildNamingLibraryClipAndText) {
  if (!haveGenerator()) GTEST_SKIP() << "vintrel-gen-libs is not built";
  struct Case {
    const char* program;
    const char* says;
  };
  // Each row pairs a program with a part of the message it must cause. In the pick rows, 5-1 runs
  // downwards and 7 lies outside 0-5; in the `while` row, a value of exactly 3 is neither below
  // nor above 3.
  const Case cases[] = {
      {"1: jump 3", "unknown action \"jump\""},
      {"1: go \"Nada\"", "label \"Nada\" is not on the clip's timeline"},
      {"1: pick 5-1: 2 frame 1", "a reversed range"},
      {"1: pick 0-5: 7 frame 1", "a value outside the pick's range"},
      {"1: while `i` is below 3: add 1, go 2; above 3: go 1", "does not answer the test"},
      {"1: cue SoundsEp1", "expected a symbol"},
      {"1: `no valido` = 1", "is no plain field name"},
      {"0: stop", "frames count from 1"},
      {"1: pick B", "no method"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // A new folder for each case, so the check for the absent library cannot meet a file from an
    // earlier one.
    MediaTempDir dir;
    auto [status, out] = generate(dir, std::string("<program clip=\"Roto\" frames=\"10\">") + c.program + "</program>");
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("Mala.xml:3: lib/Mala.alb, clip Roto: "), std::string::npos) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find(c.program), std::string::npos) << out;
    // One bad entry stops the whole library from being written, although the puppet beside it is
    // well formed.
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "lib" / "Mala.alb"));
  }
  MediaTempDir dir;
  auto [status, out] = generate(dir, "<program clip=\"Largo\" frames=\"10\">12: stop</program>");
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("frame 12 lies beyond the timeline of 10 frames in \"12: stop\""), std::string::npos) << out;
}

// The program the generator wrote for a clip of the game.
std::shared_ptr<const media::ProgramDef> programOf(const std::string& file, const std::string& clip) {
  // Null stands for every failure alike: an unreadable file, a library that does not open, an
  // unknown clip or a clip without a program. Callers therefore assert the result before they use
  // it.
  platform::FileReadError why;
  auto bytes = platform::readRegularFile(fs::path(VINTREL_BINARY_DIR) / "game" / "lib" / file, 0, &why);
  if (!bytes) return nullptr;
  auto opened = media::openLibrary(*bytes, "lib/" + file, media::SymbolSpace::create());
  const media::ClipDef* def = opened.ok ? opened.manifest->findClip(clip) : nullptr;
  // The program is shared, so it outlives `opened` and the manifest it was found in.
  return def ? def->program : nullptr;
}

TEST(ProgramNotation, TheHardFormsOfTheGamesTablesBecomeTheirSteps) {
  // The programs are read from the game's generated libraries in the build folder, so without them
  // there is nothing to test.
  if (!generatedGame()) GTEST_SKIP() << "the game is not generated";
  using Op = media::ProgramStep::Op;
  {  // A pick of two cues keeps its draw in `contador` and the symbol in `archivo`, and cues once.
    auto p = programOf("SuiteMarquesalExterior.alb", "RanaCroaDer");
    ASSERT_TRUE(p);
    const auto& f7 = *std::find_if(p->frames.begin(), p->frames.end(), [](const auto& f) { return f.frame == 7; });
    ASSERT_EQ(f7.steps.size(), 2u);
    EXPECT_EQ(f7.steps[0].op, Op::Pick);
    EXPECT_EQ(f7.steps[0].field, "contador");
    // Two choices give one case, not two: the last choice becomes the else branch.
    ASSERT_EQ(f7.steps[0].cases.size(), 1u);
    EXPECT_EQ(f7.steps[0].cases[0].steps[0].text, "Rana1Sound");
    EXPECT_EQ(f7.steps[0].elseSteps[0].text, "Rana2Sound");
    EXPECT_EQ(f7.steps[1].op, Op::Cue);
    // The cue names a field, not a fixed symbol, so one step after the pick plays whichever name
    // the draw stored.
    EXPECT_EQ(f7.steps[1].field, "archivo");
  }
  {  // The named pick's 0 alternates the thrower by `turno`, in parentheses.
    auto p = programOf("EntradaPellimoor.alb", "DulceYViejoJuegan");
    ASSERT_TRUE(p);
    const media::ProgramMethod* a = p->findMethod("A");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->steps.size(), 1u);
    const auto& pick = a->steps[0];
    EXPECT_TRUE(pick.field.empty());  // kept only while it runs
    // Three cases and an else branch; the case for 0 comes first and holds the test of `turno`.
    ASSERT_EQ(pick.cases.size(), 3u);
    const auto& test = pick.cases[0].steps.at(0);
    EXPECT_EQ(test.op, Op::If);
    EXPECT_EQ(test.field, "turno");
    // Only the last step of each branch is looked at, the jump to the thrower's label; other steps
    // may stand before it.
    EXPECT_EQ(test.thenSteps.back().target, "viejoTira");
    EXPECT_EQ(test.elseSteps.back().target, "dulceTira");
    EXPECT_EQ(pick.elseSteps.at(0).target, "inicio");
  }
  {  // Asesinato's frame 37: again, then the counted pick; nothing at 20.
    auto p = programOf("PasilloPrevia.alb", "Asesinato");
    ASSERT_TRUE(p);
    const auto& f37 = *std::find_if(p->frames.begin(), p->frames.end(), [](const auto& f) { return f.frame == 37; });
    ASSERT_EQ(f37.steps.size(), 2u);
    EXPECT_EQ(f37.steps[0].op, Op::Again);
    const auto& w = f37.steps[1];
    EXPECT_EQ(w.op, Op::If);
    EXPECT_EQ(w.test, media::ProgramStep::Test::Below);
    EXPECT_EQ(w.number, 20);
    ASSERT_EQ(w.thenSteps.size(), 2u);
    // The count goes up before the pick. At 19 the test still passes and the count becomes 20, so
    // the next pass does nothing.
    EXPECT_EQ(w.thenSteps[0].op, Op::Add);
    EXPECT_EQ(w.thenSteps[0].field, "punaladas");
    EXPECT_EQ(w.thenSteps[1].op, Op::Pick);
    EXPECT_TRUE(w.elseSteps.empty());
  }
  {  // FugaPrevia's gated cue: every fourth pass.
    auto p = programOf("FugaPrevia.alb", "VolanteRest");
    ASSERT_TRUE(p);
    const auto& f29 = *std::find_if(p->frames.begin(), p->frames.end(), [](const auto& f) { return f.frame == 29; });
    const auto& gate = f29.steps.at(0);
    EXPECT_EQ(gate.op, Op::If);
    EXPECT_EQ(gate.test, media::ProgramStep::Test::Is);
    EXPECT_EQ(gate.thenSteps.back().op, Op::Cue);
    // A pass that does not cue adds to the counter instead, which is what brings the gate round.
    EXPECT_EQ(gate.elseSteps.at(0).op, Op::Add);
    EXPECT_EQ(gate.elseSteps.at(0).field, "contador");
  }
}

TEST(ProgramNotation, EachFileFindsItsOwnNestedClipOfASharedName) {
  if (!generatedGame()) GTEST_SKIP() << "the game is not generated";
  ProgramRig r;
  r.load("lib/Cuadras.alb,lib/FugaPrevia.alb");
  // FugaPrevia's puppet holds FugaPrevia's VolanteRest (with `contador`), though Cuadras loaded first.
  auto* lib = dynamic_cast<media::GameLibrary*>(r.rig().registry().library());
  ASSERT_TRUE(lib);
  // Both puppets nest a clip called VolanteRest, so a lookup by name alone would give one of them
  // the other file's clip.
  for (const auto& [host, movie] : {std::pair{"VolantePuppetFuga", "FugaPrevia"}, std::pair{"VolanteCuadraPuppet", "Cuadras"}}) {
    SCOPED_TRACE(movie);
    auto image = lib->getClipByAddress(std::string("lib/") + movie + ".alb:" + host);
    auto* clip = dynamic_cast<platform::MovieClip*>(image.get());
    ASSERT_TRUE(clip);
    // The search sees only the children present on the current frame, so the puppet must stand on
    // "rest5" before it starts.
    clip->gotoAndStop(clip->frameOf("rest5"));
    auto rest = ProgramRig::find(*clip, "VolanteRest");
    ASSERT_TRUE(rest);
    // The label "Muerde" tells the two clips apart: it must be found in the one from Cuadras and
    // be absent from the one from FugaPrevia.
    EXPECT_EQ(rest->frameOf("Muerde") > 0, std::string(movie) == "Cuadras");
  }
}

TEST(ProgramNotation, TurnoAlternatesTheThrower) {
  if (!generatedGame()) GTEST_SKIP() << "the game is not generated";
  ProgramRig r;
  r.load("lib/EntradaPellimoor.alb");
  auto clip = r.show("DulceYViejoJuegan");
  r.frames(1);
  std::vector<std::string> throwers;
  for (int i = 0; i < 3; ++i) {
    // Gives 0.5/11, about 0.045, the middle of the first of eleven equal bands, so the pick from
    // 0-10 draws 0. Assigning the queue also drops any value left from the round before.
    r.random->queue = {ScriptedRandom::of(0, 0, 10)};
    // Each throw leaves the clip on the thrower's label, so every round has to go back to frame 19
    // to draw again.
    clip->gotoAndPlay(19);
    r.frames(1);
    throwers.push_back(clip->currentLabel());
  }
  // Three rounds show that the turn changes over and also changes back.
  EXPECT_EQ(throwers, (std::vector<std::string>{"viejoTira", "dulceTira", "viejoTira"}));
  // Now 1.5/11, about 0.136, which draws 1 and so leads to talk instead of a throw.
  r.random->queue = {ScriptedRandom::of(1, 0, 10)};
  clip->gotoAndPlay(19);
  r.frames(1);
  EXPECT_EQ(clip->currentLabel(), "viejoHabla");
  EXPECT_EQ(clip->number("turno"), 1);  // the other values leave the turn alone
}

}  // namespace
}  // namespace vintrel::testing
