#pragma once
// The one conversions module: how attribute texts become numbers and flags, how numbers become
// text, and the percent-escaping of stored script texts. Every parser and command uses these so
// that "1", "true", an empty attribute and a missing attribute mean the same thing everywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::utils {

// Attribute text to number: surrounding white space ignored, a leading "0x"/"0X" reads
// hexadecimal, decimal fractions and exponents accepted; the empty text gives 0; any other text
// that is not wholly a number gives NaN. An optional sign may stand first (also before "0x"), and
// "Infinity" reads as the infinity, as in textToNumber.
double readNumber(std::string_view text);
// Same for an attribute that may be absent (absent reads as the empty text, so 0).
inline double readNumber(const std::optional<std::string_view>& text) { return text ? readNumber(*text) : 0.0; }
// Plain texts and C strings pick the text reading (without these, both forms above would match);
// a null C string reads as absent.
inline double readNumber(const std::string& text) { return readNumber(std::string_view(text)); }
inline double readNumber(const char* text) { return text ? readNumber(std::string_view(text)) : 0.0; }

// Truncated toward zero and wrapped to 32 bits; NaN and the infinities give 0.
std::int32_t toInt32(double value);
// Taken modulo 2^32; NaN and the infinities give 0.
std::uint32_t toUint32(double value);
inline std::int32_t readInt32(std::string_view text) { return toInt32(readNumber(text)); }
inline std::uint32_t readUint32(std::string_view text) { return toUint32(readNumber(text)); }

// The leading integer of a text (leading white space skipped, optional sign, "0x" hexadecimal,
// digits up to the first other character; "12.7px" gives 12). NaN when no digit can be read.
double readLeadingInt(std::string_view text);
// The leading decimal number of a text ("1.5em" gives 1.5, ".5" gives 0.5, "1e3x" gives 1000,
// "Infinity" the infinity; leading white space skipped, optional sign). NaN when no number can be
// read.
double readLeadingFloat(std::string_view text);

// Flags: the empty text gives the default; otherwise true exactly for "1" and "true".
bool readFlag(std::string_view text, bool defaultValue = false);
inline bool readFlag(const std::optional<std::string_view>& text, bool defaultValue = false) {
  return text ? readFlag(*text, defaultValue) : defaultValue;
}
inline bool readFlag(const std::string& text, bool defaultValue = false) {
  return readFlag(std::string_view(text), defaultValue);
}
inline bool readFlag(const char* text, bool defaultValue = false) {
  return text ? readFlag(std::string_view(text), defaultValue) : defaultValue;
}

// Number to text: the shortest decimal form that reads back as the same double; whole numbers
// without a point or exponent; exponent form ("1e+21", "1.5e-7") only for magnitudes from 1e21 up
// or below 1e-6; "NaN", "Infinity", "-Infinity"; negative zero is "0".
std::string numberToText(double value);

// Text to number as the logic language and loose equality read it: white space trimmed, the
// empty text 0, "0x" hexadecimal, decimal with exponent, "Infinity"/"-Infinity"; else NaN.
double textToNumber(std::string_view text);

// Percent-escaping over UTF-16 code units: letters, digits and * _ + - . / @ stay; every other
// code unit below 256 becomes "%XX", others "%uXXXX" (upper-case hexadecimal).
std::string percentEscape(std::string_view utf8);
// The reverse; malformed escapes are kept as they stand.
std::string percentUnescape(std::string_view escaped);
// Every byte for which `keep` is false as `prefix` and two upper-case hexadecimal digits.
std::string escapeBytes(std::string_view text, bool (*keep)(unsigned char), std::string_view prefix);

// Unicode upper and lower case of a UTF-8 text.
std::string toUpperCase(std::string_view utf8);
std::string toLowerCase(std::string_view utf8);

// UTF-8 <-> UTF-16 helpers (invalid UTF-8 sequences become U+FFFD).
std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);

std::string trim(std::string_view text);

// The parts of a text between its delimiters, empty parts kept: "a,,b" is "a", "", "b" and the
// empty text one empty part.
std::vector<std::string> splitAt(std::string_view text, char delimiter);

}  // namespace vintrel::utils
