#pragma once
// `sound`: in this order, `soundtrack1` and `soundtrack2` to the two music channels, `effect`
// played once in the effects group (with `waitForComplete` "1" or "true" the command waits for
// its end, and `playback` is then not applied; an effect that yields no sound is not waited
// for), then `playback`: "play", "stop" or "toggle" of the sound service, or "stopAll": every
// sound stops at once and the voices and effects it cuts end as ended sounds, so a line or a
// waiting `sound` goes on. Stop, resume and skip do nothing.
#include <memory>
#include <string>

#include "platform/events.h"
#include "player/control/command.h"

namespace vintrel::control {

class SoundControl final : public ProcessCommand {
 public:
  void skip() override {}
  void destroy() override;
  std::string toString() const override { return "[SoundControl]"; }

 protected:
  void _run() override;

 private:
  void _playback(std::string_view value);
  platform::Subscription _effectListener;
};

}  // namespace vintrel::control
