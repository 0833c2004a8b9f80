// The `game` attributes and the `room`, `data`, `library` and `tree` commands, run as scripts
// through the real controller in the fixture game.
#include <gtest/gtest.h>

#include "controller_rig.h"
#include "player/control/game_control.h"
#include "player/control/room_control.h"
#include "player/core/iui_layers.h"
#include "player/ui/ui_layer.h"
#include "player/model/dialogue_tree.h"

using namespace vintrel;
using namespace vintrel::controller::testing;
using platform::TraceCapture;

namespace {

class RecordingTreeMenu : public ui::UILayer, public core::ITreeMenu {
 public:
  void load(const std::string& treeId, const std::string& startTierId = "") override {
    calls.push_back("load:" + treeId + ":" + startTierId);
  }
  void populate(const std::string& tierKey) override { calls.push_back("populate:" + tierKey); }
  std::vector<std::string> calls;
};

// A rig in the room Alfa after a new game.
struct InAlfa : Rig {
  InAlfa() { controller().newGame(); }
};

}  // namespace

TEST(GameCommand, SplitsTheRoomAndReadsVolumes) {
  struct Split {
    const char* text;
    const char* room;
    const char* position;
  };
  for (const Split& c : {Split{"AltoTorre:Barra", "AltoTorre", "Barra"}, Split{"AltoTorre", "AltoTorre", ""},
                         Split{"AltoTorre:", "AltoTorre", ""}, Split{"AltoTorre:Barra:Otra", "AltoTorre", "Barra"},
                         Split{":Barra", "", "Barra"}}) {
    std::string room, position;
    control::GameControl::splitRoom(c.text, room, position);
    EXPECT_EQ(room, c.room) << c.text;
    EXPECT_EQ(position, c.position) << c.text;
  }
  struct Volume {
    const char* text;
    bool read;
    double value;
  };
  for (const Volume& c : {Volume{"1", true, 1}, Volume{"0.5", true, 0.5}, Volume{"2", true, 1}, Volume{"-1", true, 0},
                          Volume{".25x", true, 0.25}, Volume{"abc", false, 0}, Volume{"", false, 0}}) {
    double v = -7;
    EXPECT_EQ(control::GameControl::readVolume(c.text, v), c.read) << c.text;
    EXPECT_DOUBLE_EQ(v, c.read ? c.value : -7) << c.text;
  }
}

TEST(GameCommand, AppliesItsAttributesWithoutARoom) {
  InAlfa rig;
  TraceCapture trace;
  rig.run(
      "<script><game fxVolume=\"0.5\" soundtrackVolume=\"2\" voiceVolume=\"abc\" voiceEnabled=\"0\" "
      "subtitleEnabled=\"\" language=\"en\" actor=\"Nadie\" response=\"dulce\" inventory=\"nada\"/>"
      "<cache field=\"After\" value=\"1\"/></script>");
  EXPECT_DOUBLE_EQ(rig.controller().soundfxVolume(), 0.5);
  EXPECT_DOUBLE_EQ(rig.controller().soundtrackVolume(), 1);
  EXPECT_DOUBLE_EQ(rig.controller().voiceVolume(), 1);
  EXPECT_FALSE(rig.controller().voiceEnabled());
  EXPECT_TRUE(rig.controller().subtitleEnabled());
  EXPECT_EQ(rig.game().currentLanguage(), "en");
  EXPECT_EQ(rig.controller().language(), "en");
  EXPECT_EQ(rig.game().currentActor(), "Corbisk");
  EXPECT_EQ(rig.game().currentResponse(), "dulce");
  EXPECT_EQ(rig.game().currentInventory(), "corbiskInv");
  EXPECT_TRUE(trace.contains("[GameControl] there is no actor \"Nadie\"; the actor stays \"Corbisk\"."));
  EXPECT_TRUE(trace.contains("[GameControl] there is no inventory \"nada\"."));
  // Without a room the command completes at once and the script goes on; the room stays.
  EXPECT_EQ(rig.var("After"), "1");
  EXPECT_EQ(rig.roomShown(), "Alfa");
}

TEST(GameCommand, AnUnknownRoomIsAnEmptyRoomAndTheChangeCompletes) {
  InAlfa rig;
  TraceCapture trace;
  rig.run("<script><game room=\"NoExiste:Nada\"/></script>");
  EXPECT_EQ(rig.roomShown(), "NoExiste");
  EXPECT_TRUE(rig.roomReady());
  EXPECT_EQ(rig.currentRoom(), "NoExiste");
  EXPECT_EQ(Rig::valueIn(rig.record(25), "__position"), "Nada");
  EXPECT_TRUE(trace.containsSubstring("[RoomDisplay] room \"NoExiste\" has no position \"Nada\"."));
}

