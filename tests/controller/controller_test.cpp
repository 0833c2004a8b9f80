// The game controller through the real player: new game, room changes with their exit save,
// cleanup, attributes, prerender, enter script and auto-save, loads, continue, refusals, cut
// short room changes and the exit save's name.
#include <gtest/gtest.h>

#include <algorithm>

#include "controller_rig.h"
#include "events/vintrel_event.h"
#include "menu/controls/menu_controls.h"
#include "platform/trace.h"
#include "player/control/save_name.h"
#include "player/fileio/memory_store.h"
#include "player/model/script.h"

using namespace vintrel;
using namespace vintrel::controller::testing;
using events::VintrelMenuEvent;
using platform::TraceCapture;

namespace {

// Both are entries as MenuNotices records them, the event type with its success flag, so a whole
// take() can be compared with a vector of them.
const std::pair<std::string, bool> kLoaded{VintrelMenuEvent::LOAD_COMPLETE, true};
const std::pair<std::string, bool> kNotLoaded{VintrelMenuEvent::LOAD_COMPLETE, false};

// The positions of the lines that hold each part, in the order given; -1 where one is missing.
std::vector<int> linesOf(const TraceCapture& trace, const std::vector<std::string>& parts) {
  // Each part is searched from the first line, not from the previous match, so a text that occurs
  // more than once reports its earliest position. Parts given to this helper should be specific
  // enough to name one line.
  std::vector<int> at;
  auto texts = trace.texts();
  for (const auto& part : parts) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(texts.size()); ++i)
      if (texts[i].find(part) != std::string::npos) {
        found = i;
        break;
      }
    at.push_back(found);
  }
  return at;
}

// The check for -1 has to come beside the sort check: {-1, 3, 5} is sorted, so a missing first
// line would otherwise pass. Equal positions are accepted, so two parts found in the same line
// count as in order.
bool ascending(const std::vector<int>& at) {
  return std::find(at.begin(), at.end(), -1) == at.end() && std::is_sorted(at.begin(), at.end());
}

}  // namespace

TEST(GameController, NewGameRunsTheReservedScriptsInOrderAndEntersTheRoom) {
  Rig rig;
  ASSERT_TRUE(rig.running());
  // Subscribed after the rig is built, so whatever the start-up chain sends is not in the list and
  // the single load notice below belongs to newGame.
  MenuNotices notices(rig.controller());
  rig.controller().newGame();
  // "_onStartGame" waits, so "_onNewGame" cuts it short; its `game` enters Alfa at Puerta.
  EXPECT_EQ(rig.var("Log"), "startGame,newGame,Alfa:prerender,Alfa:position,Alfa:enter");
  EXPECT_EQ(notices.take(), (std::vector{kLoaded}));
  EXPECT_EQ(rig.roomShown(), "Alfa");
  EXPECT_TRUE(rig.controller().gameHasLaunched());
  // Gives the waiting script time to go on, had it survived: its "startGameLate" would then turn
  // up in the Log.
  rig.frames(400);
  EXPECT_EQ(rig.var("Log").find("startGameLate"), std::string::npos);
  // Entered from no room: no exit save, and the auto-save holds the entry position.
  EXPECT_FALSE(std::filesystem::exists(rig.recordFile(0)));
  // Slot 25 is where the controller keeps the auto-save; slot 0 takes the exit save.
  EXPECT_EQ(Rig::valueIn(rig.record(25), "__position"), "Puerta");
  EXPECT_TRUE(rig.controller().hasContinueGame());
}

TEST(GameController, WithoutReservedScriptsTheMenuShowsAndNewGameRunsTheConfiguration) {
  // The capture must exist before the rig, because the start-up chain runs inside the rig's
  // constructor and its line would be missed by a later one.
  TraceCapture trace;
  Rig::Options plain;
  plain.game = "plain";
  Rig rig(plain);
  ASSERT_TRUE(rig.running());
  // The built-in start-up script: the menu command.
  EXPECT_TRUE(trace.contains("[GameController] running \"_onStartUp\" (built in)."));
  MenuNotices notices(rig.controller());
  rig.controller().newGame();
  EXPECT_TRUE(trace.containsSubstring("[GameController] running \"_onNewGame\" (built in)."));
  EXPECT_EQ(rig.roomShown(), "Casa");
  EXPECT_EQ(rig.var("Log"), "Casa:enter");
  // The room is entered without a position here; valueIn gives "" both for an empty value and for
  // a key that is not there, so either form passes.
  EXPECT_EQ(Rig::valueIn(rig.record(25), "__position"), "");
  EXPECT_EQ(notices.take(), (std::vector{kLoaded}));
}

