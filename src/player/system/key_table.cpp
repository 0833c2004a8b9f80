/*
 * Looks a key name up among a few named keys, then works out single characters and function keys
 * by arithmetic. hasKeyValue() runs the same lookup, which works because no listed key has code 0.
 */
#include "player/system/key_table.h"

namespace vintrel::system {

namespace {

struct NamedKey {
  std::string_view name;
  unsigned code;
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", 13}, {"space", 32}, {"shift", 16}, {"up", 38},
    {"down", 40},  {"left", 37},  {"right", 39},
};

}  // namespace

unsigned KeyTable::getKeyCode(std::string_view name) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) return k.code;
  }
  if (name.size() == 1) {
    char c = name[0];
    if (c >= '0' && c <= '9') return 48u + static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') return 65u + static_cast<unsigned>(c - 'a');
    return 0;
  }
  // "f1" to "f10"
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    // A lone "f" was already taken as the letter, 70. Here "f5" gives 111 + 5 = 116, while "f0",
    // "f05" and "f11" give 0.
    std::string_view digits = name.substr(1);
    if (digits[0] < '1' || digits[0] > '9') return 0;
    unsigned n = static_cast<unsigned>(digits[0] - '0');
    if (digits.size() == 2) {
      if (digits != "10") return 0;
      n = 10;
    }
    return 111u + n;
  }
  return 0;
}

bool KeyTable::hasKeyValue(std::string_view name) { return getKeyCode(name) != 0; }

}  // namespace vintrel::system
