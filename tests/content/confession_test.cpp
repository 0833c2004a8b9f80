// The confession cutscene through the real player (see cutscene_rig.h): the start by the status
// variable, the cue order, each line's timing and scripts, lines without voice, unloading, and
// cue files with gaps, empty cues or nothing at all.
#include <gtest/gtest.h>

#include "content/cutscene_rig.h"

using namespace vintrel;
using namespace vintrel::testing;
using content::DialogueConfesion;

namespace {

// Sent at the start of a line just before its voice, so each line puts two entries in the log at
// the same moment. The tests compare these scripts whole, down to spaces and semicolons.
const char* const REST = "layerSprite Pater rest; layerSprite Corbisk rest";
const char* const CUE_END =
    "layerSprite Pater escandaliza; layerSprite Corbisk rest; layer _current:EvangelioMateo activo";
const char* const PAUSE_END = "layer _current:EvangelioMateo main";
// A prefix: the line's sound number follows it, or "Nadie" when that number is -1.
const char* const VOICE = "voice lib/AltarIglesia.alb:DialogoConfesion";

// Sound numbers 0, 1 and 2 differ across the cues, so a voice entry in the log tells which line is
// playing. Each speaker has a colour of their own for the pixel checks.
std::string twoCues() {
  return cueFile({{"1", {{"Corbisk", 0, "0xffff00", "Perdóneme, padre"}, {"Pater", 1, "0xCC6600", "Habla, hijo"}}},
                  {"2", {{"Corbisk", 2, "0xffff00", "He pecado"}}}});
}

// Whether the speech box shows a pixel of the given kind.
bool boxShows(platform::Renderer& r, bool (*kind)(int, int, int)) {
  for (int y = 600; y < 680; ++y)
    for (int x = 140; x < 700; ++x) {
      std::uint32_t p = r.getPixel32(x, y);
      // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xCC6600 reaches the
      // predicate as 204, 102, 0.
      if (kind((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) return true;
    }
  return false;
}
// The green bounds keep the two predicates apart: yellow needs more than 200, orange less than
// 130, so no pixel satisfies both.
bool yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 90; }
bool orange(int r, int g, int b) { return r > 180 && g > 70 && g < 130 && b < 60; }

// The script must match exactly, while its time may be off by up to 50 ms, since scripts go out on
// frames and not on the exact millisecond.
void expectNear(const std::pair<double, std::string>& got, double ms, const std::string& what) {
  EXPECT_EQ(got.second, what);
  EXPECT_NEAR(got.first, ms, 50) << what;
}

}  // namespace

TEST(Confession, StatusTwoPlaysCueOneFirstThenTheRestInOrderAndWraps) {
  CutsceneRig rig(twoCues(), "2");
  auto symbol = rig.show();
  rig.until(1, 5000);
  ASSERT_FALSE(rig.log.empty());
  // The symbol keeps the value it started with, although the variable has already moved to "3". A
  // later showing would therefore take the drawn start tested further down.
  EXPECT_EQ(rig.symbol->status(), "2");
  EXPECT_EQ(rig.controller().getCacheVar("EntrarIglesia"), "3");
  EXPECT_EQ(symbol->maxCue(), 2);
  EXPECT_EQ(symbol->currentFrame(), 40);
  EXPECT_FALSE(symbol->isPlaying());

  rig.until(3);
  rig.frames(16);  // the box has faded in
  EXPECT_TRUE(boxShows(rig.renderer(), yellow));
  rig.until(13, 40000);
  auto got = rig.since(0);
  ASSERT_GE(got.size(), 13u);
  expectNear(got[0], 0, REST);
  expectNear(got[1], 0, std::string(VOICE) + "0");
  expectNear(got[2], 500, "layerSprite Corbisk speak");
  expectNear(got[3], 1000, REST);  // the first voice lasts 1000 ms
  expectNear(got[4], 1000, std::string(VOICE) + "1");
  expectNear(got[5], 1500, "layerSprite Pater speak");
  // The second line begins at 1000 and its voice lasts 1500 ms, which puts the cue's end at 2500.
  // The pause then takes 6000 ms, and cue 2 begins at 8500 in the same moment as the pause's
  // closing script.
  expectNear(got[6], 2500, CUE_END);
  expectNear(got[7], 8500, PAUSE_END);
  expectNear(got[8], 8500, REST);  // cue 2
  expectNear(got[9], 8500, std::string(VOICE) + "2");
  // This voice lasts 500 ms, as long as the wait before the speaking pose, so both scripts fall at
  // 9000. Their order still matters: the pose goes out before the cue's end.
  expectNear(got[10], 9000, "layerSprite Corbisk speak");
  expectNear(got[11], 9000, CUE_END);
  expectNear(got[12], 15000, PAUSE_END);
  rig.until(14);
  EXPECT_EQ(rig.log[13].what, REST);  // cue 1 again
  rig.until(15);
  EXPECT_EQ(rig.log[14].what, std::string(VOICE) + "0");
}

TEST(Confession, TheTextShowsInTheLinesColourAndTheSpeakersLanguage) {
  CutsceneRig rig(twoCues(), "2");
  rig.show();
  // Five entries are rest, voice and pose of the first line, then rest and voice of the second.
  rig.until(5);  // the second line has begun
  rig.frames(40);
  EXPECT_TRUE(boxShows(rig.renderer(), orange));
  EXPECT_FALSE(boxShows(rig.renderer(), yellow));
  auto speech = std::dynamic_pointer_cast<platform::DisplayObjectContainer>(
      rig.symbol->getChildByName("speechContainerConfesion"));
  ASSERT_TRUE(speech);
  auto field = std::dynamic_pointer_cast<platform::TextField>(speech->getChildByName("uiSpeech"));
  auto shadow = std::dynamic_pointer_cast<platform::TextField>(speech->getChildByName("uiSpeechShadow"));
  EXPECT_EQ(field->text(), "Habla, hijo");  // no language chosen yet: the first child
  EXPECT_EQ(shadow->text(), "Habla, hijo");
  EXPECT_EQ(field->textColor(), 0xCC6600u);
  // The shadow shares the text but not the colour; it stays black under an orange line.
  EXPECT_EQ(shadow->textColor(), 0x000000u);
  EXPECT_TRUE(field->multiline() && field->wordWrap());
}

// The starting cue is drawn, so the test can't name it and checks the succession instead. Each
// cue's sound number is its own number less one, which lets the voice's last digit stand for the
// cue.
TEST(Confession, StatusThreeStartsAtADrawnCueAndGoesOnInOrder) {
  CutsceneRig rig(cueFile({{"1", {{"Corbisk", 0, "0xffff00", "Uno"}}},
                           {"2", {{"Pater", 1, "0xCC6600", "Dos"}}},
                           {"3", {{"Corbisk", 2, "0xffff00", "Tres"}}}}),
                  "3");
  rig.show();
  std::vector<int> voices;
  // The time limit makes a stalled cutscene fail the size check below instead of looping forever.
  double end = rig.now() + 40000;
  while (voices.size() < 4 && rig.now() < end) {
    std::size_t before = rig.log.size();
    rig.frames(1);
    for (std::size_t i = before; i < rig.log.size(); ++i)
      if (rig.log[i].what.rfind(VOICE, 0) == 0) voices.push_back(rig.log[i].what.back() - '0');
  }
  ASSERT_EQ(voices.size(), 4u);
  EXPECT_EQ(rig.controller().getCacheVar("EntrarIglesia"), "3");
  // Three steps over three cues include the wrap from 2 to 0 wherever the draw began, as in 1, 2,
  // 0, 1.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(voices[i], (voices[i - 1] + 1) % 3) << i;
}

// The status is compared as text: "10" sorts before "2" because its first character is smaller, so
// it counts as below two although the number is larger.
TEST(Confession, BelowTwoInTextOrderNothingIsReadAndTheSymbolLoops) {
  for (const char* status : {"", "1", "10"}) {
    SCOPED_TRACE(status);
    CutsceneRig rig(twoCues(), status);
    auto symbol = rig.show();
    bool looped = false;
    int last = 0;
    for (int i = 0; i < 40 * 60; ++i) {
      rig.frames(1);
      // A frame number lower than the previous one means the playhead has gone back to the start.
      if (symbol->currentFrame() < last) looped = true;
      last = symbol->currentFrame();
    }
    EXPECT_TRUE(rig.log.empty());
    EXPECT_TRUE(looped);
    EXPECT_EQ(symbol->maxCue(), 0);  // the file was never read
    // Once a script raises the variable, the next pass through frame 1 starts the cutscene.
    rig.controller().setCacheVar("EntrarIglesia", "2");
    rig.until(1, 5000);
    ASSERT_FALSE(rig.log.empty());
    EXPECT_EQ(rig.log[0].what, REST);
  }
}

TEST(Confession, VoicedAndShownWhateverTheSettings) {
  CutsceneRig rig(twoCues(), "2");
  rig.controller().setVoiceEnabled(false);
  rig.controller().setSubtitleEnabled(false);
  rig.show();
  rig.until(3);
  rig.frames(16);
  auto got = rig.since(0);
  EXPECT_EQ(got[1].second, std::string(VOICE) + "0");
  EXPECT_TRUE(boxShows(rig.renderer(), yellow));
  rig.until(4);
  // Timed by its 16 characters, the line would have lasted 2400 ms; 1000 shows that the voice
  // still sets the length with the setting off.
  EXPECT_NEAR(rig.since(0)[3].first, 1000, 50);  // the voice played its 1000 ms
}

TEST(Confession, ALineWithoutVoiceIsTimedByItsLength) {
  CutsceneRig rig(cueFile({{"1", {{"Corbisk", -1, "0xffff00", "Veinte caracteres..."}, {"Pater", 2, "0xCC6600", "Ya"}}}}),
                  "2");
  rig.show();
  rig.until(5);
  auto got = rig.since(0);
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[1].second, "voice lib/AltarIglesia.alb:Nadie");
  expectNear(got[2], 500, "layerSprite Corbisk speak");
  expectNear(got[3], 2800, REST);  // 800 + 100 x 20
  expectNear(got[4], 2800, std::string(VOICE) + "2");
}

