/*
 * Pins down the conversions between text and numbers, flags, percent escapes, letter case and
 * UTF-16, mostly as tables of input and expected result. Each loop runs one table through one or
 * two functions and streams the input, so a failing row names itself. Rows with numbers read from
 * text go through a shared comparison, because plain equality fails on NaN and misses the sign of
 * zero.
 */
#include "utils/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vintrel::utils {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares doubles so that NaN equals NaN and -0 is told apart from 0.
void expectSameNumber(double expected, double actual, const std::string& input) {
  // NaN is unequal even to itself, so it needs its own branch. Equality also accepts -0 for 0, and
  // only the sign bit tells them apart.
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << "input \"" << input << "\" gave " << actual;
  } else {
    EXPECT_EQ(expected, actual) << "input \"" << input << "\"";
    EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << "sign of input \"" << input << "\"";
  }
}

struct NumberCase {
  const char* text;
  double expected;
};

TEST(Convert, ReadNumberTable) {
  // The whole text has to be a number once outer white space is dropped: "12px" and "1 2" give
  // NaN, while an empty or blank text gives 0. Hexadecimal needs at least one digit after "0x".
  // Overflow gives infinity and underflow gives 0. The last row is 2^53 + 1, which a double cannot
  // hold, so it rounds to 2^53.
  const NumberCase cases[] = {
      {"", 0},
      {"   ", 0},
      {"0", 0},
      {"12", 12},
      {" 12 ", 12},
      {"\t12\n", 12},
      {"-3.5", -3.5},
      {"+4", 4},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {"2.5e+2", 250},
      {"0x10", 16},
      {"0XfF", 255},
      {"0xFFFFFF", 16777215},
      {"-0x10", -16},
      {"0x", kNaN},
      {"0x1G", kNaN},
      {"abc", kNaN},
      {"#FFFFFF", kNaN},
      {"00FF00", kNaN},
      {"12px", kNaN},
      {"1 2", kNaN},
      {"1e", kNaN},
      {".", kNaN},
      {"-", kNaN},
      {"e5", kNaN},
      {"inf", kNaN},
      {"nan", kNaN},
      {"Infinity", kInf},
      {"-Infinity", -kInf},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0},
      {"0.000000000000000000000000000000000000001e-400", 0},
      {"-0", -0.0},
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},
  };
  for (const auto& c : cases) {
    expectSameNumber(c.expected, readNumber(c.text), c.text);
    expectSameNumber(c.expected, textToNumber(c.text), c.text);
  }
  // An absent attribute reads as the empty text.
  EXPECT_EQ(0.0, readNumber(std::optional<std::string_view>{}));
  // Only absence stands for the empty text; a present but unreadable text still gives NaN.
  expectSameNumber(kNaN, readNumber(std::optional<std::string_view>{"x"}), "x");
}

TEST(Convert, IntegerWrapping) {
  struct Case {
    double value;
    std::int32_t i32;
    std::uint32_t u32;
  };
  // The fraction is cut towards zero, then the value wraps modulo 2^32, and NaN and the infinities
  // give 0. So -1.9 becomes -1, which is 4294967295 unsigned, and 4294967297.5 becomes 1. For 1e20
  // the remainder is 1661992960, below 2^31, so both types agree. The lowest int32 is written as a
  // subtraction because 2147483648 alone does not fit a 32-bit int.
  const Case cases[] = {
      {0, 0, 0},
      {1.9, 1, 1},
      {-1.9, -1, 4294967295u},
      {2147483647, 2147483647, 2147483647u},
      {2147483648.0, -2147483647 - 1, 2147483648u},
      {4294967295.0, -1, 4294967295u},
      {4294967296.0, 0, 0},
      {4294967297.5, 1, 1},
      {-4294967297.0, -1, 4294967295u},
      {1e20, 1661992960, 1661992960u},
      {kNaN, 0, 0},
      {kInf, 0, 0},
      {-kInf, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.i32, toInt32(c.value)) << c.value;
    EXPECT_EQ(c.u32, toUint32(c.value)) << c.value;
  }
  // The colour rule: a "0x" colour reads; a hash sign or a bare hexadecimal text gives 0.
  EXPECT_EQ(65280u, readUint32("0x00FF00"));
  // Neither text is a number to `readNumber`, and NaN converts to 0, so a colour without "0x"
  // comes out as black rather than as an error.
  EXPECT_EQ(0u, readUint32("00FF00"));
  EXPECT_EQ(0u, readUint32("#FFFFFF"));
  EXPECT_EQ(16777215u, readUint32("0xFFFFFF"));
  // 0xFFFFFFFF is 4294967295, which wraps to -1 as a signed value.
  EXPECT_EQ(-1, readInt32("0xFFFFFFFF"));
  EXPECT_EQ(0, readInt32(""));
}

