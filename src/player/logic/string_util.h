#pragma once
// The text operations of the logic language: space removal outside quotes, the pairing of
// openers and closers, and the trimming of one enclosing character pair.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vintrel::logic {

// A token found by the pairing rule: [begin, end) spans the opener, the inside and the closer.
struct Enclosure {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t length() const { return end - begin; }
};

class StringUtil {
 public:
  // Every space (U+0020) outside single quotes removed. Each quote toggles the quoted state and
  // stays; tabs and line breaks stay.
  static std::string removeWhitespace(std::string_view text);

  // The first token that opens with `opener` and ends with its matching `closer` (both one or
  // more characters): the first opener, then the first closer after it; every further opener
  // found before the current closer moves the closer on to the next one. None when there is no
  // opener or a closer runs out.
  static std::optional<Enclosure> getEnclosureToken(std::string_view text, std::string_view opener,
                                                    std::string_view closer);

  // The text without one leading `left` and one trailing `right`, where present.
  static std::string_view trim(std::string_view text, std::string_view left, std::string_view right);
};

}  // namespace vintrel::logic
