/*
 * Runs the game's store against real files in a temporary folder, mostly once for each of two
 * record kinds. One settings record, "vintrel-" plus the escaped game id, holds the options and
 * the slot names; each slot has its own record with "-save" and its number, and 25 is the
 * auto-save. The tests load the store, change its session state, save or load slots, and then
 * compare three things: the events sent, the memory state and the bytes on disk. Order matters
 * throughout: load comes before other work, a slot is written before its event, and the refresh
 * event precedes the load or new-game event. The last test adds a scheduler that gathers settings
 * saves.
 */
#include "player/fileio/game_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/trace.h"
#include "platform_io/temp_dir.h"
#include "player/events/fileio_event.h"
#include "player/events/model_event.h"
#include "player/fileio/app_file.h"
#include "player/fileio/local_store_file.h"
#include "player/fileio/record_codec.h"

namespace vintrel::fileio {
namespace {

namespace fs = std::filesystem;
using events::FileIOEvent;
using testing::readFile;
using testing::writeFile;
using events::ModelEvent;
using utils::makeObject;
using utils::ObjectPtr;
using utils::Value;
using Seen = std::vector<std::string>;

// Every event the store sends, as "type" or "fileIOError:operation:slot".
struct StoreEvents {
  Seen seen;
  platform::SubscriptionSet subs;
  // The handlers capture this, so the object has to stay where it was built for as long as the
  // subscriptions last.
  explicit StoreEvents(GameCache& cache) {
    for (const char* type : {ModelEvent::CACHE_READY, ModelEvent::CACHE_REFRESH, ModelEvent::NEW_GAME_COMPLETE,
                             ModelEvent::LOAD_GAME_COMPLETE, ModelEvent::SAVE_GAME_COMPLETE,
                             ModelEvent::CLEAR_GAME_COMPLETE, FileIOEvent::IO_ERROR})
      subs += cache.subscribe(type, [this](platform::Event& e) {
        // Errors carry the operation and slot, so a failed save of slot 3 reads
        // "fileIOError:save:3". The settings record has no slot and shows as -1.
        if (auto* fe = e.as<FileIOEvent>())
          seen.push_back(e.type() + ":" + fe->operation() + ":" + std::to_string(fe->index()));
        else
          seen.push_back(e.type());
      });
  }
  // Empties the list as it returns it, so each expectation covers just the events since the
  // previous take.
  Seen take() { return std::exchange(seen, {}); }
};

// The two kinds of store that complete inside the call, read back from their files.
enum class Kind { App, LocalStore };

class GameCacheTest : public ::testing::TestWithParam<Kind> {
 protected:
  // Declared first and so destroyed last: the store may still write gathered settings when it
  // ends, and the folder has to be there for that.
  testing::TempDir dir;
  std::shared_ptr<FileIOFactory> factory;
  std::unique_ptr<GameCache> cache;

  void SetUp() override {
    FileIOEnvironment env;
    env.saveFolder = dir.path();
    if (GetParam() == Kind::App) factory = std::make_shared<AppFileIOFactory>(env);
    else factory = std::make_shared<FileIOFactory>(env, FileIOMethod::LOCAL_STORE);
    // Not loaded yet, so a test can subscribe, plant a file or set a scheduler before the first
    // load.
    cache = std::make_unique<GameCache>(factory);
  }

