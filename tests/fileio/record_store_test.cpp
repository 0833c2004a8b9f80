/*
 * Checks how records are encoded to bytes, kept in local files or a JSON store, and created
 * through a factory. The codec tests call encode and decode directly. The file tests run a record
 * over a temporary folder, gather its events in a Notices object, and then compare the events, the
 * data in memory and the bytes on disk. Events are read straight after each call, so these records
 * have to send them before save, load or clear returns. Where a test must prove that something
 * reached the disk, a second record object with the same name reads it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/trace.h"
#include "platform_io/temp_dir.h"
#include "player/events/fileio_event.h"
#include "player/fileio/app_file.h"
#include "player/fileio/fileio.h"
#include "player/fileio/local_store_file.h"
#include "player/fileio/record_codec.h"
#include "player/fileio/server_file.h"

namespace vintrel::fileio {
namespace {

namespace fs = std::filesystem;
using events::FileIOEvent;
using testing::readFile;
using testing::writeFile;
using utils::makeObject;
using utils::ObjectPtr;
using utils::Value;

// Records every notice a record sends, as "type" or "type:operation".
struct Notices {
  std::vector<std::string> seen;
  platform::SubscriptionSet subs;
  // The handlers capture this, so a Notices object must stay at its address for as long as events
  // can reach it.
  explicit Notices(FileIO& record) {
    for (const char* type : {FileIOEvent::LOAD_COMPLETE, FileIOEvent::SAVE_COMPLETE, FileIOEvent::CLEAR_COMPLETE,
                             FileIOEvent::IO_ERROR})
      subs += record.subscribe(type, [this](platform::Event& e) {
        auto* fe = e.as<FileIOEvent>();
        seen.push_back(fe && !fe->operation().empty() ? e.type() + ":" + fe->operation() : e.type());
      });
  }
  // Taking the list also empties it, so each expectation covers just the notices since the
  // previous take.
  std::vector<std::string> take() { return std::exchange(seen, {}); }
};

using Seen = std::vector<std::string>;

TEST(RecordCodec, TheByteCountCountsUtf8Bytes) {
  // {"a":"ñ"} is 9 characters and 10 bytes.
  ObjectPtr data = makeObject();
  data->set("a", "ñ");
  auto bytes = encodeRecord(data);
  ASSERT_TRUE(bytes);
  // Two count bytes come before the 10 bytes of text. The count is stored high byte first, so 10
  // becomes 00 0A.
  ASSERT_EQ(bytes->size(), 12u);
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[0]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[1]), 0x0A);
  EXPECT_EQ(bytes->substr(2), "{\"a\":\"ñ\"}");
  auto back = decodeRecord(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)->get("a"), Value("ñ"));
}

// A two-byte count ends at 65,535. A longer text gets the count 0, which tells the decoder to take
// everything up to the end of the file.
TEST(RecordCodec, ALongRecordIsCountedZeroAndReadToTheEnd) {
  ObjectPtr data = makeObject();
  // Entries 1000 to 2999 alone take 35 characters each, as in "variable1000":"value number 1000",
  // with its comma. That makes 70,000, more than the count can hold.
  for (int i = 0; i < 3000; ++i) data->set("variable" + std::to_string(i), "value number " + std::to_string(i));
  auto bytes = encodeRecord(data);
  ASSERT_TRUE(bytes);
  // 65,537 is the two count bytes plus the largest countable text, so a greater size proves that
  // the text itself is over the limit.
  ASSERT_GT(bytes->size(), 65537u);
  EXPECT_EQ((*bytes)[0], 0);
  EXPECT_EQ((*bytes)[1], 0);
  auto back = decodeRecord(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(utils::deepEquals(Value(data), Value(*back)));

  // Exactly 65,535 bytes still fit the count.
  std::string text = "{\"k\":\"" + std::string(65535 - 8, 'x') + "\"}";
  // The JSON around the x characters takes 8 bytes, 6 before them and 2 after, so the text lands
  // exactly on the limit.
  ASSERT_EQ(text.size(), 65535u);
  std::string file = encodeRecordText(text);
  // 65,535 is FF FF. The boundary length must be written as a real count and not as the 0 used for
  // longer texts.
  EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(file[1]), 0xFF);
  EXPECT_EQ(decodeRecordText(file), std::string_view(text));
}

TEST(RecordCodec, BrokenRecordsAreRefused) {
  platform::TraceCapture trace;
  // Gives a text a correct count, so that a case built on it fails for its content and not for its
  // header.
  auto counted = [](const std::string& text) { return encodeRecordText(text); };
  struct Case {
    std::string bytes;
    const char* what;
  };
  // Literals holding a zero byte need an explicit length, or the string would stop at that byte.
  // The truncated case keeps 5 bytes: the count says 6, but only 3 bytes of text follow.
  const Case cases[] = {
      {"", "empty file"},
      {std::string(1, '\0'), "one byte"},
      {std::string("\0\0", 2), "count 0 and nothing after it"},
      {std::string("\0\x20{}", 4), "count beyond the end"},
      {counted("{\"a\":1").substr(0, 5), "truncated text"},
      {counted("{\"a\":"), "truncated JSON"},
      {counted("[1,2]"), "JSON of the wrong shape"},
      {counted("\"text\""), "a JSON text that is no object"},
      {counted("{\"a\":\"\xC3\x28\"}"), "invalid UTF-8"},
      {counted("{} trailing"), "trailing content inside the count"},
      {counted(std::string(100, '[') + std::string(100, ']')), "nested too deep"},
  };
  for (const auto& c : cases) {
    // Refusal alone is not enough: each broken record must also give a reason in words.
    std::string why;
    EXPECT_FALSE(decodeRecord(c.bytes, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // Bytes after the counted text are not part of the record.
  EXPECT_TRUE(decodeRecord(counted("{}") + "junk"));
}

// Each test gets its own folder. Calling make twice with one name gives two objects that share a
// file but not their loaded state.
class AppFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::shared_ptr<AppFile> make(const std::string& uri) { return std::make_shared<AppFile>(uri, dir.path()); }
};

TEST_F(AppFileTest, SaveLoadAndClear) {
  auto record = make("vintrel-game");
  Notices notices(*record);
  record->data()->set("k", "v");
  record->save();
  EXPECT_EQ(notices.take(), Seen{"fileIOSave"});
  ASSERT_TRUE(fs::exists(dir.path() / "vintrel-game.txt"));

  // This object has never seen the value, so finding it after the load proves that it came from
  // the file.
  auto other = make("vintrel-game");
  Notices otherNotices(*other);
  other->load();
  EXPECT_EQ(otherNotices.take(), Seen{"fileIOLoad"});
  EXPECT_EQ(other->data()->get("k"), Value("v"));

  other->clear();
  EXPECT_EQ(otherNotices.take(), Seen{"fileIOClear"});
  EXPECT_FALSE(fs::exists(dir.path() / "vintrel-game.txt"));
  // Missing files: an empty object, and the notices still come.
  other->clear();
  EXPECT_EQ(otherNotices.take(), Seen{"fileIOClear"});
  other->load();
  EXPECT_EQ(otherNotices.take(), Seen{"fileIOLoad"});
  EXPECT_TRUE(other->data()->empty());
}

TEST_F(AppFileTest, ACorruptFileIsAnErrorAndLeavesDataAndFileAlone) {
  platform::TraceCapture trace;
  // The count promises 5 bytes of text but only 4 follow, so the record runs past the end of the
  // file.
  writeFile(dir.path() / "vintrel-game.txt", std::string("\0\x05{\"a\"", 6));
  auto record = make("vintrel-game");
  // Set before the load, so that a failed load that replaced or emptied the data would show up.
  record->data()->set("mine", 1);
  Notices notices(*record);
  record->load();
  EXPECT_EQ(notices.take(), Seen{"fileIOError:load"});
  EXPECT_EQ(record->data()->get("mine"), Value(1));
  EXPECT_EQ(readFile(dir.path() / "vintrel-game.txt"), std::string("\0\x05{\"a\"", 6));

  // Setting aside moves the unreadable bytes unchanged to a .bad name, which frees the original
  // name for a new record.
  EXPECT_TRUE(record->setAside());
  EXPECT_FALSE(fs::exists(dir.path() / "vintrel-game.txt"));
  EXPECT_EQ(readFile(dir.path() / "vintrel-game.txt.bad"), std::string("\0\x05{\"a\"", 6));
}

TEST_F(AppFileTest, AnInterruptedWriteKeepsTheOldRecord) {
  platform::TraceCapture trace;
  auto record = make("vintrel-game-save3");
  record->data()->set("turn", 1);
  record->save();
  const std::string before = readFile(dir.path() / "vintrel-game-save3.txt");

  // Attached after the first save, so that the list holds only the outcome of the interrupted one.
  Notices notices(*record);
  record->data()->set("turn", 2);
  {
    // The hook answers true just before the new file would be renamed over the old one, which
    // makes the save fail at its last step. The inner block limits the hook to this one save.
    platform::ScopedBeforeRenameHook hook([](std::string_view) { return true; });
    record->save();
  }
  EXPECT_EQ(notices.take(), Seen{"fileIOError:save"});
  EXPECT_EQ(readFile(dir.path() / "vintrel-game-save3.txt"), before);
  // A failed save must also remove its temporary file, or leftovers would gather in the folder.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(AppFileTest, AFolderThatCannotBeWrittenIsReported) {
  platform::TraceCapture trace;
  fs::path file = dir.path() / "plain-file";
  writeFile(file, "x");
  auto record = std::make_shared<AppFile>("vintrel-game", file / "sub");  // below a file: no folder
  Notices notices(*record);
  record->save();
  record->clear();
  // The clear succeeds although the folder cannot exist: there is no file to remove, which counts
  // as already cleared. The save has nowhere to write and must fail.
  EXPECT_EQ(notices.take(), (Seen{"fileIOError:save", "fileIOClear"}));

  // With an empty folder path even a load is an error, unlike a missing file in a real folder,
  // which loads as an empty object.
  auto noFolder = std::make_shared<AppFile>("vintrel-game", fs::path());
  Notices n2(*noFolder);
  noFolder->load();
  noFolder->save();
  EXPECT_EQ(n2.take(), (Seen{"fileIOError:load", "fileIOError:save"}));
}

TEST_F(AppFileTest, RecordNamesOutsideTheSafeCharactersAreRefused) {
  platform::TraceCapture trace;
  // The names hold a parent path, a space, a dot, a non-ASCII letter and a slash. Each operation
  // must refuse them, including clear, which could otherwise delete outside the folder.
  for (const char* uri : {"vintrel-../x", "vintrel-a b", "vintrel-a.b", "vintrel-ñ", "vintrel-a/b"}) {
    auto record = make(uri);
    Notices notices(*record);
    record->save();
    record->load();
    record->clear();
    EXPECT_EQ(notices.take(), (Seen{"fileIOError:save", "fileIOError:load", "fileIOError:clear"})) << uri;
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(AppFileTest, TheAutoSaveOfTheSameBytesIsAnIndependentFile) {
  // A slot written and then the auto-save with the same bytes: two records that change apart.
  auto slot = make("vintrel-game-save3");
  slot->data()->set("k", 1);
  slot->save();
  auto autoSave = make("vintrel-game-save25");
  autoSave->setData(slot->data());
  autoSave->save();
  EXPECT_EQ(readFile(dir.path() / "vintrel-game-save25.txt"), readFile(dir.path() / "vintrel-game-save3.txt"));

  slot->data()->set("k", 2);
  slot->save();
  // A new record reads the auto-save from disk, so the result does not depend on what autoSave
  // holds in memory after setData.
  auto check = make("vintrel-game-save25");
  check->load();
  EXPECT_EQ(check->data()->get("k"), Value(1));
  slot->clear();
  check->load();
  EXPECT_EQ(check->data()->get("k"), Value(1));
}

TEST(LocalStoreFile, LoadsOnceAndSavesWhenWritten) {
  testing::TempDir dir;
  auto first = std::make_shared<LocalStoreFile>("vintrel-game", dir.path());
  EXPECT_TRUE(first->data()->empty());
  Notices notices(*first);
  bool writtenWhenReported = false;
  // The flag is set inside the handler, which shows that the file already exists when the notice
  // arrives and not merely once save has returned.
  auto sub = first->subscribe(FileIOEvent::SAVE_COMPLETE,
                              [&](platform::Event&) { writtenWhenReported = fs::exists(dir.path() / "vintrel-game.json"); });
  first->data()->set("a", 1);
  first->save();
  EXPECT_TRUE(writtenWhenReported);
  // The store wraps the record's data in an object under the key "cache".
  EXPECT_EQ(readFile(dir.path() / "vintrel-game.json"), R"({"cache":{"a":1}})");

  // Another record on the same store writes; the first one's second load does not read again.
  auto second = std::make_shared<LocalStoreFile>("vintrel-game", dir.path());
  // No load call comes first: data() itself reads the store on first use.
  EXPECT_EQ(second->data()->get("a"), Value(1));
  second->data()->set("a", 2);
  second->save();
  first->load();
  // The store now holds 2, but this record read it earlier and keeps its own 1. The load still
  // sends its notice, as the list below shows.
  EXPECT_EQ(first->data()->get("a"), Value(1));

  // Clear erases the store but not the data in memory; a later save writes them back.
  first->clear();
  EXPECT_FALSE(fs::exists(dir.path() / "vintrel-game.json"));
  EXPECT_EQ(first->data()->get("a"), Value(1));
  first->save();
  EXPECT_EQ(notices.take(), (Seen{"fileIOSave", "fileIOLoad", "fileIOClear", "fileIOSave"}));
  auto third = std::make_shared<LocalStoreFile>("vintrel-game", dir.path());
  EXPECT_EQ(third->data()->get("a"), Value(1));
}

TEST(LocalStoreFile, ACorruptStoreIsReportedOnLoad) {
  platform::TraceCapture trace;
  testing::TempDir dir;
  // This is valid JSON, but "cache" holds an array where an object is needed.
  writeFile(dir.path() / "vintrel-game.json", R"({"cache":[1,2]})");
  auto record = std::make_shared<LocalStoreFile>("vintrel-game", dir.path());
  Notices notices(*record);
  record->load();
  EXPECT_EQ(notices.take(), Seen{"fileIOError:load"});
  EXPECT_TRUE(record->setAside());
  EXPECT_TRUE(fs::exists(dir.path() / "vintrel-game.json.bad"));
}

TEST(FileIOFactory, KindsAndTheClassWideFactory) {
  FileIOFactory plain;
  EXPECT_EQ(plain.method(), "localStore");
  // The plain factory does not take "app". Like an empty or unknown name, it leaves the current
  // method as it was.
  plain.setMethod("app");
  EXPECT_EQ(plain.method(), "localStore");
  plain.setMethod("server");
  EXPECT_EQ(plain.method(), "server");
  plain.setMethod("");
  plain.setMethod("system");
  EXPECT_EQ(plain.method(), "server");
  EXPECT_EQ(FileIOFactory(FileIOEnvironment{}, "server").method(), "server");
  // An unknown name in the constructor falls back to localStore, since there is no earlier method
  // to keep.
  EXPECT_EQ(FileIOFactory(FileIOEnvironment{}, "bogus").method(), "localStore");

  testing::TempDir dir;
  FileIOEnvironment env;
  env.saveFolder = dir.path();
  // This factory reports "app" whatever method it is given, both here and through setMethod.
  auto app = std::make_shared<AppFileIOFactory>(env, "server");
  EXPECT_EQ(app->method(), "app");
  app->setMethod("server");
  EXPECT_EQ(app->method(), "app");
  EXPECT_EQ(app->getFileIO("vintrel-x")->kind(), "app");

  // The factory is shared by the whole process, so the previous one is kept and put back at the
  // end for the tests that follow.
  auto previous = FileIO::factory();
  FileIO::setFactory(app);
  // A null factory is ignored, so the one set just before stays in use.
  FileIO::setFactory(nullptr);
  EXPECT_EQ(FileIO::factory(), app);
  FileIO::setMethod("localStore");
  EXPECT_EQ(FileIO::method(), "app");
  EXPECT_EQ(FileIO::create("vintrel-x")->kind(), "app");
  FileIO::setFactory(previous);
}

TEST(ServerFile, ServiceAddress) {
  // A relative path replaces the part of the page address after its last slash, so index.html is
  // dropped.
  EXPECT_EQ(serviceAddress("save/fileio.php", "https://example.org/game/index.html"), "https://example.org/game/save/fileio.php");
  EXPECT_EQ(serviceAddress("save/fileio.php", "https://example.org/game/"), "https://example.org/game/save/fileio.php");
  EXPECT_EQ(serviceAddress("save/fileio.php", "https://example.org"), "https://example.org/save/fileio.php");
  // A leading slash starts from the host and discards the /game/ folder.
  EXPECT_EQ(serviceAddress("/fileio.php", "https://example.org/game/"), "https://example.org/fileio.php");
  EXPECT_EQ(serviceAddress("https://saves.example.org/f.php", ""), "https://saves.example.org/f.php");
  // Without a web address as the base, a relative path cannot be resolved and the result is empty.
  EXPECT_EQ(serviceAddress("save/fileio.php", ""), "");
  EXPECT_EQ(serviceAddress("save/fileio.php", "/home/me/game"), "");
}

}  // namespace
}  // namespace vintrel::fileio
