#pragma once
// The least display root that shows rooms, until the display root lands.
//
// LeastRoomGameDisplay has setRoom and clearRoom that show and remove a room display as the
// display root's contract says: setRoom removes the room on screen, makes the room id the
// model's current room, puts a new room display for the current room model into the registry's
// room slot and at the bottom of the display root, and sends "vintrelRoomChange" on the stage;
// clearRoom destroys the room on screen, removes it and empties the slot. Once its interface
// layers are built (before "displayReady" reaches anyone else) its menu layer is a
// LeastMenuLayer.
#include <string>

#include "platform/events.h"
#include "player/core/least/least_display.h"
#include "player/core/least/least_ui.h"

namespace vintrel::core {

// The menu layer of the least display root. Until the menu layer lands the engine's menu is
// taken to be there when the game folder holds the menu file "lib/menu.alb" (the engine's menu
// ships in it): the player interface's game operations, the rooms' exit saves among them, then
// work. Fixed when the layer is made.
class LeastMenuLayer : public LeastGameMenu {
 public:
  explicit LeastMenuLayer(bool access) : _access(access) {}
  bool allowMenuAccess() const override { return _access; }

 private:
  bool _access;
};

class LeastRoomGameDisplay : public LeastGameDisplay {
 public:
  void load() override;
  void setRoom(const std::string& roomId, const std::string& startPositionId = "") override;
  void clearRoom() override;

 private:
  void _placeMenuLayer();
  platform::Subscription _ready;
};

}  // namespace vintrel::core