TEST(GameController, RoomChangeRunsItsStepsInOrder) {
  Rig rig;
  rig.controller().newGame();
  // Empties the Log so that the comparison below holds the entries of this one room change and
  // nothing from the new game.
  rig.run("<script><cache field=\"Log\" value=\"\"/></script>");
  TraceCapture trace;
  // The room value is split at its colons into room and position. The third part must change
  // nothing: the trace lines below still name the position "Puerta". The actor and inventory are
  // given to show at which step the attributes take effect.
  rig.run("<script><game room=\"Beta:Puerta:ignored\" actor=\"Dulce\" inventory=\"cofre\"/><cache field=\"Log\" add=\"dropped\"/></script>");

  EXPECT_EQ(rig.roomShown(), "Beta");
  EXPECT_TRUE(rig.roomReady());
  // The rest of the script is dropped by the first pass.
  EXPECT_EQ(rig.var("Log"), "Alfa:exit,Alfa:cleanup,Beta:prerender,Beta:position,Beta:enter");
  // The capture starts after the new game, so the first match of each text lies within this change
  // and the ascending positions prove the order of the steps.
  EXPECT_TRUE(ascending(linesOf(trace, {"[GameControl] room change from \"Alfa\" to \"Beta\"",
                                        "exit script \"_exit\" of room \"Alfa\" queued",
                                        "[RoomDisplay] exit save of room \"Alfa\" into slot 0",
                                        "cleanup script \"_cleanup\" of room \"Alfa\" started",
                                        "building room \"Beta\" at position \"Puerta\"",
                                        "[RoomDisplay] room \"Beta\" read; prerender script",
                                        "position script of \"Puerta\" started", "[RoomDisplay] room \"Beta\" ready",
                                        "enter script \"_enter\" of room \"Beta\" queued",
                                        "auto-save in room \"Beta\" at position \"Puerta\""})))
      << ::testing::PrintToString(trace.texts());

  // The exit save came after the exit script and before the cleanup and the attributes.
  utils::ObjectPtr exitSave = rig.record(0);
  // The saved Log dates the save: "Alfa:exit" is in it and "Alfa:cleanup" is not. The auto-save
  // further down is dated in the same way.
  EXPECT_EQ(Rig::valueIn(exitSave, "Log"), "Alfa:exit");
  EXPECT_EQ(Rig::valueIn(exitSave, "global.room"), "Alfa");
  EXPECT_NE(Rig::valueIn(exitSave, "global.actor"), "Dulce");
  // The auto-save came after the prerender and position scripts, before the enter script.
  utils::ObjectPtr autoSave = rig.record(25);
  EXPECT_EQ(Rig::valueIn(autoSave, "Log"), "Alfa:exit,Alfa:cleanup,Beta:prerender,Beta:position");
  EXPECT_EQ(Rig::valueIn(autoSave, "__position"), "Puerta");
  EXPECT_EQ(Rig::valueIn(autoSave, "global.actor"), "Dulce");
  // The entry position's script knew who started it; the fields are back to their defaults.
  EXPECT_EQ(rig.var("Llamada"), "Puerta:true:Puerta");
  // The text reads as two fields joined by a colon: nothing before it, "false" after it. While the
  // position script ran, its copy in Llamada held real values, so the controller must clear the
  // fields once that script is done.
  EXPECT_EQ(rig.controller().logicParse("[_gridAt]:[_calledByPosition]"), ":false");
  // The explicit inventory wins over the actor's.
  EXPECT_EQ(rig.game().currentInventory(), "cofre");
  EXPECT_EQ(rig.game().currentActor(), "Dulce");
}

TEST(GameController, RoomExitVariants) {
  // One command run from Alfa and the exact Log it must leave behind.
  struct Case {
    const char* script;
    const char* log;
  };
  for (const Case& c : {
           // skipRoomExit leaves out the exit script alone; the cleanup still runs. "1" and "true"
           // mean the same. An empty position, as in "Beta:", counts as none, so no
           // "Beta:position" appears in these logs.
           Case{"<game room=\"Beta\" skipRoomExit=\"1\"/>", "Alfa:cleanup,Beta:prerender,Beta:enter"},
           Case{"<game room=\"Beta\" skipRoomExit=\"true\"/>", "Alfa:cleanup,Beta:prerender,Beta:enter"},
           Case{"<game room=\"Beta:\"/>", "Alfa:exit,Alfa:cleanup,Beta:prerender,Beta:enter"},
           // Only the second pass: no exit script (the queue is not emptied either).
           Case{"<game room=\"Beta\" _scriptInit=\"1\"/><cache field=\"Log\" add=\"after\"/>",
                "Alfa:cleanup,Beta:prerender,Beta:enter,after"},
       }) {
    // A new rig for each case puts the player back in Alfa with fresh saves, so no case depends on
    // the one before.
    Rig rig;
    rig.controller().newGame();
    rig.run("<script><cache field=\"Log\" value=\"\"/></script>");
    rig.run(std::string("<script>") + c.script + "</script>");
    EXPECT_EQ(rig.var("Log"), c.log) << c.script;
    EXPECT_EQ(rig.roomShown(), "Beta") << c.script;
  }
}

