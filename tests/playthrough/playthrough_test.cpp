// The bundled game played as a player plays it: the built `vintrel` program, headless, on the
// game folder the build assembles (or a copy of it), with a fresh save folder per run, driven by
// the --input files beside this test. What it checks is what a player would see and what stays
// on disk: the saved records, the trace lines and a few pixels of screenshots at named steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "media/media_fixtures.h"
#include "platform/bitmap_data.h"

using namespace vintrel;
using namespace vintrel::testing;

namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(VINTREL_BINARY_DIR) / "game";
const fs::path kInputs = fs::path(VINTREL_FIXTURES).parent_path() / "playthrough";

// One run of the player and what it left behind.
struct PlayerRun {
  int status = -1;
  std::string log;  // every trace line, warnings and errors
  fs::path saves;

  // The JSON text of a record of the game ("" when there is none): the settings record, or a
  // slot (0 the room-exit save "Autoguardado", 25 the auto-save written on entering a room).
  std::string record(int slot = -1) const {
    const std::string name = slot < 0 ? "vintrel-vintrel-demo.txt" : "vintrel-vintrel-demo-save" + std::to_string(slot) + ".txt";
    const std::string bytes = readFile(saves / name);
    return bytes.size() > 2 ? bytes.substr(2) : std::string();
  }
  // A game-state variable of a slot, "" when unset.
  std::string var(int slot, const std::string& name) const {
    std::smatch m;
    const std::string text = record(slot);
    return std::regex_search(text, m, std::regex("\"" + name + "\":\"([^\"]*)\"")) ? m[1].str() : std::string();
  }
  std::string room(int slot) const { return var(slot, "room"); }
  std::vector<std::string> errorLines() const {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("[error]", 0) == 0) out.push_back(line);
    return out;
  }
};

// The title screen's new game in a language (the first run's language screen, then "New game"):
// the input that comes first in every run that plays the game from its start.
std::string title(const std::string& language) { return "title-" + language + ".in"; }

struct Options {
  fs::path game = kGame;
  std::vector<std::string> input;  // files of tests/playthrough, played as one
  long frames = 100;
  std::string language = "es";
  fs::path screenshot;
  fs::path saves;  // a save folder that outlives the run ("": one of its own)
  // In a window on a virtual X display (xvfb-run), on the real clock, instead of headless.
  bool window = false;
};

// Runs the player; each run has a save folder of its own, which `dir` keeps.
PlayerRun play(const MediaTempDir& dir, const Options& o, const std::string& runName) {
  PlayerRun r;
  r.saves = o.saves.empty() ? dir.path() / ("saves-" + runName) : o.saves;
  fs::create_directories(r.saves);
  std::string args = std::string(o.window ? "--windowed" : "--headless") + " --game " + o.game.string() + " --save-dir " +
                     r.saves.string() + " --frames " +
                     std::to_string(o.frames) + " --log warning --param language=" + o.language;
  if (!o.input.empty()) {
    std::string events;
    for (const std::string& file : o.input) events += readFile(kInputs / file) + "\n";
    const fs::path joined = dir.path() / ("input-" + runName + ".in");
    writeFile(joined, events);
    args += " --input " + joined.string();
  }
  if (!o.screenshot.empty()) args += " --screenshot " + o.screenshot.string();
  // A hang fails the run (status 124) rather than the suite's time limit.
  // The X11 and driver libraries keep allocations for the life of the process, so a window run
  // checks no leaks (memory errors still fail it).
  const std::string display = o.window ? "env SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "
                                         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 "
                                         "xvfb-run -a -s '-screen 0 1366x768x24' "
                                       : "";
  const std::string cmd =
      "timeout 120 " + display + (fs::path(VINTREL_BINARY_DIR) / "vintrel").string() + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.log.append(buf, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The options of a run from the title screen's new game in a language, then the given input
// files, for that many frames.
Options fromTitle(const std::string& language, const std::vector<std::string>& inputs, long frames) {
  Options o;
  o.input = {title(language)};
  o.input.insert(o.input.end(), inputs.begin(), inputs.end());
  o.language = language;
  o.frames = frames;
  return o;
}

// A run that ends well with nothing at error level.
PlayerRun playCleanly(const MediaTempDir& dir, const Options& o, const std::string& runName) {
  PlayerRun run = play(dir, o, runName);
  EXPECT_EQ(run.status, 0) << runName << "\n" << run.log;
  EXPECT_TRUE(run.errorLines().empty()) << runName << "\n" << run.log;
  return run;
}

// The screenshot of a run after that many frames.
std::shared_ptr<platform::BitmapData> screenshotAt(const MediaTempDir& dir, Options o, long frames, const std::string& step) {
  o.frames = frames;
  o.screenshot = dir.path() / (step + ".png");
  play(dir, o, step);
  return platform::BitmapData::fromPng(readFile(o.screenshot));
}

std::uint32_t rgb(const platform::BitmapData& b, int x, int y) { return b.getPixel32(x, y) & 0xFFFFFF; }

// How many pixels of the box match.
template <typename Pred>
int countPixels(const platform::BitmapData& b, int x0, int y0, int x1, int y1, Pred pred) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += pred(rgb(b, x, y)) ? 1 : 0;
  return n;
}
bool near(std::uint32_t c, std::uint32_t want, int tolerance = 24) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > tolerance) return false;
  return true;
}
// The pixel at (x, y) is near the colour; a failure says what colour it is.
::testing::AssertionResult pixelNear(const platform::BitmapData& b, int x, int y, std::uint32_t want, int tolerance = 24) {
  const std::uint32_t c = rgb(b, x, y);
  if (near(c, want, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << c << ", not near " << want;
}
// The credits in white over their dark blue (at x on the middle line), more than a few lines.
::testing::AssertionResult showsTheCredits(const platform::BitmapData& b, int x = 20) {
  ::testing::AssertionResult background = pixelNear(b, x, 300, 0x2E3A4A);
  if (!background) return background << " (the credits' background)";
  const int white = countPixels(b, 340, 0, 940, 752, [](std::uint32_t c) { return c == 0xFFFFFF; });
  if (white > 1000) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "only " << white << " white pixels of the credits";
}
// A flame's colour: red well above green and blue (the wall behind is grey).
bool warm(std::uint32_t c) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return r > 120 && r > g + 40 && r > b + 60;
}

// A copy of the game folder whose start-up script opens another room, after a few script
// lines of its own: the player meets the room as if it had come through its door.
struct GameCopy {
  explicit GameCopy(const MediaTempDir& dir, const std::string& name) : path(dir.path() / name) {
    fs::copy(kGame, path, fs::copy_options::recursive);
  }
  // Instead of the title screen, the start-up script goes into the room.
  void startIn(const std::string& room, const std::string& before = "") {
    const fs::path global = path / "xml" / "global.xml";
    std::string text = readFile(global);
    // The start-up script's title screen, after its key bindings.
    const std::string from = "<menu display=\"show\"/>";
    const auto script = text.find("<script id=\"_onStartUp\">");
    const auto at = script == std::string::npos ? script : text.find(from, script);
    ASSERT_NE(at, std::string::npos) << "the start-up script changed";
    text.replace(at, from.size(), before + "<game actor=\"Corbisk\" room=\"" + room + "\"/>");
    writeFile(global, text);
  }
  fs::path path;
};

struct Playthrough : ::testing::Test {
  void SetUp() override {
    if (!fs::exists(kGame / "xml" / "global.xml") || !fs::exists(fs::path(VINTREL_BINARY_DIR) / "vintrel"))
      GTEST_SKIP() << "the game or the player is not built";
  }
  MediaTempDir dir;
};

}  // namespace

