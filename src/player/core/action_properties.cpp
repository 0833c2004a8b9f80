/*
 * Builds the target description in one pass, the two fixed entries first.
 */
#include "player/core/action_properties.h"

namespace vintrel::core {

utils::ObjectPtr ActionProperties::create(const std::string& type, const std::string& targetId, pugi::xml_node data) {
  auto props = utils::makeObject();
  props->set(TYPE, type);
  props->set(TARGET, targetId);
  // The default empty node is not an element, so blank() and calls without data stop after the two
  // fixed entries.
  if (data.type() == pugi::node_element)
    for (pugi::xml_attribute a : data.attributes()) props->set(a.name(), std::string(a.value()));
  return props;
}

utils::ObjectPtr ActionProperties::blank() { return create("", ""); }

}  // namespace vintrel::core
