// The text operations under the logic language: space removal, the pairing rule and trimming.
#include <gtest/gtest.h>

#include "player/logic/string_util.h"

namespace vintrel::logic {
namespace {

TEST(StringUtilTest, RemovesSpacesOnlyOutsideQuotes) {
  EXPECT_EQ(StringUtil::removeWhitespace(" [a] EQ 'x y'  AND 'b' "), "[a]EQ'x y'AND'b'");
  // An unpaired quote keeps the rest quoted; tabs and line breaks stay.
  EXPECT_EQ(StringUtil::removeWhitespace("a ' b c"), "a' b c");
  EXPECT_EQ(StringUtil::removeWhitespace("a\tb\nc d"), "a\tb\ncd");
  EXPECT_EQ(StringUtil::removeWhitespace(""), "");
}

TEST(StringUtilTest, PairsOpenersWithTheirClosers) {
  struct Case {
    const char* text;
    const char* opener;
    const char* closer;
    const char* token;  // null: none
  };
  const Case cases[] = {
      {"x[a]y[b]", "[", "]", "[a]"},
      {"[[a]]", "[", "]", "[[a]]"},
      {"[a[b]c]d]", "[", "]", "[a[b]c]"},
      {"{a{b}", "{", "}", nullptr},   // the closer runs out while pairing
      {"a]b[c", "[", "]", nullptr},   // no closer after the opener
      {"none", "[", "]", nullptr},
      {"[]", "[", "]", "[]"},
      {"x %*a %*b*% c*% d", "%*", "*%", "%*a %*b*% c*%"},
      {"%*%", "%*", "*%", nullptr},   // a closer must begin after the opener ends
      {"%**%", "%*", "*%", "%**%"},
  };
  for (const Case& c : cases) {
    auto token = StringUtil::getEnclosureToken(c.text, c.opener, c.closer);
    if (!c.token) {
      EXPECT_FALSE(token) << c.text;
      continue;
    }
    ASSERT_TRUE(token) << c.text;
    EXPECT_EQ(std::string(c.text).substr(token->begin, token->length()), c.token) << c.text;
  }
}

TEST(StringUtilTest, TrimsOneCharacterAtEachEnd) {
  EXPECT_EQ(StringUtil::trim("'es'", "'", "'"), "es");
  EXPECT_EQ(StringUtil::trim("''es''", "'", "'"), "'es'");
  EXPECT_EQ(StringUtil::trim("'es", "'", "'"), "es");
  EXPECT_EQ(StringUtil::trim("'", "'", "'"), "");
  EXPECT_EQ(StringUtil::trim("es", "'", "'"), "es");
}

}  // namespace
}  // namespace vintrel::logic