// From the title screen's new game, the top of the tower: the first visit goes down to the tavern and stays there; in both
// languages, with nothing at error level.
TEST_F(Playthrough, TheFirstRoomsFollowOneAnotherInBothLanguages) {
  for (const std::string language : {"es", "en"}) {
    SCOPED_TRACE(language);
    Options o = fromTitle(language, {}, 420);
    const PlayerRun run = playCleanly(dir, o, "rooms-" + language);
    EXPECT_EQ(run.var(0, "Recorrido"), "AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit");
    EXPECT_EQ(run.room(25), "Barra") << "the auto-save of the last room entered";
    EXPECT_EQ(run.var(25, "TorreVista"), "1");

    // Named steps: the tower's sky, the tavern's walls, the subtitle of Corbisk's line.
    auto tower = screenshotAt(dir, o, 52, "tower-" + language);  // the curtain has risen
    ASSERT_TRUE(tower);
    EXPECT_GT(countPixels(*tower, 0, 0, 1280, 60, [](std::uint32_t c) { return (c & 0xFF) > ((c >> 16) & 0xFF) + 60; }),
              60000)
        << "the sky is blue";
    auto tavern = screenshotAt(dir, o, 130, "tavern-" + language);
    ASSERT_TRUE(tavern);
    EXPECT_TRUE(pixelNear(*tavern, 20, 300, 0x6B4A2E));
    EXPECT_TRUE(pixelNear(*tavern, 20, 700, 0x3B2716));
  }
}

// The way to the ending by taps (doors.in): the church door, the confession, back to the
// tavern, the walk to the fireplace passage, the pot, the credits; in both languages.
TEST_F(Playthrough, TheDoorsLeadToTheEndingInBothLanguages) {
  for (const std::string language : {"es", "en"}) {
    SCOPED_TRACE(language);
    Options o = fromTitle(language, {"doors.in"}, 1320);
    const PlayerRun run = playCleanly(dir, o, "doors-" + language);
    EXPECT_EQ(run.var(0, "Recorrido"),
              "AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit,AltoTorre:cleanup,"
              "Barra:prerender,Barra:enter,Barra:iglesia,Barra:exit,Barra:cleanup,AltarIglesia:enter,"
              "Barra:prerender,Barra:enter,Barra:stay,Barra:chimenea,Barra:exit,Barra:cleanup,"
              "Chimenea:enter,Chimenea:cena");
    EXPECT_EQ(run.var(0, "EntrarIglesia"), "3") << "the first confession was heard";
    EXPECT_EQ(run.room(25), "RataOlla") << "the ending";

    auto altar = screenshotAt(dir, o, 320, "doors-altar-" + language);
    ASSERT_TRUE(altar);
    EXPECT_TRUE(pixelNear(*altar, 20, 300, 0x8C869A));
    // Back in the tavern, the tap on the fireplace passage (frame 720) walks Corbisk across the
    // floor first, around the vikings' table: a second later his coat is in front of the table,
    // no longer by the church door.
    auto walking = screenshotAt(dir, o, 760, "doors-walk-" + language);
    ASSERT_TRUE(walking);
    auto coat = [](std::uint32_t c) { return near(c, 0x3A6EA5, 12); };
    EXPECT_GT(countPixels(*walking, 640, 560, 740, 660, coat), 500);
    EXPECT_EQ(countPixels(*walking, 1060, 470, 1140, 570, coat), 0);
    auto credits = screenshotAt(dir, o, 1270, "doors-credits-" + language);
    ASSERT_TRUE(credits);
    EXPECT_TRUE(showsTheCredits(*credits));
  }
}

