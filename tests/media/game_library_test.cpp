// The library service: list parsing, loads on the frame loop, failures, waiting loads, the
// caches and the lookups by key and by address.
#include <gtest/gtest.h>

#include "media/media_fixtures.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/events/library_event.h"
#include "player/media/game_library.h"
#include "player/media/loader_events.h"

using namespace vintrel;
using namespace vintrel::testing;
using media::GameLibrary;
using platform::TraceCapture;

namespace {

// Writes two fragments for each clip, one that registers its class and one that defines it with
// two frames, and packs them as one library. The lookups below need both the name and something to
// build.
std::string clipLibrary(const std::string& rootClass, const std::vector<std::string>& clips) {
  std::string reg, defs;
  for (const auto& c : clips) {
    reg += "<clip class=\"" + c + "\"/>";
    defs += "<clip class=\"" + c + "\" frames=\"2\"/>";
  }
  return packed(libraryXml(rootClass, reg, defs));
}

// Builds a plain content file, marked root="movie". Its root clip holds one named part whose class
// is the root class plus "Part": UIMovie with uiCursor gives a child uiCursor of class
// UIMoviePart.
std::string movieFile(const std::string& rootClass, const std::string& partName) {
  return packed("<library format=\"1\" root=\"movie\" class=\"" + rootClass + "\"><clip class=\"" + rootClass +
                "\"><symbol name=\"" + partName + "\" class=\"" + rootClass + "Part\"/></clip><clip class=\"" +
                rootClass + "Part\"/></library>");
}

// Runs the single shared GameLibrary on a temporary folder, with a clock and a frame loop that the
// test steps by hand. Members are built in the order declared, so dir must stay before folder, and
// clock and stage before loop.
struct GameLibraryTest : ::testing::Test {
  MediaTempDir dir;
  platform::GameFolder folder{dir.path()};
  platform::ManualClock clock;
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(100, 100);
  platform::FrameLoop loop{clock, *stage};
  std::shared_ptr<platform::Sprite> root = platform::Sprite::create();
  std::shared_ptr<GameLibrary> lib;
  std::vector<std::string> completed;  // loader names, in order of completion
  std::vector<std::string> ioErrors;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;

  void SetUp() override {
    // The service is shared by the whole process, so an instance left by another test would bring
    // its caches and loader numbers along. The base folder is set through a static call and is
    // cleared separately.
    GameLibrary::resetInstance();
    GameLibrary::setBaseURL("");
    lib = GameLibrary::getInstance();
    lib->setGameFolder(&folder);
    lib->setFrameLoop(&loop);
    // Error and progress events are dispatched on this sprite, and the listeners below record
    // them. Completion events reach a test through addLoadListener instead.
    lib->setEventRoot([this] { return root.get(); });
    root->on(media::IOErrorEvent::IO_ERROR,
             [this](platform::Event& e) { ioErrors.push_back(e.as<media::IOErrorEvent>()->text()); });
    root->on(media::ProgressEvent::PROGRESS, [this](platform::Event& e) {
      auto* p = e.as<media::ProgressEvent>();
      EXPECT_FALSE(e.bubbles());
      progress.emplace_back(p->bytesLoaded(), p->bytesTotal());
    });
    // The class names differ from file to file, so a successful lookup also shows which file was
    // read.
    writeFile(dir.path() / "lib/a.alb", clipLibrary("LibraryA", {"FondoA", "PuppetA"}));
    writeFile(dir.path() / "lib/b.alb", clipLibrary("LibraryB", {"FondoB"}));
    writeFile(dir.path() / "lib/celda.alb", clipLibrary("LibraryCelda", {"FondoCelda"}));
    writeFile(dir.path() / "lib/ui.alb", movieFile("UIMovie", "uiCursor"));
  }
  void TearDown() override {
    // The fixture gives up its own reference first, so that it does not keep the old service alive
    // after the reset.
    lib.reset();
    GameLibrary::resetInstance();
  }

