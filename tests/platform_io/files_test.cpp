/*
 * Tests file access at two borders: game content, which is read from one folder and must not lead
 * out of it, and save records, which must be replaced whole or left as they were. Requested paths
 * are first resolved against the requester into a path relative to the game folder, then read
 * through GameFolder. SaveFolder writes to a temporary file beside the record and renames it into
 * place, with a hook that can stop it between the two steps. Everything on disk happens in a
 * temporary folder, and a TraceCapture tells quiet failures from reported ones.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/trace.h"
#include "platform_io/temp_dir.h"

using namespace vintrel::platform;
using vintrel::testing::readFile;
using vintrel::testing::TempDir;
using vintrel::testing::writeFile;
namespace fs = std::filesystem;

namespace {

// Looks at the disk directly, so it also shows temporary files and subfolders that
// SaveFolder::list() could leave out. Sorted because directory order is unspecified.
std::vector<std::string> rawEntries(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(GamePaths, ResolveTable) {
  struct Row {
    std::string requester, path;
    // Empty means refused. An empty string is a valid result: the game folder itself, as for ".."
    // seen from "lib/".
    std::optional<std::string> expected;
  };
  // The requester's part after its last "/" is dropped before joining: "lib/ui.alb" gives "lib",
  // and "../xml/credits.xml" from there gives "xml/credits.xml". The row with a NUL byte passes
  // its length, 13, since the string would otherwise end at "xml/a" and be accepted.
  const std::vector<Row> rows = {
      // Resolved against the requester's folder.
      {"lib/ui.alb", "../xml/credits.xml", "xml/credits.xml"},
      {"lib/", "../xml/credits.xml", "xml/credits.xml"},
      {"xml/rooms/altar.xml", "../../lib/Altar.alb", "lib/Altar.alb"},
      {"lib/ui.alb", "sounds/a.ogg", "lib/sounds/a.ogg"},
      {"", "xml/global.xml", "xml/global.xml"},
      // Normalised.
      {"", "./xml//global.xml", "xml/global.xml"},
      {"", "a/./b/../c/", "a/c"},
      {"lib/", "..", ""},
      {"", "", ""},
      // A colon after the first "/" is part of a name, not a scheme.
      {"", "lib/odd:name.xml", "lib/odd:name.xml"},
      // Leaving the game folder.
      {"", "../x.xml", std::nullopt},
      {"", "a/../../x.xml", std::nullopt},
      {"lib/ui.alb", "../../etc/passwd", std::nullopt},
      {"../outside/", "x.xml", std::nullopt},
      // Absolute.
      {"", "/etc/passwd", std::nullopt},
      {"lib/", "//server/share", std::nullopt},
      {"/abs/requester.xml", "x.xml", std::nullopt},
      // URL schemes and drive letters.
      {"", "http://example.com/x.xml", std::nullopt},
      {"lib/", "file:///etc/passwd", std::nullopt},
      {"", "C:\\game\\x.xml", std::nullopt},
      {"", "data:text/plain,hi", std::nullopt},
      // A NUL byte would cut the name short in the system's calls.
      {"", std::string("xml/a\0../../x", 13), std::nullopt},
  };
  for (const Row& row : rows) {
    // A new capture for each row, so that a refusal in one row cannot satisfy the check of the
    // next.
    TraceCapture capture;
    auto got = resolveGamePath(row.requester, row.path);
    EXPECT_EQ(got, row.expected) << "requester \"" << row.requester << "\" path \"" << row.path << "\"";
    if (row.expected) {
      EXPECT_TRUE(capture.lines().empty()) << row.path;
    } else {
      EXPECT_TRUE(capture.containsSubstring("Path refused")) << row.path;
    }
  }
}

TEST(GameFolder, ReadsInsideAndRefusesOutside) {
  TempDir tmp;
  fs::path root = tmp.path() / "game";
  writeFile(root / "xml" / "credits.xml", "<credits/>");
  // The length is given because the content starts with a zero byte.
  writeFile(root / "lib" / "bin.dat", std::string("\x00\x01\xff", 3));
  // Sits just outside the root, so a path that got out would find a real file and the test would
  // notice.
  writeFile(tmp.path() / "secret.txt", "secret");
  GameFolder game(root);

  auto rel = game.resolve("lib/ui.alb", "../xml/credits.xml");
  // Must stop here on failure, as the next line dereferences the result.
  ASSERT_TRUE(rel);
  EXPECT_EQ(game.readText(*rel), "<credits/>");
  EXPECT_TRUE(game.exists("xml/credits.xml"));
  EXPECT_EQ(game.readBytes("lib/bin.dat"), (std::vector<std::uint8_t>{0x00, 0x01, 0xff}));
  EXPECT_EQ(game.hostPath("xml/credits.xml"), root / "xml/credits.xml");

  {
    TraceCapture capture;
    EXPECT_FALSE(game.readText("../secret.txt"));
    EXPECT_FALSE(game.exists("../secret.txt"));
    EXPECT_TRUE(capture.containsSubstring("Path refused"));
  }
  {
    // A missing file is a quiet failure; a folder is not a readable file.
    TraceCapture capture;
    EXPECT_FALSE(game.readText("xml/missing.xml"));
    EXPECT_FALSE(game.exists("xml/missing.xml"));
    // Checked before the folder is read, because reading a folder does leave a line.
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_FALSE(game.readText("xml"));
    EXPECT_FALSE(game.exists("xml"));
  }
}

TEST(GameFolder, SpecialFilesAndLinksOutAreMissingWithOneLine) {
  TempDir tmp;
  fs::path root = tmp.path() / "game";
  writeFile(root / "xml" / "real.xml", "<real/>");
  writeFile(tmp.path() / "outside.xml", "<secret/>");
  // Opening a FIFO for reading normally waits for a writer, so a reader that did not check the
  // type first would hang the test.
  ASSERT_EQ(::mkfifo((root / "xml" / "global.xml").c_str(), 0600), 0);
  fs::create_symlink(tmp.path() / "outside.xml", root / "xml" / "out.xml");
  // A relative link target is resolved from the link's own folder, so this one stays in "xml".
  fs::create_symlink("real.xml", root / "xml" / "in.xml");
  fs::create_symlink("/dev/zero", root / "xml" / "zero.xml");
  GameFolder game(root);
  struct Case {
    const char* path;
    const char* why;
  };
  // Nothing blocks: a FIFO with no writer is refused before it is read.
  for (const Case& c : {Case{"xml/global.xml", "not a regular file"},
                        Case{"xml/out.xml", "a link to a place outside the game folder"},
                        Case{"xml/zero.xml", "a link to a place outside the game folder"},
                        Case{"xml", "a folder, not a file"}}) {
    TraceCapture capture;
    EXPECT_FALSE(game.readText(c.path)) << c.path;
    EXPECT_FALSE(game.readBytes(c.path)) << c.path;
    // One line for each of the two reads. It has to be an ASSERT, since the next line takes the
    // first entry.
    ASSERT_EQ(capture.lines().size(), 2u) << c.path;
    EXPECT_EQ(capture.lines()[0].text, "Cannot read \"" + std::string(c.path) + "\": " + c.why);
  }
  // A link that stays inside the game folder is read.
  EXPECT_EQ(game.readText("xml/in.xml"), "<real/>");
}

TEST(RegularFiles, ReadWithACapAndNeverFromSpecialFiles) {
  TempDir tmp;
  writeFile(tmp.path() / "a.txt", "0123456789");
  ASSERT_EQ(::mkfifo((tmp.path() / "pipe").c_str(), 0600), 0);
  FileReadError error;
  // The cap is inclusive: ten bytes pass a cap of 10, and the same file fails with a cap of 9
  // below.
  EXPECT_EQ(readRegularFile(tmp.path() / "a.txt", 10, &error), "0123456789");
  struct Case {
    fs::path file;
    std::uint64_t cap;
    FileReadError::Kind kind;
    const char* text;
  };
  for (const Case& c : {Case{tmp.path() / "a.txt", 9, FileReadError::TooLarge, "larger than 9 bytes"},
                        Case{tmp.path() / "pipe", 0, FileReadError::NotRegular, "not a regular file"},
                        Case{"/dev/zero", 0, FileReadError::NotRegular, "not a regular file"},
                        Case{tmp.path(), 0, FileReadError::NotRegular, "a folder, not a file"},
                        Case{tmp.path() / "none", 0, FileReadError::Missing, "no such file"}}) {
    TraceCapture capture;
    // The same error object serves every case, so each failure has to overwrite both the kind and
    // the text.
    EXPECT_FALSE(readRegularFile(c.file, c.cap, &error)) << c.file;
    EXPECT_EQ(error.kind, c.kind) << c.file;
    if (c.text) {
      EXPECT_EQ(error.text, c.text);
    }
    // The reason goes back through the error argument alone; tracing it is left to the caller, as
    // GameFolder does.
    EXPECT_TRUE(capture.lines().empty());
  }
}

TEST(SaveFolder, SetAsideKeepsEveryEarlierRecord) {
  TempDir tmp;
  SaveFolder saves(tmp.path());
  for (const char* content : {"first", "second", "third"}) {
    // Has to be written anew in each round, because setting it aside moves the record away.
    ASSERT_TRUE(saves.writeAtomic("vintrel-g.txt", content));
    EXPECT_TRUE(saves.setAside("vintrel-g.txt", ".bad"));
  }
  EXPECT_EQ(saves.read("vintrel-g.txt.bad"), "first");
  // The number goes before the suffix and starts at 2, as the plain ".bad" name counts as the
  // first.
  EXPECT_EQ(saves.read("vintrel-g.txt.2.bad"), "second");
  EXPECT_EQ(saves.read("vintrel-g.txt.3.bad"), "third");
  EXPECT_FALSE(saves.exists("vintrel-g.txt"));
  TraceCapture capture;
  EXPECT_FALSE(saves.setAside("vintrel-g.txt", ".bad"));  // nothing left to move
  EXPECT_EQ(saves.read("vintrel-g.txt.bad"), "first");
}

TEST(SaveFolder, StaleTemporaryFilesAreRemovedAndLiveOnesKept) {
  TempDir tmp;
  SaveFolder saves(tmp.path());
  ASSERT_TRUE(saves.writeAtomic("vintrel-g.txt", "record"));
  // A process id that no process can have, and the naming of earlier versions without one.
  const std::string gone = ".vintrel-g.txt.tmp-2147483647-Ab12Cd";
  const std::string older = ".vintrel-g-save3.txt.tmp-xY7qZ0";
  const std::string link = ".vintrel-g-save25.txt.link-2147483647-4";
  // Of a running process (this one), and one that a process holds locked.
  const std::string live = SaveFolder::temporaryPrefix("vintrel-g.txt", "tmp") + "Qw3rTy";
  // Its process id matches no process, so the lock is the one thing that can save it from removal.
  const std::string locked = ".vintrel-g.txt.tmp-2147483647-L0ck3d";
  for (const auto& name : {gone, older, link, live, locked}) writeFile(tmp.path() / name, "partial");
  // Not of our naming: kept whatever they hold.
  writeFile(tmp.path() / ".vintrel-g.txt.keep", "other");
  writeFile(tmp.path() / "vintrel-g.txt.bad", "set aside");
  int fd = ::open((tmp.path() / locked).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // An flock lock belongs to the open file description, so a second open of the file conflicts
  // with it even within the same process. That lets one process play both sides here. The
  // descriptor must stay open until the removal has run.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  TraceCapture capture(TraceLevel::Debug);
  // Three go: the two with a dead process id and no lock, and the older one that carries no id at
  // all.
  EXPECT_EQ(saves.removeStaleTemporaries(), 3);
  ::close(fd);
  std::vector<std::string> kept{".vintrel-g.txt.keep", locked, live, "vintrel-g.txt", "vintrel-g.txt.bad"};
  // rawEntries returns sorted names, so the expected list is put in the same order.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(rawEntries(tmp.path()), kept);
  EXPECT_EQ(saves.read("vintrel-g.txt"), "record");
  EXPECT_EQ(capture.lines().size(), 3u);
  EXPECT_TRUE(capture.containsSubstring("Removed \"" + gone + "\", left behind by an interrupted save"));
}

TEST(SaveFolder, WritesReadsListsAndRemoves) {
  TempDir tmp;
  SaveFolder saves(tmp.path() / "deep" / "vintrel");  // created on the first write
  // A folder that does not exist yet reads as empty.
  EXPECT_TRUE(saves.list().empty());
  EXPECT_FALSE(saves.read("vintrel-g.txt"));
  EXPECT_TRUE(saves.remove("vintrel-g.txt"));  // nothing there is not a failure

  // The explicit length keeps the leading zero byte, which would otherwise end the string at once.
  // Records must come back byte for byte, line feeds and UTF-8 included.
  ASSERT_TRUE(saves.writeAtomic("vintrel-g.txt", std::string("\x00\x0a{\"a\":\"\xc3\xb1\"}", 13)));
  ASSERT_TRUE(saves.writeAtomic("vintrel-g-save3.txt", "three"));
  EXPECT_EQ(saves.read("vintrel-g.txt"), std::string("\x00\x0a{\"a\":\"\xc3\xb1\"}", 13));
  ASSERT_TRUE(saves.writeAtomic("vintrel-g.txt", "replaced"));
  EXPECT_EQ(saves.read("vintrel-g.txt"), "replaced");
  EXPECT_TRUE(saves.exists("vintrel-g-save3.txt"));
  // In the sorted list "-" comes before ".", so the numbered slot precedes the plain record.
  EXPECT_EQ(saves.list(), (std::vector<std::string>{"vintrel-g-save3.txt", "vintrel-g.txt"}));
  // Only the records themselves are in the folder: no temporary file is left behind.
  EXPECT_EQ(rawEntries(saves.path()), saves.list());

  EXPECT_TRUE(saves.remove("vintrel-g-save3.txt"));
  EXPECT_FALSE(saves.exists("vintrel-g-save3.txt"));
  EXPECT_EQ(saves.list(), (std::vector<std::string>{"vintrel-g.txt"}));

  // Setting a record aside replaces an older one of the new name.
  ASSERT_TRUE(saves.writeAtomic("vintrel-g.txt.bad", "older"));
  EXPECT_TRUE(saves.rename("vintrel-g.txt", "vintrel-g.txt.bad"));
  EXPECT_EQ(saves.read("vintrel-g.txt.bad"), "replaced");
  EXPECT_EQ(saves.list(), (std::vector<std::string>{"vintrel-g.txt.bad"}));
  TraceCapture capture;
  EXPECT_FALSE(saves.rename("vintrel-g.txt", "x.txt"));  // nothing to rename
  // The new name is checked as well as the old one, and the record stays where it was.
  EXPECT_FALSE(saves.rename("vintrel-g.txt.bad", "../x.txt"));
  EXPECT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(saves.list(), (std::vector<std::string>{"vintrel-g.txt.bad"}));
}

TEST(SaveFolder, TheFolderIsFlushedInTheBackgroundQuietly) {
  TempDir tmp;
  SaveFolder saves(tmp.path() / "saves");
  TraceCapture capture;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(saves.writeAtomic("vintrel-g.txt", "round " + std::to_string(i)));
  // Flushing the folder runs behind the write, so writeAtomic can return before it is done.
  // Waiting here keeps late trace lines from slipping past the final check.
  SaveFolder::waitForFlushes();
  EXPECT_EQ(saves.read("vintrel-g.txt"), "round 19");
  // A folder removed before its flush ran has nothing left to flush: no line for it.
  ASSERT_TRUE(saves.writeAtomic("vintrel-g.txt", "last"));
  // The flush may run before or after this removal; either way it must stay silent.
  fs::remove_all(saves.path());
  SaveFolder::waitForFlushes();
  // The write has to create the folder again.
  ASSERT_TRUE(saves.writeAtomic("vintrel-g.txt", "again"));
  SaveFolder::waitForFlushes();
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(saves.read("vintrel-g.txt"), "again");
}

TEST(SaveFolder, RefusesUnsafeNames) {
  TempDir tmp;
  writeFile(tmp.path() / "outside.txt", "keep");
  SaveFolder saves(tmp.path() / "saves");
  ASSERT_TRUE(saves.writeAtomic("ok.txt", "x"));
  // Besides path parts, this covers a leading dot, two dots inside a name, characters outside the
  // accepted set, non-ASCII bytes, an embedded NUL and a name of 201 characters.
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../outside.txt", "a/b", "a..b", ".hidden", "sp ace", "semi;colon",
                          "caf\xc3\xa9", std::string("nul\0x", 5), std::string(201, 'a')}) {
    TraceCapture capture;
    EXPECT_FALSE(SaveFolder::isSafeName(bad)) << bad;
    EXPECT_FALSE(saves.writeAtomic(bad, "overwritten")) << bad;
    EXPECT_FALSE(saves.read(bad)) << bad;
    // False here, although removing an acceptable name that does not exist counts as success: a
    // bad name is an error in itself.
    EXPECT_FALSE(saves.remove(bad)) << bad;
    EXPECT_FALSE(capture.lines().empty()) << bad;
  }
  EXPECT_EQ(readFile(tmp.path() / "outside.txt"), "keep");
  // Nothing was created under any of the refused names, not even a temporary file.
  EXPECT_EQ(rawEntries(saves.path()), (std::vector<std::string>{"ok.txt"}));
  for (const char* good : {"vintrel-_0123abc.txt", "vintrel-_0123abc-save25.txt", "A_b-c.d", "vintrel-mi%20juego%2Ev2.txt"})
    EXPECT_TRUE(SaveFolder::isSafeName(good)) << good;
}

TEST(SaveFolder, WriteInterruptedBeforeRenameKeepsTheOldRecord) {
  TempDir tmp;
  SaveFolder saves(tmp.path());
  ASSERT_TRUE(saves.writeAtomic("vintrel-g.txt", "old record"));
  {
    std::vector<std::string> seen;
    // Runs once the temporary file is written and before it is renamed. Returning true makes the
    // write give up there, as a crash at that point would.
    ScopedBeforeRenameHook hook([&](std::string_view name) {
      seen.emplace_back(name);
      // At this point the new bytes are complete in a temporary file beside the record.
      bool tempPresent = false;
      for (auto& e : fs::directory_iterator(tmp.path()))
        if (e.path().filename().string().rfind(".vintrel-g.txt.tmp", 0) == 0 && readFile(e.path()) == "new record")
          tempPresent = true;
      EXPECT_TRUE(tempPresent);
      return true;
    });
    TraceCapture capture;
    EXPECT_FALSE(saves.writeAtomic("vintrel-g.txt", "new record"));
    // One call, with the record's own name and not the temporary one.
    EXPECT_EQ(seen, (std::vector<std::string>{"vintrel-g.txt"}));
    EXPECT_TRUE(capture.containsSubstring("Save of \"vintrel-g.txt\" failed"));
  }
  EXPECT_EQ(saves.read("vintrel-g.txt"), "old record");
  // The abandoned temporary file was cleaned up, so the old record is alone again.
  EXPECT_EQ(rawEntries(tmp.path()), (std::vector<std::string>{"vintrel-g.txt"}));
  // With the hook gone writes go through again.
  EXPECT_TRUE(saves.writeAtomic("vintrel-g.txt", "new record"));
  EXPECT_EQ(saves.read("vintrel-g.txt"), "new record");
}

TEST(SaveFolder, FailuresAreReportedAndLoseNothing) {
  TempDir tmp;
  // The save folder's place is taken by a file: nothing can be written, and that file survives.
  writeFile(tmp.path() / "blocked", "a file");
  SaveFolder blocked(tmp.path() / "blocked");
  {
    TraceCapture capture;
    EXPECT_FALSE(blocked.writeAtomic("r.txt", "x"));
    EXPECT_FALSE(capture.lines().empty());
  }
  EXPECT_EQ(readFile(tmp.path() / "blocked"), "a file");

  // A folder where the record should be: the rename fails and the folder stays.
  SaveFolder saves(tmp.path() / "saves");
  // A file cannot be renamed over a folder, so the write gets as far as its last step and fails
  // there.
  fs::create_directories(saves.path() / "r.txt");
  {
    TraceCapture capture;
    EXPECT_FALSE(saves.writeAtomic("r.txt", "x"));
    EXPECT_TRUE(capture.containsSubstring("failed (rename)"));
  }
  EXPECT_TRUE(fs::is_directory(saves.path() / "r.txt"));
  // The temporary file of the failed write must be gone too.
  EXPECT_EQ(rawEntries(saves.path()), (std::vector<std::string>{"r.txt"}));
  // A folder does not count as a record, even under a valid record name.
  EXPECT_FALSE(saves.exists("r.txt"));
  EXPECT_TRUE(saves.list().empty());
}

TEST(SaveFolder, DefaultPathFollowsXdgDataHome) {
  // Copied into a string, because the pointer from getenv may no longer hold after setenv changes
  // the variable.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  // A variable that was unset is removed again, not set to an empty value.
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) ::setenv(name, v->c_str(), 1);
    else ::unsetenv(name);
  };
  auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");

  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  ::setenv("HOME", "/home/player", 1);
  EXPECT_EQ(SaveFolder::defaultPath(), fs::path("/data/home/vintrel"));
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  // A relative XDG_DATA_HOME is ignored as if it were unset, and the path falls back to
  // .local/share under HOME.
  EXPECT_EQ(SaveFolder::defaultPath(), fs::path("/home/player/.local/share/vintrel"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(SaveFolder::defaultPath(), fs::path("/home/player/.local/share/vintrel"));
  EXPECT_EQ(SaveFolder().path(), fs::path("/home/player/.local/share/vintrel"));

  // The environment belongs to the whole process, so later tests would see these values. The
  // checks above are EXPECTs, which do not return on failure, so the restoring still runs.
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}
