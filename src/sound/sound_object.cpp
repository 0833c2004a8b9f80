/*
 * Runs the clean-up hook at most once and sends events, holding a shared object alive through
 * both.
 */
#include "sound/sound_object.h"

#include "sound/sound_object_event.h"

namespace vintrel::sound {

void SoundObject::destroy() {
  if (_destroyed) return;
  _destroyed = true;
  auto keep = _keepAlive();
  _destroy();
}

void SoundObject::_send(const char* type) {
  auto keep = _keepAlive();
  SoundObjectEvent e(type);
  dispatchEvent(e);
}

}  // namespace vintrel::sound
