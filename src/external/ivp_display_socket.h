#pragma once
// A display container that hands the player interface to the content clips placed inside it.
// Every engine display part (VPSprite) is one, and so is every VPClip, so clips nested in clips
// find the interface too.
#include <memory>

namespace vintrel::external {

class IVintrelPlayer;

class IVPDisplaySocket {
 public:
  virtual ~IVPDisplaySocket() = default;
  // The player interface; null when this socket has none to give.
  virtual std::shared_ptr<IVintrelPlayer> vintrelPlayer() const = 0;
};

}  // namespace vintrel::external
