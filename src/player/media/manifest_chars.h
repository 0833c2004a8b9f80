#pragma once
// The bytes of the small part of XML that manifests are written in, by class, for the readers
// that take manifest texts straight (the element scanner and the reading of sound libraries).
#include <array>

namespace vintrel::media::manifest_chars {

enum : unsigned char {
  kSpace = 1,
  kNameStart = 2,
  kName = 4,
  kValueStop = 8,  // ends a run of plain value bytes: quotes, '&', blanks that become spaces, NUL
};

constexpr std::array<unsigned char, 256> makeClasses() {
  std::array<unsigned char, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) t[c] |= kSpace;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kNameStart | kName;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kNameStart | kName;
  for (unsigned char c : {'_', ':'}) t[c] |= kNameStart | kName;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kName;
  for (unsigned char c : {'-', '.'}) t[c] |= kName;
  // Bytes from 0x80 are name bytes to XML; the readers leave such names to pugixml.
  for (unsigned char c : {'"', '\'', '&', '\t', '\n', '\r', '\0'}) t[c] |= kValueStop;
  return t;
}
inline constexpr std::array<unsigned char, 256> kClasses = makeClasses();

inline bool is(char c, unsigned char cls) { return kClasses[static_cast<unsigned char>(c)] & cls; }

}  // namespace vintrel::media::manifest_chars
