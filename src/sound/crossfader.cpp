/*
 * Passes playback from one active child to the next. addChild() sends the old child through
 * fadeOut(), which either retires it at once or records a listener in _fading; the fade's end then
 * leads through _onFaded() to _retire(). A child in _fading no longer follows the crossfader's
 * volume, and _waiting marks an active child held silent until the volume rises above 0.
 */
#include "sound/crossfader.h"

#include "sound/sound_object_error.h"
#include "sound/sound_object_event.h"

namespace vintrel::sound {

void Crossfader::setVolume(double value) {
  auto keep = _keepAlive();
  _volume = value;
  for (const auto& child : getChildList()) {
    if (_fading.count(child->instanceKey())) continue;  // fading out: left to its fade
    if (child == _active && _waiting) {
      if (!(value > 0)) continue;
      _waiting = false;
      if (_playing) {
        child->fadeIn(value, transitionSeconds, true);
      } else {
        // The fade must be off first: with one on, the child's setVolume() would re-aim it and not
        // set the level.
        child->haltFade();
        child->setVolume(value);
      }
      continue;
    }
    child->setVolume(value);
  }
}

void Crossfader::play() {
  auto keep = _keepAlive();
  _playing = true;
  for (const auto& child : getChildList()) {
    if (child == _active && _waiting) continue;
    child->play();
  }
}

std::shared_ptr<SoundChild> Crossfader::addChild(const std::shared_ptr<SoundChild>& child) {
  if (!child) throw SoundObjectError(SoundObjectError::INVALID_CHILD);
  if (child->destroyed()) throw SoundObjectError(SoundObjectError::DESTROYED_CHILD);
  auto keep = _keepAlive();
  // Adding the active child again would otherwise fade it out and restart it.
  if (child == _active) return child;
  if (auto old = child->parent(); old && old.get() != this) old->removeChild(child);
  SoundObjectContainer::addChild(child);
  _fading.erase(child->instanceKey());  // a child coming back while it fades out
  fadeOut();
  _active = child;
  // fadeIn() ignores a playing child, so one that comes back in mid-fade has to be stopped first.
  child->stop();
  if (_volume > 0) {
    _waiting = false;
    child->fadeIn(_volume, transitionSeconds, true);
  } else {
    // Silent and stopped until the volume is raised.
    _waiting = true;
    child->haltFade();
    child->setVolume(0);
  }
  return child;
}

std::shared_ptr<SoundChild> Crossfader::removeChild(const std::shared_ptr<SoundChild>& child) {
  if (child) {
    _fading.erase(child->instanceKey());
    if (child == _active) {
      _active.reset();
      _waiting = false;
    }
  }
  return SoundObjectContainer::removeChild(child);
}

void Crossfader::fadeOut() {
  auto keep = _keepAlive();
  auto child = _active;
  if (!child) return;
  _active.reset();
  _waiting = false;
  if (child->playing() && child->volume() > 0) {
    std::weak_ptr<SoundChild> weak = child;
    // Subscribed before the fade starts, because without timers fadeOut() sends SOUND_FADE inside
    // the call. The weak pointer keeps the child's own listener from holding the child.
    _fading[child->instanceKey()] =
        child->subscribe(SoundObjectEvent::SOUND_FADE, [this, weak](platform::Event&) {
          if (auto c = weak.lock()) _onFaded(c);
        });
    // The last argument is false because _retire() decides on destruction by
    // _garbageCollectionMode.
    child->fadeOut(transitionSeconds, true, false);
  } else {
    _retire(child);
  }
}

void Crossfader::_onFaded(const std::shared_ptr<SoundChild>& child) {
  auto keep = _keepAlive();
  // A child re-aimed by a volume change still ends its fade here: it leaves now.
  if (!_fading.count(child->instanceKey())) return;
  _retire(child);
}

void Crossfader::_retire(const std::shared_ptr<SoundChild>& child) {
  if (contains(child)) removeChild(child);
  child->stop();
  if (_garbageCollectionMode) child->destroy();
}

}  // namespace vintrel::sound