  // Starts a load with a listener in place, as callers do.
  std::string startLoad(const std::string& csv) {
    // The name and the listener must exist before load is called: a load with nothing to fetch
    // completes inside that call, and a listener added afterwards would miss it.
    std::string name = lib->getUniqueLoaderName();
    lib->addLoadListener(name, events::LibraryEvent::COMPLETE, [this](platform::Event& e) {
      auto* le = e.as<events::LibraryEvent>();
      ASSERT_TRUE(le);
      // The listener is registered under the short type, but the event arrives with the loader's
      // name in front, for example load1_complete.
      EXPECT_EQ(le->type(), le->loaderName() + "_complete");
      EXPECT_EQ(le->percentLoaded(), 1);
      EXPECT_FALSE(le->bubbles());
      completed.push_back(le->loaderName());
    });
    lib->load(name, csv);
    return name;
  }
  bool isComplete(const std::string& name) const {
    return std::find(completed.begin(), completed.end(), name) != completed.end();
  }
  // Steps frames until the load is complete (at most 50).
  int stepUntil(const std::string& name) {
    int n = 0;
    // The limit of 50 ends the wait when a load never completes; the caller's next check then
    // fails instead of the test hanging.
    while (!isComplete(name) && n < 50) {
      loop.runHeadless(1);
      ++n;
    }
    // The result is the number of frames used, 0 if the load had completed already.
    return n;
  }
};

}  // namespace

