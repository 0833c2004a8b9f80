#pragma once
// Comparing and hashing short texts (class names, keys, entry names of some tens of bytes) eight
// bytes at a time, inline: loading a library compares and hashes hundreds of them, where a call
// to the library's memcmp or hash costs more than the work.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vintrel::utils {

namespace detail {

inline std::uint64_t word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The n (< 8) bytes from p as one number.
inline std::uint64_t tail(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < n; ++i) w = (w << 8) | static_cast<unsigned char>(p[i]);
  return w;
}

// The byte at which two different words first differ, in memory order.
inline unsigned firstDifference(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t x = a ^ b;
  if constexpr (std::endian::native == std::endian::little) return static_cast<unsigned>(__builtin_ctzll(x)) / 8;
  else return static_cast<unsigned>(__builtin_clzll(x)) / 8;
}

}  // namespace detail

// a == b.
inline bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8)
    if (detail::word(a.data() + i) != detail::word(b.data() + i)) return false;
  for (; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// a < b, byte by byte as unsigned values (as std::string_view compares).
inline bool textBefore(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t x = detail::word(a.data() + i), y = detail::word(b.data() + i);
    if (x != y) {
      const unsigned at = detail::firstDifference(x, y);
      return static_cast<unsigned char>(a[i + at]) < static_cast<unsigned char>(b[i + at]);
    }
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  return a.size() < b.size();
}

// A hash of the bytes, for open-addressed tables (any of its bits may serve as an index).
inline std::size_t hashText(std::string_view s) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = s.size() * k;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    h = (h ^ detail::word(s.data() + i)) * k;
    h ^= h >> 29;
  }
  h = (h ^ detail::tail(s.data() + i, s.size() - i)) * k;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return static_cast<std::size_t>(h);
}

}  // namespace vintrel::utils
