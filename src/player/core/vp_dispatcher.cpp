/*
 * Registers a handler on another dispatcher with this object's weak reference as owner; an object
 * no shared_ptr holds registers the handler without an owner.
 */
#include "player/core/vp_dispatcher.h"

namespace vintrel::core {

platform::ListenerId VPDispatcher::listenOn(platform::EventDispatcher& target, const std::string& type,
                                        platform::EventListener fn) {
  platform::ListenerOptions options;
  std::weak_ptr<const void> self = weak_from_this();
  if (!self.expired()) {
    options.owner = self;
    options.hasOwner = true;
  }
  return target.addEventListener(type, std::move(fn), options);
}

}  // namespace vintrel::core
