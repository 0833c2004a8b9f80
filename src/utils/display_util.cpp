/*
 * Edits the display tree: stops clips down a subtree, detaches objects from their parents and
 * switches pointer input, with a colour formatter beside these. The lookups by name and by index
 * both end in extractChild, while clearDisplayObject detaches first and then hands containers to
 * stopAllClips. No state is kept here between calls; the changes are made to the tree itself.
 */
#include "utils/display_util.h"

#include <cstdio>

#include "platform/movie_clip.h"
#include "utils/convert.h"

namespace vintrel::utils {

using platform::DisplayObject;
using platform::DisplayObjectContainer;
using platform::DisplayObjectPtr;

void DisplayUtil::stopAllClips(DisplayObject* object) {
  if (!object) return;
  if (auto* clip = dynamic_cast<platform::MovieClip*>(object)) clip->stop();
  // This check is what makes the static_cast below valid.
  if (!object->isContainer()) return;
  // A copy: stopping a clip never changes the children, but a listener might.
  auto children = static_cast<DisplayObjectContainer*>(object)->children();
  for (const auto& child : children)
    if (child->isContainer()) stopAllClips(child.get());
}

void DisplayUtil::clearDisplayObject(DisplayObject* object) {
  if (!object) return;
  // Keeps the object alive while its parent lets it go (null for an object not held by a pointer).
  auto keep = object->weak_from_this().lock();
  if (DisplayObjectContainer* parent = object->parent()) parent->removeChild(object);
  if (object->isContainer()) stopAllClips(object);
}

void DisplayUtil::setMouseEnabled(DisplayObject* object, bool enabled) {
  if (!object) return;
  if (object->isContainer()) {
    object->setMouseEnabled(enabled);
    static_cast<DisplayObjectContainer*>(object)->setMouseChildren(enabled);
  } else if (object->isInteractive()) {
    object->setMouseEnabled(enabled);
  }
}

std::string DisplayUtil::getHexString(double rgb) {
  // The mask drops everything above the low 24 bits: -1 wraps to 0xFFFFFFFF and gives "#FFFFFF",
  // and 255 gives "#0000FF".
  std::uint32_t v = toUint32(rgb) & 0xFFFFFFu;
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return buf;
}

DisplayObjectPtr DisplayUtil::extractChild(const DisplayObjectPtr& object) {
  if (!object) return nullptr;
  if (DisplayObjectContainer* parent = object->parent()) parent->removeChild(object.get());
  return object;
}

DisplayObjectPtr DisplayUtil::extractChildByName(DisplayObjectContainer* container, std::string_view name) {
  if (!container) return nullptr;
  return extractChild(container->getChildByName(name));
}

DisplayObjectPtr DisplayUtil::extractChildAt(DisplayObjectContainer* container, int index) {
  // The range check comes first, so getChildAt only sees an existing index: with 3 children, 2
  // passes and 3 gives null.
  if (!container || index < 0 || index >= container->numChildren()) return nullptr;
  return extractChild(container->getChildAt(index));
}

}  // namespace vintrel::utils
