#pragma once
// Reading attributes of data-file elements into flags and typed record fields, by the one rule
// that every model parser and script command shares: "1" and "true" are true, an empty or
// missing flag takes its default, numbers follow the conversions module.
#include <pugixml.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vintrel::utils {

// A reference to one typed field of a record. A bool field takes the flag rule; double, int32
// and uint32 fields the attribute text conversion; a string field the text itself.
using AttributeFieldRef = std::variant<bool*, double*, std::int32_t*, std::uint32_t*, std::string*>;

// A table from attribute names to the record fields they fill. The table references its fields;
// it must not outlive the record.
//   AttributeFields fields{{"id", &id}, {"visible", &visible}, {"x", &x}, {"color", &color}};
class AttributeFields {
 public:
  AttributeFields() = default;
  AttributeFields(std::initializer_list<std::pair<std::string_view, AttributeFieldRef>> fields);

  // Adds (or rebinds) a field.
  AttributeFields& add(std::string_view name, AttributeFieldRef field);
  // The field of that name, or nullptr.
  const AttributeFieldRef* find(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  std::size_t size() const { return fields_.size(); }

 private:
  std::vector<std::pair<std::string, AttributeFieldRef>> fields_;
};

class XmlUtil {
 public:
  XmlUtil() = delete;

  // No value or the empty text gives defaultValue; otherwise true exactly for "1" and "true".
  static bool parseBoolean(std::string_view value, bool defaultValue = false);
  static bool parseBoolean(const std::optional<std::string_view>& value, bool defaultValue = false);
  static bool parseBoolean(const std::string& value, bool defaultValue = false);
  static bool parseBoolean(const char* value, bool defaultValue = false);  // null: no value

  // True when the element carries an attribute of that name, whatever its value (also empty);
  // false for a null node or a node that is not an element.
  static bool hasAttribute(pugi::xml_node node, std::string_view name);

  // The attribute's text, or nullopt when the element has none of that name (an empty attribute
  // is an empty view). The view lives as long as the attribute is unchanged.
  static std::optional<std::string_view> attribute(pugi::xml_node node, std::string_view name);
  // The attribute's text, "" when absent.
  static std::string_view attributeText(pugi::xml_node node, std::string_view name);

  // One attribute read by the attribute rules: a flag (empty or absent gives the default), a real
  // (absent or empty gives 0, no number NaN), a 32-bit integer, an unsigned 32-bit number
  // (colours; "0xFFFFFF" is 16777215, "#FFFFFF" 0).
  static bool readFlag(pugi::xml_node node, std::string_view name, bool defaultValue = false);
  static double readNumber(pugi::xml_node node, std::string_view name);
  static std::int32_t readInt32(pugi::xml_node node, std::string_view name);
  static std::uint32_t readUint32(pugi::xml_node node, std::string_view name);

  // The attribute rule: for each attribute of the element in document order, an attribute whose
  // name is not in the constraint is skipped (the constraint is the field table itself when none
  // is given, and a name must always also be in the table to be taken); a bool field becomes
  // parseBoolean(text, false), so a present empty attribute sets it to false; other fields take
  // the attribute text conversion. Fields without an attribute keep their values. A later
  // attribute of the same name wins. Gives the number of fields set.
  static std::size_t parseAttributes(pugi::xml_node node, const AttributeFields& fields);
  static std::size_t parseAttributes(pugi::xml_node node, const AttributeFields& fields,
                                     std::span<const std::string_view> constraint);
  static std::size_t parseAttributes(pugi::xml_node node, const AttributeFields& fields,
                                     std::initializer_list<std::string_view> constraint);
  static std::size_t parseAttributes(pugi::xml_node node, const AttributeFields& fields,
                                     const std::vector<std::string>& constraint);

  // Assigns one attribute text to a field by the rule above (used by parseAttributes; also for
  // commands that pick their own attribute names).
  static void assignField(const AttributeFieldRef& field, std::string_view text);

  // Every attribute of the element as (name, text) in document order, unconverted.
  static std::vector<std::pair<std::string, std::string>> parseObject(pugi::xml_node node);
};

}  // namespace vintrel::utils
