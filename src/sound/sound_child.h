#pragma once
// A sound clip that lives in a sound container.
//
// While it has a parent its autoReset reads off, so a child that ends inside a container keeps
// its loop count and playhead: played again, it starts from its old playhead.
#include <cstdint>
#include <memory>
#include <string>

#include "sound/sound_clip.h"

namespace vintrel::sound {

class SoundObjectContainer;

class SoundChild : public SoundClip {
 public:
  explicit SoundChild(platform::SoundBuffer::Ptr sound = nullptr, int loops = 1, double startTime = 0);
  ~SoundChild() override = default;

  static std::shared_ptr<SoundChild> create(platform::SoundBuffer::Ptr sound = nullptr, int loops = 1,
                                            double startTime = 0) {
    return std::make_shared<SoundChild>(std::move(sound), loops, startTime);
  }

  // Looked up by SoundObjectContainer::getChildByName.
  std::string name;

  // The container holding it, or none.
  std::shared_ptr<SoundObjectContainer> parent() const { return _parent.lock(); }
  // Off while it has a parent, else the sprite's setting.
  bool autoReset() const override;
  // "i" followed by a class-wide count of the children made.
  const std::string& instanceKey() const { return _instanceKey; }

 protected:
  void _destroy() override;

 private:
  friend class SoundObjectContainer;
  // A new parent while it has one: it leaves the old one first.
  void _setParent(const std::shared_ptr<SoundObjectContainer>& parent);
  void _clearParent() { _parent.reset(); }

  std::weak_ptr<SoundObjectContainer> _parent;
  std::string _instanceKey;
};

}  // namespace vintrel::sound
