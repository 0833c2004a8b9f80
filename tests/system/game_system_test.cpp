// The system service: loader parameters and the settings file, every key's default and parse
// failure, skip keys, the host table, quitting and bad settings files.
#include "player/system/game_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/markup.h"
#include "platform/trace.h"
#include "platform_io/temp_dir.h"
#include "player/events/system_event.h"
#include "player/fileio/fileio.h"
#include "player/core/igame_system.h"
#include "player/system/host_info.h"
#include "player/system/system_params.h"
#include "player/tween/tween_core.h"
#include "utils/convert.h"
#include "utils/encrypt_util.h"

namespace vintrel::system {
namespace {

using platform::TraceCapture;
using P = SystemParams;
using Pairs = std::vector<std::pair<std::string, std::string>>;

using core::StartInfo;

// Parameters are assigned one by one, so a repeated name keeps its last value: {"menuVoice","0"}
// followed by {"menuVoice","1"} leaves "1".
StartInfo startInfo(const Pairs& params, std::string url = "") {
  StartInfo info;
  for (const auto& [name, value] : params) info.parameters[name] = value;
  info.url = std::move(url);
  return info;
}

// Keeps the order of the pairs and any duplicates, which some tests rely on. Values are escaped
// but keys are not, so a key must be a valid element name. An empty list gives a root without
// children, which means every key is absent.
std::string settingsXml(const Pairs& settings) {
  std::string xml = "<system>\n";
  for (const auto& [key, value] : settings) {
    xml += "  <" + key + ">" + platform::escapeXml(value) + "</" + key + ">\n";
  }
  return xml + "</system>\n";
}

// The record-store kind is class-wide and kept when a setting is refused.
void resetFileIO() {
  fileio::FileIO::setFactory(std::make_shared<fileio::FileIOFactory>());
  fileio::FileIO::setServicePath("save/fileio.php");
}

// Resetting the service also puts the SystemParams fields back, but the tween engine, the host
// type and the record store are held elsewhere and need their own resets. It runs before and after
// each test so that no class-wide state passes from one to the next.
void resetAll() {
  tween::TweenCore::setEngine("lilt");
  GameSystem::resetInstance();
  HostInfo::reset();
  resetFileIO();
}

class GameSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { resetAll(); }
  void TearDown() override { resetAll(); }

  // A fresh instance loaded with the settings file text held in memory (nullopt: no file).
  std::shared_ptr<GameSystem> load(std::optional<std::string> file, const StartInfo& info = {},
                                   const StartInfo* parent = nullptr) {
    // A second load() on one instance is ignored, so each call here needs a new one. This also
    // wipes SystemParams values a test has set by hand; a test that wants to keep those must call
    // the service's own load() instead.
    GameSystem::resetInstance();
    auto sys = GameSystem::getInstance();
    requested_.clear();
    // The text is captured by value, so the reader stays usable after this helper returns. Each
    // path asked for is recorded, which lets a test prove which file was read, or that none was.
    sys->setTextReader([this, file](std::string_view path) {
      requested_.emplace_back(path);
      return file;
    });
    readyCount_ = 0;
    // The subscription lives until this helper returns. That is long enough because the event goes
    // out inside load(), so readyCount_ is final when the caller sees it.
    auto sub = sys->subscribe(events::SystemEvent::SYSTEM_READY, [this](platform::Event& e) {
      ++readyCount_;
      EXPECT_NE(nullptr, e.as<events::SystemEvent>());
      EXPECT_FALSE(e.bubbles());
    });
    sys->load(info, parent);
    return sys;
  }

