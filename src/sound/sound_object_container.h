#pragma once
// A container of sound children that passes volume, mute and playback on to them.
//
// Writing the container's volume or mute sets it on every child (the container's volume
// replaces the children's). play() and stop() set the container's own playing flag and reach
// every child; hasPlayingSound() reports that flag, not the children. In garbage-collection
// mode (the default) destroying the container destroys its children.
//
// Faults raise SoundObjectError: a missing child ("Invalid SoundChild reference."), a destroyed
// one given to addChild, a child that is not held given to removeChild.
#include <memory>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "sound/sound_child.h"
#include "sound/sound_object.h"

namespace vintrel::sound {

class SoundObjectContainer : public SoundObject {
 public:
  SoundObjectContainer() = default;
  ~SoundObjectContainer() override = default;

  bool garbageCollectionMode() const { return _garbageCollectionMode; }
  void setGarbageCollectionMode(bool value) { _garbageCollectionMode = value; }

  double volume() const override { return _volume; }
  void setVolume(double value) override;
  bool mute() const override { return _mute; }
  void setMute(bool value) override;
  bool toggleMute() override;
  bool hasPlayingSound() const { return _playing; }
  void play() override;
  void stop() override;
  bool togglePlayback() override;

  bool contains(const std::shared_ptr<SoundChild>& child) const;
  // The first child whose name matches, or none.
  std::shared_ptr<SoundChild> getChildByName(const std::string& name) const;
  // A new list of all children.
  std::vector<std::shared_ptr<SoundChild>> getChildList() const { return _children; }
  std::size_t numChildren() const { return _children.size(); }
  // A new SoundChild(sound, loops, startTime) given to addChild.
  std::shared_ptr<SoundChild> addRawSound(platform::SoundBuffer::Ptr sound, int loops = 1, double startTime = 0);
  // The child leaves its old container and is held here; a child already held is returned as it is.
  virtual std::shared_ptr<SoundChild> addChild(const std::shared_ptr<SoundChild>& child);
  virtual std::shared_ptr<SoundChild> removeChild(const std::shared_ptr<SoundChild>& child);
  // Removes every child, destroying each when asked.
  void clear(bool destroyChildren = false);

 protected:
  void _destroy() override;
  std::shared_ptr<SoundObjectContainer> _self() {
    return std::static_pointer_cast<SoundObjectContainer>(shared_from_this());
  }

  std::vector<std::shared_ptr<SoundChild>> _children;
  bool _garbageCollectionMode = true;
};

}  // namespace vintrel::sound
