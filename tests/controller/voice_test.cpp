// Voices through the player. When it asks for voice libraries: the display build's one load
// takes the global voice list only while voices are on in the data, and each room entry's one
// load takes the room's list (as the game state holds it, and as the prerender script leaves it).
// How lines play with the bundled game's generated global voice file, the real library service
// and the sound service on the virtual back end: a recorded line lasts as long as its voice, a
// line without recording and every line with the voice switch off last their timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "controller/controller_rig.h"
#include "player/media/game_sound.h"
#include "player/model/action.h"
#include "player/model/dialogue.h"
#include "player/ui/subtitle.h"

namespace vintrel::controller::testing {
namespace {

void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string room(const std::string& voiceLibs, const std::string& prerender = "", const std::string& coreLibs = "lib/Sala.alb") {
  return "<room coreLibs=\"" + coreLibs + "\" voiceLibs=\"" + voiceLibs + "\"><positions><position id=\"Puerta\" x=\"10\" y=\"10\"/>"
         "</positions><scripts><script id=\"_prerender\">" + prerender + "</script>"
         "<script id=\"_exit\"><library unloadRoom=\"_current\"/></script></scripts><layers>"
         "<layer id=\"_avatar\" type=\"avatar\" depth=\"1\"><states><state id=\"base\"><title/><actions/><items/><vars/>"
         "</state></states></layer></layers></room>";
}

// A game whose global file says voices="<voices>", with rooms Sala (its prerender script adds a
// voice library before anything waits), PanglesiaDulce (two voice libraries) and Vacia (none).
struct VoiceGame {
  TempDir dir;
  explicit VoiceGame(const std::string& voices) {
    write(dir.path() / "xml/global.xml",
          "<global id=\"voice-test\" langOptions=\"es\" coreLibs=\"lib/core.alb\" voiceLibs=\"voice/GlobalVoice.alb\">"
          "<config actor=\"Corbisk\" room=\"Sala:Puerta\" language=\"es\" voices=\"" + voices + "\" subtitles=\"1\"/>"
          "<verbDialect><es>#verb #noun</es></verbDialect><itemDialect><es>Usar #item con #noun</es></itemDialect>"
          "<actors><actor id=\"Corbisk\" inventory=\"inv\" response=\"main\">Corbisk</actor></actors>"
          "<inventories><inventory id=\"inv\" items=\"\"/></inventories><responses><response id=\"main\"/></responses>"
          "<scripts><script id=\"_onNewGame\"><game actor=\"Corbisk\" room=\"Sala:Puerta\"/></script></scripts></global>");
    write(dir.path() / "xml/Sala.xml", room("voice/SalaVoice.alb", "<room addVoiceLibs=\"voice/ExtraVoice.alb\"/><wait seconds=\"1\"/>"));
    write(dir.path() / "xml/PanglesiaDulce.xml", room("voice/PanglesiaVoice.alb,voice/InteriorCabanaVoice.alb"));
    write(dir.path() / "xml/Vacia.xml", room(""));
  }
  Rig::Options options() const {
    Rig::Options o;
    o.gameDir = dir.path();
    return o;
  }
};

const std::filesystem::path kGlobalVoice = std::filesystem::path(VINTREL_BINARY_DIR) / "game/voice/GlobalVoice.alb";

// The voice game with the generated global voice file, played by the real services.
struct Speaking {
  VoiceGame game{"1"};
  std::unique_ptr<Rig> rig;
  Speaking() {
    std::filesystem::create_directories(game.dir.path() / "voice");
    std::filesystem::copy_file(kGlobalVoice, game.dir.path() / "voice/GlobalVoice.alb");
    write(game.dir.path() / "xml/global.xml", [&] {
      std::ifstream in(game.dir.path() / "xml/global.xml");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      return text.replace(text.find("coreLibs=\"lib/core.alb\" "), 24, "");
    }());
    Rig::Options o = game.options();
    o.realLibrary = true;
    o.sound = [] {
      media::GameSound::resetInstance();
      return media::GameSound::getInstance();
    };
    rig = std::make_unique<Rig>(o);
  }
  ~Speaking() {
    rig.reset();
    media::GameSound::resetInstance();
  }
  // Speaks one line of "Hola" (600 ms on the timer) and counts the frames until it has ended.
  int speak(const std::string& address, bool* subtitleShown) {
    auto action = model::Action::create();
    auto line = model::Dialogue::make("_avatar", "", address);
    line->parseSubtitle("Hola");
    action->addDialogue(line);
    action->addScript(platform::parseMarkupRoot(R"(<script><dialogue play="*"/><cache field="after" value="1"/></script>)"));
    rig->run(R"(<script><cache field="after" value=""/></script>)");
    rig->controller().process(action, false);
    auto* subtitle = dynamic_cast<ui::Subtitle*>(rig->registry().subtitle());
    *subtitleShown = subtitle && subtitle->active();
    int frames = 0;
    while (rig->var("after") != "1" && frames < 400) {
      rig->frames(1);
      ++frames;
    }
    return frames;
  }
};

bool namesVoice(const std::string& list) { return list.find("voice/") != std::string::npos; }

}  // namespace

TEST(VoiceLoading, TheDisplayBuildAndEachRoomEntryLoadTheirVoicesInOneLoad) {
  VoiceGame game("1");
  Rig rig(game.options());
  ASSERT_TRUE(rig.running());
  auto& loads = rig.library->loads;
  auto display = std::find_if(loads.begin(), loads.end(), [](const std::string& l) { return l.find("lib/ui.alb") != std::string::npos; });
  ASSERT_NE(display, loads.end());
  EXPECT_NE(display->find("voice/GlobalVoice.alb"), std::string::npos) << *display;

  loads.clear();
  rig.controller().newGame();
  ASSERT_EQ(rig.roomShown(), "Sala");
  // The prerender script ran before the list was read.
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0], "lib/Sala.alb,voice/SalaVoice.alb,voice/ExtraVoice.alb");

  loads.clear();
  rig.run("<script><game room=\"PanglesiaDulce:Puerta\"/></script>");
  ASSERT_EQ(rig.roomShown(), "PanglesiaDulce");
  EXPECT_EQ(loads, (std::vector<std::string>{"lib/Sala.alb,voice/PanglesiaVoice.alb,voice/InteriorCabanaVoice.alb"}));

  // A room without voices of its own asks for none.
  loads.clear();
  rig.run("<script><game room=\"Vacia:Puerta\"/></script>");
  ASSERT_EQ(rig.roomShown(), "Vacia");
  EXPECT_FALSE(std::any_of(loads.begin(), loads.end(), namesVoice));
}