TEST(Convert, ReadLeadingIntTable) {
  // Reading stops at the first character that cannot continue the integer, so "1e3" gives 1 and
  // "0x1g" gives 1. With no digit before that point the result is NaN, which is why ".5" and "0x"
  // fail. A leading zero does not mean octal. The last row is beyond 64 bits, so the result has to
  // stay a double.
  const NumberCase cases[] = {
      {"12.7px", 12},
      {"-3", -3},
      {"  42abc", 42},
      {"+7", 7},
      {"0xFF3300", 16724736},
      {"0x1g", 1},
      {"-0x10", -16},
      {"0x", kNaN},
      {"#FF", kNaN},
      {"", kNaN},
      {"   ", kNaN},
      {"-", kNaN},
      {"px12", kNaN},
      {".5", kNaN},
      {"1e3", 1},
      {"007", 7},
      {"99999999999999999999999", 1e23},
  };
  for (const auto& c : cases) expectSameNumber(c.expected, readLeadingInt(c.text), c.text);
}

TEST(Convert, ReadLeadingFloatTable) {
  // The longest prefix that forms a decimal number counts. An unfinished exponent is dropped, so
  // "1e+" gives 1 where `readNumber` gives NaN for "1e". Hexadecimal is not read here: "0x10"
  // stops at the "x" and gives 0.
  const NumberCase cases[] = {
      {"0.35", 0.35},
      {"1.5em", 1.5},
      {".5", 0.5},
      {"-.5", -0.5},
      {" 2", 2},
      {"1e3x", 1000},
      {"1e", 1},
      {"1e+", 1},
      {"3.", 3},
      {"0x10", 0},
      {"Infinityx", kInf},
      {"-Infinity", -kInf},
      {"a0.4", kNaN},
      {".", kNaN},
      {"", kNaN},
      {"-", kNaN},
  };
  for (const auto& c : cases) expectSameNumber(c.expected, readLeadingFloat(c.text), c.text);
}

TEST(Convert, ReadFlag) {
  struct Case {
    const char* text;
    bool withFalse;
    bool withTrue;
  };
  // Only the exact texts "1" and "true" are true; case and spaces matter. The default applies just
  // to an empty or absent text, so "yes" is false even when the default is true.
  const Case cases[] = {
      {"1", true, true},       {"true", true, true},   {"0", false, false},   {"false", false, false},
      {"TRUE", false, false},  {" 1", false, false},   {"yes", false, false}, {"", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.withFalse, readFlag(c.text, false)) << c.text;
    EXPECT_EQ(c.withTrue, readFlag(c.text, true)) << c.text;
  }
  EXPECT_FALSE(readFlag(std::optional<std::string_view>{}, false));
  EXPECT_TRUE(readFlag(std::optional<std::string_view>{}, true));
  EXPECT_TRUE(readFlag(std::optional<std::string_view>{""}, true));
}

TEST(Convert, NumberToTextTable) {
  struct Case {
    double value;
    const char* text;
  };
  // The digits are the fewest that read back to the same double, hence the long form of 0.1 + 0.2.
  // Plain notation reaches down to 0.000001 and up to just below 1e21; outside that range an
  // exponent is used, with an explicit plus sign when positive. Minus zero prints as "0", so its
  // sign does not survive a round trip.
  const Case cases[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1.5e-7, "1.5e-7"},
      {1e-7, "1e-7"},
      {0.000001, "0.000001"},
      {0.0000015, "0.0000015"},
      {-0.0, "0"},
      {0, "0"},
      {1, "1"},
      {-1, "-1"},
      {100, "100"},
      {0.5, "0.5"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {-1.5e300, "-1.5e+300"},
      {4294967295.0, "4294967295"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, numberToText(c.value)) << c.value;
  // Round trip through the reader.
  for (double v : {0.1, 1.0 / 3, 2.0 / 3 * 1e-9, 6.02214076e23, 1e21, 123.0, -987.125}) {
    EXPECT_EQ(v, textToNumber(numberToText(v))) << numberToText(v);
  }
}

TEST(Convert, PercentEscape) {
  struct Case {
    const char* plain;
    const char* escaped;
  };
  // Escapes follow UTF-16 units, not UTF-8 bytes: a unit below 256 takes two hexadecimal digits
  // and a larger one takes "%u" with four. A character outside the basic plane therefore becomes
  // two escapes, one for each surrogate.
  const Case cases[] = {
      {"", ""},
      {"abcXYZ019", "abcXYZ019"},
      {"*_+-./@", "*_+-./@"},
      {"a b", "a%20b"},
      {"<cache id=\"x\"/>", "%3Ccache%20id%3D%22x%22/%3E"},
      {"%", "%25"},
      {"\n", "%0A"},
      {"\xC3\xB1", "%F1"},                      // n with tilde
      {"\xE2\x82\xAC", "%u20AC"},               // euro sign
      {"\xF0\x9F\x98\x80", "%uD83D%uDE00"},     // a character outside the basic plane
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.escaped, percentEscape(c.plain)) << c.plain;
    EXPECT_EQ(c.plain, percentUnescape(c.escaped)) << c.escaped;
  }
  // Invalid UTF-8 is escaped as the replacement character.
  EXPECT_EQ("a%uFFFDb", percentEscape("a\xFF" "b"));
}

