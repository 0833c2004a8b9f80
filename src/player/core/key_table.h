#pragma once
// The key table of keyboard input: the key names that scripts and the system settings may use,
// in lower case only, and their key codes.
#include <string_view>

namespace vintrel::core {

class KeyTable final {
 public:
  KeyTable() = delete;

  // True for "enter", "space", "shift", "up", "down", "left", "right", "f1" to "f10", "0" to "9"
  // and "a" to "z"; false for any other text (capitals included).
  static bool hasKeyValue(std::string_view value);
  // enter 13, space 32, shift 16, up 38, down 40, left 37, right 39, f1 to f10 112 to 121,
  // digits 48 to 57, letters 65 to 90; 0 for any other name.
  static unsigned getKeyCode(std::string_view value);
  // The table's name of a key code; "" for a code the table lacks.
  static std::string_view getKeyValue(unsigned keyCode);
};

}  // namespace vintrel::core
