/*
 * Answers the design size of the current registry's display root, axis by axis, with 1280 or 752
 * standing in while there is no registry, no display or no positive size.
 */
#include "player/room/room_object.h"

#include "player/core/igame_display.h"
#include "player/registry.h"

namespace vintrel::room {

namespace {
core::IGameDisplay* displayRoot() {
  Registry* reg = Registry::current();
  return reg ? reg->display() : nullptr;
}
}  // namespace

int RoomObject::displayWidth() {
  core::IGameDisplay* d = displayRoot();
  return d && d->displayWidth() > 0 ? d->displayWidth() : 1280;
}

int RoomObject::displayHeight() {
  core::IGameDisplay* d = displayRoot();
  return d && d->displayHeight() > 0 ? d->displayHeight() : 752;
}

}  // namespace vintrel::room
