/*
 * Clones trees through deepCopy and overwrites values in place: assimilate adds no key, and a list
 * or object it takes over is shared with the source.
 */
#include "utils/object_util.h"

namespace vintrel::utils {

Value ObjectUtil::clone(const Value& value) { return deepCopy(value); }

ObjectPtr ObjectUtil::clone(const ObjectPtr& object) { return deepCopy(object); }

void ObjectUtil::assimilate(const ObjectPtr& target, const ObjectPtr& source) {
  if (!target || !source) return;
  for (const auto& [key, value] : *source)
    if (Value* slot = target->find(key)) *slot = value;
}

}  // namespace vintrel::utils