TEST(Convert, PercentUnescapeMalformedKept) {
  struct Case {
    const char* escaped;
    const char* plain;
  };
  // An incomplete or non-hexadecimal escape is copied as it stands instead of failing the whole
  // text. A plus sign is not a space. These rows run one way only, since "A" would not escape back
  // to "%u0041".
  const Case cases[] = {
      {"%", "%"},
      {"%4", "%4"},
      {"%G1", "%G1"},
      {"100%", "100%"},
      {"%u12", "%u12"},
      {"%u12G4", "%u12G4"},
      {"%u0041", "A"},
      {"%41%u0042", "AB"},
      {"%e9", "\xC3\xA9"},
      {"a+b", "a+b"},
      {"%uD83D", "\xEF\xBF\xBD"},  // a lone surrogate becomes the replacement character
      {"\xC3\xB1%21", "\xC3\xB1!"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.plain, percentUnescape(c.escaped)) << c.escaped;
}

TEST(Convert, CaseMapping) {
  EXPECT_EQ("HOLA MUNDO 1", toUpperCase("hola Mundo 1"));
  EXPECT_EQ("hola mundo 1", toLowerCase("HOLA Mundo 1"));
  // The literals are split because a hexadecimal escape takes in every hexadecimal digit after it,
  // and the "A" of "AND" would join the byte before it.
  EXPECT_EQ("\xC3\x91" "AND\xC3\x9A", toUpperCase("\xC3\xB1" "and\xC3\xBA"));  // ñandú
  EXPECT_EQ("\xC3\xB1" "and\xC3\xBA", toLowerCase("\xC3\x91" "AND\xC3\x9A"));
  // Upper case can lengthen a text: the sharp s becomes two letters, so six characters turn into
  // seven.
  EXPECT_EQ("STRASSE", toUpperCase("stra\xC3\x9F" "e"));
  EXPECT_EQ("", toUpperCase(""));
}

TEST(Convert, Utf16) {
  EXPECT_EQ(u"a\u00F1\u20AC\U0001F600", toUtf16("a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_EQ("a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80", fromUtf16(u"a\u00F1\u20AC\U0001F600"));
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  // A cut-off but so far valid sequence gives one replacement character, while bytes that cannot
  // belong to a sequence give one each. So E2 82 gives one, but ED A0 80 gives three, because A0
  // may not follow ED.
  const Case invalid[] = {
      {"\xFF", u"\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xE2\x82", u"\uFFFD"},                // truncated
      {"\xE2\x82x", u"\uFFFDx"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80x", u"\uFFFDx"},
  };
  for (const auto& c : invalid) EXPECT_EQ(c.utf16, toUtf16(c.utf8)) << c.utf8;
  // A low surrogate with no high one before it becomes the replacement character, and the next
  // unit is still read.
  EXPECT_EQ("\xEF\xBF\xBD" "a", fromUtf16(std::u16string{char16_t(0xDC00), u'a'}));
}

TEST(Convert, Trim) {
  // Only the ends are trimmed; the space between the letters stays.
  EXPECT_EQ("a b", trim("  a b \t\r\n"));
  EXPECT_EQ("", trim(" \n "));
  EXPECT_EQ("", trim(""));
  EXPECT_EQ("x", trim("x"));
}

}  // namespace
}  // namespace vintrel::utils
