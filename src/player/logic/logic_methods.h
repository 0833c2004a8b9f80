#pragma once
// The methods of the logic language: what a call in braces can run. Arguments are texts, used
// exactly as they stand; results are texts ("null" for the methods that give none).
//
// Inventory, room, layer, state and tree arguments are looked up without creating anything:
// an id that names no model reads as an empty model would (an empty inventory, a layer or state
// with its defaults, an enabled topic), taking whatever the game state holds for it.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "player/logic/math_parser.h"

namespace vintrel::logic {

struct LogicMethodInfo {
  std::string_view name;
  int required;  // arguments that must be given
  int total;     // arguments that may be given
};

class LogicMethods {
 public:
  using Args = std::span<const std::string_view>;
  static constexpr const char* NO_RESULT = "null";
  static constexpr const char* MATH_ERROR = "[LogicMethods] math error.";

  LogicMethods() = default;

  // The methods in their declared order.
  static const std::vector<LogicMethodInfo>& methods();
  // The method of that name, or null.
  static const LogicMethodInfo* find(std::string_view name);

  // Runs the method. nullopt when the call fails: fewer arguments than required, more than all,
  // no such method, or a failure inside (a service that is not there, a list variable that is
  // not set).
  std::optional<std::string> call(std::string_view name, Args args);
  std::optional<std::string> call(const LogicMethodInfo& method, Args args);

  // The one arithmetic parser that every math call reuses.
  MathParser& mathParser() { return _math; }

 private:
  MathParser _math;
};

}  // namespace vintrel::logic