  std::vector<std::string> requested_;
  int readyCount_ = 0;
};

// Numbers are compared as text so that one table can hold flags, strings, times and colours alike.
std::string num(double v) { return utils::numberToText(v); }

// One row per settings key that sets a field: the value when the key is absent, the value a
// readable setting gives, and the value an unreadable setting gives (the field's initial value
// for the number kinds and the refusing receivers, false for flags).
struct KeyRow {
  const char* key;
  // Takes the instance because a few settings are kept there, such as staticWindow and legalText;
  // the others are read from class-wide state and ignore the argument.
  std::function<std::string(const GameSystem&)> read;
  std::string absent;
  std::string good;
  std::string goodResult;
  std::optional<std::string> bad;  // nullopt: every text is taken as it stands
  std::string badResult;
};

std::vector<KeyRow> keyRows() {
  auto flag = [](bool v) { return std::string(v ? "true" : "false"); };
  // The rows pin down the parsing rules. Times accept leading space and trailing text ("1.5s"
  // gives 1.5), while pixel values drop the fraction ("20.9" gives 20) and accept hexadecimal
  // ("0x10" gives 16). Colours take "0xFF3300", which is 16724736, but refuse "#FF3300". A flag is
  // true for "1" alone, so "true", "yes" and "2" all give false. Base addresses are altered as
  // well: "data" becomes "data/" and "assets/lib/" becomes "assets/".
  return {
      {P::FILE_IO_TYPE, [](const GameSystem&) { return fileio::FileIO::method(); }, "localStore", "server", "server",
       "ftp", "localStore"},
      {P::FILE_IO_SERVICE, [](const GameSystem&) { return fileio::FileIO::servicePath(); }, "", "saves/io.php",
       "saves/io.php", std::nullopt, ""},
      {P::TWEEN_ENGINE, [](const GameSystem&) { return P::tweenEngine + "/" + tween::TweenCore::engine(); },
       "lilt/lilt", "drift", "drift/drift", "fast", "lilt/lilt"},
      {P::MEDIA_BASE_URL, [](const GameSystem&) { return P::mediaBaseURL; }, "", "assets/lib/", "assets/",
       "http://cdn.example/lib/", ""},
      {P::XML_BASE_URL, [](const GameSystem&) { return P::xmlBaseURL; }, "", "data", "data/", "/etc/xml", ""},
      {P::ALLOW_XML_CACHE, [=](const GameSystem&) { return flag(P::allowXMLCache); }, "false", "1", "true", "true",
       "false"},
      {P::STATIC_WINDOW, [=](const GameSystem& s) { return flag(s.staticWindow()); }, "false", "1", "true", "true",
       "false"},
      {P::INVENTORY_MODE, [](const GameSystem&) { return P::inventoryDisplayMode; }, "", "dynamicItem", "dynamicItem",
       std::nullopt, ""},
      {P::INVENTORY_TOUCH, [=](const GameSystem&) { return flag(P::inventoryTouchEnabled); }, "false", "1", "true",
       "yes", "false"},
      {P::INVENTORY_SHOW_TIME, [](const GameSystem&) { return num(P::inventoryShowSeconds); }, "0.4", "1.5s", "1.5",
       "x1", "0.4"},
      {P::INVENTORY_HIDE_TIME, [](const GameSystem&) { return num(P::inventoryHideSeconds); }, "0.25", " 0.75",
       "0.75", "", "0.25"},
      {P::ACTION_MODE, [](const GameSystem&) { return P::actionSelectMode; }, "dynamic", "static", "static", "disc",
       "dynamic"},
      {P::ACTION_SHOW_TIME, [](const GameSystem&) { return num(P::actionShowSeconds); }, "0.3", "0.35", "0.35",
       "abc", "0.3"},
      {P::ACTION_HIDE_TIME, [](const GameSystem&) { return num(P::actionHideSeconds); }, "0.3", "2", "2", "-", "0.3"},
      {P::SUBTITLE_SHOW_TIME, [](const GameSystem&) { return num(P::subtitleShowSeconds); }, "0.4", "0.5", "0.5",
       "Infinity", "0.4"},
      {P::SUBTITLE_HIDE_TIME, [](const GameSystem&) { return num(P::subtitleHideSeconds); }, "0.3", "1e1", "10",
       "e1", "0.3"},
      {P::SUBTITLE_OVERHEAD, [](const GameSystem&) { return num(P::subtitleOverhead); }, "15", "20.9", "20", "px20",
       "15"},
      {P::SUBTITLE_PADDING, [](const GameSystem&) { return num(P::subtitlePadding); }, "10", "0x10", "16", "#10",
       "10"},
      {P::CONTEXT_OFF_COLOR, [](const GameSystem&) { return num(P::contextOffColor); }, "16777215", "255", "255",
       "#FFFFFF", "16777215"},
      {P::CONTEXT_ON_COLOR, [](const GameSystem&) { return num(P::contextOnColor); }, "16711680", "0xFF3300",
       "16724736", "#FF3300", "16711680"},
      {P::TREE_OFF_COLOR, [](const GameSystem&) { return num(P::treeOffColor); }, "16777215", "0x0", "0", "none",
       "16777215"},
      {P::TREE_ON_COLOR, [](const GameSystem&) { return num(P::treeOnColor); }, "16711680", "0xCCCC00", "13421568",
       "0x", "16711680"},
      {P::CURTAIN_COLOR, [](const GameSystem&) { return num(P::curtainColor); }, "0", "0x123456", "1193046", "black",
       "0"},
      {P::MENU_SUBTITLE, [=](const GameSystem&) { return flag(P::menuSubtitleOption); }, "false", "1", "true", "true",
       "false"},
      {P::MENU_SUBTITLE_SPEED, [=](const GameSystem&) { return flag(P::menuSubtitleSpeedOption); }, "false", "1",
       "true", "on", "false"},
      {P::MENU_VOICE, [=](const GameSystem&) { return flag(P::menuVoiceOption); }, "false", "1", "true", "2", "false"},
      {P::MENU_FULLSCREEN, [=](const GameSystem&) { return flag(P::menuFullScreenOption); }, "false", "1", "true",
       "0", "false"},
      {P::MENU_GRAPHICS_QUALITY, [=](const GameSystem&) { return flag(P::menuGraphicsQualityOption); }, "false", "1",
       "true", "-1", "false"},
      {P::MENU_HELP, [=](const GameSystem&) { return flag(P::menuHelpEnabled); }, "false", "1", "true", "TRUE",
       "false"},
      {P::MENU_HELP_TEXT, [](const GameSystem&) { return P::menuHelpText; }, "", "Pulsa para ayuda", "Pulsa para ayuda",
       std::nullopt, ""},
      {P::LEGAL_TEXT, [](const GameSystem& s) { return s.legalText(); }, "", "plain credits", "plain credits",
       std::nullopt, ""},
      {P::CIPHER_KEY, [](const GameSystem&) { return P::cipherKey; }, std::string(utils::kDefaultCipherKey),
       "b3RoZXJLZXk", "b3RoZXJLZXk", "not a key!", std::string(utils::kDefaultCipherKey)},
  };
}

TEST_F(GameSystemTest, EveryKeyAbsentReadableAndUnreadable) {
  const std::vector<KeyRow> rows = keyRows();
  // The initial values of the run-time settings, before any load.
  EXPECT_TRUE(P::menuVoiceOption && P::menuHelpEnabled && P::menuFullScreenOption);
  // These three have no settings key, so they are checked both before and after a load. The flags
  // above do have keys: they start true, yet an empty settings file turns them false, because an
  // absent flag is written as false and not left alone.
  EXPECT_EQ(0.5, P::contextOnSeconds);
  EXPECT_EQ(0.0, P::menuShowSeconds);
  EXPECT_EQ(0.0, P::menuHideSeconds);

  {
    SCOPED_TRACE("absent");
    auto sys = load(settingsXml({}));
    for (const KeyRow& r : rows) EXPECT_EQ(r.absent, r.read(*sys)) << r.key;
    // Fields without a key keep their fixed values.
    EXPECT_EQ(0.5, P::contextOnSeconds);
    EXPECT_EQ(0.0, P::menuShowSeconds);
  }
  {
    SCOPED_TRACE("readable");
    // The record store is not put back by the new instance that load() makes, so each pass starts
    // it afresh.
    resetFileIO();
    Pairs good;
    // All readable values go into one file, so the pass also shows that no setting disturbs
    // another.
    for (const KeyRow& r : rows) good.emplace_back(r.key, r.good);
    auto sys = load(settingsXml(good));
    for (const KeyRow& r : rows) EXPECT_EQ(r.goodResult, r.read(*sys)) << r.key;
  }
  {
    SCOPED_TRACE("unreadable");
    resetFileIO();
    // The readable pass left the engine at "drift" and the store at "server". A refused value does
    // not replace what is there, so without these resets the pass would be checking leftovers
    // instead of the initial values.
    tween::TweenCore::setEngine("lilt");
    Pairs bad;
    for (const KeyRow& r : rows) {
      // A key that accepts any text has no unreadable form; it is left out of the file here and
      // out of the checks below.
      if (r.bad) bad.emplace_back(r.key, *r.bad);
    }
    TraceCapture trace;
    auto sys = load(settingsXml(bad));
    for (const KeyRow& r : rows) {
      if (r.bad) {
        EXPECT_EQ(r.badResult, r.read(*sys)) << r.key << " = \"" << *r.bad << '"';
      }
    }
    // The refused base addresses and the unusable key are reported; the key itself never is.
    EXPECT_TRUE(trace.containsSubstring("The setting mediaBaseURL"));
    EXPECT_TRUE(trace.containsSubstring("The setting xmlBaseURL"));
    EXPECT_TRUE(trace.containsSubstring("The setting cipherKey is not a usable key"));
    for (const auto& line : trace.texts()) EXPECT_EQ(std::string::npos, line.find("not a key!")) << line;
  }
}

TEST_F(GameSystemTest, UnreadableNumberLeavesTheFieldAlone) {
  // The order matters: get the instance, set the fields, then load. The fixture's load() would
  // reset the instance and with it the three values. They differ from the initial ones (0.4, 0 and
  // 10), so the test can tell a field left alone from one set back to its default.
  auto sys = GameSystem::getInstance();
  sys->setTextReader([](std::string_view) {
    return settingsXml({{"invenShow", "soon"}, {"curtainColor", "#445566"}, {"subtitlePadding", "wide"}});
  });
  P::inventoryShowSeconds = 7;
  P::curtainColor = 0x112233;
  P::subtitlePadding = 3;
  sys->load(StartInfo{});
  EXPECT_EQ(7, P::inventoryShowSeconds);
  EXPECT_EQ(0x112233u, P::curtainColor);
  EXPECT_EQ(3, P::subtitlePadding);
}

TEST_F(GameSystemTest, SkipKeys) {
  struct Case {
    // nullopt leaves the element out of the file, while an empty string writes an empty element;
    // both give the default key.
    std::optional<std::string> skip, dia;
    unsigned skipKey, diaKey;
    bool mouse;
  };
  // The defaults are 9 for the skip key and 32 for the dialogue key. "mouse" turns on the mouse
  // and makes the dialogue key follow the skip key, so "space" with "mouse" gives 32 for both.
  // Named keys are matched by exact case: "enter" gives 13, but "Enter" is unknown and falls back
  // to 32, and "F1" falls back to 9 where "f10" gives 121. A single letter gives the code of its
  // capital, so "a" is 65.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 9, 32, false},
      {"tab", "mouse", 9, 9, true},
      {"space", "mouse", 32, 32, true},
      {std::nullopt, "enter", 9, 13, false},
      {std::nullopt, "Enter", 9, 32, false},
      {"f10", "a", 121, 65, false},
      {"F1", "mouse", 9, 9, true},
      {"x", "shift", 88, 16, false},
      {"7", "", 55, 32, false},
  };
  for (const Case& c : cases) {
    Pairs settings;
    if (c.skip) settings.emplace_back("skipControl", *c.skip);
    if (c.dia) settings.emplace_back("skipDiaControl", *c.dia);
    auto sys = load(settingsXml(settings));
    const std::string label = c.skip.value_or("(none)") + " / " + c.dia.value_or("(none)");
    EXPECT_EQ(c.skipKey, sys->skipKeyCode()) << label;
    EXPECT_EQ(c.diaKey, sys->diaSkipKeyCode()) << label;
    EXPECT_EQ(c.mouse, sys->diaMouseSkip()) << label;
  }
  // The order of the two elements in the file does not matter.
  auto sys = load(settingsXml({{"skipDiaControl", "mouse"}, {"skipControl", "space"}}));
  // If "mouse" were resolved as soon as it was read, the dialogue key would have copied the
  // default 9 before "space" was seen. The 32 below shows that it is worked out from the final
  // skip key.
  EXPECT_EQ(32u, sys->skipKeyCode());
  EXPECT_EQ(32u, sys->diaSkipKeyCode());
  EXPECT_TRUE(sys->diaMouseSkip());
}

