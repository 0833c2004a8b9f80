/*
 * Gives a clip a key of its own and a weak link to its container, and keeps both sides in
 * agreement: a new parent or destruction first takes the child out of the container that holds it.
 */
#include "sound/sound_child.h"

#include "sound/sound_object_container.h"

namespace vintrel::sound {

namespace {
std::uint64_t g_childCount = 0;
}

SoundChild::SoundChild(platform::SoundBuffer::Ptr sound, int loops, double startTime)
    : SoundClip(std::move(sound), loops, startTime), _instanceKey("i" + std::to_string(g_childCount++)) {}

bool SoundChild::autoReset() const { return _parent.expired() ? SoundSprite::autoReset() : false; }

void SoundChild::_setParent(const std::shared_ptr<SoundObjectContainer>& parent) {
  auto old = _parent.lock();
  if (old && old != parent) {
    auto self = std::static_pointer_cast<SoundChild>(shared_from_this());
    // contains() is tested so that a container that has already let the child go is not asked
    // again.
    if (old->contains(self)) old->removeChild(self);
  }
  _parent = parent;
}

void SoundChild::_destroy() {
  if (auto p = _parent.lock()) {
    auto self = std::static_pointer_cast<SoundChild>(shared_from_this());
    if (p->contains(self)) p->removeChild(self);
    _parent.reset();
  }
  SoundClip::_destroy();
}

}  // namespace vintrel::sound
