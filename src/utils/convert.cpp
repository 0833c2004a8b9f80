/*
 * Converts between text and numbers, between UTF-8 and UTF-16, and to and from percent escapes,
 * with results that do not depend on the process locale. The number readers strip white space and
 * the sign themselves, then let decimalPrefix() measure a literal and decimalValue() convert it;
 * text that is not a number gives NaN. Percent escaping works on UTF-16 code units, so it passes
 * through toUtf16() and fromUtf16(). Ill-formed text becomes U+FFFD instead of raising an error.
 */
#include "utils/convert.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vintrel::utils {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for anything that is not a hexadecimal digit; callers use this as their validity
// test.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trimView(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Value of a run of hexadecimal digits (all valid). Exact up to 2^64, then accumulated as a double.
double hexDigitsValue(std::string_view digits) {
  std::uint64_t exact = 0;
  std::size_t i = 0;
  // Another shift by 4 bits fits only while the top 4 bits are clear, so 16 significant digits are
  // gathered exactly and leading zeros cost nothing.
  for (; i < digits.size() && exact <= (std::numeric_limits<std::uint64_t>::max() >> 4); ++i) {
    exact = (exact << 4) | static_cast<std::uint64_t>(hexValue(digits[i]));
  }
  double value = static_cast<double>(exact);
  for (; i < digits.size(); ++i) value = value * 16.0 + hexValue(digits[i]);
  return value;
}

// Length of the longest decimal literal at the start of text (digits, optional point and
// fraction, optional exponent with at least one digit); 0 when none. No sign, no "Infinity".
std::size_t decimalPrefix(std::string_view text) {
  std::size_t i = 0;
  std::size_t intDigits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++intDigits;
  std::size_t fracDigits = 0;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && isDigit(text[j])) ++j, ++fracDigits;
    // A lone point is no number, while "5." and ".5" both measure 2.
    if (intDigits == 0 && fracDigits == 0) return 0;
    i = j;
  }
  if (intDigits == 0 && fracDigits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < text.size() && isDigit(text[j])) ++j, ++expDigits;
    // An exponent mark without digits is left out: "2e+" measures 1, so a leading read gives 2 and
    // a whole-text read gives NaN.
    if (expDigits > 0) i = j;
  }
  return i;
}

