/*
 * Builds a 24-bit colour from channel values, a packed number or a hexadecimal text, and writes it
 * back as a number, a text or a colour transform. Both parsers end in the constructor, which
 * passes each channel through clampChannel, so the stored channels stay within 0 to 255 and the
 * packing and digit code needs no range checks. A parser that refuses its input writes a trace
 * warning and gives nullopt.
 */
#include "player/geom/rgb.h"

#include <cmath>

#include "platform/trace.h"
#include "utils/convert.h"

namespace vintrel::geom {

using platform::Trace;

RGB::RGB(double r, double g, double b) : _red(clampChannel(r)), _green(clampChannel(g)), _blue(clampChannel(b)) {}

int RGB::clampChannel(double value) {
  // This test comes first because NaN passes both range checks below, and casting it to int is
  // undefined.
  if (std::isnan(value)) return 0;
  value = std::trunc(value);
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<int>(value);
}

std::optional<RGB> RGB::parseNumber(double number) {
  const double n = std::trunc(number);
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // The fraction is already cut, so -0.5 counts as 0.
  if (!(n >= 0 && n <= 0xFFFFFF)) {
    Trace::warning("The value " + utils::numberToText(number) + " falls outside of valid RGB range (0 - 0xFFFFFF).");
    return std::nullopt;
  }
  const auto v = static_cast<std::uint32_t>(n);
  return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

namespace {
// A whole text of "0x" and hexadecimal digits, blanks around it allowed.
std::optional<std::uint64_t> readHexLiteral(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text.substr(2)) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    // Keep the low 32 bits only: the channel arithmetic works on 32-bit integers.
    n = ((n << 4) | static_cast<std::uint64_t>(d)) & 0xFFFFFFFFull;
  }
  return n;
}
}  // namespace

std::optional<RGB> RGB::parseHex(std::string_view input) {
  std::string text(input);
  // "#FF6600" becomes "0xFF6600" here, while a bare "FF6600" gets its prefix on the next line. An
  // empty text becomes "0x", which has no digits and is refused as malformed.
  if (auto hash = text.find('#'); hash != std::string::npos) text.replace(hash, 1, "0x");
  if (text.rfind("0x", 0) != 0) text = "0x" + text;
  const auto parsed = readHexLiteral(text);
  if (!parsed) {
    Trace::warning("The RGB hex \"" + text + "\" is malformed.");
    return std::nullopt;
  }
  // Bit 31 acts as a sign, and bits above the 24 colour bits stay in red. FF6600 gives red 255,
  // green 0xFF66 ^ 0xFF00 = 102 and blue 0. 1FF6600 gives red 511, clamped to 255, and FFFF6600
  // gives red -1, clamped to 0.
  const std::int64_t n = static_cast<std::int32_t>(static_cast<std::uint32_t>(*parsed));
  const std::int64_t red = n >> 16;
  const std::int64_t green = (n >> 8) ^ (red << 8);
  const std::int64_t blue = n ^ ((red << 16) | (green << 8));
  return RGB(static_cast<double>(red), static_cast<double>(green), static_cast<double>(blue));
}

std::uint32_t RGB::number() const {
  return (static_cast<std::uint32_t>(_red) << 16) | (static_cast<std::uint32_t>(_green) << 8) |
         static_cast<std::uint32_t>(_blue);
}

std::string RGB::hexValue() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Two digits per channel keep the leading zero, so the text always has six: 10 is written as
  // "0A".
  for (int channel : {_red, _green, _blue}) {
    out += kDigits[(channel >> 4) & 15];
    out += kDigits[channel & 15];
  }
  return out;
}

// Blends towards this colour: at 0.5 a red of 255 gives multiplier 0.5 and offset 127.5. The
// percent is a fraction and is not clamped.
ColorTransform RGB::getTransform(double percent) const {
  ColorTransform t;
  t.redMultiplier = 1 - percent;
  t.greenMultiplier = 1 - percent;
  t.blueMultiplier = 1 - percent;
  t.alphaMultiplier = 1;
  t.redOffset = _red * percent;
  t.greenOffset = _green * percent;
  t.blueOffset = _blue * percent;
  t.alphaOffset = 0;
  return t;
}

}  // namespace vintrel::geom