TEST_F(GameLibraryTest, ListsKeepEachAlbEntryOnceWithBlanksRemoved) {
  struct Case {
    const char* csv;
    std::vector<std::string> keys;
  };
  // Blanks go before entries are compared, so "lib /a.alb" is a repeat of lib/a.alb. The ending is
  // matched at the very end and by letter case, which drops b.ALB and c.alb.bak, and the remaining
  // keys keep the order of their first mention.
  const std::vector<Case> cases = {
      {"", {}},
      {"  , ,,", {}},
      {"lib/a.txt, lib/b.ALB,lib/c.alb.bak", {}},
      {"lib/a.alb, lib/a.alb ,lib /a.alb", {"lib/a.alb"}},
      {"lib/b.alb,lib/a.alb,,lib/b.alb", {"lib/b.alb", "lib/a.alb"}},
      {" l i b/x.alb", {"lib/x.alb"}},
      {"lib/Celda.alb,lib/celda.alb", {"lib/Celda.alb", "lib/celda.alb"}},
      {".alb", {".alb"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lib->parseList(c.csv, GameLibrary::ListPurpose::Test), c.keys) << c.csv;
}

TEST_F(GameLibraryTest, ALoadWithNothingToFetchCompletesInsideTheCall) {
  // This call uses up load1, so the three loads below are load2 to load4.
  EXPECT_EQ(lib->getUniqueLoaderName(), "load1");
  for (const char* csv : {"", " , , ", "lib/a.txt,lib/b.ALB"}) {
    auto name = startLoad(csv);
    EXPECT_TRUE(isComplete(name)) << csv;
  }
  EXPECT_EQ(completed, (std::vector<std::string>{"load2", "load3", "load4"}));
  // An entry left out of the parsed list never enters the pending table.
  EXPECT_FALSE(lib->isPending("lib/a.txt"));
}

TEST_F(GameLibraryTest, FilesLoadOnTheFrameLoopIntoTheirCaches) {
  // Four entries name three files. The repeated lib/a.alb costs no extra frame, which is why three
  // steps are enough.
  auto name = startLoad("lib/b.alb, lib/a.alb ,lib/ui.alb, lib/a.alb");
  EXPECT_FALSE(isComplete(name));
  // The second argument lets a pending library count as present; without it only a loaded one
  // does.
  EXPECT_TRUE(lib->hasLibrary("lib/a.alb", true));
  EXPECT_FALSE(lib->hasLibrary("lib/a.alb"));
  EXPECT_EQ(lib->getClipByAddress("lib/a.alb:FondoA"), nullptr);  // pending: null, no trace
  EXPECT_EQ(stepUntil(name), 3);                                 // one file per frame
  EXPECT_EQ(completed, std::vector<std::string>{name});
  // The list gives a before b although b was requested first, and it omits lib/ui.alb, which went
  // into the root clip cache.
  EXPECT_EQ(lib->getLibrariesList(), (std::vector<std::string>{"lib/a.alb", "lib/b.alb"}));
  EXPECT_TRUE(lib->hasAllLibraries("lib/a.alb,lib/b.alb"));
  EXPECT_FALSE(lib->hasAllLibraries("lib/a.alb,lib/ui.alb"));  // root clips are no libraries
  EXPECT_FALSE(lib->hasLibrary("lib/ui.alb", true));
  EXPECT_TRUE(lib->hasAllLibraries(""));
  // One progress event arrives for each file. The loaded count grows, and with the last file it
  // equals the total.
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_LT(progress[0].first, progress[2].first);
  EXPECT_EQ(progress[2].first, progress[2].second);
  EXPECT_TRUE(ioErrors.empty());

  auto ui = lib->getRootClip("lib/ui.alb");
  ASSERT_TRUE(ui);
  // A root clip is kept and handed out again as the same object, unlike a clip taken from a
  // library by address.
  EXPECT_EQ(lib->getRootClip("lib/ui.alb"), ui);
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::DisplayObjectContainer>(ui)->getChildByName("uiCursor"));

  // Everything loaded already: at once, also for the plain content file.
  auto again = startLoad("lib/a.alb,lib/ui.alb");
  EXPECT_TRUE(isComplete(again));
}

TEST_F(GameLibraryTest, LookupsByAddressAndByKey) {
  stepUntil(startLoad("lib/a.alb,lib/celda.alb,lib/ui.alb"));
  // Capturing starts after the load, so only the lookups can add lines.
  TraceCapture cap;
  auto a = lib->getClipByAddress("lib/a.alb:FondoA");
  // Blanks around the path and the name are ignored.
  auto b = lib->getClipByAddress(" lib/a.alb : FondoA ");
  ASSERT_TRUE(a && b);
  // Each lookup builds a new clip, so two callers can place and animate theirs independently.
  EXPECT_NE(a, b);
  // An address has exactly two parts. Three parts, or a path alone, give null.
  EXPECT_EQ(lib->getClipByAddress("lib/a.alb:FondoA:x"), nullptr);
  EXPECT_EQ(lib->getClipByAddress("lib/a.alb"), nullptr);
  EXPECT_EQ(lib->getClipByAddress("lib/a.alb:Nada"), nullptr);
  EXPECT_EQ(lib->getClipByAddress("lib/Celda.alb:FondoCelda"), nullptr);  // letter case differs
  EXPECT_NE(lib->getClipByAddress("lib/celda.alb:FondoCelda"), nullptr);
  EXPECT_EQ(lib->getClipByAddress("lib/ui.alb:UIMoviePart"), nullptr);  // plain content files are not addressed
  // The symbol exists but is a clip, so asking for it as a sound or as XML finds nothing.
  EXPECT_EQ(lib->getSoundByAddress("lib/a.alb:FondoA"), nullptr);
  EXPECT_FALSE(lib->getXMLByAddress("lib/a.alb:FondoA"));
  // An address into a library that is not loaded gives null without a trace line, whereas the
  // lookups by separate key further down report it.
  EXPECT_EQ(lib->getClipByAddress("lib/zz.alb:FondoA"), nullptr);
  EXPECT_TRUE(cap.lines().empty());

  EXPECT_NE(lib->getClip("lib/a.alb", "PuppetA"), nullptr);
  EXPECT_EQ(lib->getClip("lib/a.alb", "Nada"), nullptr);
  EXPECT_TRUE(cap.lines().empty());  // the library itself answers null quietly
  EXPECT_EQ(*lib->getClipContents("lib/a.alb"), (std::vector<std::string>{"FondoA", "PuppetA"}));
  EXPECT_TRUE(lib->getXMLContents("lib/a.alb")->empty());

  EXPECT_EQ(lib->getClip("lib/zz.alb", "FondoA"), nullptr);
  EXPECT_EQ(lib->getSound("lib/zz.alb", "S"), nullptr);
  EXPECT_FALSE(lib->getXML("lib/zz.alb", "x"));
  EXPECT_EQ(lib->getRootClip("lib/a.alb"), nullptr);  // a library is no root clip
  EXPECT_EQ(lib->getClipContents("lib/zz.alb"), nullptr);
  EXPECT_EQ(lib->getSoundContents("lib/zz.alb"), nullptr);
  EXPECT_EQ(lib->getXMLContents("lib/zz.alb"), nullptr);
  // The full list is compared in call order, so it also proves that the quiet lookups above added
  // nothing.
  EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                             "[LibraryManager] getClip(), \"lib/zz.alb:FondoA\" could not be acquired.",
                             "[LibraryManager] getSound(), \"lib/zz.alb:S\" could not be acquired.",
                             "[LibraryManager] getXML(), \"lib/zz.alb:x\" could not be acquired.",
                             "[LibraryManager] getRootClip(), \"lib/a.alb\" could not be acquired.",
                             "[LibraryManager] getLibraryClips(), contents could not be acquired.",
                             "[LibraryManager] getLibrarySounds(), contents could not be acquired.",
                             "[LibraryManager] getLibraryXML(), contents could not be acquired.",
                         }));
}

