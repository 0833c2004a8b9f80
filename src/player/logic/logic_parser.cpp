#include "player/logic/logic_parser.h"

#include <cmath>
#include <optional>
#include <vector>

#include "platform/trace.h"
#include "player/logic/logic_methods.h"
#include "player/logic/logic_values.h"
#include "player/logic/string_util.h"
#include "utils/convert.h"

namespace vintrel::logic {

namespace {

using platform::Trace;

// The work of one outermost call (parse, eval or parseFields), shared by the calls it makes
// itself through the method eval and by nested method calls and groups.
struct Run {
  int depth = 0;
  int substitutions = 0;
  bool stopped = false;
};

Run& run() {
  static Run current;
  return current;
}

void stop(const std::string& why) {
  Run& r = run();
  if (r.stopped) return;
  r.stopped = true;
  Trace::warning("[LogicParser] " + why + "; the text is returned as it stands.");
}

// One level of nesting. The outermost level begins a new run; a level beyond MAX_NESTING is
// refused and stops the run.
class Level {
 public:
  Level() {
    Run& r = run();
    if (r.depth == 0) r = Run{};
    ++r.depth;
    if (r.depth > LogicParser::MAX_NESTING) {
      stop("stopped at " + std::to_string(LogicParser::MAX_NESTING) + " nested levels");
      refused_ = true;
    }
  }
  ~Level() { --run().depth; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  bool refused() const { return refused_; }

 private:
  bool refused_ = false;
};

bool stopped() { return run().stopped; }

// Replaces the token by the replacement when the run still allows one more substitution.
bool substitute(std::string& text, const Enclosure& at, std::string_view replacement) {
  Run& r = run();
  if (r.stopped) return false;
  if (r.substitutions >= LogicParser::MAX_SUBSTITUTIONS) {
    stop("stopped after " + std::to_string(LogicParser::MAX_SUBSTITUTIONS) + " substitutions");
    return false;
  }
  const std::size_t size = text.size() - at.length() + replacement.size();
  if (size > LogicParser::MAX_TEXT_LENGTH && size > text.size()) {
    stop("stopped where the text grew beyond " + std::to_string(LogicParser::MAX_TEXT_LENGTH) + " characters");
    return false;
  }
  ++r.substitutions;
  text.replace(at.begin, at.length(), replacement);
  return true;
}

std::string readValue(std::string_view name) {
  std::optional<std::string> value = LogicParser::values().read(name);
  if (value) return std::move(*value);
  Trace::warning("[LogicParser] could not retrieve value \"" + std::string(name) + "\".");
  return "";
}

// The result of one call (the token without its braces); nullopt once the run has stopped.
std::optional<std::string> callMethod(std::string call) {
  Level level;
  if (level.refused()) return std::nullopt;
  // Nested calls first.
  while (!stopped()) {
    auto token = StringUtil::getEnclosureToken(call, "{", "}");
    if (!token) break;
    auto result = callMethod(call.substr(token->begin + 1, token->length() - 2));
    if (!result || !substitute(call, *token, *result)) return std::nullopt;
  }
  if (stopped()) return std::nullopt;

  std::string_view text(call);
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  std::string_view list;
  if (colon != std::string_view::npos) {
    list = text.substr(colon + 1);
    list = list.substr(0, list.find(':'));
  }
  if (!LogicMethods::find(name)) return std::string();
  LogicMethods::Args args;
  if (!list.empty()) {
    std::size_t from = 0;
    while (true) {
      const std::size_t comma = list.find(',', from);
      args.push_back(list.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
  }
  std::optional<std::string> result = LogicParser::methods().call(name, args);
  if (stopped()) return std::nullopt;
  if (!result) {
    Trace::warning("[LogicParser] could not call method \"" + std::string(name) + "\".");
    return std::string();
  }
  return result;
}

std::string parseText(std::string_view expression) {
  std::string text = StringUtil::removeWhitespace(expression);
  // Values: every reference is read before any method runs.
  while (!stopped()) {
    auto token = StringUtil::getEnclosureToken(text, "[", "]");
    if (!token) break;
    std::string value = readValue(std::string_view(text).substr(token->begin + 1, token->length() - 2));
    if (!substitute(text, *token, value)) break;
  }
  // Methods, left to right by their opening brace.
  while (!stopped()) {
    auto token = StringUtil::getEnclosureToken(text, "{", "}");
    if (!token) break;
    auto result = callMethod(text.substr(token->begin + 1, token->length() - 2));
    if (!result || !substitute(text, *token, *result)) break;
  }
  return text;
}

bool equalSides(std::string_view left, std::string_view right) {
  auto normal = [](std::string_view side) {
    side = StringUtil::trim(side, "'", "'");
    if (side == "true") return std::string_view("1");
    if (side == "false") return std::string_view("0");
    return side;
  };
  return normal(left) == normal(right);
}

}  // namespace

LogicValues& LogicParser::values() {
  static LogicValues instance;
  return instance;
}

LogicMethods& LogicParser::methods() {
  static LogicMethods instance;
  return instance;
}

std::string LogicParser::parse(std::string_view expression) {
  Level level;
  if (level.refused()) return std::string(expression);
  return parseText(expression);
}

bool LogicParser::eval(std::string_view expression) {
  Level level;
  if (level.refused()) return false;
  return evaluateCondition(parseText(expression));
}

std::string LogicParser::parseFields(std::string_view text) {
  Level level;
  std::string out(text);
  if (level.refused()) return out;
  while (!stopped()) {
    auto token = StringUtil::getEnclosureToken(out, "%*", "*%");
    if (!token) break;
    std::string filled = parseText(std::string_view(out).substr(token->begin + 2, token->length() - 4));
    if (stopped() || !substitute(out, *token, filled)) break;
  }
  return out;
}

bool LogicParser::evaluateCondition(std::string_view condition) {
  Level level;
  if (level.refused()) return false;
  std::string text(condition);
  // Groups, inner ones first through the recursion.
  while (auto token = StringUtil::getEnclosureToken(text, "(", ")")) {
    const bool value = evaluateCondition(std::string_view(text).substr(token->begin + 1, token->length() - 2));
    text.replace(token->begin, token->length(), value ? "true" : "false");
  }
  // The connective whose first occurrence stands further right splits the text.
  const std::size_t a = text.find("AND");
  const std::size_t o = text.find("OR");
  const long andAt = a == std::string::npos ? -1 : static_cast<long>(a);
  const long orAt = o == std::string::npos ? -1 : static_cast<long>(o);
  const bool conjunction = andAt > orAt;
  const std::string_view connective = conjunction ? "AND" : "OR";
  std::string_view rest(text);
  while (true) {
    const std::size_t at = rest.find(connective);
    const bool value = evaluateComparison(rest.substr(0, at));
    if (conjunction && !value) return false;
    if (!conjunction && value) return true;
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + connective.size());
  }
  return conjunction;
}

bool LogicParser::evaluateComparison(std::string_view part) {
  if (part == "true") return true;
  static constexpr std::string_view keywords[] = {"EQ", "NE", "GE", "GT", "LE", "LT"};
  for (std::string_view keyword : keywords) {
    const std::size_t at = part.find(keyword);
    if (at == std::string_view::npos) continue;
    const std::string_view left = part.substr(0, at);
    std::string_view right = part.substr(at + keyword.size());
    right = right.substr(0, right.find(keyword));
    if (keyword == "EQ") return equalSides(left, right);
    if (keyword == "NE") return !equalSides(left, right);
    const double l = utils::readLeadingInt(left);
    const double r = utils::readLeadingInt(right);
    if (std::isnan(l) || std::isnan(r)) return false;
    if (keyword == "GE") return l >= r;
    if (keyword == "GT") return l > r;
    if (keyword == "LE") return l <= r;
    return l < r;
  }
  return false;
}

}  // namespace vintrel::logic
