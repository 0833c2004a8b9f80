#pragma once
// Base of the engine's non-visual objects: an event dispatcher whose accessors read the current
// registry (the services, models, commands and targeting derive from it).
#include "platform/events.h"
#include "player/core/framework_access.h"

namespace vintrel::core {

class VPDispatcher : public FrameworkAccess<platform::EventDispatcher> {
 public:
  VPDispatcher() = default;
  ~VPDispatcher() override = default;

 protected:
  // A listener on another object that is dropped once this object is gone, so the handler may
  // capture `this`. Only for objects held by std::shared_ptr.
  platform::ListenerId listenOn(platform::EventDispatcher& target, const std::string& type, platform::EventListener fn);
};

}  // namespace vintrel::core
