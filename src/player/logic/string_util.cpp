/*
 * Edits and scans text without keeping state between calls. The space remover returns its own
 * string, but trimming returns a view into the caller's text, which must outlive it. Enclosure
 * offsets likewise refer to the text passed in.
 */
#include "player/logic/string_util.h"

namespace vintrel::logic {

std::string StringUtil::removeWhitespace(std::string_view text) {
  std::string out(text);
  if (text.find(' ') == std::string_view::npos) return out;
  // Kept characters overwrite the copy from its front; the output never outgrows the input, so it
  // needs no further allocation. `a 'b c' d` (9 characters) becomes `a'b c'd` (7). After an
  // unclosed quote, all later spaces stay.
  char* to = out.data();
  bool quoted = false;
  for (char c : text) {
    if (c == '\'') quoted = !quoted;
    else if (c == ' ' && !quoted) continue;
    *to++ = c;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

std::optional<Enclosure> StringUtil::getEnclosureToken(std::string_view text, std::string_view opener,
                                                       std::string_view closer) {
  if (opener.empty() || closer.empty()) return std::nullopt;
  if (opener.size() == 1 && closer.size() == 1 && opener[0] != closer[0]) {
    // For single characters the rule is plain nesting: every opener before the current closer
    // needs one closer more.
    const char open = opener[0];
    const char close = closer[0];
    const std::size_t first = text.find(open);
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t depth = 1;
    std::size_t from = first + 1;
    while (true) {
      const std::size_t end = text.find(close, from);
      if (end == std::string_view::npos) return std::nullopt;
      // The openers up to this closer each want one more.
      for (std::size_t at = text.substr(0, end).find(open, from); at != std::string_view::npos;
           at = text.substr(0, end).find(open, at + 1))
        ++depth;
      // In `(a(b)c)` the closer at 4 has an opener before it, so depth goes 1, 2, 1; the closer at
      // 6 brings it to 0 and gives [0, 7).
      if (--depth == 0) return Enclosure{first, end + 1};
      from = end + 1;
    }
  }
  const std::size_t first = text.find(opener);
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t close = text.find(closer, first + opener.size());
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t next = text.find(opener, first + opener.size());
  // Each opener before the current closer costs one closer: in `<<a<<b>>c>>` the one at 3 moves
  // the closer from 6 to 9, giving [0, 11). Equal opener and closer never nest, because `next` is
  // then `close` itself.
  while (next != std::string_view::npos && next < close) {
    close = text.find(closer, close + closer.size());
    if (close == std::string_view::npos) return std::nullopt;
    next = text.find(opener, next + opener.size());
  }
  return Enclosure{first, close + closer.size()};
}

std::string_view StringUtil::trim(std::string_view text, std::string_view left, std::string_view right) {
  if (!left.empty() && text.substr(0, left.size()) == left) text.remove_prefix(left.size());
  // Tests what the left trim leaves, so one character cannot count as both ends.
  if (!right.empty() && text.size() >= right.size() && text.substr(text.size() - right.size()) == right)
    text.remove_suffix(right.size());
  return text;
}

}  // namespace vintrel::logic
