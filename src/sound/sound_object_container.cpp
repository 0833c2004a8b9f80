/*
 * Keeps children in the order they were added and fans volume, mute and playback out to them. Each
 * fan-out loop walks a copy of the list, so a child's handlers may add or remove children
 * meanwhile. Children are matched by instanceKey(), and the list and a child's parent link change
 * together on joining and leaving.
 */
#include "sound/sound_object_container.h"

#include <algorithm>

#include "sound/sound_object_error.h"

namespace vintrel::sound {

void SoundObjectContainer::setVolume(double value) {
  _volume = value;
  for (const auto& child : getChildList()) child->setVolume(value);
}

void SoundObjectContainer::setMute(bool value) {
  _mute = value;
  for (const auto& child : getChildList()) child->setMute(value);
}

bool SoundObjectContainer::toggleMute() {
  setMute(!_mute);
  return _mute;
}

void SoundObjectContainer::play() {
  auto keep = _keepAlive();
  _playing = true;
  for (const auto& child : getChildList()) child->play();
}

void SoundObjectContainer::stop() {
  auto keep = _keepAlive();
  _playing = false;
  for (const auto& child : getChildList()) child->stop();
}

bool SoundObjectContainer::togglePlayback() {
  // The virtual play() or stop() sets the flag again to the same value, so flipping it first does
  // no harm.
  _playing = !_playing;
  if (_playing) play();
  else stop();
  return _playing;
}

bool SoundObjectContainer::contains(const std::shared_ptr<SoundChild>& child) const {
  if (!child) return false;
  return std::any_of(_children.begin(), _children.end(),
                     [&](const auto& c) { return c->instanceKey() == child->instanceKey(); });
}

std::shared_ptr<SoundChild> SoundObjectContainer::getChildByName(const std::string& name) const {
  for (const auto& c : _children)
    if (c->name == name) return c;
  return nullptr;
}

std::shared_ptr<SoundChild> SoundObjectContainer::addRawSound(platform::SoundBuffer::Ptr sound, int loops,
                                                              double startTime) {
  return addChild(SoundChild::create(std::move(sound), loops, startTime));
}

std::shared_ptr<SoundChild> SoundObjectContainer::addChild(const std::shared_ptr<SoundChild>& child) {
  if (!child) throw SoundObjectError(SoundObjectError::INVALID_CHILD);
  if (child->destroyed()) throw SoundObjectError(SoundObjectError::DESTROYED_CHILD);
  if (contains(child)) return child;
  // _self() throws when no std::shared_ptr holds the container; as this comes before the push, the
  // list is then unchanged.
  child->_setParent(_self());
  _children.push_back(child);
  return child;
}

std::shared_ptr<SoundChild> SoundObjectContainer::removeChild(const std::shared_ptr<SoundChild>& child) {
  if (!child) throw SoundObjectError(SoundObjectError::INVALID_CHILD);
  auto it = std::find_if(_children.begin(), _children.end(),
                         [&](const auto& c) { return c->instanceKey() == child->instanceKey(); });
  if (it == _children.end()) throw SoundObjectError(SoundObjectError::NOT_A_CHILD);
  // This copy keeps the child alive once the list's own reference is erased.
  auto held = *it;
  _children.erase(it);
  held->_clearParent();
  return held;
}

void SoundObjectContainer::clear(bool destroyChildren) {
  auto keep = _keepAlive();
  for (const auto& child : getChildList()) {
    // Destroying an earlier child may already have taken this one out, and removeChild() would
    // throw for it.
    if (contains(child)) removeChild(child);
    if (destroyChildren) child->destroy();
  }
}

void SoundObjectContainer::_destroy() {
  // With garbage-collection mode off the children are still removed, just not destroyed.
  clear(_garbageCollectionMode);
  SoundObject::_destroy();
}

}  // namespace vintrel::sound