TEST(GameCommand, ARoomIdIsANameAndAPathIsNot) {
  InAlfa rig;
  rig.run("<script><cache field=\"Log\" value=\"\"/><game room=\"Baño:Puerta\"/></script>");
  EXPECT_EQ(rig.roomShown(), "Baño");
  EXPECT_TRUE(rig.roomReady());
  EXPECT_EQ(rig.var("Log"), "Alfa:exit,Alfa:cleanup,Baño:enter");
  auto room = rig.game().getRoom("Baño");
  ASSERT_NE(room->backgroundLayer(), nullptr);
  EXPECT_NE(room->getLayer("bañera"), nullptr);
  // A path: an empty room, one line naming it, and the game goes on.
  TraceCapture trace(platform::TraceLevel::Warning);
  rig.run("<script><game room=\"../game/xml/Beta\"/></script>");
  EXPECT_EQ(rig.roomShown(), "../game/xml/Beta");
  EXPECT_TRUE(rig.roomReady());
  EXPECT_EQ(rig.game().getRoom("../game/xml/Beta")->backgroundLayer(), nullptr);
  EXPECT_TRUE(trace.containsSubstring("[Room] \"../game/xml/Beta\" is not a room file id"));
}

TEST(RoomCommand, ChangesTheListsAndValuesOfARoom) {
  EXPECT_EQ(control::RoomControl::addEntries("", "lib/a.alb,,lib/b.alb"), "lib/a.alb,lib/b.alb");
  EXPECT_EQ(control::RoomControl::addEntries("lib/a.alb", "lib/a.alb"), "lib/a.alb");
  EXPECT_EQ(control::RoomControl::addEntries("lib/a.alb", " lib/a.alb"), "lib/a.alb, lib/a.alb");
  EXPECT_EQ(control::RoomControl::removeEntries("lib/a.alb,lib/b.alb,lib/a.alb", "lib/a.alb"), "lib/b.alb,lib/a.alb");

  InAlfa rig;
  rig.run("<script><room addCoreLibs=\"lib/a.alb,lib/b.alb\" addVoiceLibs=\"voice/v.alb\"/></script>");
  auto alfa = rig.game().getRoom("Alfa");
  EXPECT_EQ(alfa->coreLibs(), "lib/a.alb,lib/b.alb");
  EXPECT_EQ(alfa->voiceLibs(), "voice/v.alb");
  // Removal comes after adding.
  rig.run("<script><room target=\"_current\" addCoreLibs=\"lib/c.alb\" removeCoreLibs=\"lib/c.alb,lib/a.alb\" "
          "removeVoiceLibs=\"voice/v.alb\"/></script>");
  EXPECT_EQ(alfa->coreLibs(), "lib/b.alb");
  EXPECT_EQ(alfa->voiceLibs(), "");
  // Another room, created on demand.
  rig.run("<script><room target=\"Nueva\" grid=\"main\" soundtrack1=\"lib/M.alb:Uno\" soundtrack2=\"_null\"/></script>");
  ASSERT_TRUE(rig.game().hasRoom("Nueva"));
  auto nueva = rig.game().getRoom("Nueva");
  EXPECT_EQ(nueva->grid(), "main");
  EXPECT_EQ(nueva->soundtrack1(), "lib/M.alb:Uno");
  EXPECT_EQ(nueva->soundtrack2(), "_null");
}

TEST(DataCommand, UnloadsRoomsAndDeletesStateAndVariables) {
  InAlfa rig;
  rig.run("<script><game room=\"Beta\"/></script>");
  rig.run("<script><room target=\"Alfa\" grid=\"g\"/><cache field=\"PreUno\" value=\"1\"/>"
          "<cache field=\"PreDos\" value=\"1\"/><cache field=\"Otra\" value=\"1\"/><cache field=\"A\" value=\"1\"/>"
          "<cache field=\"B\" value=\"1\"/></script>");
  auto session = rig.store().getSession();
  ASSERT_TRUE(session.hasNamespace("rooms.Alfa"));
  rig.run("<script><data unloadRooms=\"Alfa,Beta\"/></script>");
  EXPECT_FALSE(rig.game().hasRoom("Alfa"));
  EXPECT_TRUE(rig.game().hasRoom("Beta"));  // the current room stays
  EXPECT_TRUE(session.hasNamespace("rooms.Alfa"));
  rig.run("<script><data deleteRooms=\"Alfa,Beta\" deleteVars=\"A, B\" deleteVarPrefix=\"Pre\"/></script>");
  EXPECT_FALSE(session.hasNamespace("rooms.Alfa"));
  EXPECT_FALSE(session.hasNamespace("rooms.Beta"));
  EXPECT_TRUE(rig.game().hasRoom("Beta"));
  EXPECT_FALSE(rig.controller().hasCacheVar("A"));
  EXPECT_TRUE(rig.controller().hasCacheVar("B"));  // " B" names no variable
  EXPECT_FALSE(rig.controller().hasCacheVar("PreUno"));
  EXPECT_FALSE(rig.controller().hasCacheVar("PreDos"));
  EXPECT_TRUE(rig.controller().hasCacheVar("Otra"));
  ASSERT_TRUE(rig.controller().hasCacheVar("__position"));
  rig.run("<script><data deleteVarPrefix=\"\"/></script>");
  EXPECT_TRUE(rig.store().getSessionVars().isEmpty());
}

