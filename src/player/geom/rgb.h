#pragma once
// A 24-bit colour with channels held between 0 and 255.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "player/geom/color.h"

namespace vintrel::geom {

class RGB {
 public:
  explicit RGB(double r = 0, double g = 0, double b = 0);

  // A number from 0 to 0xFFFFFF (its fraction cut) gives its three bytes; anything else
  // writes "The value N falls outside of valid RGB range (0 - 0xFFFFFF)." and gives none.
  static std::optional<RGB> parseNumber(double number);
  // "#FF6600", "FF6600" and "0xff6600" read alike; a text that is no hexadecimal number writes
  // "The RGB hex \"...\" is malformed." and gives none.
  static std::optional<RGB> parseHex(std::string_view text);

  int red() const { return _red; }
  int green() const { return _green; }
  int blue() const { return _blue; }
  // Setters cut the fraction and clamp to 0..255 (not a number gives 0).
  void setRed(double value) { _red = clampChannel(value); }
  void setGreen(double value) { _green = clampChannel(value); }
  void setBlue(double value) { _blue = clampChannel(value); }

  RGB clone() const { return *this; }
  bool equals(const RGB& other) const { return number() == other.number(); }
  std::uint32_t number() const;
  std::string hexValue() const;  // "FF6600"
  std::string hex() const { return "#" + hexValue(); }
  std::string hexLiteral() const { return "0x" + hexValue(); }
  // Multipliers 1 - percent for red, green and blue, offsets channel * percent.
  ColorTransform getTransform(double percent = 1) const;

 private:
  static int clampChannel(double value);
  int _red = 0;
  int _green = 0;
  int _blue = 0;
};

}  // namespace vintrel::geom