  bool app() const { return GetParam() == Kind::App; }
  fs::path file(const std::string& uri) const {
    return dir.path() / (uri + (app() ? AppFile::EXTENSION : LocalStoreFile::EXTENSION));
  }
  bool stored(const std::string& uri) const { return fs::exists(file(uri)); }
  // The stored record as JSON, read through a fresh record of the same kind.
  nlohmann::json record(const std::string& uri) const {
    // Read from disk and not from the store's memory, which is what makes it proof of a save. Both
    // kinds finish load() inside the call, so the data is ready on the next line.
    auto r = factory->getFileIO(uri);
    r->load();
    return utils::toJson(Value(r->data()));
  }
  // A failed ASSERT here leaves only this helper; the test that called it goes on.
  void loaded() {
    cache->load("game");
    ASSERT_TRUE(cache->isReady());
  }
};

INSTANTIATE_TEST_SUITE_P(Stores, GameCacheTest, ::testing::Values(Kind::App, Kind::LocalStore),
                         [](const auto& info) { return info.param == Kind::App ? "app" : "localStore"; });

TEST_P(GameCacheTest, FirstRunStoresTheInitialRecordAndPadsInMemory) {
  StoreEvents events(*cache);
  loaded();
  EXPECT_EQ(events.take(), Seen{"cacheReady"});
  // The first stored list is empty although memory shows 25 empty names, for slots 0 to 24. The
  // padding reaches the file with the next settings save.
  EXPECT_EQ(record("vintrel-game"), nlohmann::json::parse(R"({"id":"game","fsmode":"off","gq":"best","games":[]})"));
  ASSERT_EQ(cache->savedGamesList()->size(), 25u);
  for (const auto& name : *cache->savedGamesList()) EXPECT_EQ(name, Value(""));
  EXPECT_FALSE(cache->hasAutoSave());
  EXPECT_FALSE(cache->hasAcceptedLegal());
  EXPECT_FALSE(cache->hasSelectedLanguage());
  EXPECT_TRUE(cache->language().isNull());
  EXPECT_EQ(cache->graphicsQuality(), "best");
  EXPECT_EQ(cache->fullScreenMode(), "off");
  // -1 stands until a slot has been saved, loaded or imported.
  EXPECT_EQ(cache->sessionIndex(), -1);
}

TEST_P(GameCacheTest, SettingsAreValidatedOnReadAndStoredAsGiven) {
  loaded();
  // Neither this value nor "sideways" is one the getters accept, so they answer with the defaults
  // "best" and "off".
  cache->setGraphicsQuality("low");
  cache->setFullScreenMode("sideways");
  EXPECT_EQ(cache->graphicsQuality(), "best");
  EXPECT_EQ(cache->fullScreenMode(), "off");
  cache->setGraphicsQuality("medium");
  cache->setFullScreenMode("center");
  cache->setHasAcceptedLegal(true);
  cache->setLanguage("en");

  // A second store on the same factory knows only what reached the files, so it shows that each
  // setter saved at once.
  GameCache again(factory);
  again.load("game");
  EXPECT_EQ(again.graphicsQuality(), "medium");
  EXPECT_EQ(again.fullScreenMode(), "center");
  EXPECT_TRUE(again.hasAcceptedLegal());
  // Setting a language does not mark it as selected; that is a flag of its own.
  EXPECT_FALSE(again.hasSelectedLanguage());
  EXPECT_EQ(again.language(), Value("en"));
  EXPECT_EQ(record("vintrel-game")["games"].size(), 25u);
}

TEST_P(GameCacheTest, SaveWritesTheSlotThenTellsThenWritesTheAutoSave) {
  loaded();
  StoreEvents events(*cache);
  cache->getSessionVars().setValue("door", "open");
  // The position is set to "kitchen" but both records below hold "" under "__position": a plain
  // save blanks it, and only an auto-save with a name given keeps one.
  cache->getSessionVars().setValue(GameCache::AUTO_SAVE_POSITION, "kitchen");
  // Starts as true so that a handler that never ran would fail the check below.
  bool autoSaveWrittenAtNotice = true;
  auto sub = cache->subscribe(ModelEvent::SAVE_GAME_COMPLETE, [&](platform::Event&) {
    // Runs inside saveData, between the two writes: slot 3 is on disk already and slot 25 is not.
    autoSaveWrittenAtNotice = stored("vintrel-game-save25");
    EXPECT_TRUE(stored("vintrel-game-save3"));
  });
  cache->saveData(3, "Partida");
  // A single event for two slot writes: the auto-save that follows sends none.
  EXPECT_EQ(events.take(), Seen{"saveGame"});
  EXPECT_FALSE(autoSaveWrittenAtNotice);

  auto expected = nlohmann::json::parse(R"({"_vars":{"door":"open","__position":""}})");
  EXPECT_EQ(record("vintrel-game-save3"), expected);
  EXPECT_EQ(record("vintrel-game-save25"), expected);
  auto settings = record("vintrel-game");
  EXPECT_EQ(settings["games"][3], "Partida");
  EXPECT_EQ(settings["auto"], true);
  EXPECT_EQ(cache->sessionIndex(), 3);
  EXPECT_TRUE(cache->hasAutoSave());

  // An empty name saves the slot but keeps the name it had, in memory and on disk.
  cache->saveData(3, "");
  EXPECT_EQ(cache->savedGamesList()->at(3), Value("Partida"));
  EXPECT_EQ(record("vintrel-game")["games"][3], "Partida");
}

TEST_P(GameCacheTest, LoadReplacesTheStateAndRefreshesBeforeLoadGame) {
  loaded();
  cache->getSessionVars().setValue("door", "open");
  cache->saveData(2, "Two");
  cache->getSessionVars().setValue("door", "shut");
  Cache oldVars = cache->getSessionVars();

  StoreEvents events(*cache);
  std::string seenAtRefresh;
  // Samples the state during the event, which proves that the loaded state is in place before
  // listeners are told to fetch it again.
  auto sub = cache->subscribe(ModelEvent::CACHE_REFRESH,
                              [&](platform::Event&) { seenAtRefresh = cache->getSessionVars().getValue("door").toText(); });
  cache->loadData(2);
  EXPECT_EQ(events.take(), (Seen{"cacheRefresh", "loadGame"}));
  EXPECT_EQ(seenAtRefresh, "open");
  EXPECT_EQ(cache->sessionIndex(), 2);
  // The old view stays on the old state.
  EXPECT_EQ(oldVars.getValue("door"), Value("shut"));
  oldVars.setValue("door", "ajar");
  EXPECT_EQ(cache->getSessionVars().getValue("door"), Value("open"));

  // Slot 25 was written along with slot 2, while the door was still "open". The later "shut" and
  // "ajar" were never saved, so "open" comes back.
  cache->loadData(25);
  EXPECT_EQ(events.take(), (Seen{"cacheRefresh", "loadGame"}));
  EXPECT_EQ(cache->sessionIndex(), 25);
  EXPECT_EQ(cache->getSessionVars().getValue("door"), Value("open"));
}

TEST_P(GameCacheTest, AGameStateBeyondTheCountedSizeIsSavedAndLoaded) {
  loaded();
  Cache vars = cache->getSessionVars();
  for (int i = 0; i < 4000; ++i) vars.setValue("variable" + std::to_string(i), "valor número " + std::to_string(i));
  cache->saveData(6, "Larga");
  if (app()) {
    std::string bytes = readFile(file("vintrel-game-save6"));
    // The counted form puts a two-byte length before the text, so it ends at 65535 + 2 = 65537
    // bytes. A longer record carries a length of zero, as the next check shows.
    ASSERT_GT(bytes.size(), 65537u);
    EXPECT_EQ(bytes.substr(0, 2), std::string(2, '\0'));
  }
  // Drops the state in memory, so the values checked below can only come from the file.
  cache->newData();
  cache->loadData(6);
  EXPECT_EQ(cache->getSessionVars().getValue("variable3999"), Value("valor número 3999"));
  EXPECT_EQ(cache->getSessionVars().data()->size(), 4001u);  // and "__position"
}

TEST_P(GameCacheTest, AGameStateTooLargeToReadAgainIsNotSaved) {
  loaded();
  cache->getSessionVars().setValue("small", "1");
  cache->saveData(3, "Antes");
  const std::string slotBefore = readFile(file("vintrel-game-save3"));
  const std::string settingsBefore = readFile(file("vintrel-game"));
  ASSERT_FALSE(slotBefore.empty());
  // Text that escapes to a few bytes more than it holds: the record passes the limit.
  cache->getSessionVars().setValue("huge", std::string(kMaxRecordFileBytes, 'x'));
  StoreEvents events(*cache);
  platform::TraceCapture trace;
  cache->saveData(3, "Enorme");
  EXPECT_EQ(events.take(), (Seen{"fileIOError:save:3"}));
  EXPECT_EQ(readFile(file("vintrel-game-save3")), slotBefore);
  EXPECT_EQ(readFile(file("vintrel-game")), settingsBefore);
  EXPECT_EQ(cache->savedGamesList()->at(3), Value("Antes"));
  // Exactly one error line, though a save normally writes the slot, the auto-save and the
  // settings: the operation stops at the first refusal and leaves the name "Antes" too.
  int errors = 0;
  for (const auto& line : trace.lines()) errors += line.level == platform::TraceLevel::Error;
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(trace.containsSubstring("that can be read again"));
}

TEST_P(GameCacheTest, SlotNumbersOutOfRangeDoNothing) {
  platform::TraceCapture trace;
  loaded();
  StoreEvents events(*cache);
  const std::string settingsBefore = readFile(file("vintrel-game"));
  // Saving, erasing and importing take slots 0 to 24; loading also takes 25, the auto-save, so 26
  // is the first number it turns down. Refused calls send no event at all, not even an error.
  cache->saveData(25, "x");
  cache->saveData(-1, "x");
  cache->clearData(25);
  cache->loadData(26);
  cache->loadData(-1);
  cache->importData(makeObject(), 25, "x");
  EXPECT_TRUE(events.take().empty());
  EXPECT_EQ(cache->sessionIndex(), -1);
  EXPECT_FALSE(stored("vintrel-game-save25"));
  EXPECT_EQ(readFile(file("vintrel-game")), settingsBefore);
}

TEST_P(GameCacheTest, ErasingAndLoadingAnErasedSlot) {
  loaded();
  cache->getSessionVars().setValue("a", "1");
  cache->saveData(4, "Four");
  StoreEvents events(*cache);
  cache->clearData(4);
  EXPECT_EQ(events.take(), Seen{"clearGame"});
  EXPECT_FALSE(stored("vintrel-game-save4"));
  EXPECT_EQ(record("vintrel-game")["games"][4], "");
  // Erasing does not move the session away from the slot; the index still names 4.
  EXPECT_EQ(cache->sessionIndex(), 4);

  // An erased slot has no file, and that is no error: loading it gives an empty state with the
  // usual two events. Compare the corrupt slot further down, which is refused.
  cache->loadData(4);
  EXPECT_EQ(events.take(), (Seen{"cacheRefresh", "loadGame"}));
  EXPECT_TRUE(cache->getSession().isEmpty());
}

TEST_P(GameCacheTest, NewGameImportAndExport) {
  loaded();
  StoreEvents events(*cache);
  cache->getSessionVars().setValue("a", "1");
  // The export is a copy, so adding "extra" to it leaves the live session alone. Import works the
  // other way round and adopts the object it is given.
  ObjectPtr exported = cache->getSessionData();
  exported->set("extra", 1);
  EXPECT_FALSE(cache->getSession().hasValue("extra"));

  cache->newData();
  EXPECT_EQ(events.take(), (Seen{"cacheRefresh", "newGame"}));
  EXPECT_TRUE(cache->getSession().isEmpty());

  const std::string settingsBefore = readFile(file("vintrel-game"));
  // Changes the index and the name in memory only. Neither the slot nor the settings record is
  // written until something saves them.
  cache->importData(exported, 7, "Imported");
  EXPECT_EQ(events.take(), (Seen{"cacheRefresh", "loadGame"}));
  EXPECT_EQ(cache->sessionIndex(), 7);
  EXPECT_EQ(cache->savedGamesList()->at(7), Value("Imported"));
  EXPECT_EQ(readFile(file("vintrel-game")), settingsBefore);
  EXPECT_FALSE(stored("vintrel-game-save7"));
  // The imported object is the live state itself.
  exported->set("later", true);
  EXPECT_TRUE(cache->getSession().hasValue("later"));
}

TEST_P(GameCacheTest, SavedRoomPositionIsGivenOnce) {
  loaded();
  cache->autoSave("entrada");
  cache->loadData(25);
  // Reading uses the position up: the first call returns "entrada" and leaves "", which the second
  // returns. After newData the key does not exist, hence the null.
  EXPECT_EQ(cache->savedRoomPosition(), Value("entrada"));
  EXPECT_EQ(cache->savedRoomPosition(), Value(""));
  cache->newData();
  EXPECT_TRUE(cache->savedRoomPosition().isNull());
}

TEST_P(GameCacheTest, AutoResumeOnlyWithAnAutoSave) {
  loaded();
  StoreEvents events(*cache);
  // Without an auto-save this does nothing, not even a refresh.
  cache->autoResume();
  EXPECT_TRUE(events.take().empty());
  cache->autoSave();
  EXPECT_TRUE(events.take().empty());
  EXPECT_TRUE(cache->hasAutoSave());
  cache->autoResume();
  EXPECT_EQ(events.take(), (Seen{"cacheRefresh", "loadGame"}));
}

TEST_P(GameCacheTest, ResetErasesTheRecordAndTheNextSettingStoresItWhole) {
  loaded();
  cache->saveData(1, "One");
  // Erases the file but not the memory, so the next setter writes a complete record that still
  // holds "One" at index 1.
  cache->reset();
  EXPECT_FALSE(stored("vintrel-game"));
  EXPECT_EQ(cache->savedGamesList()->at(1), Value("One"));
  cache->setLanguage("es");
  auto settings = record("vintrel-game");
  EXPECT_EQ(settings["games"][1], "One");
  EXPECT_EQ(settings["language"], "es");
  EXPECT_EQ(settings["id"], "game");
}

TEST_P(GameCacheTest, ACorruptSettingsRecordKeepsTheDefaultsAndIsSetAside) {
  platform::TraceCapture trace;
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once. The count of 9 matches the nine bytes that follow; it is the JSON that breaks off.
  const std::string garbage = app() ? std::string("\0\x09{\"id\":\"ga", 11) : std::string("{\"cache\":");
  writeFile(file("vintrel-game"), garbage);
  StoreEvents events(*cache);
  cache->load("game");
  // The error comes first and the store still becomes ready, so a broken settings record does not
  // keep the game from starting.
  EXPECT_EQ(events.take(), (Seen{"fileIOError:load:-1", "cacheReady"}));
  EXPECT_EQ(readFile(file("vintrel-game").string() + ".bad"), garbage);
  EXPECT_FALSE(stored("vintrel-game"));
  EXPECT_EQ(cache->savedGamesList()->size(), 25u);
  EXPECT_EQ(cache->graphicsQuality(), "best");
  // Slots still work, and the next settings save writes a sound record.
  cache->saveData(0, "Zero");
  EXPECT_EQ(record("vintrel-game")["games"][0], "Zero");
  EXPECT_EQ(readFile(file("vintrel-game").string() + ".bad"), garbage);
  // A second unreadable settings record is kept beside the first, never over it.
  const std::string second = app() ? std::string("\0\x03{\"i", 5) : std::string("[1]");
  writeFile(file("vintrel-game"), second);
  auto again = std::make_unique<GameCache>(factory);
  again->load("game");
  EXPECT_EQ(readFile(file("vintrel-game").string() + ".bad"), garbage);
  EXPECT_EQ(readFile(file("vintrel-game").string() + ".2.bad"), second);
}

TEST_P(GameCacheTest, ACorruptSlotIsRefusedWithoutTouchingTheState) {
  platform::TraceCapture trace;
  loaded();
  // For the counted kind the bytes are well formed and the JSON parses, but it is an array; a slot
  // has to hold an object.
  writeFile(file("vintrel-game-save4"), app() ? std::string("\0\x02[]", 4) : std::string("not json"));
  cache->getSessionVars().setValue("keep", "me");
  ObjectPtr before = cache->getSession().data();
  StoreEvents events(*cache);
  cache->loadData(4);
  EXPECT_EQ(events.take(), Seen{"fileIOError:load:4"});
  // Compares the pointers: the session must be the very same object, not an equal one, or views
  // held by models would be left on an old state.
  EXPECT_EQ(cache->getSession().data(), before);
  EXPECT_EQ(cache->getSessionVars().getValue("keep"), Value("me"));
  EXPECT_EQ(cache->sessionIndex(), -1);
}

TEST_P(GameCacheTest, AFailedSaveSendsNoSaveGameAndNoAutoSave) {
  platform::TraceCapture trace;
  loaded();
  cache->getSessionVars().setValue("v", "old");
  cache->saveData(3, "Old");
  const std::string before = readFile(file("vintrel-game-save3"));
  const std::string autoBefore = readFile(file("vintrel-game-save25"));
  cache->getSessionVars().setValue("v", "new");
  StoreEvents events(*cache);
  {
    // The hook picks the save to fail by file name. "save3" does not occur in the name of slot 25,
    // so the auto-save could have been written; its unchanged file shows that it was not
    // attempted.
    platform::ScopedBeforeRenameHook hook([](std::string_view name) { return name.find("save3") != std::string_view::npos; });
    cache->saveData(3, "New");
  }
  EXPECT_EQ(events.take(), Seen{"fileIOError:save:3"});
  EXPECT_EQ(readFile(file("vintrel-game-save3")), before);
  EXPECT_EQ(readFile(file("vintrel-game-save25")), autoBefore);
  EXPECT_EQ(cache->savedGamesList()->at(3), Value("Old"));
}

TEST_P(GameCacheTest, AFailedAutoSaveDoesNotClaimOne) {
  platform::TraceCapture trace;
  loaded();
  StoreEvents events(*cache);
  {
    platform::ScopedBeforeRenameHook hook([](std::string_view name) { return name.find("save25") != std::string_view::npos; });
    cache->autoSave("x");
  }
  EXPECT_EQ(events.take(), Seen{"fileIOError:save:25"});
  // The flag follows a successful write. Set earlier, it would offer a resume from a record that
  // does not exist.
  EXPECT_FALSE(cache->hasAutoSave());
}

TEST_P(GameCacheTest, ModelsRebindOnRefreshAndOldViewsNeverCrash) {
  loaded();
  // A model keeps its view and asks for it anew on every refresh.
  Cache roomView = cache->getSession().getNamespace("rooms.Cocina");
  // Loading and newData swap the whole state object, so a view taken before would stay on the old
  // one. Asking again also creates the level, which is why the namespace exists after newData.
  auto sub = cache->subscribe(ModelEvent::CACHE_REFRESH,
                              [&](platform::Event&) { roomView = cache->getSession().getNamespace("rooms.Cocina"); });
  roomView.push("state", "open", "closed");
  cache->saveData(5, "Five");
  // "closed" is the source value, so push removes the key. Slot 5 still holds "open", and the load
  // below brings it back through the handler.
  roomView.push("state", "closed", "closed");
  EXPECT_FALSE(roomView.hasValue("state"));

  cache->loadData(5);
  EXPECT_EQ(roomView.pull("state", "closed"), Value("open"));
  Cache stale = cache->getSessionVars();
  cache->newData();
  EXPECT_EQ(roomView.pull("state", "closed"), Value("closed"));
  EXPECT_TRUE(cache->getSession().hasNamespace("rooms.Cocina"));

  stale.setValue("x", 1);
  cache.reset();  // the store goes away; views on its state still work
  stale.setValue("y", 2);
  EXPECT_EQ(stale.getValue("x"), Value(1));
  roomView.clearNamespace("");
}

TEST_P(GameCacheTest, AnyGameIdKeepsItsSettingsAndGamesUnderAnEscapedName) {
  for (const std::string id : {"mi juego.v2", "../other"}) {
    // Stays alive beside the second store below, which is fine here: without a scheduler each
    // setting is on disk when its setter returns.
    GameCache first(factory);
    first.load(id);
    ASSERT_TRUE(first.isReady()) << id;
    first.setLanguage("en");
    first.saveData(1, "x");
    const std::string name = "vintrel-" + recordNameOf(id);
    EXPECT_TRUE(stored(name)) << id;
    EXPECT_TRUE(stored(name + "-save1")) << id;
    GameCache again(factory);
    again.load(id);
    EXPECT_EQ(again.language(), Value("en")) << id;
    // Only the record's name is escaped; the id inside keeps its original text.
    EXPECT_EQ(record(name)["id"], id);
  }
  EXPECT_TRUE(stored("vintrel-mi%20juego%2Ev2"));
  // Nothing lands outside the save folder.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().parent_path(), dir.path());
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "other.txt"));
}

