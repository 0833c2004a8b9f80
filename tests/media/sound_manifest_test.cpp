// Manifests of sounds only, read straight from their text: the same manifest as the general
// parser gives, with clip bodies put off, for every text the quick reading takes, and the general
// parser's reading (with its problems and fatal errors) for every text it leaves.
#include <gtest/gtest.h>

#include "media/media_fixtures.h"
#include "player/media/manifest.h"

using namespace vintrel;
using namespace std::literals;

namespace {

std::string generalDump(const std::string& text) {
  std::string fatal;
  auto m = media::parseManifestDeferred(text, &fatal, media::SoundManifests::General);
  return m ? m->dump() : "fatal: " + fatal;
}

// The quick reading's manifest, or "not taken" (after checking that the text was left as it was).
std::string quickDump(const std::string& text) {
  std::string copy = text;
  auto m = media::parseSoundManifest(copy);
  if (!m) {
    EXPECT_EQ(copy, text);
    return "not taken";
  }
  EXPECT_TRUE(copy.empty());
  return m->dump();
}

std::string deferredDump(const std::string& text) {
  std::string fatal;
  auto m = media::parseManifestDeferred(text, &fatal);
  return m ? m->dump() : "fatal: " + fatal;
}

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<library format=\"1\" root=\"library\" class=\"LibraryX\" trace=\"B\">\n";

std::string library(const std::string& body) { return kHead + body + "</library>\n"; }

}  // namespace

