/*
 * Converts between text and nlohmann::json values, refusing what is nested too deeply or, on
 * writing, holds a number that is not finite. Each direction checks first, with loops rather than
 * recursion, and only then calls the library: parseJson scans the raw text for depth before a tree
 * is built, and writeJson walks the value before dumping it. Exceptions from the library's parse
 * and dump calls are caught, so a refusal reaches the caller as nullopt with a trace line.
 */
#include "platform/json.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/trace.h"

namespace vintrel::platform {

namespace {

// Deepest nesting of arrays and objects in the text, stopping early once past `limit`.
// Brackets inside strings do not count.
int nestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          // With limit 1, "[[1]]" returns 2 at its second bracket, and the rest of the text is not
          // read.
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        // Stray closing brackets leave the depth at 0; the parser reports them as syntax errors.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

bool nonFinite(const nlohmann::json& j) { return j.is_number_float() && !std::isfinite(j.get<double>()); }

enum class WriteProblem { None, NonFinite, TooDeep };

// One walk without recursion: the first problem found, if any.
WriteProblem checkForWrite(const nlohmann::json& root, int maxDepth) {
  std::vector<std::pair<const nlohmann::json*, int>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto [j, level] = stack.back();
    stack.pop_back();
    if (nonFinite(*j)) return WriteProblem::NonFinite;
    if (j->is_structured()) {
      // level counts the containers around j, so a container itself stands at level + 1. With
      // maxDepth 1, [1] passes and [[1]] is refused.
      if (level + 1 > maxDepth) return WriteProblem::TooDeep;
      for (const auto& child : *j) stack.emplace_back(&child, level + 1);
    }
  }
  return WriteProblem::None;
}

// JSON pointer of the first non-finite number (the slow path, only taken to word a trace line).
std::string whereNonFinite(const nlohmann::json& root) {
  std::vector<std::pair<const nlohmann::json*, std::string>> stack{{&root, ""}};
  while (!stack.empty()) {
    auto [j, path] = std::move(stack.back());
    stack.pop_back();
    if (nonFinite(*j)) return path.empty() ? "/" : path;
    if (j->is_object()) {
      for (auto it = j->begin(); it != j->end(); ++it) {
        std::string key = it.key(), esc;
        // Follows JSON pointer escaping: the key "a/b~c" becomes "a~1b~0c".
        for (char c : key) esc += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
        stack.emplace_back(&it.value(), path + "/" + esc);
      }
    } else if (j->is_array()) {
      for (std::size_t i = 0; i < j->size(); ++i) stack.emplace_back(&(*j)[i], path + "/" + std::to_string(i));
    }
  }
  return "/";
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, int maxDepth) {
  if (nestingDepth(text, maxDepth) > maxDepth) {
    Trace::warning("JSON refused: nested deeper than " + std::to_string(maxDepth) + " levels");
    return std::nullopt;
  }
  try {
    // The last two arguments make the parser throw on errors and reject comments.
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, true, false);
  } catch (const std::exception& e) {
    Trace::warning(std::string("JSON refused: ") + e.what());
  } catch (...) {
    Trace::warning("JSON refused: unreadable text");
  }
  return std::nullopt;
}

std::optional<std::string> writeJson(const nlohmann::json& value, int maxDepth) {
  switch (checkForWrite(value, maxDepth)) {
    case WriteProblem::NonFinite:
      Trace::warning("JSON not written: a number that is not finite stands at " + whereNonFinite(value));
      return std::nullopt;
    case WriteProblem::TooDeep:
      Trace::warning("JSON not written: nested deeper than " + std::to_string(maxDepth) + " levels");
      return std::nullopt;
    case WriteProblem::None: break;
  }
  try {
    // The strict handler throws on strings that are not valid UTF-8, which the catch below turns
    // into a refusal.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const std::exception& e) {
    Trace::warning(std::string("JSON not written: ") + e.what());
  } catch (...) {
    Trace::warning("JSON not written");
  }
  return std::nullopt;
}

}  // namespace vintrel::platform
