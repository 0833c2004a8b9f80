#pragma once
// The logic language of the game data: values in square brackets, method calls in braces,
// comparisons (EQ NE GT GE LT LE), connectives (AND OR) and groups in parentheses, all on texts.
//
//   parse        "[a] EQ {math:1+1}" -> the text with every value and call replaced
//   eval         parse, then the text as a condition
//   parseFields  fills the fields "%*...*%" of a longer text, leaving the rest as it is
//
// Spaces outside single quotes are removed first; then every value reference is replaced
// (first token first, starting again from the beginning after each), then every method call
// (nested calls before the call that holds them). Keywords and signs are plain text wherever
// they stand, also inside quotes and inside substituted values.
//
// Failures are quiet: a built-in value that cannot be read writes
// `[LogicParser] could not retrieve value "name".` and gives "", a call that fails writes
// `[LogicParser] could not call method "name".` and gives "", an unknown method gives "".
// Substitution that keeps producing more work stops after MAX_SUBSTITUTIONS substitutions in
// one call (or once a text grows more than MAX_GROWTH characters beyond the length of the text
// the call was given, or the nesting passes MAX_NESTING levels), with one trace line, and the
// text is returned as it stands.
#include <string>
#include <string_view>

namespace vintrel::logic {

class LogicValues;
class LogicMethods;

class LogicParser {
 public:
  static constexpr int MAX_SUBSTITUTIONS = 10000;
  static constexpr int MAX_NESTING = 200;
  static constexpr std::size_t MAX_GROWTH = 64 * 1024;

  static std::string parse(std::string_view expression);
  static bool eval(std::string_view expression);
  static std::string parseFields(std::string_view text);

  // A parsed text as a condition: groups, then one connective, then the comparison rule.
  static bool evaluateCondition(std::string_view text);
  // One part of a condition: "true", or a comparison.
  static bool evaluateComparison(std::string_view part);

  // The value and method sources shared by every evaluation (made on first use).
  static LogicValues& values();
  static LogicMethods& methods();
};

}  // namespace vintrel::logic
