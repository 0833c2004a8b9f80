// State shared by the channels of every sound back end.
#include <algorithm>

#include "platform/sound.h"

namespace vintrel::platform {

double SoundChannel::sanitizeGain(double gain) {
  if (!(gain > 0)) return 0.0;  // NaN, zero and negatives
  return std::min(gain, kMaxGain);
}

SoundChannel::SoundChannel(SoundBuffer::Ptr buffer, double offsetMs, double gain, int loops, bool started)
    : buffer_(buffer ? std::move(buffer) : SoundBuffer::silent()),
      offsetMs_(0),
      gain_(sanitizeGain(gain)),
      loops_(loops),
      started_(started) {
  double len = buffer_->lengthMs();
  offsetMs_ = offsetMs > 0 ? std::min(offsetMs, len) : 0.0;  // NaN and negatives start at 0
}

Subscription SoundChannel::onEnd(std::function<void()> fn) {
  return subscribe(kCompleteEvent, [fn = std::move(fn)](Event&) {
    if (fn) fn();
  });
}

void SoundChannel::deliverEnd() {
  if (state_ != State::Finishing) return;
  state_ = State::Ended;
  dispatchEvent(kCompleteEvent);
}

}  // namespace vintrel::platform
