/*
 * Hands out the current registry's controller as a shared player interface, or null when there is
 * no registry or controller.
 */
#include "player/core/vp_sprite.h"

#include "player/core/igame_controller.h"
#include "player/registry.h"

namespace vintrel::core {

std::shared_ptr<external::IVintrelPlayer> VPSprite::vintrelPlayer() const {
  Registry* r = Registry::current();
  if (!r || !r->controllerPtr()) return nullptr;
  return std::static_pointer_cast<external::IVintrelPlayer>(r->controllerPtr());
}

}  // namespace vintrel::core
