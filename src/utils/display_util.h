#pragma once
// Recurring chores on the display tree. Every operation takes null quietly.
#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace vintrel::utils {

class DisplayUtil final {
 public:
  DisplayUtil() = delete;

  // Stops the object when it is a frame-animated clip, then does the same for every child that
  // is a container, depth first, in child order. (Only stop(): frame actions already due still
  // run, unlike MovieClip::stopAll.)
  static void stopAllClips(platform::DisplayObject* object);
  // Removes the object from its parent when it has one and, when it is a container, stops all
  // its clips.
  static void clearDisplayObject(platform::DisplayObject* object);
  // A container gets its own pointer input and its children's set to the flag; another
  // interactive object only its own; any other object is left alone.
  static void setMouseEnabled(platform::DisplayObject* object, bool enabled = false);
  // "#" and six upper-case hexadecimal digits of the 24-bit colour (the number taken modulo 2^32,
  // NaN as 0).
  static std::string getHexString(double rgb);
  // Removes the object from its parent when it has one and returns it.
  static platform::DisplayObjectPtr extractChild(const platform::DisplayObjectPtr& object);
  // extractChild of the container's child with that instance name; null when there is none.
  static platform::DisplayObjectPtr extractChildByName(platform::DisplayObjectContainer* container, std::string_view name);
  // extractChild of the child at the index when 0 <= index < child count, else null.
  static platform::DisplayObjectPtr extractChildAt(platform::DisplayObjectContainer* container, int index);
};

}  // namespace vintrel::utils
