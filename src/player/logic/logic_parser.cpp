#include "player/logic/logic_parser.h"

#include <cmath>
#include <exception>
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
  std::size_t longest = 0;  // no substitution may make a text longer than this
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
  explicit Level(std::size_t given = 0) {
    Run& r = run();
    if (r.depth == 0) {
      r = Run{};
      r.longest = given + LogicParser::MAX_GROWTH;
    }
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
  if (size > r.longest && size > text.size()) {
    stop("stopped where the text grew beyond " + std::to_string(r.longest) + " characters");
    return false;
  }
  ++r.substitutions;
  text.replace(at.begin, at.length(), replacement);
  return true;
}

// The first token of the text, searched from a place before which no opener stands.
std::optional<Enclosure> firstToken(std::string_view text, std::size_t from, std::string_view opener,
                                    std::string_view closer) {
  auto token = StringUtil::getEnclosureToken(text.substr(from), opener, closer);
  if (token) {
    token->begin += from;
    token->end += from;
  }
  return token;
}

std::string readValue(std::string_view name) {
  std::optional<std::string> value = LogicParser::values().read(name);
  if (value) return std::move(*value);
  Trace::warning("[LogicParser] could not retrieve value \"" + std::string(name) + "\".");
  return "";
}

// The result of one call (the token without its braces); nullopt once the run has stopped.
std::optional<std::string> callMethod(std::string_view call) {
  Level level;
  if (level.refused()) return std::nullopt;
  // Nested calls first.
  std::string nested;
  if (call.find('{') != std::string_view::npos) {
    nested.assign(call);
    std::size_t from = 0;
    while (!stopped()) {
      auto token = firstToken(nested, from, "{", "}");
      if (!token) break;
      auto result = callMethod(std::string_view(nested).substr(token->begin + 1, token->length() - 2));
      if (!result || !substitute(nested, *token, *result)) return std::nullopt;
      from = token->begin;
    }
    if (stopped()) return std::nullopt;
    call = nested;
  }

  // The name up to the first ":", the arguments up to the second, split at ",".
  const std::size_t n = call.size();
  std::size_t i = 0;
  while (i < n && call[i] != ':') ++i;
  const std::string_view name = call.substr(0, i);
  const LogicMethodInfo* method = LogicMethods::find(name);
  if (!method) return std::string();
  // More arguments than any method takes fail in the call; a few are enough to say so.
  constexpr std::size_t kMostArgs = 8;
  std::string_view args[kMostArgs];
  std::size_t count = 0;
  std::size_t start = i + 1;
  if (start < n && call[start] != ':') {
    for (i = start;; ++i) {
      const bool end = i == n || call[i] == ':';
      if (end || call[i] == ',') {
        if (count < kMostArgs) args[count++] = call.substr(start, i - start);
        if (end) break;
        start = i + 1;
      }
    }
  }
  std::optional<std::string> result = LogicParser::methods().call(*method, LogicMethods::Args(args, count));
  if (stopped()) return std::nullopt;
  if (!result) {
    Trace::warning("[LogicParser] could not call method \"" + std::string(name) + "\".");
    return std::string();
  }
  return result;
}

std::string parseText(std::string_view expression) {
  std::string text = StringUtil::removeWhitespace(expression);
  // Values: every reference is read before any method runs. Each search may begin where the
  // last token began, since no opener stands before the first one.
  std::size_t from = 0;
  while (!stopped()) {
    auto token = firstToken(text, from, "[", "]");
    if (!token) break;
    std::string value = readValue(std::string_view(text).substr(token->begin + 1, token->length() - 2));
    if (!substitute(text, *token, value)) break;
    from = token->begin;
  }
  // Methods, left to right by their opening brace.
  from = 0;
  while (!stopped()) {
    auto token = firstToken(text, from, "{", "}");
    if (!token) break;
    auto result = callMethod(std::string_view(text).substr(token->begin + 1, token->length() - 2));
    if (!result || !substitute(text, *token, *result)) break;
    from = token->begin;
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

namespace {

// The three operations never throw: should memory run out, the text comes back as it was given
// (false for a condition), with a trace line.
template <class T, class F>
T guarded(std::string_view what, T fallback, F&& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    Trace::error("[LogicParser] " + std::string(what) + " failed: " + e.what());
    return fallback;
  }
}

}  // namespace

std::string LogicParser::parse(std::string_view expression) {
  Level level(expression.size());
  if (level.refused()) return std::string(expression);
  return guarded("parse", std::string(expression), [&] { return parseText(expression); });
}

bool LogicParser::eval(std::string_view expression) {
  Level level(expression.size());
  if (level.refused()) return false;
  return guarded("eval", false, [&] { return evaluateCondition(parseText(expression)); });
}

std::string LogicParser::parseFields(std::string_view text) {
  Level level(text.size());
  if (level.refused()) return std::string(text);
  return guarded("parseFields", std::string(text), [&] {
    std::string out(text);
    while (!stopped()) {
      auto token = StringUtil::getEnclosureToken(out, "%*", "*%");
      if (!token) break;
      std::string filled = parseText(std::string_view(out).substr(token->begin + 2, token->length() - 4));
      if (stopped() || !substitute(out, *token, filled)) break;
    }
    return out;
  });
}

bool LogicParser::evaluateCondition(std::string_view condition) {
  Level level;
  if (level.refused()) return false;
  std::string_view text = condition;
  std::string grouped;
  if (condition.find('(') != std::string_view::npos) {
    // Groups, inner ones first through the recursion.
    const bool ok = guarded("eval", false, [&] {
      grouped.assign(condition);
      while (auto token = StringUtil::getEnclosureToken(grouped, "(", ")")) {
        const bool value = evaluateCondition(std::string_view(grouped).substr(token->begin + 1, token->length() - 2));
        grouped.replace(token->begin, token->length(), value ? "true" : "false");
      }
      return true;
    });
    if (!ok) return false;
    text = grouped;
  }
  // The connective whose first occurrence stands further right splits the text.
  const std::size_t a = text.find("AND");
  const std::size_t o = text.find("OR");
  const long andAt = a == std::string_view::npos ? -1 : static_cast<long>(a);
  const long orAt = o == std::string_view::npos ? -1 : static_cast<long>(o);
  const bool conjunction = andAt > orAt;
  const std::string_view connective = conjunction ? "AND" : "OR";
  std::string_view rest = text;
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