// Value of a well-formed unsigned decimal literal (as measured by decimalPrefix). Locale-free and
// correctly rounded; overflow gives Infinity and underflow 0.
double decimalValue(std::string_view literal) {
  double value = 0;
  // std::from_chars takes no leading plus sign, so callers must have removed the sign.
  auto [ptr, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value, std::chars_format::general);
  if (ec == std::errc()) return value;
  if (ec != std::errc::result_out_of_range) return kNaN;
  // Out of range: decide by the magnitude of the first significant digit.
  long long magnitude = 0;
  std::size_t i = 0;
  bool seenSignificant = false;
  long long leadingZeros = 0;
  long long intDigits = 0;
  for (; i < literal.size() && isDigit(literal[i]); ++i) {
    // Leading zeros of the integer part are not counted: "00123" has 3 digits here.
    if (literal[i] != '0' || seenSignificant) {
      seenSignificant = true;
      ++intDigits;
    }
  }
  if (i < literal.size() && literal[i] == '.') {
    ++i;
    for (; i < literal.size() && isDigit(literal[i]); ++i) {
      if (!seenSignificant) {
        if (literal[i] == '0') {
          ++leadingZeros;
        } else {
          seenSignificant = true;
        }
      }
    }
  }
  if (!seenSignificant) return 0.0;
  long long exponent = 0;
  if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) negative = literal[i++] == '-';
    for (; i < literal.size() && isDigit(literal[i]); ++i) {
      // Digits past this bound are skipped, which keeps a very long exponent from overflowing
      // while leaving it far out of range.
      if (exponent < 1000000000LL) exponent = exponent * 10 + (literal[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // This is the power of ten of the first significant digit. "1e400" gives 0 + 400 and so
  // Infinity; "0.001e-400" has two zeros after the point, giving -3 - 400 and so 0.
  magnitude = (intDigits > 0 ? intDigits - 1 : -(leadingZeros + 1)) + exponent;
  return magnitude > 0 ? kInf : 0.0;
}

// The whole-text number reading shared by readNumber and textToNumber.
double wholeNumber(std::string_view text) {
  std::string_view t = trimView(text);
  // Empty or blank text reads as 0, not NaN.
  if (t.empty()) return 0.0;
  bool negative = false;
  std::string_view body = t;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  double value;
  // The sign is already off, so "-0x10" is accepted and gives -16.
  if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    std::string_view digits = body.substr(2);
    if (digits.empty()) return kNaN;
    for (char c : digits) {
      if (hexValue(c) < 0) return kNaN;
    }
    value = hexDigitsValue(digits);
  } else if (body == "Infinity") {
    value = kInf;
  } else {
    std::size_t n = decimalPrefix(body);
    // The literal must fill the whole body: "12px" measures 2 of 4 characters and gives NaN, where
    // readLeadingFloat() returns 12.
    if (n == 0 || n != body.size()) return kNaN;
    value = decimalValue(body);
  }
  // Negating the double, not an integer, keeps "-0" as negative zero.
  return negative ? -value : value;
}

// Shortest round-trip digits and decimal exponent of a finite positive double: value equals
// 0.d1d2...dk * 10^n.
void shortestDigits(double value, std::string& digits, int& n) {
  char buf[64];
  // Without a precision std::to_chars writes the shortest digits that read back to the same value.
  // 1234.5 comes out as 1.2345e+03, giving digits "12345" and n = 4, since 0.12345 * 10^4 is
  // 1234.5.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(ptr - buf));
  std::size_t e = s.find('e');
  digits.clear();
  for (std::size_t i = 0; i < e; ++i) {
    if (s[i] != '.') digits.push_back(s[i]);
  }
  int exponent = 0;
  // The plus sign is stepped over because std::from_chars would reject it; a minus sign is read.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  n = exponent + 1;
}

// Expects a code point up to U+10FFFF and does not look for surrogates; fromUtf16() replaces lone
// ones beforehand. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool isUnescaped(char16_t u) {
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
  switch (u) {
    case '*': case '_': case '+': case '-': case '.': case '/': case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

double readNumber(std::string_view text) { return wholeNumber(text); }

double textToNumber(std::string_view text) { return wholeNumber(text); }

// Drops the fraction and wraps modulo 2^32: 4294967297 gives 1 and -1 gives 4294967295. NaN and
// the infinities give 0.
std::uint32_t toUint32(double value) {
  if (!std::isfinite(value)) return 0;
  double t = std::trunc(value);
  double m = std::fmod(t, 4294967296.0);
  // std::fmod keeps the sign of its first argument, so a negative remainder is moved up into range
  // before the unsigned cast.
  if (m < 0) m += 4294967296.0;
  return static_cast<std::uint32_t>(m);
}

// Values from 2^31 up wrap to negative ones: 3000000000 becomes -1294967296.
std::int32_t toInt32(double value) { return static_cast<std::int32_t>(toUint32(value)); }

// Reads as far as the digits go and ignores the rest: "42px" gives 42, "3.9" gives 3 and "0x1Fz"
// gives 31. Without a digit, also after "0x", the result is NaN. A decimal run too long for a
// double gives Infinity.
double readLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    std::size_t b = i + 2;
    std::size_t e = b;
    while (e < text.size() && hexValue(text[e]) >= 0) ++e;
    if (e == b) return kNaN;
    value = hexDigitsValue(text.substr(b, e - b));
  } else {
    std::size_t b = i;
    std::size_t e = b;
    while (e < text.size() && isDigit(text[e])) ++e;
    if (e == b) return kNaN;
    value = decimalValue(text.substr(b, e - b));
  }
  return negative ? -value : value;
}

// Like readLeadingInt(), but with fraction and exponent and without hexadecimal: "3.5em" gives
// 3.5, while "0x10" stops at the x and gives 0.
double readLeadingFloat(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view rest = text.substr(i);
  double value;
  if (rest.substr(0, 8) == "Infinity") {
    value = kInf;
  } else {
    std::size_t n = decimalPrefix(rest);
    if (n == 0) return kNaN;
    value = decimalValue(rest.substr(0, n));
  }
  return negative ? -value : value;
}

// The match is exact, so "TRUE" or " 1" reads as false; the default applies to empty text alone.
bool readFlag(std::string_view text, bool defaultValue) {
  if (text.empty()) return defaultValue;
  return text == "1" || text == "true";
}

std::string numberToText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Negative zero also becomes "0", so its sign is lost.
  if (value == 0) return "0";
  std::string out;
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  std::string digits;
  int n = 0;
  shortestDigits(value, digits, n);
  const int k = static_cast<int>(digits.size());
  // The k digits are laid out by the position n of the decimal point. 1500 has "15" and n = 4, so
  // two zeros follow; 1234.5 has n = 4 and is split after four digits; 0.00015 has n = -3 and gets
  // three zeros after "0.". Outside these ranges the exponent form is used: 1.5e-7 has n = -6, and
  // 1e21 has n = 22 and becomes "1e+21".
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(n), std::string::npos);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    out.push_back('e');
    int e = n - 1;
    out.push_back(e < 0 ? '-' : '+');
    out += std::to_string(e < 0 ? -e : e);
  }
  return out;
}

