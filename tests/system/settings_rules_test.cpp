// The value rules of the settings file, the key table and the base addresses.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/trace.h"
#include "player/system/settings_file.h"
#include "utils/xml_util.h"

namespace vintrel::system {
namespace {

// The settings file's flag rule is not the data files' attribute rule: only "1" is on, and an
// empty value is off whatever the default of the attribute rule would be.
TEST(SettingsRules, FlagRuleIsKeptApartFromTheAttributeRule) {
  // Each row sends one text through both rules. "true" and the empty text tell them apart: the
  // settings rule gives off for both, the attribute rule gives on.
  struct Case {
    const char* value;
    bool settings;
    bool attributeDefaultTrue;
  };
  const Case cases[] = {
      {"1", true, true},  {"true", false, true}, {"", false, true},   {"0", false, false},
      {" 1", false, false}, {"TRUE", false, false}, {"yes", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.settings, SettingsFile::parseFlag(c.value)) << '"' << c.value << '"';
    // The default passed here is true on purpose. With false, the empty row would come out the
    // same under both rules and prove nothing about it.
    EXPECT_EQ(c.attributeDefaultTrue, utils::XmlUtil::parseBoolean(c.value, true)) << '"' << c.value << '"';
  }
}

TEST(SettingsRules, NumberKinds) {
  struct SecondsCase {
    const char* value;
    std::optional<double> result;
  };
  // The number at the front counts and trailing text is dropped, so "1.5s" gives 1.5. Text without
  // a leading number gives no value rather than 0, and "Infinity" is refused although the C
  // library's strtod would accept it.
  const SecondsCase seconds[] = {
      {"0.35", 0.35}, {"  0.5", 0.5}, {"1.5s", 1.5}, {".25", 0.25}, {"2", 2.0},  {"1e1", 10.0},
      {"-0.5", -0.5}, {"", std::nullopt}, {"x1", std::nullopt}, {"abc", std::nullopt},
      {"Infinity", std::nullopt},
  };
  for (const auto& c : seconds) EXPECT_EQ(c.result, SettingsFile::parseSeconds(c.value)) << c.value;

  struct IntCase {
    const char* value;
    std::optional<std::int32_t> result;
  };
  // A fraction is cut off, not rounded: "20.9" gives 20. The prefix 0x switches to hexadecimal, so
  // "0x10" is 16, while a bare "0x" gives no value instead of the 0 in front of the x.
  const IntCase ints[] = {
      {"15", 15}, {" 20", 20}, {"20.9", 20}, {"0x10", 16}, {"12px", 12}, {"-3", -3},
      {"", std::nullopt}, {"px20", std::nullopt}, {"#10", std::nullopt}, {"0x", std::nullopt},
  };
  for (const auto& c : ints) EXPECT_EQ(c.result, SettingsFile::parseInteger(c.value)) << c.value;

  struct ColorCase {
    const char* value;
    std::optional<std::uint32_t> result;
  };
  // Hexadecimal and decimal spellings meet in one number: 0xFF3300 is 255 * 65536 + 51 * 256 =
  // 16724736. Black is a real value of 0, which must stay distinct from the missing value that
  // "#FF3300" and "red" give.
  const ColorCase colors[] = {
      {"0xFF3300", 16724736u}, {"0xffffff", 0xFFFFFFu}, {"255", 255u}, {"16724736", 0xFF3300u},
      {"0x000000", 0u},        {"#FF3300", std::nullopt}, {"red", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : colors) EXPECT_EQ(c.result, SettingsFile::parseColor(c.value)) << c.value;
}

TEST(SettingsRules, BaseAddresses) {
  struct Case {
    const char* value;
    const char* folder;
    std::optional<std::string> result;
    bool traced;
  };
  // One trailing segment equal to the folder is removed and the rest ends in a slash, so "lib/lib"
  // becomes "lib/". An empty string as result means the base is the game folder itself; nullopt
  // means there is no usable base.
  const Case cases[] = {
      {"", "lib", std::nullopt, false},
      {"lib", "lib", "", false},
      {"lib/", "lib", "", false},
      {"assets/lib", "lib", "assets/", false},
      {"assets/lib/", "lib", "assets/", false},
      {"assets", "lib", "assets/", false},
      {"assets/", "lib", "assets/", false},
      {"./assets/lib/", "lib", "assets/", false},
      // Only a whole path segment is the folder's name.
      {"mylib", "lib", "mylib/", false},
      {"assets/mylib/", "lib", "assets/mylib/", false},
      {"lib/lib", "lib", "lib/", false},
      {"data/xml", "xml", "data/", false},
      {"data/lib", "xml", "data/lib/", false},
      // Base addresses are local folders inside the game folder.
      {"http://example.com/lib/", "lib", std::nullopt, true},
      {"file:lib", "lib", std::nullopt, true},
      {"/srv/game/lib", "lib", std::nullopt, true},
      {"../other/lib", "lib", std::nullopt, true},
  };
  for (const Case& c : cases) {
    // The capture is made anew for each row, so that a message from an earlier row cannot satisfy
    // the check of a later one.
    platform::TraceCapture trace;
    EXPECT_EQ(c.result, SettingsFile::parseBaseAddress(c.value, c.folder, "mediaBaseURL")) << c.value;
    // The trace separates two kinds of nullopt: an empty setting is passed over silently, a
    // refused address is reported under the setting's name.
    EXPECT_EQ(c.traced, trace.containsSubstring("[GameSystem] The setting mediaBaseURL")) << c.value;
  }
  // A base that names the library folder itself still puts "lib/ui.alb" into that folder.
  EXPECT_EQ("assets/lib/ui.alb", *SettingsFile::parseBaseAddress("assets/lib/", "lib", "mediaBaseURL") + "lib/ui.alb");
}

TEST(SettingsRules, SettingsFileEntries) {
  ParamTable table{{"invenMode", "static"}};
  std::size_t added = 0;
  auto result = SettingsFile::addSettings(R"(<anything>
      <invenMode>dynamic</invenMode>
      <treeOn>0xCCCC00</treeOn>
      <treeOn>0x00FF00</treeOn>
      <blank>   </blank>
      <padded>  0.5 </padded>
      <legal><es><![CDATA[<p>hola</p>]]></es><en>hi</en></legal>
      <unknownKey>kept</unknownKey>
    </anything>)",
                                          table, &added);
  EXPECT_EQ(SettingsFile::Result::Read, result);
  // Counted are treeOn, blank, padded, legal and unknownKey. The existing invenMode and the second
  // treeOn add nothing.
  EXPECT_EQ(5u, added);
  EXPECT_EQ("static", table["invenMode"]);  // already there: kept
  EXPECT_EQ("0xCCCC00", table["treeOn"]);   // the first element of a name wins
  EXPECT_EQ("", table["blank"]);
  EXPECT_EQ("0.5", table["padded"]);
  EXPECT_EQ("kept", table["unknownKey"]);
  // An element with child elements gives its markup.
  const std::string& legal = table["legal"];
  // Position 0 shows that the stored markup begins with the element's own tag, not with its first
  // child.
  EXPECT_EQ(0u, legal.find("<legal>")) << legal;
  EXPECT_NE(std::string::npos, legal.find("<es>"));
  // The CDATA text must come back with literal angle brackets; an escaped form would fail this
  // search.
  EXPECT_NE(std::string::npos, legal.find("<p>hola</p>"));
  EXPECT_NE(std::string::npos, legal.find("<en>hi</en>"));

  ParamTable untouched;
  platform::TraceCapture trace;
  EXPECT_EQ(SettingsFile::Result::Empty, SettingsFile::addSettings("", untouched));
  EXPECT_EQ(SettingsFile::Result::Empty, SettingsFile::addSettings(" \n\t", untouched));
  EXPECT_EQ(SettingsFile::Result::Malformed, SettingsFile::addSettings("<system><a>1</system>", untouched));
  EXPECT_EQ(SettingsFile::Result::Malformed, SettingsFile::addSettings("U2FsdGVkX1+enciphered", untouched));
  EXPECT_EQ(SettingsFile::Result::Malformed, SettingsFile::addSettings("<a/><b/>", untouched));
  // The element a in the broken document was complete before the error, yet it must not reach the
  // table: a failed read leaves no partial entries.
  EXPECT_TRUE(untouched.empty());
}

}  // namespace
}  // namespace vintrel::system