TEST_F(GameSystemTest, LoaderParametersBeatTheFile) {
  // Repeats are settled differently by source: of two elements in the file the first counts, of
  // two parameters the last.
  const std::string file = settingsXml({{"invenMode", "dynamic"}, {"treeOn", "0xCCCC00"}, {"treeOn", "0x00FF00"},
                                        {"menuVoice", "1"}, {"extra", "from file"}});
  StartInfo own = startInfo({{"invenMode", "static"}, {"menuVoice", "0"}, {"menuVoice", "1"},
                                        {"onlyParam", "p"}, {"shared", "own"}});
  StartInfo host = startInfo({{"shared", "host"}});
  // Three sources are layered here: host parameters beat own parameters, which beat the file. Each
  // name tests one step: "shared" is in both parameter sets, "invenMode" in the own set and the
  // file, and "extra" in the file alone.
  auto sys = load(file, own, &host);
  EXPECT_EQ("static", P::inventoryDisplayMode);
  EXPECT_EQ(0xCCCC00u, P::treeOnColor);  // the first of two elements counts
  EXPECT_TRUE(P::menuVoiceOption);       // the later of two parameters of one name
  EXPECT_EQ("host", sys->getParam("shared"));  // the host's value wins over the own one
  EXPECT_EQ("p", sys->getParam("onlyParam"));
  EXPECT_EQ("from file", sys->getParam("extra"));  // unknown elements are kept
  EXPECT_TRUE(sys->hasParam("extra"));
  EXPECT_FALSE(sys->hasParam("missing"));
  EXPECT_EQ("fallback", sys->getParam("missing", "fallback"));
  // The default path is asked for once, even though parameters already supply some of the
  // settings.
  EXPECT_EQ(std::vector<std::string>{"xml/system.xml"}, requested_);
}

