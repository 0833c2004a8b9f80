#pragma once
// The built-in values of the logic language: what a name in square brackets reads. Any other
// name reads the game-state variable of that name.
//
// Values are read at the moment they are asked for, from the services of the current registry:
// the game model, the game-state store, the pointer layer, the shown room display and the
// walk-grid activity record. Nothing is created by a read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::logic {

class LogicValues {
 public:
  // The built-in names in their declared order.
  static const std::vector<std::string_view>& names();
  static bool isBuiltIn(std::string_view name);

  // The built-in value as text, or nullopt when its source is not there (no game model, no
  // pointer layer, a room display without its scroll, a settings record not read yet). Any
  // other name gives its game-state variable ("" when unset).
  std::optional<std::string> read(std::string_view name) const;

  // The game-state variable as text ("" when it is not set or no game state exists).
  static std::string getCacheValue(std::string_view name);
};

}  // namespace vintrel::logic
