#pragma once
// The sound service: two crossfading music channels, voice lines and effects.
#include <memory>
#include <string>

#include "player/core/vp_dispatcher.h"

namespace vintrel::sound {
class ISoundObject;
}

namespace vintrel::core {

class IGameSound : public VPDispatcher {
 public:
  ~IGameSound() override = default;

  // In declared order.
  // Follows the model's volumes and starts playing.
  virtual void load() = 0;
  // Plays (stops) both channels, the voices and the effects.
  virtual void play() = 0;
  virtual void stop() = 0;
  virtual void stopFX() = 0;
  virtual void playFX() = 0;
  virtual void toggle() = 0;
  // The address of the channel's tune, "" when none; writing it changes the tune.
  virtual std::string channel1() const = 0;
  virtual void setChannel1(const std::string& address) = 0;
  virtual std::string channel2() const = 0;
  virtual void setChannel2(const std::string& address) = 0;
  // The playing line or effect; null when the address yields no sound.
  virtual std::shared_ptr<sound::ISoundObject> playVoice(const std::string& address) = 0;
  virtual std::shared_ptr<sound::ISoundObject> playSound(const std::string& address) = 0;
};

}  // namespace vintrel::core