TEST_F(GameSystemTest, SystemXmlParameterNamesTheSettingsFile) {
  auto sys = load(settingsXml({{"invenMode", "dynamic"}}), startInfo({{"systemXML", "cfg/../xml/alt.xml"}}));
  // The path is normalised before the reader sees it: "cfg/.." cancels out. A path may therefore
  // contain ".." as long as the result stays inside the game folder.
  EXPECT_EQ(std::vector<std::string>{"xml/alt.xml"}, requested_);
  EXPECT_EQ("dynamic", P::inventoryDisplayMode);

  // A path that leaves the game folder is refused: defaults, a trace line, and the chain goes on.
  for (const char* path : {"../outside.xml", "/etc/passwd", "http://example.com/system.xml"}) {
    TraceCapture trace;
    // The reader would hand over "dynamic" for any path, so the empty mode and the empty request
    // list together show that a refused path never gets as far as being read.
    load(settingsXml({{"invenMode", "dynamic"}}), startInfo({{"systemXML", path}}));
    EXPECT_TRUE(requested_.empty()) << path;
    EXPECT_EQ("", P::inventoryDisplayMode) << path;
    EXPECT_TRUE(trace.containsSubstring("[GameSystem] The settings file path")) << path;
    EXPECT_EQ(1, readyCount_) << path;
  }
}

