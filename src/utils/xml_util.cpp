/*
 * Turns the attributes of a pugixml element into flags, numbers and strings, one at a time or in
 * bulk through a table of names and field pointers. Single reads go through attribute(), whose
 * optional keeps an absent attribute apart from an empty one; the numeric reads give up that
 * difference and pass on an empty view. Bulk reads share applyAttributes, which walks the element,
 * looks each name up in the table and hands the text to assignField, where the pointer type held
 * in the variant picks the conversion.
 */
#include "utils/xml_util.h"

#include <algorithm>
#include <type_traits>

#include "utils/convert.h"

namespace vintrel::utils {

AttributeFields::AttributeFields(std::initializer_list<std::pair<std::string_view, AttributeFieldRef>> fields) {
  fields_.reserve(fields.size());
  // Goes through add, so a name listed twice keeps one entry bound to the last field: {"x", &a},
  // {"x", &b} gives size 1 and fills b.
  for (const auto& [name, field] : fields) add(name, field);
}

AttributeFields& AttributeFields::add(std::string_view name, AttributeFieldRef field) {
  for (auto& entry : fields_) {
    if (entry.first == name) {
      // Rebinding in place keeps names unique, which find relies on when it returns the first
      // match.
      entry.second = field;
      return *this;
    }
  }
  fields_.emplace_back(std::string(name), field);
  return *this;
}

const AttributeFieldRef* AttributeFields::find(std::string_view name) const {
  for (const auto& entry : fields_) {
    // Points into the vector, so a later add that grows the table invalidates it.
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

bool XmlUtil::parseBoolean(std::string_view value, bool defaultValue) {
  return utils::readFlag(value, defaultValue);
}

bool XmlUtil::parseBoolean(const std::optional<std::string_view>& value, bool defaultValue) {
  return value ? utils::readFlag(*value, defaultValue) : defaultValue;
}

bool XmlUtil::parseBoolean(const std::string& value, bool defaultValue) {
  return utils::readFlag(std::string_view(value), defaultValue);
}

bool XmlUtil::parseBoolean(const char* value, bool defaultValue) {
  // The null test has to come first: building a string_view from a null pointer is undefined.
  return value ? utils::readFlag(std::string_view(value), defaultValue) : defaultValue;
}

std::optional<std::string_view> XmlUtil::attribute(pugi::xml_node node, std::string_view name) {
  // pugixml lets a declaration node carry attributes too; this keeps the lookup to elements.
  if (node.type() != pugi::node_element) return std::nullopt;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    // The first attribute of a name wins here, while parseAttributes lets the last one win: for
    // x="1" x="2" this gives "1", the field ends as 2.
    if (name == a.name()) return std::string_view(a.value());
  }
  return std::nullopt;
}

bool XmlUtil::hasAttribute(pugi::xml_node node, std::string_view name) {
  return attribute(node, name).has_value();
}

std::string_view XmlUtil::attributeText(pugi::xml_node node, std::string_view name) {
  return attribute(node, name).value_or(std::string_view());
}

bool XmlUtil::readFlag(pugi::xml_node node, std::string_view name, bool defaultValue) {
  return utils::readFlag(attribute(node, name), defaultValue);
}

double XmlUtil::readNumber(pugi::xml_node node, std::string_view name) {
  return utils::readNumber(attributeText(node, name));
}

std::int32_t XmlUtil::readInt32(pugi::xml_node node, std::string_view name) {
  return utils::readInt32(attributeText(node, name));
}

std::uint32_t XmlUtil::readUint32(pugi::xml_node node, std::string_view name) {
  return utils::readUint32(attributeText(node, name));
}

void XmlUtil::assignField(const AttributeFieldRef& field, std::string_view text) {
  std::visit(
      [text](auto* target) {
        using T = std::remove_pointer_t<decltype(target)>;
        // A null pointer in the table is skipped here, yet applyAttributes still counts the
        // attribute.
        if (!target) return;
        // Chosen at compile time per variant alternative. A new field type needs its own branch,
        // or it lands in the string branch and must have a matching assign.
        if constexpr (std::is_same_v<T, bool>) {
          *target = utils::readFlag(text, false);
        } else if constexpr (std::is_same_v<T, double>) {
          *target = utils::readNumber(text);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          *target = utils::readInt32(text);
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
          *target = utils::readUint32(text);
        } else {
          // Copies the characters, so the field does not depend on the document's lifetime.
          target->assign(text.data(), text.size());
        }
      },
      field);
}

namespace {

template <typename Accept>
std::size_t applyAttributes(pugi::xml_node node, const AttributeFields& fields, Accept accept) {
  if (node.type() != pugi::node_element) return 0;
  std::size_t count = 0;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    if (!accept(name)) continue;
    const AttributeFieldRef* field = fields.find(name);
    if (!field) continue;
    XmlUtil::assignField(*field, a.value());
    ++count;
  }
  return count;
}

}  // namespace

std::size_t XmlUtil::parseAttributes(pugi::xml_node node, const AttributeFields& fields) {
  return applyAttributes(node, fields, [](std::string_view) { return true; });
}

std::size_t XmlUtil::parseAttributes(pugi::xml_node node, const AttributeFields& fields,
                                     std::span<const std::string_view> constraint) {
  // An empty constraint accepts no name and gives 0, unlike the overload without one.
  return applyAttributes(node, fields, [constraint](std::string_view name) {
    return std::find(constraint.begin(), constraint.end(), name) != constraint.end();
  });
}

std::size_t XmlUtil::parseAttributes(pugi::xml_node node, const AttributeFields& fields,
                                     std::initializer_list<std::string_view> constraint) {
  return parseAttributes(node, fields, std::span<const std::string_view>(constraint.begin(), constraint.size()));
}

std::size_t XmlUtil::parseAttributes(pugi::xml_node node, const AttributeFields& fields,
                                     const std::vector<std::string>& constraint) {
  // Capturing by reference is enough because the lambda is used only during this call.
  return applyAttributes(node, fields, [&constraint](std::string_view name) {
    return std::find(constraint.begin(), constraint.end(), name) != constraint.end();
  });
}

std::vector<std::pair<std::string, std::string>> XmlUtil::parseObject(pugi::xml_node node) {
  std::vector<std::pair<std::string, std::string>> out;
  if (node.type() != pugi::node_element) return out;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    // Repeated names are kept as separate pairs.
    out.emplace_back(a.name(), a.value());
  }
  return out;
}

}  // namespace vintrel::utils
