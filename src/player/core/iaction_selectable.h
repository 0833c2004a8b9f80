#pragma once
// What the verb selector acts on: room layers and inventory slots.
#include "utils/value.h"

namespace vintrel::core {

class IActionSelectable {
 public:
  virtual ~IActionSelectable() = default;
  // The target's action properties (ActionProperties).
  virtual utils::ObjectPtr actionProps() const = 0;
  // Makes verb index the pending verb while the target holds the selector's focus.
  virtual void setAction(int index) = 0;
  virtual void clearAction(bool releaseFocus = false) = 0;
};

}  // namespace vintrel::core