// A tap on the tower's floor walks Corbisk along the grid; the view scrolls at the node, and the
// walk, a new main process, ends the enter script's wait for the tavern.
TEST_F(Playthrough, ATapOnTheTowerFloorWalksCorbiskThere) {
  const Options o = fromTitle("es", {"tower-walk.in"}, 170);
  auto shot = screenshotAt(dir, o, o.frames, "tower-walk");
  ASSERT_TRUE(shot);
  auto blue = [](std::uint32_t c) { return near(c, 0x3A6EA5, 12); };
  // At rest on (900, 690) of the room, the view scrolled to 420: his coat near x 480.
  EXPECT_GT(countPixels(*shot, 450, 560, 520, 660, blue), 500);
  // Not where he came in (x 640 of the room, 220 of the view).
  EXPECT_EQ(countPixels(*shot, 190, 480, 260, 620, blue), 0);
  // The tower, not the tavern: the tower's grey floor.
  EXPECT_TRUE(pixelNear(*shot, 20, 700, 0x4E5563));
}

// The church altar, entered with EntrarIglesia "2": the confession plays its first cue in the
// speakers' colours over the altar's own palette, with the character switch hidden.
TEST_F(Playthrough, TheAltarPlaysTheConfession) {
  GameCopy game(dir, "altar");
  game.startIn("AltarIglesia:Banco", "<cache field=\"EntrarIglesia\" value=\"2\"/>");
  Options o;
  o.game = game.path;
  // Mid-way through the second line (from about frame 105; its voice, spoken or murmured, lasts
  // about two seconds).
  auto shot = screenshotAt(dir, o, 160, "altar");
  ASSERT_TRUE(shot);
  EXPECT_TRUE(pixelNear(*shot, 20, 300, 0x8C869A));
  EXPECT_TRUE(pixelNear(*shot, 20, 700, 0x6E2A2A));
  const int lines = countPixels(*shot, 140, 180, 1140, 290, [](std::uint32_t c) {
    return near(c, 0xFFFF00, 8) || near(c, 0xCC6600, 8);
  });
  EXPECT_GT(lines, 200) << "a line of the first cue in its speaker's colour";
  // Corbisk sits through it: the button that switches to Rured Uvaz is hidden, the wall shows.
  EXPECT_TRUE(pixelNear(*shot, 30, 150, 0x8C869A));
  EXPECT_TRUE(pixelNear(*shot, 1190, 150, 0x87734F, 40)) << "the inventory button stays";
}

// The fireplace burns: warm pixels over the logs that change from frame to frame (the flames are
// random, so four frames are taken together).
TEST_F(Playthrough, TheFireplaceBurns) {
  GameCopy game(dir, "fire");
  game.startIn("Chimenea:Puerta");
  Options o;
  o.game = game.path;
  std::vector<std::shared_ptr<platform::BitmapData>> shots;
  for (long frames : {160, 163, 166, 169}) {
    shots.push_back(screenshotAt(dir, o, frames, "fire-" + std::to_string(frames)));
    ASSERT_TRUE(shots.back());
  }
  EXPECT_TRUE(pixelNear(*shots[0], 20, 300, 0x4A4A52));
  int flames = 0, changed = 0;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    flames += countPixels(*shots[i], 365, 300, 700, 500, warm);
    if (i == 0) continue;
    for (int y = 300; y < 500; ++y)
      for (int x = 365; x < 700; ++x) changed += rgb(*shots[i - 1], x, y) != rgb(*shots[i], x, y) ? 1 : 0;
  }
  // The flames are random and small: a few dozen warm pixels over four frames, none without them.
  EXPECT_GT(flames, 10);
  EXPECT_GT(changed, 100);
}

// The ending: the credits rise in white over the rat's pot in the chosen language, and after
// them the game goes back to the top of the tower.
TEST_F(Playthrough, TheEndingRunsTheCreditsAndGoesBackToTheTower) {
  GameCopy game(dir, "ending");
  game.startIn("RataOlla:Olla");
  for (const std::string language : {"es", "en"}) {
    SCOPED_TRACE(language);
    Options o;
    o.game = game.path;
    o.language = language;
    auto shot = screenshotAt(dir, o, 300, "credits-" + language);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(showsTheCredits(*shot));
    // Nothing stands over the credits: the interface buttons are hidden.
    EXPECT_TRUE(pixelNear(*shot, 1220, 120, rgb(*shot, 1220, 400)));
    EXPECT_TRUE(pixelNear(*shot, 60, 120, rgb(*shot, 60, 400)));
    o.frames = 1400;
    o.screenshot.clear();
    const PlayerRun run = playCleanly(dir, o, "after-credits-" + language);
    // The tower's first visit then goes on to the tavern, as a new game does.
    EXPECT_EQ(run.var(0, "Recorrido").rfind("RataOlla:enter,AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit", 0), 0u)
        << run.var(0, "Recorrido");
  }
}