TEST_F(GameSystemTest, BadSettingsFileGivesDefaultsAndTheReadyEvent) {
  struct Case {
    const char* label;
    std::optional<std::string> file;
    const char* trace;
  };
  // In the last case the first root is well-formed on its own and holds a setting, yet the whole
  // file is refused. Nothing is taken from the readable part of a bad file.
  const Case cases[] = {
      {"missing", std::nullopt, "could not be read"},
      {"empty", std::string(), "is empty"},
      {"white space", std::string(" \n "), "is empty"},
      {"malformed", std::string("<system><invenMode>dynamic</system>"), "is not well-formed"},
      {"enciphered", std::string("QUJDREVGR0g="), "is not well-formed"},
      {"two roots", std::string("<a><invenMode>dynamic</invenMode></a><b/>"), "is not well-formed"},
  };
  for (const Case& c : cases) {
    TraceCapture trace;
    auto sys = load(c.file, startInfo({{"subtitlePadding", "4"}}));
    EXPECT_EQ(1, readyCount_) << c.label;
    EXPECT_TRUE(trace.containsSubstring(c.trace)) << c.label;
    EXPECT_EQ("", P::inventoryDisplayMode) << c.label;
    // This flag starts true, so false shows that the defaults were really applied after the failed
    // read and that configuration was not just skipped.
    EXPECT_FALSE(P::menuVoiceOption) << c.label;
    EXPECT_EQ(0.4, P::inventoryShowSeconds) << c.label;
    EXPECT_EQ(9u, sys->skipKeyCode()) << c.label;
    EXPECT_EQ(4, P::subtitlePadding) << c.label;  // loader parameters still apply
  }
  // A setting nested 20,000 deep is refused when read, with one line naming the file, before it
  // could be written out at a cost growing with its depth.
  {
    // invenMode stands before the deep part and is readable by itself, so its empty value below
    // shows that the file is refused as a whole. With the root and the skin element the nesting
    // reaches 20,002 levels, against a limit of 256.
    std::string deep = "<system><invenMode>dynamic</invenMode><skin>";
    for (int i = 0; i < 20000; ++i) deep += "<a>";
    for (int i = 0; i < 20000; ++i) deep += "</a>";
    deep += "</skin></system>";
    TraceCapture trace;
    load(deep, startInfo({}));
    EXPECT_EQ("", P::inventoryDisplayMode);
    // This has to be an ASSERT because the first line is read next. Exactly one line also means
    // that the refusal is not followed by further complaints about the same file.
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_NE(trace.lines()[0].text.find("is not well-formed markup (elements nested deeper than 256 levels)"),
              std::string::npos)
        << trace.lines()[0].text;
  }
  // Without anything to read from, the file counts as missing.
  GameSystem::resetInstance();
  // The fixture's load() would install a text reader, so this part sets up the instance and its
  // own ready counter by hand.
  TraceCapture trace;
  auto sys = GameSystem::getInstance();
  int ready = 0;
  auto sub = sys->subscribe(events::SystemEvent::SYSTEM_READY, [&](platform::Event&) { ++ready; });
  sys->load(StartInfo{});
  EXPECT_EQ(1, ready);
  EXPECT_TRUE(trace.containsSubstring("could not be read"));
}

