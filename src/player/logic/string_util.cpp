#include "player/logic/string_util.h"

namespace vintrel::logic {

std::string StringUtil::removeWhitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool quoted = false;
  for (char c : text) {
    if (c == '\'') quoted = !quoted;
    else if (c == ' ' && !quoted) continue;
    out.push_back(c);
  }
  return out;
}

std::optional<Enclosure> StringUtil::getEnclosureToken(std::string_view text, std::string_view opener,
                                                       std::string_view closer) {
  if (opener.empty() || closer.empty()) return std::nullopt;
  const std::size_t first = text.find(opener);
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t close = text.find(closer, first + opener.size());
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t next = text.find(opener, first + opener.size());
  while (next != std::string_view::npos && next < close) {
    close = text.find(closer, close + closer.size());
    if (close == std::string_view::npos) return std::nullopt;
    next = text.find(opener, next + opener.size());
  }
  return Enclosure{first, close + closer.size()};
}

std::string_view StringUtil::trim(std::string_view text, std::string_view left, std::string_view right) {
  if (!left.empty() && text.substr(0, left.size()) == left) text.remove_prefix(left.size());
  if (!right.empty() && text.size() >= right.size() && text.substr(text.size() - right.size()) == right)
    text.remove_suffix(right.size());
  return text;
}

}  // namespace vintrel::logic