TEST_F(GameLibraryTest, AFailedFileStillCompletesTheLoadAndCanBeTriedAgain) {
  // This begins with the letters of an archive signature, but no archive follows.
  writeFile(dir.path() / "lib/corrupt.alb", "PK\3\4 this is no archive");
  // A well-formed archive without a manifest fails later than the corrupt file does, once the
  // archive has been opened.
  writeFile(dir.path() / "lib/nomanifest.alb", [] {
    platform::ArchiveWriter w;
    w.add("readme.txt", "no manifest here");
    return *w.finish();
  }());
  TraceCapture cap;
  auto name = startLoad("lib/missing.alb,lib/a.alb,lib/corrupt.alb,lib/nomanifest.alb");
  stepUntil(name);
  ASSERT_TRUE(isComplete(name));
  // Only the failed keys appear, in the order of the request; lib/a.alb, which stood between them,
  // is missing because it loaded.
  const std::string list = "lib/missing.alb, lib/corrupt.alb, lib/nomanifest.alb";
  // The three failures are reported together in one event, not in one event for each file.
  EXPECT_EQ(ioErrors, std::vector<std::string>{"Library load error. " + list});
  EXPECT_TRUE(cap.contains("[LibraryManager] Load error. " + list));
  EXPECT_TRUE(lib->hasLibrary("lib/a.alb"));
  for (const char* key : {"lib/missing.alb", "lib/corrupt.alb", "lib/nomanifest.alb"}) {
    EXPECT_FALSE(lib->isPending(key)) << key;
    EXPECT_FALSE(lib->hasLibrary(key, true)) << key;
  }
  // The failed keys left the pending table: a later load tries them again.
  writeFile(dir.path() / "lib/missing.alb", clipLibrary("LibraryMissing", {"Ahora"}));
  auto retry = startLoad("lib/missing.alb");
  // Not completing at once shows that the file is really fetched again and not answered from the
  // earlier failure.
  EXPECT_FALSE(isComplete(retry));
  stepUntil(retry);
  EXPECT_NE(lib->getClipByAddress("lib/missing.alb:Ahora"), nullptr);
  // The count stays at the one error of the first load, so the retry reported none.
  EXPECT_EQ(ioErrors.size(), 1u);
}

TEST_F(GameLibraryTest, ALoadWaitsForItsFilesPendingInAnotherLoad) {
  auto first = startLoad("lib/a.alb,lib/b.alb");
  // The first load is already fetching lib/b.alb, so this one fetches nothing itself and must
  // wait.
  auto second = startLoad("lib/b.alb");  // everything it needs is on its way
  // This list mixes a file of its own with one pending in the first load; it may complete only
  // when both are there.
  auto third = startLoad("lib/celda.alb,lib/a.alb");
  EXPECT_FALSE(isComplete(second));
  std::vector<bool> seenAtCompletion;
  // Adding a listener after load works here because the load is still waiting. It records whether
  // the library could be used at the moment of completion.
  lib->addLoadListener(second, events::LibraryEvent::COMPLETE, [&](platform::Event&) {
    seenAtCompletion.push_back(lib->getClipByAddress("lib/b.alb:FondoB") != nullptr);
  });
  stepUntil(first);
  stepUntil(third);
  ASSERT_TRUE(isComplete(second));
  EXPECT_EQ(seenAtCompletion, std::vector<bool>{true});
  // The waiting load completes after the one that fetched its file.
  auto pos = [&](const std::string& n) { return std::find(completed.begin(), completed.end(), n) - completed.begin(); };
  // The first load must be told before those that relied on its files, even though the second
  // needed only one of them.
  EXPECT_LT(pos(first), pos(second));
  EXPECT_LT(pos(first), pos(third));
  EXPECT_NE(lib->getClipByAddress("lib/celda.alb:FondoCelda"), nullptr);
}