// The player goes from Beta to MuerteGamma, is taken on to Alfa by the stored script, and returns
// to Beta. The second round would fail if the first had altered the stored script element.
TEST(GameController, DeathRoomsAreNotSavedAndStoredRoomChangesRunEveryTime) {
  Rig rig;
  rig.controller().newGame();
  rig.run("<script><game room=\"Beta\"/></script>");
  // Slot 0 as the first departure from Alfa wrote it. It must not be empty, or the comparison at
  // the end would prove nothing.
  const std::string slot0 = Rig::bytesOf(rig.recordFile(0));
  ASSERT_FALSE(slot0.empty());
  for (int visit = 0; visit < 2; ++visit) {
    TraceCapture trace;
    rig.run("<script><cache field=\"Log\" value=\"\"/><game room=\"MuerteGamma\"/></script>");
    // The death room's stored enter script takes the player on to Alfa at once.
    EXPECT_EQ(rig.roomShown(), "Alfa") << visit;
    EXPECT_NE(rig.var("Log").find("MuerteGamma:enter,MuerteGamma:exit,MuerteGamma:cleanup,Alfa:prerender"),
              std::string::npos)
        << rig.var("Log");
    EXPECT_TRUE(trace.contains("[RoomDisplay] exit save skipped: the id of room \"MuerteGamma\" contains \"Muerte\"."));
    // The stored element does not keep the first pass's flag.
    auto room = rig.game().getRoom("MuerteGamma");
    // A room change works in two passes and marks the second with _scriptInit. If that mark stayed
    // on the stored element, the next visit would begin with the second pass and lose the exit
    // script.
    EXPECT_FALSE(room->getScript("_enter")->script().node.child("game").attribute("_scriptInit")) << visit;
    rig.run("<script><game room=\"Beta\"/></script>");
  }
  // Slot 0 holds the exit saves of Alfa and Beta only (the last one: leaving Alfa).
  EXPECT_EQ(Rig::valueIn(rig.record(0), "global.room"), "Alfa");
  // Both saves name Alfa as the room, so the bytes are compared to show that a later departure
  // rewrote the slot: by then the Log holds the MuerteGamma entries.
  EXPECT_NE(Rig::bytesOf(rig.recordFile(0)), slot0);
}