TEST(Confession, UnloadedInThePauseOrMidLineItSendsNothingMore) {
  // Both points leave work pending: after seven entries the script closing the pause, after five
  // the second line's speaking pose and its end.
  for (std::size_t at : {7u, 5u}) {  // after the cue's end (in the pause); during the second line
    SCOPED_TRACE(at);
    CutsceneRig rig(twoCues(), "2");
    rig.show();
    rig.until(at);
    rig.hide();
    EXPECT_TRUE(rig.symbol->unloaded());
    EXPECT_FALSE(rig.symbol->subtitle());
    std::size_t count = rig.log.size();
    rig.frames(40 * 60);
    EXPECT_EQ(rig.log.size(), count);
  }
}

// Cues are looked up by number from 1 up to the count of cues, not by position in the file. With
// ids 1 and 3 the count is 2, so cue 3 is never reached.
TEST(Confession, GapsEmptyCuesAndBadFilesNeitherFailNorHang) {
  {  // "1" and "3" count two cues; number 2 has none: a silent pause, then cue 1 again
    CutsceneRig rig(cueFile({{"1", {{"Corbisk", 2, "0xffff00", "Uno"}}}, {"3", {{"Pater", 0, "0xCC6600", "Tres"}}}}),
                    "2");
    rig.show();
    rig.until(6, 30000);
    auto got = rig.since(0);
    ASSERT_GE(got.size(), 6u);
    // Sound 2 lasts 500 ms, then come two pauses of 6000 each: 500, 6500, 12500.
    expectNear(got[3], 500, CUE_END);
    expectNear(got[4], 6500, PAUSE_END);
    expectNear(got[5], 12500, REST);  // cue 2 showed nothing, sent nothing and paused 6 s
  }
  struct Bad {
    const char* file;
    bool read;  // a cue file: frame 40 is reached and the variable moves on
  };
  // Being well formed with the right root is enough to count as read, even with no line to play.
  // The malformed file and the foreign root leave the symbol halted on frame 1 and the variable at
  // "2".
  for (const Bad& bad : {Bad{"<cutscene><cue id=\"1\"/><cue id=\"2\"><dia/></cue></cutscene>", true},
                         Bad{"<cutscene/>", true}, Bad{"<cutscene><cue>", false}, Bad{"<credits/>", false}}) {
    SCOPED_TRACE(bad.file);
    CutsceneRig rig(bad.file, "2");
    auto symbol = rig.show();
    rig.frames(40 * 60);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.controller().getCacheVar("EntrarIglesia"), bad.read ? "3" : "2");
    EXPECT_EQ(symbol->currentFrame(), bad.read ? 40 : 1);
    EXPECT_FALSE(symbol->isPlaying());
  }
  {  // no file at all: halted on frame 1
    CutsceneRig rig("", "2");
    auto symbol = rig.show();
    rig.frames(100);
    EXPECT_EQ(symbol->currentFrame(), 1);
    EXPECT_FALSE(symbol->isPlaying());
  }
}

