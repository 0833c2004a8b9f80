// The frame programs of the game's clips through the real player: cues through the controller and
// the sound service, picks on the run's random source, counted loops, ends heard by a waiting
// layerSprite command, and what a library file's faulty steps do.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "content/program_rig.h"
#include "platform/trace.h"
#include "player/media/manifest.h"

namespace vintrel::testing {
namespace {

// A macro, because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper only and the test would go on. The do/while makes it a single statement that
// takes a semicolon.
#define NEEDS_GAME()                                    \
  do {                                                  \
    if (!generatedGame()) {                             \
      GTEST_SKIP() << "the game is not generated";      \
    }                                                   \
  } while (0)

TEST(ClipProgram, CueSendsItsScriptAsABranchAndTheSoundStartsWithinIt) {
  NEEDS_GAME();
  ProgramRig r;
  platform::TraceCapture cap(platform::TraceLevel::Debug);
  // Forces a 0 out of the range 0 to 20. The queue has to be filled before the tick that runs
  // frame 1, since that is when the pick draws.
  r.random->queue = {ScriptedRandom::of(0, 0, 20)};  // frame 1: "Juega"
  auto clip = r.show("UlfJuega");
  // Counted after show and before the first tick, so the difference below is the cue's sound
  // alone.
  std::size_t sounds = r.effectsPlaying();
  r.frames(1);
  ASSERT_EQ(clip->currentFrame(), clip->frameOf("Juega"));
  ASSERT_EQ(clip->frameOf("Juega"), 11);
  ASSERT_EQ(r.log.size(), 1u);
  EXPECT_EQ(r.log[0].type, "vintrelScript");
  EXPECT_EQ(r.log[0].sender, "UlfJuega");
  EXPECT_EQ(r.log[0].frame, 11);
  EXPECT_EQ(r.log[0].script, cueText("lib/SoundsEp1.alb:PelotaSound"));
  EXPECT_TRUE(r.log[0].branch);
  // The clip keeps the text of its last cue, which is what an "again" step sends once more.
  EXPECT_EQ(clip->xml().value_or(""), cueText("lib/SoundsEp1.alb:PelotaSound"));
  EXPECT_EQ(r.effectsPlaying(), sounds + 1);
  EXPECT_EQ(r.processes(), 0u);  // the cue's branch ran and ended inside the dispatch
  EXPECT_TRUE(cap.contains("[Clip] UlfJuega frame 11: cue lib/SoundsEp1.alb:PelotaSound"));
  // Long enough to reach the program's next cue, which names a different sound.
  r.frames(20);
  ASSERT_EQ(r.scripts().size(), 2u);
  EXPECT_EQ(r.scripts()[1], cueText("lib/SoundsEp1.alb:PelotaSound2"));
}

TEST(ClipProgram, CueIsSilentUntilItsLibraryLoadsThenSoundsInEveryRoom) {
  NEEDS_GAME();
  ProgramRig r;
  platform::TraceCapture cap(platform::TraceLevel::Debug);
  r.load("lib/ExteriorCabana.alb");
  std::size_t before = r.effectsPlaying();
  r.show("Rapaz");  // 1: cue SoundsEp1b AleteoSound
  r.frames(1);
  // The script is sent even though its library is missing; only the sound stays out, and no
  // process is left waiting for it.
  ASSERT_EQ(r.scripts().size(), 1u);
  EXPECT_EQ(r.effectsPlaying(), before);
  EXPECT_EQ(r.processes(), 0u);
  // Once a room's list brought the library in, the cue sounds in a room that does not list it.
  r.enter("Otra");
  r.enter("Vacia");
  // Taken again because the room changes may have altered what is playing.
  before = r.effectsPlaying();
  r.show("Rapaz");
  r.frames(1);
  EXPECT_EQ(r.scripts().size(), 2u);
  EXPECT_EQ(r.effectsPlaying(), before + 1);
  int missing = 0;
  for (const auto& l : cap.lines())
    if (l.text.find("No sound at \"lib/SoundsEp1b.alb:AleteoSound\"") != std::string::npos) ++missing;
  // One report for two showings: the first found no sound, the second did. A count of 2 would mean
  // that the library had not stayed loaded.
  EXPECT_EQ(missing, 1);
}

TEST(ClipProgram, AgainBeforeAnyCueSendsAnEmptyScriptAndTheFrameGoesOn) {
  NEEDS_GAME();
  ProgramRig r;
  std::size_t before = r.effectsPlaying();
  auto clip = r.show("Eco");  // 1: again, cue; 3: again, stop
  r.frames(1);
  // Both steps of frame 1 send a script, but the first is empty, so two log entries stand against
  // one new sound.
  ASSERT_EQ(r.scripts().size(), 2u);
  EXPECT_EQ(r.scripts()[0], "(empty)");
  EXPECT_EQ(r.scripts()[1], cueText("lib/SoundsEp1.alb:PelotaSound"));
  EXPECT_EQ(r.effectsPlaying(), before + 1);
  r.frames(2);
  ASSERT_EQ(r.scripts().size(), 3u);
  // On frame 3 "again" has a cue to repeat and sends the one from frame 1.
  EXPECT_EQ(r.scripts()[2], cueText("lib/SoundsEp1.alb:PelotaSound"));
  EXPECT_EQ(r.effectsPlaying(), before + 2);
  EXPECT_FALSE(clip->isPlaying());
  EXPECT_EQ(r.processes(), 0u);
}

TEST(ClipProgram, AgainThenCueOnOneFrameStartTwoSoundsInOrder) {
  NEEDS_GAME();
  ProgramRig r;
  r.load("lib/EntradaPellimoor.alb,lib/SoundsEp1b.alb");
  auto clip = r.show("ViejoCuchillo1");  // 30: cue Punalada; 40: again, cue GritoViejo1; 82: end
  std::size_t before = r.effectsPlaying();
  // The first tick runs frame 1, so 40 ticks put the clip on frame 40.
  r.frames(40);
  ASSERT_EQ(clip->currentFrame(), 40);
  // Frame 30 gives the first entry; frame 40 gives the other two, the repeat before the new cue.
  ASSERT_EQ(r.scripts().size(), 3u);
  EXPECT_EQ(r.scripts()[0], cueText("lib/SoundsEp1b.alb:PunaladaSound"));
  EXPECT_EQ(r.scripts()[1], cueText("lib/SoundsEp1b.alb:PunaladaSound"));
  EXPECT_EQ(r.scripts()[2], cueText("lib/SoundsEp1b.alb:GritoViejo1Sound"));
  EXPECT_EQ(r.log[1].frame, 40);
  EXPECT_EQ(r.log[2].frame, 40);
  // A lower bound only, since the sound begun on frame 30 may or may not still be playing.
  EXPECT_GE(r.effectsPlaying(), before + 2);  // the stab and the scream play at once
  EXPECT_EQ(clip->xml().value_or(""), cueText("lib/SoundsEp1b.alb:GritoViejo1Sound"));
}

TEST(ClipProgram, AJumpToTheFrameTheClipIsOnOnlyPlays) {
  NEEDS_GAME();
  ProgramRig r;
  r.load("lib/TiendaCubertain.alb");
  r.random->queue = {ScriptedRandom::of(0, 0, 10)};  // frame 1 draws 0: frame 1, where it is
  auto clip = r.show("CubertainSuelo");
  // Taken after show, so the count starts before frame 1 runs. Entering frame 1 a second time
  // through the jump would run its pick again and make the difference 2.
  const int drawsBefore = r.random->draws;
  r.frames(1);
  EXPECT_EQ(r.random->draws - drawsBefore, 1);  // frame 1 was not entered again
  EXPECT_EQ(clip->currentFrame(), 1);
  EXPECT_TRUE(clip->isPlaying());
  // The jump must not hold the clip either: the next tick moves on to frame 2 without another
  // draw.
  r.frames(1);
  EXPECT_EQ(clip->currentFrame(), 2);
  EXPECT_EQ(r.random->draws - drawsBefore, 1);
}

// A draw forced at a frame, and the frame (or label) the clip stands on a tick later.
struct ForcedDraw {
  const char* library;
  const char* clip;
  int frame;               // where it draws
  std::vector<int> draws;  // values of the picks' ranges, in draw order
  int lo, hi;              // the range of the draws
  const char* expected;    // a label, or a frame number
};

TEST(ClipProgram, PicksTakeTheFirstEntryHoldingTheDrawTheElseOnlyWhenNoneDid) {
  NEEDS_GAME();
  // Neighbouring draws probe the edges of the ranges: for Novicio 9 gives "Mira", 10 "Baja" and 11
  // frame 1. For RataAnim on frame 9 a draw of 1 ends on 10, the very next frame, while 0 and 2
  // lead to 1 and 62.
  const std::vector<ForcedDraw> table = {
      {"EntradaConcurso", "Novicio", 1, {10}, 0, 20, "Baja"},
      {"EntradaConcurso", "Novicio", 1, {9}, 0, 20, "Mira"},
      {"EntradaConcurso", "Novicio", 1, {11}, 0, 20, "1"},
      {"celda", "RataAnim", 9, {1}, 0, 20, "10"},
      {"celda", "RataAnim", 9, {2}, 0, 20, "62"},
      {"celda", "RataAnim", 9, {0}, 0, 20, "1"},
      {"celda", "RataAnim", 61, {3}, 0, 20, "1"},
      {"celda", "RataAnim", 61, {2}, 0, 20, "62"},
      {"Encrucijada", "PepEspadaPreparado", 19, {3}, 0, 40, "17"},
      {"Encrucijada", "PepEspadaPreparado", 32, {2}, 0, 40, "33"},
      {"Encrucijada", "PepEspadaPreparado", 50, {40}, 0, 40, "48"},
      {"Encrucijada", "PepEspadaPreparado", 50, {1}, 0, 40, "21"},
      {"SuiteMarquesalInterior", "GuyRest", 20, {0}, 0, 15, "20"},
      {"SuiteMarquesalInterior", "GuyRest", 20, {7}, 0, 15, "Despierto"},
      {"SuiteMarquesalInterior", "GuyRest", 31, {0}, 0, 15, "1"},
      {"SuiteMarquesalInterior", "GuyRest", 31, {1}, 0, 15, "31"},
      {"Porkir", "PorqueroSinPalo", 1, {10, 2}, 0, 10, "1"},
      {"Porkir", "PorqueroSinPalo", 1, {10, 0}, 0, 10, "MuevePierna"},
      {"Porkir", "PorqueroSinPalo", 1, {4}, 0, 10, "Quieto"},
      {"MolinoExterior", "Perro", 35, {0}, 0, 5, "1"},
      {"MolinoExterior", "Perro", 35, {1}, 0, 5, "pestanea"},
      {"MolinoExterior", "Perro", 35, {4}, 0, 5, "babea"},
  };
  ProgramRig r;
  r.load("lib/EntradaConcurso.alb,lib/celda.alb,lib/Encrucijada.alb,lib/SuiteMarquesalInterior.alb,lib/Porkir.alb,"
         "lib/MolinoExterior.alb");
  for (const auto& row : table) {
    // Names the row in a failure message, as all rows fail on the same lines.
    SCOPED_TRACE(std::string(row.clip) + " frame " + std::to_string(row.frame) + " draw " + std::to_string(row.draws[0]));
    // Drops values a failed row left unused, which would shift the draws of the rows after it.
    r.random->queue.clear();
    auto force = [&] {
      for (int v : row.draws) r.random->queue.push_back(ScriptedRandom::of(v, row.lo, row.hi));
      // PorqueroSinPalo's second pick draws over 0-2.
      if (row.draws.size() > 1) r.random->queue.back() = ScriptedRandom::of(row.draws[1], 0, 2);
    };
    // The moment of forcing depends on the frame. Frame 1 draws in the first tick, so its values
    // must be queued before that; for a later frame they are queued after it, or a draw on frame 1
    // would use them up.
    if (row.frame == 1) force();
    auto clip = r.show(row.clip);
    ASSERT_TRUE(clip);
    r.frames(1);  // frame 1's program (other rows: with the fallback draw, the top of its range)
    if (row.frame != 1) {
      force();
      clip->gotoAndPlay(row.frame);
      r.frames(1);
    }
    // frameOf takes labels and digits alike, so "Baja" and "62" both become frame numbers. The
    // assertion stops a misspelt label before the comparison.
    const int expected = clip->frameOf(row.expected);
    ASSERT_GT(expected, 0) << row.expected;
    EXPECT_EQ(clip->currentFrame(), expected);
    // An empty queue proves that the program drew at least as often as the row lists, for instance
    // twice for {10, 2}.
    EXPECT_TRUE(r.random->queue.empty());
    // The clip has to leave the stage, or it would go on ticking and could take the draws meant
    // for the next row.
    r.socket->removeChild(clip.get());
  }
}

// Counts the entries of a frame of one instance.
struct Entries {
  int count = 0;
  // The script holds a pointer to this object, so the counter must stay in place and outlive the
  // clip's ticks. That is why each block below removes the clip before its counters go out of
  // scope.
  void on(content::ProgramClip& clip, int frame) {
    clip.addFrameScript(frame, [this](platform::MovieClip&) { ++count; });
  }
};

TEST(ClipProgram, CountedLoopsJumpBackAsOftenAsTheirBoundSays) {
  NEEDS_GAME();
  ProgramRig r;
  r.load("lib/Lavandera.alb,lib/FugaPrevia.alb");
  {  // CorbiskDuerme: frames 2 to 34 run four times before the timeline goes on.
    auto clip = r.show("CorbiskDuerme");
    Entries second, first;
    second.on(*clip, 2);
    r.frames(1);
    // Added after the first tick, so the opening pass through frame 1 is not counted and a count
    // of 1 means that the clip came back round.
    first.on(*clip, 1);
    // The bound turns an endless loop into a failed check. Four passes over 33 frames take 132
    // ticks, well under 400.
    for (int i = 0; i < 400 && first.count == 0; ++i) r.frames(1);
    EXPECT_EQ(first.count, 1);
    // One entry by playing on from frame 1 and three by jumping back.
    EXPECT_EQ(second.count, 4);
    r.socket->removeChild(clip.get());
  }
  {  // LavanderaLavaLimpio: six jumps back to "Frota", then frame 1 on the seventh arrival.
    // A draw of 1 sends frame 1 to "Frota", where the counted loop starts.
    r.random->queue = {ScriptedRandom::of(1, 0, 20)};
    auto clip = r.show("LavanderaLavaLimpio");
    Entries at44, first;
    at44.on(*clip, 44);
    r.frames(1);
    ASSERT_EQ(clip->currentFrame(), clip->frameOf("Frota"));
    first.on(*clip, 1);
    for (int i = 0; i < 400 && first.count == 0; ++i) r.frames(1);
    EXPECT_EQ(first.count, 1);
    // Six arrivals at frame 44 jump back and the seventh leaves the loop.
    EXPECT_EQ(at44.count, 7);
    r.socket->removeChild(clip.get());
  }
  {  // VolanteMira: "respira" runs six times, then the clip ends on frame 97.
    auto clip = r.show("VolanteMira");
    Entries respira;
    respira.on(*clip, clip->frameOf("respira"));
    r.log.clear();
    // No jump ends this clip: the loop waits until it stops by itself, with 1000 ticks as the
    // limit.
    for (int i = 0; i < 1000 && clip->isPlaying(); ++i) r.frames(1);
    EXPECT_EQ(respira.count, 6);
    EXPECT_EQ(clip->currentFrame(), 97);
    int ends = 0, cues = 0;
    for (const auto& l : r.log) {
      // Each comparison adds 0 or 1, so the sums count the entries of that type.
      ends += l.type == "vintrelAnimComplete";
      cues += l.type == "vintrelScript";
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(cues, 6);  // the silent cue of frame 65 on every pass
    r.socket->removeChild(clip.get());
  }
}

TEST(ClipProgram, AsesinatoStabsExactlyTwentyTimesAndReleasesItsWaitAfterTheLastCue) {
  NEEDS_GAME();
  ProgramRig r("Sala");
  // Several seeds, because the number of stabs must not depend on what the picks draw on the way.
  for (int seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Honest draws from a seeded source.
    r.rig().runtime().setRandom(std::make_unique<platform::RandomSource>(seed));
    // The runtime now draws from the seeded source, so the pointer to the scripted one is cleared;
    // nothing after this may use it.
    r.random = nullptr;
    // The cache command stands behind the wait and writes "Fin" only once the wait is released.
    // Its value is the seed, so what the previous round left there can't end this one early.
    r.run("<script><layerSprite target=\"combate\" animFrame=\"asesinato\" waitForComplete=\"1\"/>"
          "<cache field=\"Fin\" value=\"" + std::to_string(seed) + "\"/></script>");
    auto clip = r.inLayer("combate", "Asesinato");
    ASSERT_TRUE(clip);
    Entries at37;
    at37.on(*clip, 37);
    r.log.clear();
    for (int i = 0; i < 5000 && r.var("Fin") != std::to_string(seed); ++i) {
      r.frames(1);
      // As long as the wait holds, the clip must not be seen on its last frame: reaching 69 and
      // releasing the wait have to fall in the same tick.
      if (r.var("Fin") != std::to_string(seed)) EXPECT_NE(clip->currentFrame(), 69);
    }
    EXPECT_EQ(r.var("Fin"), std::to_string(seed));
    EXPECT_EQ(clip->currentFrame(), 69);
    EXPECT_EQ(at37.count, 21);  // 20 jumps, then it plays on
    // The last two entries show the order: the final cue is sent first, then the completion that
    // frees the script.
    ASSERT_GE(r.log.size(), 2u);
    EXPECT_EQ(r.log[r.log.size() - 2].script, cueText("lib/Sonido.alb:Cae2Sound"));
    EXPECT_EQ(r.log.back().type, "vintrelAnimComplete");
    // The layer has to show something else before the next seed, because asking for the frame
    // already shown would not start the clip again.
    r.run("<script><layerSprite target=\"combate\" animFrame=\"rest\"/></script>");
    r.frames(1);
  }
}

TEST(ClipProgram, RanaCroaDerCroaksEitherSoundAboutHalfTheTime) {
  NEEDS_GAME();
  ProgramRig r;
  r.load("lib/SuiteMarquesalExterior.alb");
  r.random->alternate = true;  // frame 1 always draws 0 ("croa"), frame 7 draws honestly
  auto clip = r.show("RanaCroaDer");
  r.log.clear();
  // Allows 13 ticks for each of about 400 croaks; the check for 350 leaves room for rounds that
  // take longer.
  r.frames(13 * 400);
  int one = 0, two = 0, other = 0;
  for (const auto& s : r.scripts()) {
    if (s == cueText("lib/SoundsEp1.alb:Rana1Sound")) ++one;
    else if (s == cueText("lib/SoundsEp1.alb:Rana2Sound")) ++two;
    else ++other;
  }
  EXPECT_EQ(other, 0);
  EXPECT_GE(one + two, 350);
  // For 400 fair draws the share has a standard deviation of sqrt(0.25 / 400) = 0.025, so 0.08 is
  // about three of them: a fair pick seldom misses, a lopsided one does.
  EXPECT_NEAR(static_cast<double>(one) / (one + two), 0.5, 0.08);
  // The field holds the name of the last sound picked, from which the cue is put together.
  EXPECT_TRUE(clip->text("archivo") == "Rana1Sound" || clip->text("archivo") == "Rana2Sound");
}

TEST(ClipProgram, AnEndReleasesOnlyTheWaitOnItsOwnLayer) {
  NEEDS_GAME();
  ProgramRig r("Sala");
  platform::TraceCapture cap(platform::TraceLevel::Debug);
  // Layer "b" waits on a clip whose end does not come during the test, so anything that sets
  // "FinB" would be a release by the wrong layer.
  r.run("<script><layerSprite target=\"b\" animFrame=\"rest\" waitForComplete=\"1\"/>"
        "<cache field=\"FinB\" value=\"1\"/></script>");
  r.run("<script><layerSprite target=\"a\" animFrame=\"manipula\" waitForComplete=\"1\"/>"
        "<cache field=\"FinA\" value=\"1\"/></script>");
  auto clip = r.inLayer("a", "Manipula");
  ASSERT_TRUE(clip);
  // One tick short of the end: on frame 32 the wait must still hold, and the next tick both stops
  // the clip and frees the script.
  r.frames(32);
  EXPECT_EQ(clip->currentFrame(), 32);
  EXPECT_EQ(r.var("FinA"), "");
  r.frames(1);
  EXPECT_EQ(clip->currentFrame(), 33);
  EXPECT_FALSE(clip->isPlaying());
  EXPECT_EQ(r.var("FinA"), "1");
  EXPECT_TRUE(cap.contains("[Clip] Manipula frame 33: end"));
  r.frames(40);
  EXPECT_EQ(r.var("FinB"), "");
  // Asking again for the frame the puppet shows restarts nothing and never completes.
  r.run("<script><layerSprite target=\"a\" animFrame=\"manipula\" waitForComplete=\"1\"/>"
        "<cache field=\"Otra\" value=\"1\"/></script>");
  // More than twice the clip's 33 frames, enough for a restarted clip to reach its end and set
  // "Otra".
  r.frames(80);
  EXPECT_EQ(r.var("Otra"), "");
  // The same object as before, so the clip was not built anew.
  EXPECT_EQ(r.inLayer("a", "Manipula"), clip);
}

TEST(ClipProgram, APickUpGoesOnAtTheEndOfTheAvatarsCoger) {
  NEEDS_GAME();
  ProgramRig r;
  r.run("<script><layerSprite target=\"_avatar\" animFrame=\"coger\" waitForComplete=\"1\"/>"
        "<cache field=\"Cogido\" value=\"1\"/></script>");
  auto clip = r.inLayer("_avatar", "Coger");
  ASSERT_TRUE(clip);
  // The clip ends on frame 19: 18 ticks leave the script waiting and one more releases it.
  r.frames(18);
  EXPECT_EQ(r.var("Cogido"), "");
  r.frames(1);
  EXPECT_EQ(clip->currentFrame(), 19);
  EXPECT_EQ(r.var("Cogido"), "1");
}

TEST(ClipProgram, AScriptThatChangesTheFrameInsideTheEndsDispatchStopsTheClip) {
  NEEDS_GAME();
  ProgramRig r("Sala");
  r.run("<script><layerSprite target=\"a\" animFrame=\"manipula\" waitForComplete=\"1\"/>"
        "<layerSprite target=\"a\" animFrame=\"rest\"/><cache field=\"Fin\" value=\"1\"/></script>");
  // Held weakly, because the script replaces this clip while its end is being announced; an owning
  // pointer would keep it alive and hide whether it was let go.
  std::weak_ptr<content::ProgramClip> clip = r.inLayer("a", "Manipula");
  ASSERT_FALSE(clip.expired());
  r.log.clear();
  auto fromManipula = [&] {
    std::vector<std::string> out;
    for (const auto& l : r.log)
      if (l.sender == "Manipula") out.push_back(l.type);
    return out;
  };
  // The tick that reaches frame 33 does everything at once: the end releases the wait, and the
  // next command puts "rest" in the clip's place before the dispatch returns.
  r.frames(33);
  EXPECT_EQ(r.var("Fin"), "1");
  EXPECT_TRUE(clip.expired() || clip.lock()->isDiscarded());
  EXPECT_EQ(fromManipula(), std::vector<std::string>{"vintrelAnimComplete"});
  r.frames(5);
  // Still one entry after five more ticks: the replaced clip sends nothing further.
  EXPECT_EQ(fromManipula().size(), 1u);
  EXPECT_FALSE(r.inLayer("a", "Manipula"));
}

TEST(ClipProgram, AStateWithACachedBitmapHaltsTheClipsOfItsImage) {
  NEEDS_GAME();
  ProgramRig r("Sala");
  r.random->fallback = 0.0;  // every draw 0: Ulf would play at once
  r.frames(5);
  r.run("<script><layer target=\"_current:ulfCache\" state=\"cacheada\"/></script>");
  auto cached = r.inLayer("ulfCache", "UlfJuega");
  ASSERT_TRUE(cached);
  // Cleared once the state is set, so only what the clips send afterwards is checked.
  r.log.clear();
  r.frames(200);
  // Compares the clip itself, not its name: both layers show an "UlfJuega", so the sender could
  // not tell them apart.
  for (const auto& l : r.log) EXPECT_NE(l.target, cached.get()) << "the cached layer's clip still plays";
  EXPECT_FALSE(cached->isPlaying());
  auto live = r.inLayer("ulf", "UlfJuega");
  ASSERT_TRUE(live);
  // The counterpart in the uncached layer has left frame 1. This shows that the draws do set such
  // a clip going, so the cached one is held and not merely idle.
  EXPECT_NE(live->currentFrame(), 1);
}

TEST(ClipProgram, FaultyStepsAreReportedAndLeftOutTheRestRuns) {
  NEEDS_GAME();
  ProgramRig r;
  platform::TraceCapture cap(platform::TraceLevel::Debug);
  std::size_t before = r.effectsPlaying();
  auto clip = r.show("Roto");
  r.frames(3);
  // Both good cues run in order, so a faulty step costs only itself and not the rest of the
  // program.
  EXPECT_EQ(r.scripts(), (std::vector<std::string>{cueText("lib/SoundsEp1.alb:CogerSound"),
                                                   cueText("lib/SoundsEp1.alb:GolpeMesaSound")}));
  EXPECT_EQ(r.effectsPlaying(), before + 2);
  EXPECT_EQ(clip->currentFrame(), 3);  // the jump to a missing label did nothing
  EXPECT_TRUE(cap.containsSubstring("frame label \"ninguna\" not found"));

  // The loader's own report, line by line.
  std::ifstream in(std::string(VINTREL_FIXTURES) + "/programs/lib/Programas/library.xml");
  // The extra parentheses keep this from being read as the declaration of a function.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Parses the library's source directly, because the reports checked below carry line numbers of
  // library.xml; editing that fixture moves them.
  auto m = media::parseManifest(text);
  ASSERT_TRUE(m);
  std::vector<std::string> problems;
  for (const auto& p : m->problems) problems.push_back(p.describe());
  auto has = [&](const std::string& part) {
    return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("library.xml:20: unknown program step <bogus>"));
  EXPECT_TRUE(has("library.xml:21: <pick> from=\"5\" to=\"1\" is no range"));
  EXPECT_TRUE(has("library.xml:22: <set> field=\"no es\" is no plain word"));
  EXPECT_TRUE(has("runs no method \"Falta\""));
}

TEST(ClipProgram, ProgramsInAFormatOneFileAreLeftOut) {
  auto m = media::parseManifest(
      "<library format=\"1\" root=\"library\" class=\"L\"><clip class=\"C\" frames=\"2\">"
      "<program><frame n=\"1\"><stop/></frame></program></clip></library>");
  ASSERT_TRUE(m);
  ASSERT_EQ(m->clips.size(), 1u);
  // The clip itself is kept and only its program is dropped, with a single problem reported.
  EXPECT_FALSE(m->clips[0].program);
  ASSERT_EQ(m->problems.size(), 1u);
  EXPECT_EQ(m->problems[0].text, "<program> needs format 2; left out");
}

// The counts of `vintrel-alb programs` over the movies of the game, as the three groups of
// movies add up.
TEST(ClipProgram, TheGamesProgramsAddUpPerGroupOfMovies) {
  NEEDS_GAME();
  const std::string lib = std::string(VINTREL_BINARY_DIR) + "/game/lib/";
  // The expected sums of one group. The three groups add up to the combined line at the end: 62 +
  // 59 + 24 = 145 clips, 23 + 8 + 4 = 35 ends, 5 + 10 + 3 = 18 halts and 21 + 25 + 15 = 61 picks,
  // so a change to one movie has to be entered in both places.
  struct Group {
    std::vector<const char*> movies;
    int clips, ends, halts, picks;
  };
  const std::vector<Group> groups = {
      {{"AltoIglesia", "Antojo", "AyudaLib", "Barra", "CampoJustas", "celda", "Chimenea", "Cuadras", "CuevaExterior",
        "Dulce", "Encrucijada", "EntradaPellimoor", "EntradaConcurso", "ExteriorCabana", "FugaPrevia"},
       62, 23, 5, 21},
      {{"InteriorCueva", "IntroRataCautiva", "Justa", "Lavandera", "Mapa", "MolineroSonambulo", "MolinoExterior", "Ninfa",
        "Ofrendas", "OjosCastores", "Pasillo", "PasilloPrevia", "corbisk", "CorbiskDulce", "corbiskLee", "PitoFragua",
        "Porkir"},
       59, 8, 10, 25},
      {{"Presa", "Puente", "Pulso", "RataMermelada", "SuiteMarquesalExterior", "SuiteMarquesalInterior",
        "TiendaCubertain", "TiendasConcursantes", "VentanaCuadras"},
       24, 4, 3, 15},
  };
  std::string all;
  for (const auto& g : groups) {
    std::string cmd = std::string(VINTREL_BINARY_DIR) + "/vintrel-alb programs";
    for (const char* m : g.movies) cmd += " " + lib + m + ".alb";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(::pclose(p), 0) << out;
    // Takes the last "total: " in the output, past whatever is listed for the single movies.
    auto total = out.substr(out.rfind("total: "));
    int clips, frames, cues, agains, ends, halts, picks;
    // sscanf gives the number of values it filled, so anything but 7 means that the line has
    // another form. Frames, cues and agains are read only to get past them; the combined line
    // checks those.
    ASSERT_EQ(std::sscanf(total.c_str(), "total: %d clips, %d frames, %d cues, %d agains, %d ends, %d halts, %d picks",
                          &clips, &frames, &cues, &agains, &ends, &halts, &picks),
              7)
        << total;
    EXPECT_EQ(clips, g.clips) << total;
    EXPECT_EQ(ends, g.ends) << total;
    EXPECT_EQ(halts, g.halts) << total;
    EXPECT_EQ(picks, g.picks) << total;
    // Collects every movie for the closing run over all groups together.
    for (const char* m : g.movies) all += " " + lib + m + ".alb";
  }
  FILE* p = ::popen((std::string(VINTREL_BINARY_DIR) + "/vintrel-alb programs" + all).c_str(), "r");
  ASSERT_TRUE(p);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  EXPECT_NE(out.find("total: 145 clips, 426 frames, 109 cues, 21 agains, 35 ends, 18 halts, 61 picks\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace vintrel::testing