TEST(GameController, RoomChangesThroughWaitsGoOnAndTrueRecursionStopsInARoom) {
  // Each entry waits a frame, then changes room: 1,000 rooms in one chain.
  {
    Rig rig;
    rig.controller().newGame();
    // 2,000 saves: kept in memory rather than flushed to disk one by one.
    auto memory = std::make_shared<fileio::MemoryFileIOFactory>();
    // The factory is shared by the whole class. The rig's FactoryGuard restores the earlier one
    // when this block ends, so the second rig below writes to its own folder again.
    fileio::FileIO::setFactory(memory);
    TraceCapture trace(platform::TraceLevel::Warning);
    // Espera has to be set before the room change, because the rooms' scripts read it as soon as
    // Ping is entered. With it each change starts from a later frame instead of inside the
    // previous one.
    rig.run("<script><cache field=\"Espera\" value=\"1\"/><game room=\"Ping:Entrada\"/></script>");
    // The loop stops as soon as the thousandth room is counted; 5000 frames only bound a chain
    // that got stuck, which the next check then reports.
    for (int i = 0; i < 5000 && rig.var("Vueltas") != "1000"; ++i) rig.frames(1);
    EXPECT_EQ(rig.var("Vueltas"), "1000");
    // Ping takes the odd turns and Pong the even ones, so turn 1000 ends in Pong.
    EXPECT_EQ(rig.roomShown(), "Pong");
    EXPECT_TRUE(rig.roomReady());
    utils::ObjectPtr autoSave;
    // The store's keys carry a prefix before the slot, so the auto-save is found by the end of its
    // name.
    for (const auto& [name, data] : memory->records)
      if (name.ends_with("save25")) autoSave = data;
    ASSERT_TRUE(autoSave) << memory->records.size();
    EXPECT_EQ(Rig::valueIn(autoSave, "global.room"), "Pong");
    EXPECT_EQ(Rig::valueIn(autoSave, "__position"), "Salida");
    // The count is one behind because the auto-save is written before the room's enter script:
    // Pong is saved with 999 and the turn then becomes 1000.
    EXPECT_EQ(Rig::valueIn(autoSave, "Vueltas"), "999");
    EXPECT_FALSE(trace.contains(control::Process::NESTING_TOO_DEEP));
  }
  // Without the wait every change nests inside the one before: the cap stops the chain before a
  // first pass that could not be followed by its second, so the last room stays.
  Rig rig;
  rig.controller().newGame();
  TraceCapture trace(platform::TraceLevel::Warning);
  // Espera is not set in this rig, so each enter script changes room at once, within the call that
  // entered it.
  rig.run("<script><game room=\"Ping:Entrada\"/></script>");
  EXPECT_TRUE(trace.contains(control::Process::NESTING_TOO_DEEP));
  const int turns = std::stoi(rig.var("Vueltas"));
  // The exact depth of the cap is left open. The chain must get through more than ten rooms, yet
  // stop before the thousand that the waiting chain reaches.
  EXPECT_GT(turns, 10);
  EXPECT_LT(turns, 1000);
  EXPECT_EQ(rig.roomShown(), turns % 2 ? "Ping" : "Pong");
  // The model's room and the room on screen agree only if the chain stopped between two changes,
  // not between the two passes of one.
  EXPECT_EQ(rig.currentRoom(), rig.roomShown());
  EXPECT_TRUE(rig.roomReady());
}

// The counterpart of the death room test: here the game data itself carries _scriptInit="1", so
// the flag must survive each visit instead of being removed.
TEST(GameController, AScriptInitFlagInTheDataKeepsItsMeaningOnEveryVisit) {
  Rig rig;
  rig.controller().newGame();
  for (int visit = 0; visit < 2; ++visit) {
    rig.run("<script><cache field=\"Log\" value=\"\"/><game room=\"Directo\"/></script>");
    // Only the second pass of the stored element: no exit script of Directo.
    EXPECT_EQ(rig.roomShown(), "Beta") << visit;
    // Directo leaves no entry at all: its stored command goes straight to the second pass, so
    // "Directo:exit" is never queued.
    EXPECT_EQ(rig.var("Log"), "Alfa:exit,Alfa:cleanup,Beta:prerender,Beta:enter") << visit;
    auto room = rig.game().getRoom("Directo");
    EXPECT_EQ(std::string(room->getScript("_enter")->script().node.child("game").attribute("_scriptInit").value()), "1");
    // Returns to Alfa so that the second visit starts from the same room and must give the same
    // Log.
    rig.run("<script><game room=\"Alfa\"/></script>");
  }
}

TEST(GameController, LoadingSlot0FromARoomRestoresWhatSlot0Held) {
  Rig rig;
  rig.controller().newGame();
  rig.run("<script><cache field=\"Marca\" value=\"guardada\"/></script>");
  rig.controller().saveGame(0, "Mi partida");
  // The bytes are kept because the usual exit save on leaving a room also goes to slot 0. Written
  // during this load, it would replace "guardada" with "perdida" before the slot was read.
  const std::string held = Rig::bytesOf(rig.recordFile(0));
  rig.run("<script><cache field=\"Marca\" value=\"perdida\"/></script>");

  TraceCapture trace;
  MenuNotices notices(rig.controller());
  rig.controller().loadGame(0);
  EXPECT_TRUE(trace.contains("[GameController] exit save skipped: slot 0 is being loaded and is kept as it was."));
  EXPECT_EQ(notices.take(), (std::vector{kLoaded}));
  EXPECT_EQ(rig.var("Marca"), "guardada");
  EXPECT_EQ(Rig::bytesOf(rig.recordFile(0)), held);
  // A manual save holds no position: the room is entered at its start.
  EXPECT_TRUE(trace.contains("[GameController] entering the saved game: <game actor=\"Corbisk\" room=\"Alfa\"/>"))
      << ::testing::PrintToString(trace.texts());
  EXPECT_EQ(rig.roomShown(), "Alfa");
  // The reserved scripts, then the configuration script (without a position: no position script).
  const std::string log = rig.var("Log");
  const std::string tail = ",startGame,loadGame,Alfa:prerender,Alfa:enter";
  // Without this check a Log shorter than the tail would make the unsigned subtraction below wrap
  // round, and substr would throw.
  ASSERT_GE(log.size(), tail.size());
  // Only the end is compared, as the entries of the game that was saved come before it.
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
  EXPECT_EQ(rig.controller().savedGames().at(0), "Mi partida");
}

