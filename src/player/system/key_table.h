#pragma once
// The keyboard's table of key names and their key codes, lower case only: "enter" 13,
// "space" 32, "shift" 16, "up" 38, "down" 40, "left" 37, "right" 39, "f1" to "f10" 112 to 121,
// "0" to "9" 48 to 57, "a" to "z" 65 to 90. The keyboard service binds key scripts by these
// names, and the settings turn skip-key names into codes with them.
#include <string_view>

namespace vintrel::system {

class KeyTable final {
 public:
  KeyTable() = delete;

  // True when the name stands in the table (exact, lower case).
  static bool hasKeyValue(std::string_view name);
  // The key code of a name of the table; 0 for any other name.
  static unsigned getKeyCode(std::string_view name);
};

}  // namespace vintrel::system