TEST_F(GameSystemTest, ReadsFromTheGameFolder) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "xml");
  // Each stream is a temporary that is closed at the end of its statement, so the text is on disk
  // before the service reads it.
  std::ofstream(dir.path() / "xml" / "system.xml") << settingsXml({{"invenMode", "dynamicItem"}});
  std::ofstream(dir.path() / "xml" / "other.xml") << settingsXml({{"invenMode", "static"}});
  platform::GameFolder folder(dir.path());
  struct Case {
    Pairs params;
    const char* mode;
  };
  // With no parameter the default path xml/system.xml is read; a file that does not exist gives
  // the default mode, an empty string.
  const Case cases[] = {{{}, "dynamicItem"}, {{{"systemXML", "xml/other.xml"}}, "static"}, {{{"systemXML", "none.xml"}}, ""}};
  for (const Case& c : cases) {
    GameSystem::resetInstance();
    auto sys = GameSystem::getInstance();
    // The service is given a pointer to the folder, so the folder is declared outside the loop and
    // outlasts every load.
    sys->setGameFolder(&folder);
    TraceCapture trace;
    sys->load(HostInfo::desktopStartInfo(c.params, dir.path()));
    EXPECT_EQ(c.mode, P::inventoryDisplayMode);
    // Holds for the missing file too, because it follows from the "file:" address in the start
    // information and not from the settings.
    EXPECT_TRUE(sys->localHost());
  }
}

TEST_F(GameSystemTest, ShippedSettingsFile) {
  const std::filesystem::path game = std::filesystem::path(VINTREL_FIXTURES) / ".." / ".." / "game";
  platform::GameFolder folder(game);
  auto sys = GameSystem::getInstance();
  sys->setGameFolder(&folder);
  // Captures from Warning upwards. The shipped file's refused "disc" value must therefore not be
  // reported at that level, or the next check would fail.
  TraceCapture trace(platform::TraceLevel::Warning);
  sys->load(HostInfo::desktopStartInfo({}, game));
  EXPECT_TRUE(trace.lines().empty()) << (trace.lines().empty() ? "" : trace.lines()[0].text);

  EXPECT_EQ("localStore", fileio::FileIO::method());
  EXPECT_EQ("save/fileio.php", fileio::FileIO::servicePath());
  EXPECT_EQ("lilt", P::tweenEngine);
  EXPECT_EQ("", P::mediaBaseURL);
  EXPECT_EQ("", P::xmlBaseURL);
  EXPECT_FALSE(P::allowXMLCache);
  EXPECT_FALSE(sys->staticWindow());
  EXPECT_EQ("dynamic", P::inventoryDisplayMode);
  EXPECT_FALSE(P::inventoryTouchEnabled);
  EXPECT_EQ(0.4, P::inventoryShowSeconds);
  EXPECT_EQ(0.25, P::inventoryHideSeconds);
  EXPECT_EQ("dynamic", P::actionSelectMode);  // "disc" is refused
  EXPECT_EQ(0.35, P::actionShowSeconds);
  EXPECT_EQ(0.35, P::actionHideSeconds);
  EXPECT_EQ(9u, sys->skipKeyCode());
  // The dialogue key is 9 and not its default 32 because the shipped file chooses the mouse, which
  // makes it follow the skip key.
  EXPECT_EQ(9u, sys->diaSkipKeyCode());
  EXPECT_TRUE(sys->diaMouseSkip());
  EXPECT_EQ(0.5, P::subtitleShowSeconds);
  EXPECT_EQ(0.3, P::subtitleHideSeconds);
  EXPECT_EQ(15, P::subtitleOverhead);
  EXPECT_EQ(10, P::subtitlePadding);
  EXPECT_EQ(0xFFFFFFu, P::contextOffColor);
  EXPECT_EQ(0xFF3300u, P::contextOnColor);
  EXPECT_EQ(0xFFFFFFu, P::treeOffColor);
  EXPECT_EQ(0xCCCC00u, P::treeOnColor);
  EXPECT_EQ(0u, P::curtainColor);
  EXPECT_TRUE(P::menuSubtitleOption) << "the bundled game offers the subtitle switch";
  EXPECT_FALSE(P::menuSubtitleSpeedOption);
  EXPECT_TRUE(P::menuVoiceOption);
  EXPECT_TRUE(P::menuFullScreenOption);
  EXPECT_TRUE(P::menuGraphicsQualityOption);
  EXPECT_TRUE(P::menuHelpEnabled);
  EXPECT_EQ("", P::menuHelpText);
  EXPECT_EQ(std::string(utils::kDefaultCipherKey), P::cipherKey);
  EXPECT_TRUE(sys->localHost());

  // Every key of the settings table is set by the shipped file.
  for (const KeyRow& r : keyRows()) {
    if (std::string(r.key) != P::CIPHER_KEY) {
      // Reading the values would not prove this: an absent menuHelpText and an empty one both give
      // "". hasParam() tells them apart. The cipher key is exempt and is checked above to have its
      // default.
      EXPECT_TRUE(sys->hasParam(r.key)) << r.key;
    }
  }
  // These keys have no row in keyRows(), so the loop above does not cover them.
  for (const char* key : {P::LANGUAGE, P::SKIP_CONTROL, P::SKIP_DIALOGUE_CONTROL, P::MENU_QUIT}) {
    EXPECT_TRUE(sys->hasParam(key)) << key;
  }
  // The legal text is the markup of the whole element, with both languages' credits.
  platform::XmlRef legal = platform::parseMarkupRoot(sys->legalText());
  ASSERT_TRUE(legal);
  EXPECT_STREQ("legal", legal.node.name());
  EXPECT_NE(std::string::npos, platform::textOf(legal.node.child("es")).find("<b>Pellimor</b>"));
  EXPECT_NE(std::string::npos, platform::textOf(legal.node.child("en")).find("Thank you for playing."));
}