TEST(GameController, LoadingAnotherSlotSavesTheGameLeftIntoSlot0) {
  Rig rig;
  rig.controller().newGame();
  rig.run("<script><cache field=\"Marca\" value=\"tres\"/></script>");
  rig.controller().saveGame(3, "Tres");
  // Marca changes before the room does, so the exit save of Alfa already puts "actual" into slot
  // 0.
  rig.run("<script><cache field=\"Marca\" value=\"actual\"/><game room=\"Beta\"/></script>");
  MenuNotices notices(rig.controller());
  rig.controller().loadGame(3);
  // The exit save of the room left goes through the save operation, so the menu hears it first.
  const std::pair<std::string, bool> saved{VintrelMenuEvent::SAVE_COMPLETE, true};
  EXPECT_EQ(notices.take(), (std::vector{saved, kLoaded}));
  EXPECT_EQ(rig.var("Marca"), "tres");
  EXPECT_EQ(rig.roomShown(), "Alfa");
  EXPECT_EQ(Rig::valueIn(rig.record(0), "Marca"), "actual");
  // This is the check that tells the two saves apart: leaving Alfa stored the room Alfa, so "Beta"
  // can come only from the exit save made by the load.
  EXPECT_EQ(Rig::valueIn(rig.record(0), "global.room"), "Beta");
}

TEST(GameController, ContinueResumesTheAutoSaveAtItsEntryPosition) {
  Rig rig;
  rig.controller().newGame();
  rig.run("<script><game room=\"Beta:Puerta\"/></script>");
  // Set after Beta was entered, so it is in the running game but not in the auto-save. Continuing
  // must lose this value, while the exit save into slot 0 must keep it.
  rig.run("<script><cache field=\"Marca\" value=\"despues\"/><cache field=\"Log\" value=\"\"/></script>");
  ASSERT_TRUE(rig.controller().hasContinueGame());
  TraceCapture trace;
  MenuNotices notices(rig.controller());
  rig.controller().continueGame();
  const std::pair<std::string, bool> saved{VintrelMenuEvent::SAVE_COMPLETE, true};
  EXPECT_EQ(notices.take(), (std::vector{saved, kLoaded}));
  // The auto-save as it was on entering Beta, not as the exit save rewrote it.
  EXPECT_EQ(rig.var("Marca"), "");
  EXPECT_TRUE(trace.contains("[GameController] entering the saved game: <game actor=\"Corbisk\" room=\"Beta:Puerta\"/>"))
      << ::testing::PrintToString(trace.texts());
  EXPECT_EQ(rig.roomShown(), "Beta");
  EXPECT_NE(rig.var("Log").find("Beta:position"), std::string::npos) << rig.var("Log");
  // The game left was saved on the way out.
  EXPECT_EQ(Rig::valueIn(rig.record(0), "Marca"), "despues");
}

// Each way of failing must be noticed before anything of the running game is touched, and must
// still answer the menu with one load notice that says false.
TEST(GameController, RefusedLoadsKeepTheRoomAndAnswerFalse) {
  enum class How { EmptySlot, NoSuchSlot, Corrupt, ContinueWithoutAutoSave };
  for (How how : {How::EmptySlot, How::NoSuchSlot, How::Corrupt, How::ContinueWithoutAutoSave}) {
    Rig rig;
    rig.run("<script><game room=\"Beta\"/></script>");
    ASSERT_EQ(rig.roomShown(), "Beta");
    // The pointer is kept to show that the very same room object stays; a room rebuilt under the
    // same id would not pass.
    auto* room = rig.registry().room();
    double curtain = rig.registry().curtain()->alpha();
    if (how == How::ContinueWithoutAutoSave) {
      // Forget the auto-save that entering Beta wrote.
      rig.store().settings()->erase(fileio::GameCache::AUTO);
    }
    // Slot 4 was never saved in this rig, so this creates its file, with content that cannot be
    // decoded as a record.
    if (how == How::Corrupt) std::ofstream(rig.recordFile(4).string()) << "{ not a record";
    MenuNotices notices(rig.controller());
    switch (how) {
      case How::EmptySlot: rig.controller().loadGame(7); break;
      case How::NoSuchSlot: rig.controller().loadGame(26); break;
      case How::Corrupt: rig.controller().loadGame(4); break;
      case How::ContinueWithoutAutoSave: rig.controller().continueGame(); break;
    }
    EXPECT_EQ(notices.take(), (std::vector{kNotLoaded})) << static_cast<int>(how);
    EXPECT_EQ(rig.registry().room(), room) << static_cast<int>(how);
    EXPECT_EQ(rig.registry().curtain()->alpha(), curtain) << static_cast<int>(how);
    EXPECT_EQ(rig.currentRoom(), "Beta");
  }
}