TEST(DialogueConfesion, ColoursSubtitlesAndRefusedElements) {
  struct Colour {
    const char* text;
    std::uint32_t want;
  };
  // Without a 0x prefix, in either case, the text is decimal, so "010" is 10 and not octal 8. The
  // whole text must parse: "12px" gives 0, not 12.
  for (const auto& c : std::vector<Colour>{{"0xffff00", 0xffff00}, {"0XCC6600", 0xcc6600}, {"010", 10}, {"255", 255},
                                           {"", 0}, {"0x", 0}, {"red", 0}, {"12px", 0}, {"0xGG", 0}, {"-1", 0}})
    EXPECT_EQ(DialogueConfesion::parseColor(c.text), c.want) << c.text;

  auto doc = platform::parseMarkup(
      "<r><dia puppet=\"Pater\" sound=\"s\" frame=\"f\"><es>Hola</es><en>Hello</en></dia>"
      "<dia>Solo texto</dia><dia/><line><es>x</es></line></r>");
  auto dias = doc->first_child();
  auto a = DialogueConfesion::create(dias.child("dia"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->puppet(), "Pater");
  EXPECT_EQ(a->frame(), "f");
  EXPECT_EQ(a->color(), 0u);  // no colour attribute
  EXPECT_EQ(a->getSubtitle("en"), "Hello");
  // An unknown or empty language falls back to the first child, here the Spanish one.
  EXPECT_EQ(a->getSubtitle("fr"), "Hola");
  EXPECT_EQ(a->getSubtitle(""), "Hola");
  auto b = DialogueConfesion::create(dias.child("dia").next_sibling("dia"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->getSubtitle("es"), "Solo texto");
  // An element with neither text nor children gives null, as does one not named dia, even if it
  // holds a valid subtitle.
  EXPECT_FALSE(DialogueConfesion::create(dias.child("dia").next_sibling("dia").next_sibling("dia")));
  EXPECT_FALSE(DialogueConfesion::create(dias.child("line")));
  DialogueConfesion blank;
  // A default-made line is white, whereas one read from an element without a colour is black.
  EXPECT_EQ(blank.color(), 0xFFFFFFu);
  EXPECT_EQ(blank.getSubtitle("es"), "");
  EXPECT_EQ(content::VPCutsceneConfesion::getDelay("Veinte caracteres..."), 2800);
  // Length counts characters, not UTF-8 bytes: two letters give 800 + 2 x 100 = 1000, where their
  // four bytes would give 1200.
  EXPECT_EQ(content::VPCutsceneConfesion::getDelay("ñá"), 1000);
}
