// When the player asks for voice libraries: the display build's one load takes the global voice
// list only while voices are on in the data, and each room entry's one load takes the room's list
// (as the game state holds it, and as the prerender script leaves it).
#include <gtest/gtest.h>

#include <algorithm>

#include "controller/controller_rig.h"

namespace vintrel::controller::testing {
namespace {

void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string room(const std::string& voiceLibs, const std::string& prerender = "") {
  return "<room coreLibs=\"lib/Sala.alb\" voiceLibs=\"" + voiceLibs + "\"><positions><position id=\"Puerta\" x=\"10\" y=\"10\"/>"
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

}  // namespace vintrel::controller::testing