TEST_F(GameSystemTest, ReadyEventGoesOutInsideLoadOnce) {
  // This pointer keeps the service alive when the listener drops the instance in the middle of
  // load(). It also makes the later comparison sound, since a new instance cannot reuse the
  // address of one that still exists.
  auto sys = GameSystem::getInstance();
  sys->setTextReader([](std::string_view) { return settingsXml({{"invenMode", "dynamic"}}); });
  std::vector<std::string> seen;
  auto sub = sys->subscribe(events::SystemEvent::SYSTEM_READY, [&](platform::Event&) {
    // The value has to be copied before the reset on the next line, which sets the field back to
    // its initial value.
    seen.push_back(P::inventoryDisplayMode);  // configuration is done before the event
    GameSystem::resetInstance();              // a listener may even drop the service
  });
  sys->load(StartInfo{});
  EXPECT_EQ(std::vector<std::string>{"dynamic"}, seen);

  auto again = GameSystem::getInstance();
  EXPECT_NE(sys, again);
  int ready = 0;
  auto sub2 = again->subscribe(events::SystemEvent::SYSTEM_READY, [&](platform::Event&) { ++ready; });
  TraceCapture trace;
  // There is nothing to read from here, so this load falls back to the defaults, and it still
  // counts as the one allowed load. The second call sends no event and its parameters are not
  // merged in, as the last check shows.
  again->load(StartInfo{});
  again->load(startInfo({{"invenMode", "static"}}));
  EXPECT_EQ(1, ready);
  EXPECT_TRUE(trace.containsSubstring("load is ignored"));
  EXPECT_FALSE(again->hasParam("invenMode"));
}

TEST_F(GameSystemTest, InstalledApplicationRecordStoreKeepsItsKind) {
  // Installed after the fixture's reset and taken out again by the one in TearDown. With the
  // ordinary factory the same "server" setting does change the kind, as the key table shows.
  fileio::FileIO::setFactory(std::make_shared<fileio::AppFileIOFactory>());
  load(settingsXml({{"fileIOType", "server"}}));
  EXPECT_EQ("app", fileio::FileIO::method());
}

TEST_F(GameSystemTest, HostTable) {
  struct Case {
    const char* type;
    bool fullScreen, showAll, showAllStatic, quit;
  };
  // The fourth column is showAllEnabled() with a static window, and it differs from the third for
  // the plug-in alone: there a static window turns it from false to true. An unknown type such as
  // "Television" is allowed nothing.
  const Case cases[] = {
      {PlayerType::STAND_ALONE, true, true, true, true},  {PlayerType::DESKTOP, true, true, true, true},
      {PlayerType::EXTERNAL, false, false, false, false}, {PlayerType::PLUG_IN, true, false, true, false},
      {PlayerType::BROWSER_CONTROL, true, false, false, false}, {"Television", false, false, false, false},
  };
  for (const Case& c : cases) {
    // load() makes a new service but leaves the host type alone, so the type set here holds for
    // both loads of the round.
    HostInfo::setPlayerType(c.type);
    auto sys = load(settingsXml({}));
    EXPECT_EQ(c.fullScreen, sys->fullScreenEnabled()) << c.type;
    EXPECT_EQ(c.showAll, sys->showAllEnabled()) << c.type;
    EXPECT_EQ(c.quit, sys->quitEnabled()) << c.type;
    sys = load(settingsXml({{"staticWindow", "1"}}));
    EXPECT_EQ(c.showAllStatic, sys->showAllEnabled()) << c.type;
  }
  HostInfo::reset();
  EXPECT_EQ(PlayerType::DESKTOP, HostInfo::playerType());
}

