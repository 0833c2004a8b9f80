/*
 * Puts an on/off switch in front of the container's volume, mute and playback. While a switch is
 * off, a write changes just the group's stored value; turning it on pushes that stored value to
 * the children through the matching apply method, so changes made in between are caught up at
 * once. Turning a switch off leaves the children as they are.
 */
#include "sound/sound_group_control.h"

namespace vintrel::sound {

void SoundGroupControl::setGroupVolume(bool value) {
  _groupVolume = value;
  if (value) applyVolume();
}

void SoundGroupControl::setGroupMute(bool value) {
  _groupMute = value;
  if (value) applyMute();
}

void SoundGroupControl::setGroupPlayback(bool value) {
  _groupPlayback = value;
  if (value) applyPlayback();
}

void SoundGroupControl::setVolume(double value) {
  if (_groupVolume) SoundObjectContainer::setVolume(value);
  else _volume = value;
}

void SoundGroupControl::applyVolume() {
  for (const auto& child : getChildList()) child->setVolume(_volume);
}

void SoundGroupControl::setMute(bool value) {
  if (_groupMute) SoundObjectContainer::setMute(value);
  else _mute = value;
}

void SoundGroupControl::applyMute() {
  for (const auto& child : getChildList()) child->setMute(_mute);
}

void SoundGroupControl::play() {
  if (_groupPlayback) SoundObjectContainer::play();
  else _playing = true;
}

void SoundGroupControl::stop() {
  if (_groupPlayback) SoundObjectContainer::stop();
  else _playing = false;
}

void SoundGroupControl::playAllSounds() { SoundObjectContainer::play(); }

void SoundGroupControl::stopAllSounds() { SoundObjectContainer::stop(); }

// The group is held through the loop because a child's call may drop its last outside reference
// while _playing is still being read.
void SoundGroupControl::applyPlayback() {
  auto keep = _keepAlive();
  for (const auto& child : getChildList()) {
    if (_playing) child->play();
    else child->stop();
  }
}

std::shared_ptr<SoundChild> SoundGroupControl::addChild(const std::shared_ptr<SoundChild>& child) {
  // The base throws for a null or destroyed child, so the calls below have a usable one. A child
  // already held is not added twice, but it still takes the group's values again.
  SoundObjectContainer::addChild(child);
  if (_groupVolume) child->setVolume(_volume);
  if (_groupMute) child->setMute(_mute);
  if (_groupPlayback) {
    if (_playing) child->play();
    else child->stop();
  }
  return child;
}

}  // namespace vintrel::sound
