#pragma once
// The description of a verb selector's target: a plain object with `type` ("puppet" for a room
// layer, "item" for an inventory item) and `target` (the id), and for a room layer one further
// entry per attribute of its current state's `vars` element.
#include <string>

#include <pugixml.hpp>

#include "utils/value.h"

namespace vintrel::core {

class ActionProperties final {
 public:
  ActionProperties() = delete;

  static constexpr const char* TYPE_PUPPET = "puppet";
  static constexpr const char* TYPE_ITEM = "item";
  static constexpr const char* TYPE = "type";
  static constexpr const char* TARGET = "target";

  // type and target, then each attribute of `data` in document order (name to value).
  static utils::ObjectPtr create(const std::string& type, const std::string& targetId, pugi::xml_node data = {});
  // type and target both empty.
  static utils::ObjectPtr blank();
};

}  // namespace vintrel::core