TEST(RecordName, EscapesEveryByteOutsideTheSafeSetAndKeepsSafeNames) {
  struct Case {
    std::string id, name;
  };
  // Escapes go by byte, with upper-case hex digits: the two UTF-8 bytes of "ñ" give "%C3%B1". The
  // percent sign is escaped too, so "50%" becomes "50%25" and cannot be confused with an escape.
  for (const Case& c : {Case{"ctl-test_2", "ctl-test_2"}, Case{"mi juego.v2", "mi%20juego%2Ev2"},
                        Case{"a/b", "a%2Fb"}, Case{"50%", "50%25"}, Case{"Baño", "Ba%C3%B1o"},
                        Case{std::string("a\0b", 3), "a%00b"}, Case{"", ""}}) {
    EXPECT_EQ(recordNameOf(c.id), c.name) << c.id;
    EXPECT_TRUE(isValidRecordName(recordNameOf(c.id))) << c.id;
  }
  // Escapes need two hex digits in upper case; "a%2e" is turned down so that one byte has just one
  // spelling.
  for (const char* bad : {"a b", "a%2", "a%2e", "a%G0", "../x", "%"}) EXPECT_FALSE(isValidRecordName(bad)) << bad;
}

TEST(GameCacheInstance, TheCurrentStoreIsReplaceable) {
  EXPECT_EQ(GameCache::getInstance(), nullptr);
  {
    testing::TempDir dir;
    FileIOEnvironment env;
    env.saveFolder = dir.path();
    GameCache cache(std::make_shared<AppFileIOFactory>(env));
    // Takes a plain pointer and no ownership. The store clears it when it ends, as the null after
    // the block shows; otherwise it would point at a dead local.
    GameCache::setInstance(&cache);
    EXPECT_EQ(GameCache::getInstance(), &cache);
  }
  EXPECT_EQ(GameCache::getInstance(), nullptr);
}