TEST_F(GameLibraryTest, PathsOutsideTheGameFolderAreLeftOut) {
  // The same relative path as the file from SetUp, but with another class inside, so the lookup
  // can tell which of the two was read.
  writeFile(dir.path() / "assets/lib/a.alb", clipLibrary("LibraryAssets", {"EnAssets"}));
  TraceCapture cap;
  // Two parent paths, an absolute path and a web address. All four are dropped, nothing is left to
  // fetch, and the load completes inside the call.
  auto name = startLoad("../outside.alb,lib/../../x.alb,/etc/abs.alb,http://host/x.alb");
  EXPECT_TRUE(isComplete(name));
  EXPECT_EQ(lib->loadsInFlight(), 0u);
  EXPECT_TRUE(cap.contains("[LibraryManager] load(), \"../outside.alb\" lies outside the game folder and is left out."));
  EXPECT_TRUE(cap.contains("[LibraryManager] load(), \"http://host/x.alb\" lies outside the game folder and is left out."));
  // A path that stays inside is resolved; its key stays as the list writes it.
  stepUntil(startLoad("lib/../lib/b.alb"));
  // Keys are compared as written: lib/../lib/b.alb and lib/b.alb reach the same file but are two
  // different keys.
  EXPECT_TRUE(lib->hasLibrary("lib/../lib/b.alb"));
  EXPECT_FALSE(lib->hasLibrary("lib/b.alb"));
  // The base folder is put before every request; the key stays without it.
  GameLibrary::setBaseURL("assets/");
  // The request goes to assets/lib/a.alb, while the key remains lib/a.alb.
  stepUntil(startLoad("lib/a.alb"));
  EXPECT_NE(lib->getClipByAddress("lib/a.alb:EnAssets"), nullptr);
  // The base folder is static, so it would outlast this service instance if it were left set.
  GameLibrary::setBaseURL("");
}

TEST_F(GameLibraryTest, UnloadReleasesNothingAndUnknownRootsAreNotKept) {
  // The root kind sprite is neither a library nor a movie, so there is no cache for it to go into.
  writeFile(dir.path() / "lib/odd.alb", packed("<library format=\"1\" root=\"sprite\" class=\"Odd\"/>"));
  TraceCapture cap;
  auto name = startLoad("lib/a.alb,lib/odd.alb");
  stepUntil(name);
  EXPECT_TRUE(cap.contains("[LibraryManager] _onLoadComplete: unknown library format encountered."));
  // The file is not kept, yet its key leaves the pending table and the load still completes.
  EXPECT_FALSE(lib->isLoaded("lib/odd.alb"));
  EXPECT_FALSE(lib->isPending("lib/odd.alb"));
  // After unload the library still answers, so callers must not count on this call to free
  // anything.
  lib->unload("lib/a.alb");
  EXPECT_TRUE(lib->hasLibrary("lib/a.alb"));
  std::string p = lib->getUniqueLoaderName();
  lib->addLoadListener(p, "complete", [&](platform::Event&) { completed.push_back(p); });
  // The purge does not drop lib/a.alb either; the new library simply joins it.
  lib->purgeAndLoad(p, "lib/b.alb");
  stepUntil(p);
  EXPECT_TRUE(lib->hasLibrary("lib/a.alb"));
  EXPECT_TRUE(lib->hasLibrary("lib/b.alb"));
}

TEST_F(GameLibraryTest, ARemovedLoadListenerHearsNothing) {
  std::string name = lib->getUniqueLoaderName();
  int calls = 0;
  auto id = lib->addLoadListener(name, "complete", [&](platform::Event&) { ++calls; });
  // Removal needs the id that addLoadListener returned, along with the loader name and the type.
  lib->removeLoadListener(name, "complete", id);
  // An empty list completes inside the call, so a listener that was still registered would have
  // been counted by now.
  lib->load(name, "");
  EXPECT_EQ(calls, 0);
}

TEST_F(GameLibraryTest, WithoutAFrameLoopALoadFetchesInsideTheCall) {
  // The frame loop is what spreads fetching over frames. With none set, the load has finished when
  // the call returns, and the generated library tests rely on this.
  lib->setFrameLoop(nullptr);
  auto name = startLoad("lib/a.alb");
  EXPECT_TRUE(isComplete(name));
  EXPECT_TRUE(lib->hasLibrary("lib/a.alb"));
}