// Damaged copies of the game still play, or stop with a line that says why, and never hang:
// a broken room file, a missing library, a missing voice library.
TEST_F(Playthrough, DamagedCopiesStillPlay) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> damage;
    std::string line;       // the trace line that reports the damage
    std::string recorrido;  // how far the room-exit save shows the player came
  };
  const std::vector<Case> cases = {
      {"broken-room",
       [](const fs::path& g) {
         const std::string text = readFile(g / "xml" / "Barra.xml");
         writeFile(g / "xml" / "Barra.xml", text.substr(0, text.size() / 3));
       },
       "[warning] [Room] xml/Barra.xml could not be read; the room is empty.",
       "AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit"},
      {"missing-library", [](const fs::path& g) { fs::remove(g / "lib" / "Barra.alb"); },
       "[error] [LibraryManager] Load error. lib/Barra.alb",
       "AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit"},
      {"missing-voice", [](const fs::path& g) { fs::remove(g / "voice" / "AltoTorreVoice.alb"); },
       "[error] [LibraryManager] Load error. voice/AltoTorreVoice.alb",
       "AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameCopy game(dir, c.name);
    c.damage(game.path);
    Options o = fromTitle("es", {}, 420);
    o.game = game.path;
    const PlayerRun run = play(dir, o, c.name);
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find(c.line), std::string::npos) << run.log;
    EXPECT_EQ(run.var(0, "Recorrido"), c.recorrido);
  }
}

// Talking to the innkeeper (talk.in): Corbisk walks over to him from the church door and turns
// to him, his greeting in his colour on the wall above them; the tree opens with its options in
// the strip and the interface bar hidden; a drag of the strip stretches it and lets it glide back without choosing;
// three taps on the first option walk both tiers and leave for the tower, where f10 shows the
// console. The room-exit save keeps what was asked; in both languages.
TEST_F(Playthrough, TheInnkeepersTalkWalksBothTiersAndLeaves) {
  for (const std::string language : {"es", "en"}) {
    SCOPED_TRACE(language);
    Options o = fromTitle(language, {"talk.in"}, 1231);
    const PlayerRun run = playCleanly(dir, o, "talk-" + language);
    // The interface bar's layout has its background layer, as every room file does.
    EXPECT_EQ(run.log.find("has no background layer"), std::string::npos) << run.log;
    EXPECT_EQ(run.var(0, "Recorrido"),
              "AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit,AltoTorre:cleanup,"
              "Barra:prerender,Barra:enter,Barra:exit");
    EXPECT_EQ(run.var(0, "Tema1"), "1");
    EXPECT_EQ(run.var(0, "Tema11"), "1");
    EXPECT_EQ(run.var(0, "Despedida"), "1");
    // "torre" holds 0, so it is used up; the others stay enabled.
    EXPECT_NE(run.record(0).find("\"_charla\":{\"_torre\":{\"enabled\":false},\"_adios\":{},\"_habitante\":{},"
                                 "\"_nadaMas\":{}}"),
              std::string::npos)
        << run.record(0);
    EXPECT_EQ(run.room(25), "AltoTorre") << "the auto-save of the room entered after goodbye";

    // The greeting, on the clear wall above the two of them, not at the right edge over the
    // church door where Corbisk stood.
    auto yellow = [](std::uint32_t c) { return near(c, 0xFFFF00, 8); };
    auto greeting = screenshotAt(dir, o, 360, "talk-greeting-" + language);
    ASSERT_TRUE(greeting);
    EXPECT_GT(countPixels(*greeting, 150, 255, 700, 300, yellow), 500);
    EXPECT_EQ(countPixels(*greeting, 700, 0, 1280, 752, yellow), 0);

    // Before the talk the settings button shows; with the tree open it is hidden and the first
    // tier's options stand in white in the strip.
    auto bright = [](std::uint32_t c) { return near(c, 0xE3E3E3, 28); };
    // Option text, also where the gradient darkens it.
    auto light = [](std::uint32_t c) {
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      return std::min({r, g, b}) > 140 && std::max({r, g, b}) - std::min({r, g, b}) < 24;
    };
    auto before = screenshotAt(dir, o, 511, "talk-before-" + language);
    ASSERT_TRUE(before);
    EXPECT_TRUE(pixelNear(*before, 1220, 230, 0x87734F));
    // Corbisk stands in front of the innkeeper, his coat there and none left by the church door,
    // and faces him: the white arrow on his chest points left, level.
    auto coat = [](std::uint32_t c) { return near(c, 0x3A6EA5, 12); };
    EXPECT_GT(countPixels(*before, 385, 495, 460, 575, coat), 2000);
    EXPECT_EQ(countPixels(*before, 1060, 470, 1140, 570, coat), 0);
    EXPECT_GT(countPixels(*before, 398, 529, 432, 534, [](std::uint32_t c) { return near(c, 0xFFFFFF, 24); }), 60);
    // (The white arrows on the vikings' and on Corbisk's chests reach into the box.)
    EXPECT_LT(countPixels(*before, 0, 494, 700, 620, bright), 300);
    // Mid-drag the first option stands 50 pixels lower.
    auto dragged = screenshotAt(dir, o, 597, "talk-drag-" + language);
    ASSERT_TRUE(dragged);
    EXPECT_LT(countPixels(*dragged, 0, 494, 700, 550, light), 250);
    EXPECT_GT(countPixels(*dragged, 0, 550, 700, 605, light), 2000);
    // Back at the top, on the same tier.
    auto open = screenshotAt(dir, o, 651, "talk-open-" + language);
    ASSERT_TRUE(open);
    EXPECT_TRUE(pixelNear(*open, 1220, 230, 0x6B4A2E));
    EXPECT_GT(countPixels(*open, 0, 494, 700, 550, light), 2000);
    EXPECT_GT(countPixels(*open, 0, 494, 700, 620, bright), 1000);

    // At the top of the tower the console is up: its dark meter and its light field.
    auto console = screenshotAt(dir, o, 1231, "talk-console-" + language);
    ASSERT_TRUE(console);
    EXPECT_TRUE(pixelNear(*console, 100, 80, 0x000033, 8));
    EXPECT_TRUE(pixelNear(*console, 200, 100, 0xEBEFF5, 8));
  }
}