TEST(LibraryCommand, UnloadsWithoutTheRetainedEntriesAndWaitsForItsLoad) {
  InAlfa rig;
  rig.run("<script><room addCoreLibs=\"lib/a.alb,lib/b.alb\" addVoiceLibs=\"voice/v.alb\"/></script>");
  struct Case {
    const char* script;
    std::vector<std::string> unloads;
  };
  for (const Case& c : {Case{"<library unloadRoom=\"_current\" retain=\"lib/a.alb\"/>", {"lib/b.alb", "voice/v.alb"}},
                        Case{"<library unloadRoom=\"\" retain=\" lib/a.alb\"/>", {"lib/a.alb,lib/b.alb", "voice/v.alb"}},
                        Case{"<library unload=\"lib/x.alb,lib/y.alb\" retain=\"lib/y.alb\"/>", {"lib/x.alb"}}}) {
    rig.library->unloads.clear();
    rig.run(std::string("<script>") + c.script + "</script>");
    EXPECT_EQ(rig.library->unloads, c.unloads) << c.script;
  }
  rig.run("<script><library load=\"lib/Lento.alb\"/><cache field=\"Loaded\" value=\"1\"/></script>");
  EXPECT_EQ(rig.var("Loaded"), "");
  rig.library->release();
  EXPECT_EQ(rig.var("Loaded"), "1");
}

TEST(TreeCommand, OpensTheMenuAndSetsTopicsOfAnyRoom) {
  InAlfa rig;
  auto menu = std::make_shared<RecordingTreeMenu>();
  rig.registry().setTreeMenu(menu);
  rig.run("<script><tree load=\"Tree0\" populate=\"r_1\"/><tree populate=\"r_2\"/><tree load=\"\" populate=\"\"/></script>");
  EXPECT_EQ(menu->calls, (std::vector<std::string>{"load:Tree0:", "populate:r_2"}));

  ASSERT_FALSE(rig.game().hasRoom("Chimenea"));
  rig.run("<script><tree enableTopic=\"Chimenea:Tree0:_9:0\"/><tree omitTopic=\"_current:charla:_1\"/></script>");
  auto topic = rig.game().getRoom("Chimenea")->getTree("Tree0")->getTopicById("_9");
  EXPECT_FALSE(topic->enabled());
  EXPECT_TRUE(rig.store().getSession().hasNamespace("rooms.Chimenea"));
  EXPECT_TRUE(rig.game().getRoom("Alfa")->getTree("charla")->getTopicById("_1")->omit());
  rig.run("<script><tree enableTopic=\"Chimenea:Tree0:_9\"/></script>");
  EXPECT_TRUE(topic->enabled());
}

TEST(Commands, SkippedCommandsFollowTheirShapes) {
  InAlfa rig;
  rig.run("<script><cache field=\"V\" value=\"1\"/></script>");
  rig.run(
      "<script><wait seconds=\"5\"/><room addCoreLibs=\"lib/z.alb\"/><data deleteVars=\"V\"/>"
      "<tree enableTopic=\"Alfa:charla:_2:0\"/><library load=\"lib/Lento.alb\"/>"
      "<game voiceEnabled=\"0\"/></script>");
  control::Process::skipAll();
  // room and library do nothing; data, tree and game run as when called.
  EXPECT_EQ(rig.game().getRoom("Alfa")->coreLibs(), "");
  EXPECT_TRUE(rig.library->pending.empty());
  EXPECT_FALSE(rig.controller().hasCacheVar("V"));
  EXPECT_FALSE(rig.game().getRoom("Alfa")->getTree("charla")->getTopicById("_2")->enabled());
  EXPECT_FALSE(rig.controller().voiceEnabled());
}
