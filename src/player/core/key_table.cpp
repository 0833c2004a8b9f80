/*
 * Translates key names to key codes and back. Digits and letters are computed from their position
 * in a run of codes, while the other keys are looked up in one small table that serves both
 * directions. Nothing here changes at run time.
 */
#include "player/core/key_table.h"

#include <array>
#include <string>

namespace vintrel::core {

namespace {
struct Named {
  std::string_view name;
  unsigned code;
};
// Codes added here must stay outside 48 to 57 and 65 to 90, because getKeyValue tests those ranges
// before it searches the table.
constexpr std::array<Named, 17> kNamed{{{"enter", 13},
                                        {"space", 32},
                                        {"shift", 16},
                                        {"up", 38},
                                        {"down", 40},
                                        {"left", 37},
                                        {"right", 39},
                                        {"f1", 112},
                                        {"f2", 113},
                                        {"f3", 114},
                                        {"f4", 115},
                                        {"f5", 116},
                                        {"f6", 117},
                                        {"f7", 118},
                                        {"f8", 119},
                                        {"f9", 120},
                                        {"f10", 121}}};
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
}  // namespace

// A single character is settled by arithmetic and does not reach the table: "f" gives 65 + 5 = 70,
// while "F" gives 0.
unsigned KeyTable::getKeyCode(std::string_view value) {
  if (value.size() == 1) {
    char c = value[0];
    if (c >= '0' && c <= '9') return 48u + static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') return 65u + static_cast<unsigned>(c - 'a');
    return 0;
  }
  for (const auto& n : kNamed)
    if (n.name == value) return n.code;
  return 0;
}

bool KeyTable::hasKeyValue(std::string_view value) { return getKeyCode(value) != 0; }

// The view returned points into constants, so it stays valid after the call. Code 53 takes one
// character at offset 5, "5".
std::string_view KeyTable::getKeyValue(unsigned keyCode) {
  if (keyCode >= 48 && keyCode <= 57) return kDigits.substr(keyCode - 48, 1);
  if (keyCode >= 65 && keyCode <= 90) return kLetters.substr(keyCode - 65, 1);
  for (const auto& n : kNamed)
    if (n.code == keyCode) return n.name;
  return {};
}

}  // namespace vintrel::core