// In a window under xvfb, on the real clock: the first room shows, the top of the tower, on a
// copy of the game that starts there with the first visit behind it, so that it stays however
// fast the clock runs.
TEST_F(Playthrough, TheWindowShowsTheFirstRoom) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  GameCopy game(dir, "window");
  game.startIn("AltoTorre:Barra", "<cache field=\"TorreVista\" value=\"1\"/>");
  Options o;
  o.game = game.path;
  o.window = true;
  o.frames = 70;
  o.screenshot = dir.path() / "window.png";
  const PlayerRun run = play(dir, o, "window");
  EXPECT_EQ(run.status, 0) << run.log;
  auto shot = platform::BitmapData::fromPng(readFile(o.screenshot));
  ASSERT_TRUE(shot) << run.log;
  EXPECT_GT(countPixels(*shot, 0, 0, 1280, 60, [](std::uint32_t c) { return (c & 0xFF) > ((c >> 16) & 0xFF) + 60; }),
            60000)
      << "the sky is blue";
  EXPECT_TRUE(pixelNear(*shot, 20, 700, 0x4E5563)) << "the tower's floor";
}

// Items (items.in): up the stairs from the tavern to the tower, the verbs of the disc on the
// battlement and the rope, the rope and the hook taken, tied into the grapnel in the open
// inventory, the grapnel hooked on the battlement, the fall to the foot of the tower and back to
// the top; there the switch to Rured Uvaz, her flasks that do not mix, and down to the tavern
// as her; in both languages.
TEST_F(Playthrough, TheRopeAndTheHookMakeTheGrapnelThatClimbsDownTheTower) {
  for (const std::string language : {"es", "en"}) {
    SCOPED_TRACE(language);
    Options o = fromTitle(language, {"items.in"}, 2420);
    const PlayerRun run = playCleanly(dir, o, "items-" + language);
    // The tower's exit save, as Rured Uvaz leaves it (the fall, a death room, wrote none).
    EXPECT_EQ(run.room(0), "AltoTorre");
    EXPECT_EQ(run.var(0, "Recorrido"),
              "AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit,AltoTorre:cleanup,"
              "Barra:prerender,Barra:enter,Barra:torre,Barra:exit,Barra:cleanup,"
              "AltoTorre:prerender,AltoTorre:enter,AltoTorre:stay,AltoTorre:garfio,AltoTorre:exit,AltoTorre:cleanup,"
              "MuerteTorre:prerender,MuerteTorre:enter,MuerteTorre:caida,MuerteTorre:exit,MuerteTorre:cleanup,"
              "AltoTorre:prerender,AltoTorre:enter,AltoTorre:stay,AltoTorre:exit");
    EXPECT_EQ(run.var(0, "CuerdaCogida"), "1");
    EXPECT_EQ(run.var(0, "GanchoCogido"), "1");
    EXPECT_EQ(run.var(0, "Caida"), "1");
    const std::string saved = run.record(0);
    EXPECT_NE(saved.find("\"contents\":[\"frascoAzul\"],\"history\":{\"cuerda\":1,\"gancho\":1,\"garfio\":1}"),
              std::string::npos)
        << "the grapnel stayed on the battlement: " << saved;
    EXPECT_NE(saved.find("\"_cuerda\":{\"_base\":{},\"indexing\":\"\",\"vis\":false}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"inventory\":\"dulceInv\",\"response\":\"dulce\",\"room\":\"AltoTorre\",\"actor\":\"RuredUvaz\""),
              std::string::npos)
        << saved;
    EXPECT_EQ(run.room(25), "Barra");

    // Named steps: the open inventory with the flask, the rope and the hook; then with the flask
    // and the grapnel and the subtitle of the knot; the foot of the tower.
    auto bar = [](std::uint32_t c) { return near(c, 0x232120, 12); };
    auto before = screenshotAt(dir, o, 1256, "items-open-" + language);
    ASSERT_TRUE(before);
    EXPECT_GT(countPixels(*before, 520, 640, 1260, 740, bar), 50000) << "the inventory is open";
    EXPECT_TRUE(pixelNear(*before, 320, 674, 0x44A030, 40));
    EXPECT_TRUE(pixelNear(*before, 445, 674, 0x9438B8, 40));
    auto tied = screenshotAt(dir, o, 1320, "items-tied-" + language);
    ASSERT_TRUE(tied);
    EXPECT_GT(countPixels(*tied, 520, 640, 1260, 740, bar), 50000) << "the inventory is still open";
    EXPECT_TRUE(pixelNear(*tied, 320, 674, 0xA04040, 40));
    EXPECT_EQ(countPixels(*tied, 400, 636, 500, 736, [](std::uint32_t c) { return near(c, 0x9438B8, 40); }), 0)
        << "the hook is gone from the third slot";
    EXPECT_GT(countPixels(*tied, 0, 370, 640, 400, [](std::uint32_t c) { return near(c, 0xFFFF00, 8); }), 200)
        << "Corbisk's line in his colour";
    auto foot = screenshotAt(dir, o, 1720, "items-fall-" + language);
    ASSERT_TRUE(foot);
    EXPECT_TRUE(pixelNear(*foot, 20, 300, 0x4B2F52));
    EXPECT_TRUE(pixelNear(*foot, 20, 700, 0x2F4A2A));
    // Rured Uvaz in her colour where Corbisk stood, her flasks in the inventory, her line in red.
    auto rured = screenshotAt(dir, o, 2170, "items-rured-" + language);
    ASSERT_TRUE(rured);
    EXPECT_GT(countPixels(*rured, 1040, 480, 1120, 560, [](std::uint32_t c) { return near(c, 0xA03C5A, 16); }), 1500);
    EXPECT_EQ(countPixels(*rured, 1040, 480, 1120, 560, [](std::uint32_t c) { return near(c, 0x3A6EA5, 12); }), 0)
        << "Corbisk's blue coat is gone";
    EXPECT_TRUE(pixelNear(*rured, 195, 674, 0xC8302C, 48));
    EXPECT_GT(countPixels(*rured, 0, 595, 640, 625, [](std::uint32_t c) { return near(c, 0xFF2A2A, 8); }), 200)
        << "her line in her colour, over the flask";
  }
}

