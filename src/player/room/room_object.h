#pragma once
// The base of the parts of a room display (its layer displays and its float container): each
// knows the room display that owns it, from its construction until it is destroyed.
#include "player/core/vp_sprite.h"

namespace vintrel::room {

class RoomDisplay;

class RoomObject : public core::VPSprite {
 public:
  explicit RoomObject(RoomDisplay* room) : _parentRoom(room) {}
  ~RoomObject() override = default;

  // Null once destroyed.
  RoomDisplay* parentRoom() const { return _parentRoom; }
  void destroy() override {
    _parentRoom = nullptr;
    core::VPSprite::destroy();
  }

  // The display root's design size; 1280 by 752 without a display root.
  static int displayWidth();
  static int displayHeight();

 private:
  RoomDisplay* _parentRoom;
};

}  // namespace vintrel::room