TEST(GameCacheStoredForm, SettingsWrittenByAnOlderPlayerReadUnchanged) {
  // A settings record as the original player stores it: counted, fewer than 25 names.
  testing::TempDir dir;
  std::string text = R"({"id":"game","fsmode":"full","gq":"medium","games":["Uno","","Tres"],"auto":true,"legal":true})";
  writeFile(dir.path() / "vintrel-game.txt", encodeRecordText(text));
  FileIOEnvironment env;
  env.saveFolder = dir.path();
  GameCache cache(std::make_shared<AppFileIOFactory>(env));
  cache.load("game");
  EXPECT_EQ(cache.fullScreenMode(), "full");
  EXPECT_EQ(cache.graphicsQuality(), "medium");
  EXPECT_TRUE(cache.hasAutoSave());
  EXPECT_TRUE(cache.hasAcceptedLegal());
  // The three stored names are padded to 25 in memory, each keeping its index.
  ASSERT_EQ(cache.savedGamesList()->size(), 25u);
  EXPECT_EQ(cache.savedGamesList()->at(2), Value("Tres"));
  // Nothing was written: the stored record keeps its three names until the next save.
  EXPECT_EQ(readFile(dir.path() / "vintrel-game.txt"), encodeRecordText(text));
}

// With a scheduler the saves of the settings record asked for until it runs are made as one; the
// first-run record waits for the next save; a slot operation and the store's end make what is
// gathered first; a reset drops it.
TEST_P(GameCacheTest, GatheredSettingsSavesAreMadeOnceInTheOrderAskedFor) {
  std::vector<std::function<void()>> later;
  // Set before loading, or the first-run record would be written straight away.
  cache->setSaveScheduler([&later](std::function<void()> save) { later.push_back(std::move(save)); });
  auto runLater = [&later] {
    // The queue is emptied before the calls run, so a save that schedules another adds it to the
    // next round and not to the list being walked.
    auto due = std::exchange(later, {});
    for (auto& f : due) f();
  };
  loaded();
  EXPECT_FALSE(stored("vintrel-game"));
  // The first-run record is not even scheduled; it only joins the next save that is asked for.
  EXPECT_TRUE(later.empty());

  cache->setLanguage("es");
  cache->setHasSelectedLanguage(true);
  EXPECT_FALSE(stored("vintrel-game"));
  // Two setters, one scheduled call: the second change joins the save already waiting.
  ASSERT_EQ(later.size(), 1u);
  runLater();
  nlohmann::json r = record("vintrel-game");
  EXPECT_EQ(r["id"], "game");
  EXPECT_EQ(r["fsmode"], "off");
  EXPECT_EQ(r["language"], "es");
  EXPECT_EQ(r["selectedLang"], true);
  EXPECT_EQ(r["games"].size(), 25u);

  // The slot is written after the settings asked for before it; its name with the auto-save.
  cache->setFullScreenMode("center");
  cache->saveData(3, "Kitchen");
  r = record("vintrel-game");
  EXPECT_EQ(r["fsmode"], "center");
  EXPECT_EQ(r["games"][3], "Kitchen");
  EXPECT_TRUE(stored("vintrel-game-save3"));
  EXPECT_TRUE(stored("vintrel-game-save25"));
  // The save makes gathered settings first, writes slot 3, then gathers the new name, which the
  // auto-save's own slot write pushes out. The "auto" flag is set after that and is still waiting,
  // so the file lacks it.
  EXPECT_FALSE(r.contains("auto"));

  // A reset erases the record together with what was gathered for it.
  cache->reset();
  runLater();
  EXPECT_FALSE(stored("vintrel-game"));

  // What is gathered when the store ends is written then.
  cache->setGraphicsQuality("medium");
  // Destroying the store writes what is waiting. The callback left in the queue outlives it and
  // must not touch it.
  cache.reset();
  runLater();  // comes too late and does nothing
  r = record("vintrel-game");
  EXPECT_EQ(r["gq"], "medium");
  // The reset dropped the waiting save but not the flag in memory, so this last write carries it.
  EXPECT_EQ(r["auto"], true);
  EXPECT_EQ(r["games"][3], "Kitchen");
}

}  // namespace
}  // namespace vintrel::fileio
