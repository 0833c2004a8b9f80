#pragma once
// The record a menu list shows in one row: a label (rich text), a value and a key.
//
// Saved games are named after the Spanish room name (or "Autoguardado") followed by "<br>" and
// the date; when the item is made for the English menu, the room names inside the label are
// turned into English (the stored name never changes, only the label the list shows).
#include <string>

namespace vintrel::menu {

class ListItem final {
 public:
  // language "en" exactly: the label goes through englishRoomNames.
  explicit ListItem(std::string label = "", std::string value = "", std::string key = "",
                    const std::string& language = "");

  const std::string& label() const { return label_; }
  const std::string& value() const { return value_; }
  const std::string& key() const { return key_; }

  // Replaces the first occurrence of each Spanish room name, in the table's order,
  // case-sensitively; the replacements are inserted as they stand.
  static std::string englishRoomNames(std::string label);

 private:
  std::string label_, value_, key_;
};

}  // namespace vintrel::menu
