#pragma once
// An inventory slot that a content clip can place in its own display (handed out new at each
// call of the player interface's getInventorySlot).
#include <memory>
#include <string>

namespace vintrel::platform {
class DisplayObject;
}

namespace vintrel::external {

class IVPInventorySlot {
 public:
  virtual ~IVPInventorySlot() = default;
  // Shows that inventory item in the slot (its clip at its first frame); the slot is visible only
  // while it holds an item.
  virtual void loadItem(const std::string& itemId) = 0;
  // Empties the slot and hides it.
  virtual void clear() = 0;
  // Releases the slot's listeners and display.
  virtual void destroy() = 0;
  // The slot's display object, for the clip to add to its own display.
  virtual std::shared_ptr<platform::DisplayObject> displayObject() = 0;
};

}  // namespace vintrel::external
