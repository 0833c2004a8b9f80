#pragma once
// The display root as the registry offers it. The player root adds it as its child when it
// reports "displayReady" (a DisplayEvent on itself); it is also the object on which the room
// being shown reports "roomDisplayReady".
#include <string>

#include "player/core/vp_sprite.h"

namespace vintrel::core {

class IGameDisplay : public VPSprite {
 public:
  static constexpr const char* DISPLAY_READY = "displayReady";

  ~IGameDisplay() override = default;

  // Takes the design size from the global file, adds the curtain (shown, opaque), loads the
  // global libraries with "lib/ui.alb" and "lib/menu.alb" (and the voice libraries when voices
  // are available) in one load, builds and registers the interface layers and sends
  // "displayReady".
  virtual void load() = 0;
  // Destroys the room shown so far, makes roomId the model's current room, puts a new room
  // display at the bottom of the display, registers it and sends "vintrelRoomChange" on the stage.
  virtual void setRoom(const std::string& roomId, const std::string& startPositionId = "") = 0;
  // Destroys the room display on screen (its exit save and cleanup script) and empties the
  // registry's room slot; nothing without one.
  virtual void clearRoom() = 0;
  // Applies the centred mode whatever is asked and stores "center" in the settings record.
  virtual void setFullScreenMode(const std::string& mode) = 0;
  // Sets the stage render quality for "best" or "medium"; other values change nothing.
  virtual void setGraphicsQuality(const std::string& quality) = 0;
  // The design size: 1024 by 768 until load() sets the game's.
  virtual int displayWidth() const = 0;
  virtual int displayHeight() const = 0;
  // Pointer input of every child of the display root (room, layouts and interface layers).
  virtual void setMouseChildren(bool enabled) = 0;
};

}  // namespace vintrel::core