// Works byte by byte, so a multi-byte character whose bytes keep() rejects gives one escape per
// byte: with prefix "%", U+00E9 becomes "%C3%A9".
std::string escapeBytes(std::string_view text, bool (*keep)(unsigned char), std::string_view prefix) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (keep(b)) {
      out.push_back(c);
      continue;
    }
    out += prefix;
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

// Escapes code units, not UTF-8 bytes: U+00E9 becomes "%E9" and U+20AC becomes "%u20AC". A
// character above U+FFFF gives two escapes, one per surrogate.
std::string percentEscape(std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::u16string units = toUtf16(utf8);
  std::string out;
  out.reserve(units.size() * 3);
  for (char16_t u : units) {
    if (isUnescaped(u)) {
      out.push_back(static_cast<char>(u));
    } else if (u < 256) {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 0xF]);
    } else {
      out += "%u";
      out.push_back(kHex[(u >> 12) & 0xF]);
      out.push_back(kHex[(u >> 8) & 0xF]);
      out.push_back(kHex[(u >> 4) & 0xF]);
      out.push_back(kHex[u & 0xF]);
    }
  }
  return out;
}

std::string percentUnescape(std::string_view escaped) {
  std::u16string in = toUtf16(escaped);
  std::u16string out;
  out.reserve(in.size());
  // The range check comes before the narrowing cast; otherwise U+0130 would be cut to 0x30 and
  // pass for the digit 0.
  auto hex16 = [](char16_t c) -> int { return c < 128 ? hexValue(static_cast<char>(c)) : -1; };
  for (std::size_t i = 0; i < in.size(); ++i) {
    char16_t c = in[i];
    if (c == u'%') {
      // The six-character form is tried first, then the three-character one. A percent sign that
      // starts neither is copied as it stands, so "100%" is unchanged.
      if (i + 5 < in.size() && in[i + 1] == u'u' && hex16(in[i + 2]) >= 0 && hex16(in[i + 3]) >= 0 &&
          hex16(in[i + 4]) >= 0 && hex16(in[i + 5]) >= 0) {
        out.push_back(static_cast<char16_t>((hex16(in[i + 2]) << 12) | (hex16(in[i + 3]) << 8) |
                                            (hex16(in[i + 4]) << 4) | hex16(in[i + 5])));
        i += 5;
        continue;
      }
      if (i + 2 < in.size() && hex16(in[i + 1]) >= 0 && hex16(in[i + 2]) >= 0) {
        out.push_back(static_cast<char16_t>((hex16(in[i + 1]) << 4) | hex16(in[i + 2])));
        i += 2;
        continue;
      }
    }
    out.push_back(c);
  }
  // Two escapes that form a surrogate pair are joined into one character here.
  return fromUtf16(out);
}

std::string toUpperCase(std::string_view utf8) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // The root locale keeps language rules out, such as the Turkish dotted i. The text may grow:
  // U+00DF becomes "SS".
  s.toUpper(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string toLowerCase(std::string_view utf8) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough in all cases, since no byte yields more than one code unit on average: four bytes give
  // at most two.
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t i = 0;
  while (i < size) {
    unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need;
    char32_t cp;
    // These bounds apply to the first continuation byte only; later ones may take the full range
    // 80 to BF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      // Reached by stray continuation bytes, by C0 and C1, which could only begin overlong forms,
      // and by F5 and above. Each gives one replacement.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      unsigned char c = j < size ? p[j] : 0;
      unsigned char first = k == 0 ? lo : 0x80;
      unsigned char last = k == 0 ? hi : 0xBF;
      if (j >= size || c < first || c > last) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      // The lead byte and the continuation bytes that were valid so far make one replacement.
      out.push_back(0xFFFD);
      // Goes on at the byte that did not fit rather than after it, so E2 82 41 gives U+FFFD and
      // then "A".
      i = j;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves F600 here; its upper bits give D83D and its lower ten give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i = j;
  }
  return out;
}

std::string fromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char16_t u = utf16[i];
    // A high surrogate counts only with a low one right after it; the pair is then consumed
    // together. A lone half of either kind falls to the next branch and becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      appendUtf8(out, cp);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

std::string trim(std::string_view text) { return std::string(trimView(text)); }

// Gives one part more than there are delimiters and keeps empty ones: "a,,b" yields "a", "" and
// "b", and empty text yields a single empty part.
std::vector<std::string> splitAt(std::string_view text, char delimiter) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(delimiter, start);
    out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

}  // namespace vintrel::utils