// ------------------------------------------------------------------ the menu's road

namespace {

// A value of the game state's global part in a slot as the record writes it ("0.75", "false",
// "\"Barra\""), "" when absent.
std::string globalValue(const PlayerRun& run, int slot, const std::string& name) {
  std::smatch m;
  const std::string text = run.record(slot);
  if (!std::regex_search(text, m, std::regex("\"_global\":\\{[^}]*\"" + name + "\":(\"[^\"]*\"|[^,}]*)"))) return "";
  return m[1].str();
}

// The slot names of the settings record.
std::vector<std::string> slotNames(const PlayerRun& run) {
  std::vector<std::string> out;
  std::smatch m;
  const std::string text = run.record();
  if (!std::regex_search(text, m, std::regex("\"games\":\\[([^\\]]*)\\]"))) return out;
  const std::string list = m[1].str();
  const std::regex quoted("\"([^\"]*)\"");
  for (std::sregex_iterator it(list.begin(), list.end(), quoted), end; it != end; ++it)
    out.push_back((*it)[1].str());
  return out;
}

}  // namespace

// The menu's whole road (menu.in) after the title screen's Spanish and new game: the settings
// button over the tower, a new game confirmed over the running one, the credits, the options
// (music at three quarters, subtitles off, English), a save into row 1 in the tavern, the music
// down to a quarter, the church, and a load of row 1 that puts Corbisk back in the tavern as
// saved.
TEST_F(Playthrough, TheMenusWholeRoadSavesIntoASlotAndLoadsIt) {
  Options o = fromTitle("es", {"menu.in"}, 700);
  const PlayerRun run = playCleanly(dir, o, "menu");

  // The settings record: English chosen, row 1 named after the tavern and the save's time.
  EXPECT_NE(run.record().find("\"language\":\"en\""), std::string::npos) << run.record();
  EXPECT_NE(run.record().find("\"selectedLang\":true"), std::string::npos) << run.record();
  const std::vector<std::string> names = slotNames(run);
  ASSERT_GE(names.size(), 2u) << run.record();
  EXPECT_TRUE(std::regex_match(names[1], std::regex("Barra de la posada<br>\\d\\d/\\d\\d/\\d{4} -  \\d\\d:\\d\\d:\\d\\d.*")))
      << names[1];
  // Row 1 holds the tavern as it was saved: the new game began afresh (one visit to the tower),
  // the music at three quarters, the subtitles off.
  const std::string saved = "AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit,AltoTorre:cleanup,Barra:prerender,Barra:enter";
  EXPECT_EQ(run.room(1), "Barra");
  EXPECT_EQ(run.var(1, "Recorrido"), saved);
  EXPECT_EQ(globalValue(run, 1, "soundtrack"), "0.75");
  EXPECT_EQ(globalValue(run, 1, "subtitle"), "false");
  // The altar, left by the load, kept the quarter; the load came back into the tavern with the
  // saved state and its music.
  EXPECT_EQ(run.room(0), "AltarIglesia");
  EXPECT_EQ(globalValue(run, 0, "soundtrack"), "0.25");
  EXPECT_EQ(run.room(25), "Barra");
  EXPECT_EQ(run.var(25, "Recorrido"), saved + ",Barra:prerender");
  EXPECT_EQ(globalValue(run, 25, "soundtrack"), "0.75");

  // Named steps of the road.
  auto shotAt = [&](long frames, const std::string& step) {
    return screenshotAt(dir, o, frames, "menu-" + step);
  };
  auto dim = [](std::uint32_t c) { return ((c >> 16) & 0xFF) <= 0x40 && ((c >> 8) & 0xFF) <= 0x40 && (c & 0xFF) <= 0x40; };
  // The title screen's language flags.
  auto lang = shotAt(15, "lang");
  ASSERT_TRUE(lang);
  EXPECT_TRUE(pixelNear(*lang, 530, 349, 0xFFC400));
  EXPECT_TRUE(pixelNear(*lang, 700, 325, 0x012169));
  // The main screen over the tower: the game dimmed beneath, the buttons' faces.
  auto main = shotAt(75, "main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(dim(rgb(*main, 5, 5))) << std::hex << rgb(*main, 5, 5);
  const std::uint32_t face = rgb(*main, 480, 320);
  EXPECT_TRUE(near(face, 0x5A4A34, 8) || near(face, 0x7A6444, 8)) << std::hex << face;
  // The confirmation over the menu's background, its message in light text.
  auto confirm = shotAt(85, "confirm");
  ASSERT_TRUE(confirm);
  EXPECT_GT(countPixels(*confirm, 380, 230, 900, 270, [](std::uint32_t c) { return near(c, 0xE8DCC0, 40); }), 100);
  // The credits in the scroller.
  auto credits = shotAt(280, "credits");
  ASSERT_TRUE(credits);
  EXPECT_GT(countPixels(*credits, 480, 180, 800, 500, [](std::uint32_t c) {
              const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
              return r > 180 && g > 120 && b < 80;
            }),
            1000);
  // The options in English: the music's knob at a quarter, subtitles off, voices on.
  auto options = shotAt(375, "options");
  ASSERT_TRUE(options);
  EXPECT_TRUE(pixelNear(*options, 427, 108, 0xFFD24A));
  EXPECT_TRUE(pixelNear(*options, 84, 383, 0x1E1A16));
  EXPECT_TRUE(pixelNear(*options, 84, 612, 0xFFD24A));
  // The load list: row 1's two lines of black text on white.
  auto load = shotAt(575, "load");
  ASSERT_TRUE(load);
  EXPECT_TRUE(pixelNear(*load, 890, 290, 0xFFFFFF));
  EXPECT_GT(countPixels(*load, 375, 255, 700, 315, [](std::uint32_t c) { return near(c, 0x000000, 60); }), 300);
  // Loaded: the tavern's walls, the menu gone.
  auto loaded = shotAt(700, "loaded");
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(pixelNear(*loaded, 200, 150, 0x6B4A2E));
  EXPECT_TRUE(pixelNear(*loaded, 20, 700, 0x3B2716));
}

// The whole game (full.in) after the title screen's new game: the innkeeper's talk, the items at
// the top of the tower and the fall, a walk, a save into row 1 in the tavern, the church, a load
// of row 1, and the way to the ending with its credits; in both languages. Then a later run on a
// copy of those records loads row 1, saved halfway, and plays on to the ending (load-ending.in).
TEST_F(Playthrough, TheWholeGameFromTheTitleToTheCreditsInBothLanguages) {
  const std::string saved =
      "AltoTorre:prerender,AltoTorre:enter,AltoTorre:exit,AltoTorre:cleanup,Barra:prerender,Barra:enter,Barra:exit,"
      "Barra:cleanup,AltoTorre:prerender,AltoTorre:enter,AltoTorre:stay,AltoTorre:garfio,AltoTorre:exit,"
      "AltoTorre:cleanup,MuerteTorre:prerender,MuerteTorre:enter,MuerteTorre:caida,MuerteTorre:exit,"
      "MuerteTorre:cleanup,AltoTorre:prerender,AltoTorre:enter,AltoTorre:stay,AltoTorre:exit,AltoTorre:cleanup,"
      "Barra:prerender,Barra:enter,Barra:stay";
  const std::string toTheEnd =
      ",Barra:prerender,Barra:enter,Barra:stay,Barra:iglesia,Barra:exit,Barra:cleanup,AltarIglesia:enter,"
      "Barra:prerender,Barra:enter,Barra:stay,Barra:chimenea,Barra:exit,Barra:cleanup,Chimenea:enter,Chimenea:cena";
  for (const std::string language : {"es", "en"}) {
    SCOPED_TRACE(language);
    Options o = fromTitle(language, {"full.in"}, 4471);
    const PlayerRun run = playCleanly(dir, o, "full-" + language);
    EXPECT_NE(run.record().find("\"language\":\"" + language + "\""), std::string::npos) << run.record();
    // Row 1: the tavern after the talk and the items, named after it in the settings record;
    // Corbisk stood at the top of the tower where the tap on its floor had walked him.
    const std::vector<std::string> names = slotNames(run);
    ASSERT_GE(names.size(), 2u) << run.record();
    EXPECT_EQ(names[1].rfind("Barra de la posada<br>", 0), 0u) << names[1];
    EXPECT_EQ(run.room(1), "Barra");
    EXPECT_EQ(run.var(1, "Recorrido"), saved);
    EXPECT_TRUE(std::regex_search(run.record(1), std::regex("\"__avatar\":\\{\"_base\":\\{\"subtitle\":16776960,\"turn\":7,"
                                                           "\"x\":820,(\"frame\":\"rest\",)?\"y\":690")))
        << run.record(1);
    for (const char* asked : {"Tema1", "Tema11", "Despedida", "CuerdaCogida", "GanchoCogido", "Caida"})
      EXPECT_EQ(run.var(1, asked), "1") << asked;
    EXPECT_NE(run.record(1).find("\"contents\":[\"frascoAzul\"],\"history\":{\"cuerda\":1,\"gancho\":1,\"garfio\":1}"),
              std::string::npos)
        << run.record(1);
    // Loaded back from the altar, the game went on from row 1 to the ending.
    EXPECT_EQ(run.var(0, "Recorrido"), saved + toTheEnd);
    EXPECT_EQ(run.var(0, "EntrarIglesia"), "3") << "the first confession was heard";
    EXPECT_EQ(run.room(25), "RataOlla") << "the ending";

    // Named steps: the top of the tower with the rope and the hook; the credits in white.
    auto tower = screenshotAt(dir, o, 1311, "full-tower-" + language);
    ASSERT_TRUE(tower);
    EXPECT_TRUE(pixelNear(*tower, 20, 700, 0x4E5563));
    EXPECT_GT(countPixels(*tower, 910, 560, 1000, 650, [](std::uint32_t c) { return near(c, 0x44A030, 40); }), 500)
        << "the rope";
    auto credits = screenshotAt(dir, o, 4471, "full-credits-" + language);
    ASSERT_TRUE(credits);
    EXPECT_TRUE(showsTheCredits(*credits, 300));

    // The later run: the main screen at once, row 1 loaded, the ending.
    const fs::path later = dir.path() / ("saves-full-later-" + language);
    fs::copy(run.saves, later, fs::copy_options::recursive);
    Options e;
    e.input = {"load-ending.in"};
    e.saves = later;
    e.frames = 1000;
    const PlayerRun ending = playCleanly(dir, e, "full-later-" + language);
    EXPECT_EQ(ending.var(0, "Recorrido"), saved + toTheEnd);
    EXPECT_EQ(ending.room(25), "RataOlla") << "the ending";
  }
}

// ------------------------------------------------------------------ the pointer's road

// The pointer in the tavern (pointer.in): the context line names the innkeeper under the pointer,
// a hold on him opens the verb disc with its three verbs in their colours, sliding off closes it
// and empties the line; the interface bar's button opens the inventory, "i" closes and opens it.
TEST_F(Playthrough, ThePointerNamesHoldsForTheDiscAndOpensTheInventory) {
  Options o = fromTitle("es", {"pointer.in"}, 450);
  const PlayerRun run = playCleanly(dir, o, "pointer");

  auto shot = [&](long frames, const std::string& step) {
    return screenshotAt(dir, o, frames, "pointer-" + step);
  };
  auto white = [](std::uint32_t c) { return near(c, 0xFFFFFF, 40); };
  // The context line, centred under the room.
  auto line = [&](const platform::BitmapData& b) { return countPixels(b, 540, 700, 740, 736, white); };
  auto count = [](const platform::BitmapData& b, int x, int y, std::uint32_t colour) {
    return countPixels(b, x - 8, y - 8, x + 8, y + 8, [colour](std::uint32_t c) { return near(c, colour, 12); });
  };
  // The disc's verbs: look at above the pointer, use and talk to below, mirrored.
  auto disc = [&](const platform::BitmapData& b) {
    return std::vector<int>{count(b, 300, 419, 0x3A6EA5), count(b, 273, 465, 0xB5653A), count(b, 325, 465, 0x4F8A5B)};
  };
  auto bar = [](std::uint32_t c) { return near(c, 0x221C15, 12); };
  auto inventoryOpen = [&](const platform::BitmapData& b) { return countPixels(b, 20, 640, 1260, 740, bar) > 50000; };

  auto before = shot(215, "before");
  ASSERT_TRUE(before);
  EXPECT_EQ(line(*before), 0);
  auto hover = shot(230, "hover");
  ASSERT_TRUE(hover);
  EXPECT_GT(line(*hover), 150) << "the innkeeper's name";
  // 10 frames held: no disc yet; 22: the disc.
  auto held = shot(250, "held");
  ASSERT_TRUE(held);
  EXPECT_EQ(disc(*held), (std::vector<int>{0, 0, 0}));
  auto open = shot(262, "disc");
  ASSERT_TRUE(open);
  for (int n : disc(*open)) EXPECT_GT(n, 100) << "a verb of the disc";
  EXPECT_GT(line(*open), 150) << "the line holds the innkeeper's name while the disc is open";
  auto off = shot(280, "off");
  ASSERT_TRUE(off);
  EXPECT_LT(disc(*off)[0] + disc(*off)[1] + disc(*off)[2], 30) << "the disc closed";
  EXPECT_EQ(line(*off), 0);
  EXPECT_FALSE(inventoryOpen(*off));

  auto button = shot(330, "button");
  ASSERT_TRUE(button);
  EXPECT_TRUE(inventoryOpen(*button));
  EXPECT_GT(count(*button, 195, 672, 0x2E6FD8), 100) << "the blue flask in the first slot";
  auto closed = shot(390, "key-closed");
  ASSERT_TRUE(closed);
  EXPECT_FALSE(inventoryOpen(*closed));
  auto again = shot(450, "key-open");
  ASSERT_TRUE(again);
  EXPECT_TRUE(inventoryOpen(*again));
}