TEST(GameController, GateClosedDoesNothingButClear) {
  // Made before the rig so that it covers the whole run, with the gate closed from the start.
  TraceCapture trace;
  Rig::Options shut;
  shut.openMenu = false;
  Rig rig(shut);
  MenuNotices notices(rig.controller());
  rig.controller().newGame();
  rig.controller().loadGame(0);
  rig.controller().continueGame();
  rig.controller().saveGame(1, "x");
  rig.controller().importGame(utils::makeObject(), 0, "y");
  // A closed gate gives no answer at all, unlike a refused load, which sends a notice with false.
  EXPECT_TRUE(notices.take().empty());
  EXPECT_TRUE(rig.controller().savedGames().empty());
  EXPECT_TRUE(rig.controller().exportGame()->empty());
  EXPECT_EQ(rig.roomShown(), "");
  // A room change still works; its exit save is skipped with a line saying why.
  rig.run("<script><game room=\"Alfa\"/></script>");
  // The second change is needed because the first one leaves no room and therefore attempts no
  // exit save.
  rig.run("<script><game room=\"Beta\"/></script>");
  EXPECT_EQ(rig.roomShown(), "Beta");
  EXPECT_FALSE(std::filesystem::exists(rig.recordFile(0)));
  EXPECT_TRUE(trace.contains("[GameController] game not saved into slot 0: the game menu is not the engine's own menu."));
  // Clearing is the one operation that answers with the gate closed, and it reports success even
  // though slot 2 was never filled.
  rig.controller().clearGame(2);
  EXPECT_EQ(notices.take(), (std::vector<std::pair<std::string, bool>>{{VintrelMenuEvent::CLEAR_COMPLETE, true}}));
}

TEST(GameController, TheGateIsOpenExactlyWhenTheMenuFilesRootIsTheMenu) {
  {
    // The fixture has no "lib/menu.alb": the menu host has no menu root and gives no access.
    Rig::Options shut;
    shut.openMenu = false;
    Rig rig(shut);
    EXPECT_FALSE(rig.controller().menuAccess());
  }
  menu::defineMenuBehaviours();
  const std::filesystem::path built = std::filesystem::path(VINTREL_BINARY_DIR) / "game" / "lib" / "menu.alb";
  ASSERT_TRUE(std::filesystem::exists(built));
  struct Case {
    bool realMenu;
    bool access;
  };
  // Both cases have a file named "lib/menu.alb"; only its content differs. That shows access
  // depends on what the file yields when loaded, not on its being there.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    // Declared before the rig, so the folder is removed only after the rig that reads from it is
    // gone. The copy also keeps the fixture folder itself unchanged.
    TempDir copy;
    std::filesystem::copy(fixtureGame("game"), copy.path(), std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(copy.path() / "lib");
    if (c.realMenu) std::filesystem::copy_file(built, copy.path() / "lib" / "menu.alb");
    else std::ofstream((copy.path() / "lib" / "menu.alb").string()) << "not a library";
    platform::TraceCapture quiet;
    Rig::Options withMenu;
    withMenu.openMenu = false;
    withMenu.realLibrary = true;
    withMenu.gameDir = copy.path();
    Rig rig(withMenu);
    EXPECT_EQ(rig.controller().menuAccess(), c.access) << c.realMenu;
    rig.controller().newGame();
    rig.run("<script><game room=\"Beta\"/></script>");
    // Without access no exit save is written, the record is null and valueIn turns that into "".
    EXPECT_EQ(Rig::valueIn(rig.record(0), "global.room"), c.access ? "Alfa" : "") << "the exit save";
  }
}

