/*
 * Turns the platform's stage notices into the _finit, _init and _uninit hooks, with two flags that
 * decide which of them still run.
 */
#include "player/core/base_sprite.h"

namespace vintrel::core {

void BaseSprite::destroy() { _destroyed = true; }

void BaseSprite::_removeAllChildren() {
  while (numChildren() > 0) {
    int before = numChildren();
    removeChildAt(0);
    if (numChildren() >= before) break;  // a listener put it back
  }
}

platform::ListenerId BaseSprite::listenOn(platform::EventDispatcher& target, const std::string& type,
                                          platform::EventListener fn) {
  platform::ListenerOptions options;
  std::weak_ptr<const void> self = weak_from_this();
  // The weak pointer is empty while no shared_ptr owns the object, as inside a constructor; the
  // listener is then registered without an owner.
  if (!self.expired()) {
    options.owner = self;
    options.hasOwner = true;
  }
  return target.addEventListener(type, std::move(fn), options);
}

void BaseSprite::onAddedToStage() {
  platform::Sprite::onAddedToStage();
  if (_destroyed) return;
  if (!_finitDone) {
    // Set before the call, so a hook that takes the object off the stage and puts it back does not
    // start _finit twice.
    _finitDone = true;
    _finit();
    // A hook may destroy the object or take it off the stage again.
    if (_destroyed || !platform::DisplayObject::stage()) return;
  }
  _init();
}

void BaseSprite::onRemovedFromStage() {
  platform::Sprite::onRemovedFromStage();
  if (_destroyed) return;
  _uninit();
}

}  // namespace vintrel::core
