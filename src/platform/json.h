#pragma once
// JSON at the record boundary (nlohmann-json). The game state is a tree of our own shared
// values; it passes through nlohmann::json only where records are read and written.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vintrel::platform {

constexpr int kDefaultJsonDepth = 64;

// Parses one JSON text. Refused (nullopt with a trace line): syntax errors, trailing content,
// invalid UTF-8, numbers outside the range of a double, and arrays or objects nested deeper than
// maxDepth (the outermost array or object is level 1). A UTF-8 byte-order mark is skipped.
std::optional<nlohmann::json> parseJson(std::string_view text, int maxDepth = kDefaultJsonDepth);

// Compact JSON text. A value that holds a non-finite number (NaN or an infinity) is refused as a
// whole: nullopt and a trace line naming where the number stands. Nothing is quietly changed, so
// a record is never written with data other than what the caller holds; callers that want such
// numbers dropped remove them before writing. Strings that are not valid UTF-8 are refused the
// same way, and so is a value nested deeper than maxDepth, since parseJson would not read it back.
std::optional<std::string> writeJson(const nlohmann::json& value, int maxDepth = kDefaultJsonDepth);

}  // namespace vintrel::platform