TEST(GameController, SavesAnswerWithTheirOutcome) {
  {
    Rig rig;
    MenuNotices notices(rig.controller());
    rig.controller().saveGame(2, "Dos");
    // Slot 25 belongs to the auto-save, so a manual save there is refused, and the refusal is
    // answered with false.
    rig.controller().saveGame(25, "no");
    EXPECT_EQ(notices.take(), (std::vector<std::pair<std::string, bool>>{{VintrelMenuEvent::SAVE_COMPLETE, true},
                                                                         {VintrelMenuEvent::SAVE_COMPLETE, false}}));
    EXPECT_EQ(rig.controller().savedGames().at(2), "Dos");
    rig.controller().clearGame(2);
    // A cleared slot keeps its place in the list with an empty name, so at(2) still finds an
    // entry.
    EXPECT_EQ(rig.controller().savedGames().at(2), "");
  }
  {
    Rig::Options broken;
    // A regular file stands where the folder should be, so no record can be created beneath it.
    // The same call that succeeded above must now answer false.
    broken.brokenSaves = true;
    Rig rig(broken);
    MenuNotices notices(rig.controller());
    rig.controller().saveGame(2, "Dos");
    EXPECT_EQ(notices.take(), (std::vector<std::pair<std::string, bool>>{{VintrelMenuEvent::SAVE_COMPLETE, false}}));
  }
}

TEST(GameController, ImportStartsTheGameAsANewOneAndRefusesSlotsPast24) {
  Rig rig;
  auto data = utils::makeObject();
  // The data has the shape of a record: the game-state variables sit in an object under "_vars",
  // the place valueIn reads them from.
  auto vars = utils::makeObject();
  vars->set("Marca", utils::Value("importada"));
  data->set("_vars", utils::Value(vars));
  TraceCapture trace;
  rig.controller().importGame(data, 25, "x");
  EXPECT_TRUE(trace.contains("[GameController] there is no slot 25 to import into."));
  EXPECT_EQ(rig.roomShown(), "");
  MenuNotices notices(rig.controller());
  rig.controller().importGame(data, 3, "Importada");
  // An import sends no load notice, although it enters a room as newGame does.
  EXPECT_TRUE(notices.take().empty());
  EXPECT_EQ(rig.var("Marca"), "importada");
  EXPECT_EQ(rig.roomShown(), "Alfa");
  // The reserved new-game script runs on an import too, and it must leave the imported variables
  // in place.
  EXPECT_NE(rig.var("Log").find("newGame"), std::string::npos);
}

TEST(GameController, ARoomChangeCutShortStillOpensTheNewRoom) {
  enum class Cut { Skip, NewTrunk };
  for (Cut cut : {Cut::Skip, Cut::NewTrunk}) {
    Rig rig;
    rig.controller().newGame();
    // Lento needs the library file that HeldLibrary holds back, so the room is on screen but not
    // ready until release().
    rig.run("<script><cache field=\"Log\" value=\"\"/><game room=\"Lento:Banco\"/></script>");
    ASSERT_EQ(rig.roomShown(), "Lento");
    ASSERT_FALSE(rig.roomReady());
    // Either way ends the script that was waiting for the room. The opening of the room must not
    // hang on that script: once the load completes, the auto-save and the enter script still have
    // to follow.
    if (cut == Cut::Skip) control::Process::skipAll();
    else rig.run("<script><cache field=\"Otro\" value=\"1\"/></script>");
    EXPECT_EQ(rig.var("Log").find("Lento:enter"), std::string::npos);
    rig.library->release();
    EXPECT_TRUE(rig.roomReady()) << static_cast<int>(cut);
    EXPECT_NE(rig.var("Log").find("Lento:enter"), std::string::npos) << rig.var("Log");
    EXPECT_EQ(Rig::valueIn(rig.record(25), "__position"), "Banco");
    // The auto-save keeps its place before the enter script even when the room opens late.
    EXPECT_EQ(Rig::valueIn(rig.record(25), "Log").find("Lento:enter"), std::string::npos);
    // Only once.
    rig.library->release();
    // The first and the last match are at the same position only when the text occurs once.
    EXPECT_EQ(rig.var("Log").find("Lento:enter"), rig.var("Log").rfind("Lento:enter"));
  }
}

TEST(GameController, AnotherRoomChangeReplacesARoomStillLoading) {
  Rig rig;
  rig.controller().newGame();
  rig.run("<script><cache field=\"Log\" value=\"\"/><game room=\"Lento\"/></script>");
  ASSERT_FALSE(rig.roomReady());
  rig.run("<script><game room=\"Beta\"/></script>");
  EXPECT_EQ(rig.roomShown(), "Beta");
  // The load of the abandoned room completes late; its completion must neither bring Lento back
  // nor run its enter script.
  rig.library->release();
  EXPECT_EQ(rig.roomShown(), "Beta");
  EXPECT_EQ(rig.var("Log").find("Lento:enter"), std::string::npos) << rig.var("Log");
  // A room that was left before it became ready still gets its cleanup script.
  EXPECT_NE(rig.var("Log").find("Lento:cleanup"), std::string::npos) << rig.var("Log");
}

