// The manifest's element tree: the scanner against pugixml, on the texts it takes and on those
// it leaves to pugixml, and on every manifest the build generates.
#include <gtest/gtest.h>

#include "media/media_fixtures.h"
#include "player/media/manifest.h"
#include "player/media/manifest_xml.h"

using namespace vintrel;
using media::ManifestXml;
using namespace std::literals;

namespace {

std::string pugiDump(const std::string& text, std::string* error = nullptr) {
  ManifestXml x;
  std::string why;
  if (!x.readWithPugi(text, &why)) {
    if (error) *error = why;
    return "error: " + why;
  }
  return x.dump();
}

std::string scanDump(const std::string& text, ManifestXml::Bodies bodies) {
  ManifestXml x;
  if (!x.scan(text, bodies)) return "not scanned";
  x.readAllBodies();
  return x.dump();
}

}  // namespace

TEST(ManifestXml, TheScannerReadsItsPartOfXmlAsPugixmlDoes) {
  const char* kTexts[] = {
      "<library format=\"1\"/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<library format='2' class=\"A\"></library>",
      "<!-- before -->\n<library>\n  <!-- inside\n two lines -->\n  <clip class=\"A\"/>\n</library>\n<!-- after -->\n",
      // values: entities, blanks that become spaces, the other quote, markup characters
      "<library a=\"x &lt;&gt;&amp;&apos;&quot; y\" b='say \"hi\"' c=\"1\n2\t3\r\n4\r5\" d=\"<b>\" e=\"\"/>",
      // blanks around '=', between attributes and before the end of tags
      "<library\n  a = \"1\"\n\tb\n=\n'2'   >\n<x\n/><y></y\n></library\n>",
      // a name written twice keeps both, in order
      "<library format=\"1\" format=\"2\"/>",
      // text: the first run that is not only blanks, with its blanks, entities and line ends
      "<library><text>  hello &amp; bye\r\n  x </text><text>\n  <b/>second<c/>third</text></library>",
      "<library><t><!-- c -->a<!-- d -->b</t><u>&lt;</u><v>  </v></library>",
      // names with the punctuation XML allows
      "<library><a:b c.d-e_f=\"1\"/><_x/></library>",
      // deep nesting and many lines
      "<library>\n<clip class=\"A\" frames=\"2\">\n<shape>\n<fill color=\"#FF0000\"/>\n<rect x=\"1\"\n y=\"2\"/>\n</shape>\n"
      "<label name=\"a\" frame=\"2\"/>\n</clip>\n<clip class=\"B\"/>\n<clip class=\"C\">text only</clip>\n"
      "<sound class=\"S\" file=\"s.ogg\"/>\n</library>\n",
  };
  for (const char* text : kTexts) {
    const std::string expected = pugiDump(text);
    ASSERT_EQ(expected.rfind("error", 0), std::string::npos) << text;
    EXPECT_EQ(scanDump(text, ManifestXml::Bodies::Now), expected) << text;
    EXPECT_EQ(scanDump(text, ManifestXml::Bodies::Later), expected) << text;
  }
}

TEST(ManifestXml, WhatTheScannerLeavesIsReadByPugixmlWithItsErrors) {
  struct Case {
    std::string_view text;
    bool wellFormed;
  };
  const Case kCases[] = {
      {"<library><![CDATA[x]]></library>", true},
      {"<!DOCTYPE library><library/>", true},
      {"<library a=\"&#65;&#x42;\"/>", true},
      {"<library a=\"&unknown; &amp\"/>", true},
      {"\xEF\xBB\xBF<library/>", true},
      {"<library><cl\xC3\xADp/></library>", true},
      {"<library><?pi x?></library>", true},
      {"", false},
      {"   ", false},
      {"no markup", false},
      {"<library>", false},
      {"<library></librar>", false},
      {"<library><a></b></library>", false},
      {"<library/><second/>", true},  // the first is the document element
      {"<library a=\"1\"b=\"2\"/>", false},
      {"<library a=1/>", false},
      {"<library a=\"1/>", false},
      {"<library/ >", false},
      {"<library><!-- open</library>", false},
      {"<library>\n<a x=\"1\0\"/></library>"sv, false},
      {"< library/>", false},
  };
  for (const auto& c : kCases) {
    const std::string text(c.text);
    std::string pugiError;
    const std::string expected = pugiDump(text, &pugiError);
    EXPECT_EQ(expected.rfind("error", 0) == std::string::npos, c.wellFormed) << text;
    ManifestXml scanned;
    EXPECT_FALSE(scanned.scan(text)) << text;
    ManifestXml read;
    std::string error;
    const bool ok = read.read(text, &error, ManifestXml::Bodies::Later);
    EXPECT_EQ(ok, c.wellFormed) << text;
    EXPECT_EQ(ok ? read.dump() : "error: " + error, expected) << text;
  }
}

TEST(ManifestXml, EveryGeneratedManifestIsScannedAsPugixmlReadsIt) {
  const auto manifests = vintrel::testing::generatedManifests();
  if (manifests.empty()) GTEST_SKIP() << "the game is not generated";
  for (const auto& [path, text] : manifests) {
    const std::string expected = pugiDump(text);
    EXPECT_EQ(scanDump(text, ManifestXml::Bodies::Now), expected) << path;
    EXPECT_EQ(scanDump(text, ManifestXml::Bodies::Later), expected) << path;
  }
  EXPECT_GT(manifests.size(), 67u);
}