TEST(VoiceLoading, WithVoicesOffInTheDataNoVoiceFileIsAskedFor) {
  VoiceGame game("0");
  Rig rig(game.options());
  ASSERT_TRUE(rig.running());
  rig.controller().newGame();
  rig.run("<script><game room=\"PanglesiaDulce:Puerta\"/></script>");
  ASSERT_EQ(rig.roomShown(), "PanglesiaDulce");
  EXPECT_FALSE(rig.game().voiceEnabled());  // the user's switch defaults to the data's value
  EXPECT_FALSE(std::any_of(rig.library->loads.begin(), rig.library->loads.end(), namesVoice));
}

TEST(VoicePlaying, RecordedLinesEndWithTheirVoiceAndTheOthersOnTheTimer) {
  if (!std::filesystem::exists(kGlobalVoice)) GTEST_SKIP() << "the game's voice libraries are not generated";
  Speaking s;
  ASSERT_TRUE(s.rig->running());
  auto& game = s.rig->game();
  game.setSubtitleSpeed(0.5);
  auto voice = s.rig->registry().library()->getSoundByAddress("voice/GlobalVoice.alb:global0000");
  ASSERT_TRUE(voice);
  const int voiceFrames = static_cast<int>(std::ceil(voice->lengthMs() / 25.0));
  voice.reset();
  ASSERT_GT(voiceFrames, 30);  // longer than the timer of "Hola" (24 frames)
  bool shown = false;

  // Voices on, subtitles off: the recorded line shows nothing and lasts as long as its voice.
  game.setVoiceEnabled(true);
  game.setSubtitleEnabled(false);
  EXPECT_NEAR(s.speak("voice/GlobalVoice.alb:global0000", &shown), voiceFrames, 2);
  EXPECT_FALSE(shown);
  // A line the library does not hold: its subtitle on the timer, subtitles off or on.
  for (bool subtitles : {false, true}) {
    game.setSubtitleEnabled(subtitles);
    EXPECT_NEAR(s.speak("voice/GlobalVoice.alb:global0010", &shown), 24, 2) << subtitles;
    EXPECT_TRUE(shown) << subtitles;
  }
  // The voice switch off: the recorded line too is its subtitle on the timer.
  game.setVoiceEnabled(false);
  game.setSubtitleEnabled(false);
  EXPECT_NEAR(s.speak("voice/GlobalVoice.alb:global0000", &shown), 24, 2);
  EXPECT_TRUE(shown);
}

}  // namespace vintrel::controller::testing

namespace vintrel::controller::testing {

TEST(VoicePlaying, AVoiceListOfTheGameStateThatLeavesTheGameFolderIsLeftOut) {
  if (!std::filesystem::exists(kGlobalVoice)) GTEST_SKIP() << "the game's voice libraries are not generated";
  Speaking s;
  ASSERT_TRUE(s.rig->running());
  s.rig->controller().newGame();
  ASSERT_EQ(s.rig->roomShown(), "Sala");
  // The room's list lives in the game state; a list that climbs out of the game folder, is
  // absolute or names a scheme reads nothing outside it.
  s.rig->run(R"(<script><room addVoiceLibs="../x.alb,/etc/y.alb,file:///z.alb"/></script>)");
  platform::TraceCapture capture;
  s.rig->run(R"(<script><game room="Vacia:Puerta"/></script>)");
  s.rig->run(R"(<script><game room="Sala:Puerta"/></script>)");
  s.rig->frames(5);
  EXPECT_EQ(s.rig->roomShown(), "Sala");
  for (const char* path : {"../x.alb", "/etc/y.alb", "file:///z.alb"})
    EXPECT_TRUE(capture.contains(std::string("[LibraryManager] load(), \"") + path +
                                 "\" lies outside the game folder and is left out."))
        << path;
}

}  // namespace vintrel::controller::testing