TEST(GameController, TheExitSaveNameFollowsTheWallClock) {
  Rig rig;
  rig.controller().newGame();
  rig.run("<script><game room=\"Beta\"/></script>");
  // The rig's clock stands at 14:05:09, which becomes 02:05:09 with "p. m."; the two bytes C2 A0
  // are the UTF-8 form of a no-break space.
  EXPECT_EQ(rig.controller().savedGames().at(0), "Autoguardado<br>05/03/2024 -  02:05:09p.\xC2\xA0m.");
  // The hour after midnight is written as 12, not 00: 00:07:03 gives 12:07:03 with "a. m.".
  rig.wallClock().set(0, platform::LocalTime{2023, 12, 31, 0, 7, 3, 0, 0});
  rig.run("<script><game room=\"Alfa\"/></script>");
  EXPECT_EQ(rig.controller().savedGames().at(0), "Autoguardado<br>31/12/2023 -  12:07:03a.\xC2\xA0m.");
}

TEST(SaveName, FormatsThePatternForSpain) {
  struct Case {
    platform::LocalTime time;
    const char* text;
  };
  // The cases cover an afternoon hour (14 becomes 02), a morning hour that keeps its leading zero,
  // and noon, which stays 12 and already counts as "p. m.".
  for (const Case& c : {Case{{2024, 3, 5, 14, 5, 9}, "05/03/2024 -  02:05:09p.\xC2\xA0m."},
                        Case{{2024, 3, 5, 9, 30, 0}, "05/03/2024 -  09:30:00a.\xC2\xA0m."},
                        Case{{1999, 12, 31, 12, 0, 59}, "31/12/1999 -  12:00:59p.\xC2\xA0m."}})
    EXPECT_EQ(control::SaveName::formatDate(c.time), c.text);
  platform::FixedWallClock clock(0, {2024, 3, 5, 14, 5, 9});
  EXPECT_EQ(control::SaveName::exitSaveName(clock), "Autoguardado<br>05/03/2024 -  02:05:09p.\xC2\xA0m.");
}

TEST(GameController, ScriptEventsAndDialogues) {
  Rig rig;
  platform::Stage& stage = *rig.registry().stage();
  // A trunk that waits, then a script event without the branch flag: a new trunk ends it.
  rig.run("<script><cache field=\"A\" value=\"1\"/><wait seconds=\"5\"/><cache field=\"A\" value=\"2\"/></script>");
  events::VintrelEvent event(events::VintrelEvent::SCRIPT,
                             platform::parseMarkupRoot("<script><cache field=\"B\" value=\"1\"/></script>"), false);
  stage.dispatchEvent(event);
  EXPECT_EQ(rig.var("B"), "1");
  // Long enough for the five-second wait to run out. Had the first trunk lived on, it would have
  // set A to 2.
  rig.frames(300);
  EXPECT_EQ(rig.var("A"), "1");

  int done = 0;
  auto sub = stage.subscribe(control::GameController::DIALOGUE_COMPLETE, [&](platform::Event&) { ++done; });
  rig.controller().playDialogue(platform::parseMarkupRoot(
      "<x><dia puppet=\"_avatar\"><es>Uno</es></dia><dia puppet=\"_avatar\"><es>Dos</es></dia></x>"));
  // Two timed lines of 550 ms with a pause of 400 ms between them.
  rig.frames(55);
  // The dialogue takes 550 + 400 + 550 = 1500 ms, so its end must fall after the 55th frame and no
  // later than the 65th.
  EXPECT_EQ(done, 0);
  rig.frames(10);
  EXPECT_EQ(done, 1);
  rig.controller().playDialogue(platform::parseMarkupRoot("<x><dia puppet=\"_avatar\"/></x>"));
  // A line without any text does not raise the count during the call.
  EXPECT_EQ(done, 1);

  rig.controller().setCacheVar("x", "1");
  EXPECT_EQ(rig.controller().getCacheVar("x"), "1");
  EXPECT_FALSE(rig.controller().hasCacheVar("y"));
  EXPECT_TRUE(rig.controller().logicEval("[x] EQ 1"));
  EXPECT_EQ(rig.controller().activeGameIndex(), -1);
  EXPECT_EQ(rig.controller().gameTitle(), "Prueba");
  rig.controller().setLanguage("en");
  EXPECT_EQ(rig.game().currentLanguage(), "en");
  EXPECT_EQ(rig.controller().language(), "en");
}