TEST_F(GameSystemTest, StartInformationAndVersion) {
  auto sys = GameSystem::getInstance();
  // An instance that has not been loaded has no address and does not count as local. After
  // loading, a "file:" address does, while a web address or an empty one does not.
  EXPECT_FALSE(sys->localHost());  // nothing kept before load
  EXPECT_EQ("v2.0", sys->vintrelVersion());
  EXPECT_TRUE(load(settingsXml({}), startInfo({}, "file:///opt/game/"))->localHost());
  EXPECT_FALSE(load(settingsXml({}), startInfo({}, "https://example.com/player"))->localHost());
  EXPECT_FALSE(load(settingsXml({}), startInfo({}, ""))->localHost());

  // The desktop application's start information: parameters in order, a "file:" address.
  StartInfo desktop = HostInfo::desktopStartInfo({{"a", "1"}, {"b", "2"}, {"a", "3"}}, "game");
  // A position of 0 means that the address starts with this text, although the folder was given as
  // the relative path "game". The closing slash is checked next.
  EXPECT_EQ(0u, desktop.url.find("file:///"));
  EXPECT_EQ('/', desktop.url.back());
  EXPECT_EQ("3", desktop.parameters["a"]);
  EXPECT_TRUE(load(settingsXml({}), desktop)->localHost());
}

// Counts its calls.
class CountingQuit final : public core::Quit {
 public:
  // Leaves the process running, so a test can see whether and how often the strategy was reached.
  void call() override { ++calls; }
  int calls = 0;
};

TEST_F(GameSystemTest, QuitStrategies) {
  // Without an installed strategy the class-wide quit installs a plain one (which asks the
  // host; there is none in this test).
  EXPECT_EQ(nullptr, GameSystem::quitStrategy());
  {
    // The capture shows that the call really reached the newly installed strategy, which reports
    // under its own tag when there is no host to ask.
    TraceCapture trace;
    GameSystem::runQuitStrategy();
    EXPECT_TRUE(trace.containsSubstring("[Quit]"));
  }
  ASSERT_NE(nullptr, GameSystem::quitStrategy());

  auto sys = GameSystem::getInstance();
  auto strategy = std::make_shared<CountingQuit>();
  sys->setQuit(strategy);
  sys->setQuit(nullptr);  // keeps the current one
  sys->quit();
  EXPECT_EQ(1, strategy->calls);

  // A host that does not allow quitting makes quit() do nothing; the class-wide call still runs.
  HostInfo::setPlayerType(PlayerType::EXTERNAL);
  sys->quit();
  EXPECT_EQ(1, strategy->calls);
  GameSystem::runQuitStrategy();
  EXPECT_EQ(2, strategy->calls);

  // The strategy is class-wide: it outlives the instance until the run is reset.
  GameSystem::resetInstance();
  // The local `strategy` pointer still owns the object after the reset, which is why it can be
  // installed again below.
  EXPECT_EQ(nullptr, GameSystem::quitStrategy());
  GameSystem::getInstance()->setQuit(strategy);
  EXPECT_EQ(strategy, GameSystem::quitStrategy());
}

TEST_F(GameSystemTest, ClassWideStateAndSelectedItem) {
  using core::FullScreenDisplayState;
  auto sys = GameSystem::getInstance();
  EXPECT_EQ(FullScreenDisplayState::FullScreen, sys->fullScreenDisplayState());
  // Changed away from its initial value so that the check after the reset can show it going back.
  sys->setFullScreenDisplayState(FullScreenDisplayState::FullScreenInteractive);
  EXPECT_EQ(FullScreenDisplayState::FullScreenInteractive, sys->fullScreenDisplayState());

  EXPECT_FALSE(sys->inventoryItemSelected().has_value());
  sys->setInventoryItemSelected("llave");
  EXPECT_EQ("llave", sys->inventoryItemSelected().value_or(""));
  // nullopt clears the selection; it is how a caller says that no item is held.
  sys->setInventoryItemSelected(std::nullopt);
  EXPECT_FALSE(sys->inventoryItemSelected().has_value());

  // Set by hand, without a load, to show that resetting the instance restores the class-wide
  // settings too, whoever changed them.
  P::curtainColor = 0xABCDEF;
  GameSystem::resetInstance();
  EXPECT_EQ(FullScreenDisplayState::FullScreen, GameSystem::getInstance()->fullScreenDisplayState());
  EXPECT_EQ(0u, P::curtainColor);
  EXPECT_EQ(nullptr, GameSystem::quitStrategy());
}

TEST_F(GameSystemTest, CipherKeyNeverReachesTheTrace) {
  const std::string key = "c2VjcmV0S2V5MTIz";
  TraceCapture trace;
  // The key comes in as a loader parameter while the file holds a different one, so both routes
  // are in play while the trace is captured. The equality check first makes sure that the key was
  // accepted; otherwise its absence from the trace would prove little.
  load(settingsXml({{"cipherKey", "unused!"}}), startInfo({{"cipherKey", key}}));
  EXPECT_EQ(key, P::cipherKey);  // a loader parameter beats the file here too
  for (const auto& line : trace.texts()) EXPECT_EQ(std::string::npos, line.find(key)) << line;
}

}  // namespace
}  // namespace vintrel::system
