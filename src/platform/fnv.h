#pragma once
// FNV-1a over 64 bits: a quick hash for keys of in-memory tables. It does not resist inputs made
// to collide; tables keyed by it compare the keys themselves as well.
#include <cstdint>
#include <string_view>

namespace vintrel::platform {

struct Fnv1a {
  std::uint64_t value = 14695981039346656037ull;
  void add(std::uint64_t word) { value = (value ^ word) * 1099511628211ull; }
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) add(c);
  }
};

}  // namespace vintrel::platform
