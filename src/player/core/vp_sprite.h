#pragma once
// Base of the engine's display parts (the display root, room displays, layout manager, inventory
// slots, interface layers). Its accessors read the current registry; stage() and root() give the
// registry's stage and player root, so a part can use them before it is on the stage and
// wherever it sits in the tree (the platform's own DisplayObject::stage() still tells whether
// the object itself is on the stage). As a display socket it hands the controller, as the player
// interface, to the content clips placed under it.
#include "external/ivp_display_socket.h"
#include "player/core/base_sprite.h"
#include "player/core/framework_access.h"

namespace vintrel::core {

class VPSprite : public FrameworkAccess<BaseSprite>, public external::IVPDisplaySocket {
 public:
  VPSprite() = default;
  ~VPSprite() override = default;

  // The registry's controller as the player interface.
  std::shared_ptr<external::IVintrelPlayer> vintrelPlayer() const override;

  // Whether this object itself is on the stage (the display tree's stage, not the registry's).
  bool onStage() const { return platform::DisplayObject::stage() != nullptr; }
};

}  // namespace vintrel::core
