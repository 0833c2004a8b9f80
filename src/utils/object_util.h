#pragma once
// Copying plain data trees (the game state and the records handed to the record stores).
#include "utils/value.h"

namespace vintrel::utils {

class ObjectUtil final {
 public:
  ObjectUtil() = delete;

  // A deep copy of a tree of plain data: the copy shares no list or object with the source. A
  // sub-object that the source holds twice is copied twice, so changing one place of the copy
  // changes neither the source nor the other place.
  static Value clone(const Value& value);
  static ObjectPtr clone(const ObjectPtr& object);

  // For each key of `source` that `target` already has, target's value becomes source's.
  static void assimilate(const ObjectPtr& target, const ObjectPtr& source);
};

}  // namespace vintrel::utils