TEST(SoundManifest, TheQuickReadingGivesWhatTheGeneralParserGives) {
  struct Case {
    std::string text;
    bool taken;
  };
  const std::string reg = "  <register>\n    <sound class=\"Aa0001\"/>\n    <sound class=\"Aa0002\"/>\n  </register>\n";
  const std::string defs = "  <sound class=\"Aa0001\" file=\"snd/murmur-900.ogg\"/>\n  <sound class=\"Aa0002\" file=\"snd/Aa0002.ogg\"/>\n";
  const Case kCases[] = {
      // as the packer writes them
      {library(reg + defs), true},
      {library(""), true},
      {"<library format=\"2\" root=\"library\" class=\"L\"><register/></library>", true},
      // other spacing, quotes and attribute orders, read by the general way of reading a tag
      {"<library\n format = '1'\troot='library' class='L' >\n<register>\n<sound class=\"A\" />\n</register >\n"
       "<sound file='a.ogg'  class='A'/>\n</library\n>\n",
       true},
      // ids, two lists, the trace wordings and validation
      {library("<register><sound class=\"A\" id=\"key one\"/><sound class=\"C\"/></register>"
               "<register><sound id=\"\" class=\"D\"/></register><sound class=\"A\" file=\"a\"/>"),
       true},
      // a clip registered (a clip library's list starts so)
      {library("<register><clip class=\"C\"/></register>"), false},
      {library("<register><sound class=\"A\"/><clip class=\"C\" /></register><sound class=\"A\" file=\"a\"/>"), false},
      {"<library format=\"1\" root=\"library\" class=\"L\" trace=\"silent\" validate=\"true\"/>", false},
      {"<library format=\"1\" root=\"library\" class=\"L\" trace=\"silent\" validate=\"true\"></library>", true},
      {"<library format=\"1\" root=\"library\" class=\"L\" trace=\"C\" validate=\"0\"></library>", true},
      {"<library format=\"01\" root=\"library\" class=\"L\"></library>", true},
      // names in any order, bytes beyond ASCII, markup characters that values may hold
      {library("<sound class=\"Zz\" file=\"z\"/><sound class=\"Aa\" file=\"a\"/><sound class=\"Mm\" file=\"m\"/>"), true},
      {library("<register><sound class=\"Ca\xC3\xB1\x61\x30\x30\x30\x31\"/></register>"
               "<sound class=\"Ca\xC3\xB1\x61\x30\x30\x30\x31\" file=\"snd/\xC3\xB1.ogg\"/>"),
       true},
      {library("<sound class=\"a>b\" file=\"x/y>z.ogg\"/>"), true},
      // values in the last bytes of the text
      {kHead + "<sound class=\"A\" file=\"ab\"/></library>"s, true},
      {"<library format=\"1\" root=\"library\" class=\"L\"><sound class=\"A\" file=\"a\"/></library>", true},
      // a sound defined twice, in order or not: the general parser's problem
      {library("<sound class=\"A\" file=\"a\"/><sound class=\"A\" file=\"b\"/>"), false},
      {library("<sound class=\"B\" file=\"a\"/><sound class=\"A\" file=\"a\"/><sound class=\"B\" file=\"c\"/>"), false},
      // what the general parser reports: no file, no usable name, unknown attributes or elements
      {library("<sound class=\"A\"/>"), false},
      {library("<sound class=\"A\" file=\"\"/>"), false},
      {library("<sound class=\"a:b\" file=\"a\"/>"), false},
      {library("<sound class=\"a b\" file=\"a\"/>"), false},
      {library("<sound class=\"\" file=\"a\"/>"), false},
      {library("<register><sound class=\"a\x7F\"/></register>"), false},
      {library("<sound class=\"A\" file=\"a\" volume=\"1\"/>"), false},
      {library("<register><sound class=\"A\" file=\"a\"/></register>"), false},
      {library("<register><sound/></register>"), false},
      {library("<register id=\"x\"/>"), false},
      {library("<register><xml id=\"x\" file=\"x.xml\"/></register>"), false},
      {library("<register><music class=\"A\"/></register>"), false},
      {library("<clip class=\"A\"/>"), false},
      {library("<music/>"), false},
      {"<library format=\"1\" root=\"library\" class=\"L\" trace=\"D\"></library>", false},
      {"<library format=\"1\" root=\"library\" class=\"L\" validate=\"yes\"></library>", false},
      {"<library format=\"1\" root=\"library\" class=\"L\" colour=\"red\"></library>", false},
      {"<library format=\"1\" root=\"library\"></library>", false},
      {"<library format=\"1\" root=\"library\" class=\"L\" class=\"M\"></library>", false},
      {"<library format=\"1\" root=\"movie\" class=\"L\"></library>", false},
      {"<library format=\"1\" class=\"L\"></library>", false},
      {"<library format=\"1.0\" root=\"library\" class=\"L\"></library>", false},
      // fatal to the general parser
      {"<library format=\"3\" root=\"library\" class=\"L\"></library>", false},
      {"<library format=\"0\" root=\"library\" class=\"L\"></library>", false},
      {"<library root=\"library\" class=\"L\"></library>", false},
      {"<libraries format=\"1\" root=\"library\" class=\"L\"></libraries>", false},
      {"<library format=\"1\" root=\"library\" class=\"L\"></library><library/>", false},
      {"<library format=\"1\" root=\"library\" class=\"L\"></library>text", false},
      {"<library format=\"1\" root=\"library\" class=\"L\"><sound class=\"A\" file=\"a\"/>", false},
      {"<library format=\"1\" root=\"library\" class=\"L\"><sound class=\"A\" file=\"a", false},
      {"<library format=\"1\" root=\"library\" class=\"L\"></register></library>", false},
      {""s, false},
      {"<library format=\"1\" root=\"library\" class=\"L\">\0</library>"s, false},
      // the rest of XML, left to the general parser: comments, entities, blanks in values, text,
      // bodies, the other quote, a declaration anywhere but at the start, a byte order mark
      {library("<!-- lines -->"), false},
      {library("<sound class=\"A&amp;B\" file=\"a\"/>"), false},
      {library("<sound class=\"A&#66;\" file=\"a\"/>"), false},
      {library("<sound class=\"A\" file=\"a\nb\"/>"), false},
      {library("<sound class=\"A\" file=\"a\tb\"/>"), false},
      {library("<sound class=\"A\" file=\"a'b\"/>"), false},
      {library("<sound class=\"A\" file=\"a\"></sound>"), false},
      {library("<sound class=\"A\" file=\"a\"><x/></sound>"), false},
      {library("<register><sound class=\"A\"></sound></register>"), false},
      {library("lines"), false},
      {library("<![CDATA[x]]>"), false},
      {"\n<?xml version=\"1.0\"?><library format=\"1\" root=\"library\" class=\"L\"></library>", false},
      {"\xEF\xBB\xBF<library format=\"1\" root=\"library\" class=\"L\"></library>", false},
      {"<library format=\"1\" root=\"library\" class=\"L\" a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\"></library>", false},
  };
  for (const auto& c : kCases) {
    const std::string general = generalDump(c.text);
    const std::string quick = quickDump(c.text);
    EXPECT_EQ(quick != "not taken", c.taken) << c.text << "\n" << general;
    if (quick != "not taken") {
      EXPECT_EQ(quick, general) << c.text;
    }
    // Whichever way reads it, the player's reading is the general parser's.
    EXPECT_EQ(deferredDump(c.text), general) << c.text;
  }
}

TEST(SoundManifest, EveryGeneratedLibraryReadsAlike) {
  const auto manifests = vintrel::testing::generatedManifests();
  if (manifests.empty()) GTEST_SKIP() << "the game is not generated";
  int voices = 0, taken = 0;
  for (const auto& [path, text] : manifests) {
    const std::string quick = quickDump(text);
    if (path.parent_path().filename() == "voice") {
      ++voices;
      EXPECT_NE(quick, "not taken") << path;
    }
    if (quick != "not taken") {
      ++taken;
      EXPECT_EQ(quick, generalDump(text)) << path;
    }
  }
  EXPECT_GE(voices, 57);  // the transcribed libraries and the bundled game's own
  EXPECT_GT(static_cast<int>(manifests.size()), voices);
  EXPECT_GT(taken, voices);  // the sound libraries of lib/ too
}
