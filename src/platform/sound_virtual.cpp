// The virtual sound back end: no output, playheads on the platform clock.
#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/trace.h"

namespace vintrel::platform {

namespace {
// Declared ahead because Core keeps a list of channels, while the channel's inline methods call
// into a complete Core.
class VirtualChannel;
}

struct VirtualSoundBackend::Core {
  // Held by reference, so the clock has to outlive the back end.
  Clock& clock;
  // 0 means no limit.
  std::size_t maxChannels;
  bool paused = false;
  double pausedAt = 0;
  double master = 1.0;
  std::vector<std::shared_ptr<VirtualChannel>> active;

  Core(Clock& c, std::size_t max) : clock(c), maxChannels(max) {}
  // The clock as the channels see it: it stands still while the back end is paused.
  double now() const { return paused ? pausedAt : clock.nowMs(); }
  void remove(const VirtualChannel* ch);
};

namespace {

class VirtualChannel : public SoundChannel {
 public:
  VirtualChannel(std::weak_ptr<VirtualSoundBackend::Core> core, SoundBuffer::Ptr buffer, double offsetMs,
                 double gain, int loops, bool started, double startMs)
      : SoundChannel(std::move(buffer), offsetMs, gain, loops, started), core_(std::move(core)), startMs_(startMs) {
    // Until the sound has played, and for one that never started, position() reports the start
    // offset.
    frozen_ = offsetMs_;
  }

  void setGain(double gain) override { gain_ = sanitizeGain(gain); }

  double position() const override {
    // Once a channel is no longer Playing the clock is ignored, so a stopped position stays put.
    if (state_ != State::Playing || !started_) return frozen_;
    auto core = core_.lock();
    if (!core) return frozen_;
    double e = elapsed(*core);
    if (hasEnd() && e >= totalMs()) return lengthMs();
    return positionAt(e);
  }

  void stop() override {
    if (state_ != State::Playing && state_ != State::Finishing) return;
    // Read the position before changing the state: position() follows the clock only while the
    // state is Playing.
    frozen_ = position();
    state_ = State::Stopped;
    if (auto core = core_.lock()) core->remove(this);
  }

  // Back-end side.
  bool reachedEnd(const VirtualSoundBackend::Core& core) const {
    // A channel that could not start counts as ended at once, so the next poll() sends its end
    // notice like any other.
    if (!started_) return true;
    return hasEnd() && elapsed(core) >= totalMs();
  }
  void finish() {
    frozen_ = started_ ? lengthMs() : offsetMs_;
    state_ = State::Finishing;
  }
  void halt() {  // the back end goes away: silence without a notice
    frozen_ = position();
    state_ = State::Stopped;
  }
  void notify() { deliverEnd(); }
  bool owesEnd() const { return awaitingEnd(); }
  void shiftStart(double ms) { startMs_ += ms; }

 private:
  bool hasEnd() const { return loops_ > 0; }
  double elapsed(const VirtualSoundBackend::Core& core) const { return std::max(0.0, core.now() - startMs_); }
  // The first pass runs from the offset and later passes from zero. With 1000 ms of sound, offset
  // 200 and 3 loops this is 800 + 2000 = 2800 ms.
  double totalMs() const {
    double len = lengthMs();
    return (len - offsetMs_) + static_cast<double>(loops_ - 1) * len;
  }
  double positionAt(double e) const {
    double len = lengthMs();
    double first = len - offsetMs_;
    if (e < first) return offsetMs_ + e;
    // An empty length would make fmod divide by zero.
    if (len <= 0) return 0;
    return std::fmod(e - first, len);
  }

  // Weak, because the core's active list owns the channels; a strong pointer here would form a
  // cycle.
  std::weak_ptr<VirtualSoundBackend::Core> core_;
  double startMs_;
  double frozen_ = 0;
};

}  // namespace

void VirtualSoundBackend::Core::remove(const VirtualChannel* ch) {
  auto it = std::find_if(active.begin(), active.end(), [ch](const auto& p) { return p.get() == ch; });
  if (it != active.end()) active.erase(it);
}

VirtualSoundBackend::VirtualSoundBackend(Clock& clock, std::size_t maxChannels)
    : core_(std::make_shared<Core>(clock, maxChannels)) {}

VirtualSoundBackend::~VirtualSoundBackend() {
  // The list is emptied first, then each channel freezes its position while the core can still be
  // locked.
  auto channels = std::move(core_->active);
  for (auto& ch : channels) ch->halt();
}

std::shared_ptr<SoundChannel> VirtualSoundBackend::play(const SoundBuffer::Ptr& buffer, double startOffsetMs,
                                                        double gain, int loops) {
  bool canStart = true;
  if (!buffer || buffer->empty()) {
    Trace::debug("Sound not started: the buffer is empty");
    canStart = false;
  } else if (core_->maxChannels > 0) {
    // Channels that failed to start wait in the list for their notice but take no slot.
    std::size_t playing = std::count_if(core_->active.begin(), core_->active.end(),
                                        [](const auto& ch) { return ch->started(); });
    if (playing >= core_->maxChannels) {
      Trace::warning("Sound not started: all " + std::to_string(core_->maxChannels) + " channels are busy");
      canStart = false;
    }
  }
  auto ch = std::make_shared<VirtualChannel>(core_, buffer, startOffsetMs, gain, loops, canStart, core_->now());
  core_->active.push_back(ch);
  return ch;
}

void VirtualSoundBackend::poll() {
  auto core = core_;  // a listener may destroy the back end
  auto snapshot = core->active;
  std::vector<std::shared_ptr<VirtualChannel>> finished;
  for (auto& ch : snapshot) {
    if (ch->owesEnd() && ch->reachedEnd(*core)) {
      ch->finish();
      finished.push_back(ch);
    }
  }
  // All finished channels leave the list before the first notice, so a listener that plays a new
  // sound finds their slots free.
  for (auto& ch : finished) core->remove(ch.get());
  for (auto& ch : finished) ch->notify();
}

void VirtualSoundBackend::stopAll() {
  // Works on a copy because stop() erases the channel from the active list.
  auto channels = core_->active;
  for (auto& ch : channels) ch->stop();
}

void VirtualSoundBackend::pauseAll() {
  if (core_->paused) return;
  core_->pausedAt = core_->clock.nowMs();
  core_->paused = true;
}

void VirtualSoundBackend::resumeAll() {
  if (!core_->paused) return;
  double gap = core_->clock.nowMs() - core_->pausedAt;
  core_->paused = false;
  // Start times move by the pause length. Started at 1000, paused at 1500 and resumed at 4500, a
  // channel now starts at 4000 and still has 500 ms elapsed.
  for (auto& ch : core_->active) ch->shiftStart(gap);
}

bool VirtualSoundBackend::paused() const { return core_->paused; }
void VirtualSoundBackend::setMasterGain(double gain) { core_->master = SoundChannel::sanitizeGain(gain); }
double VirtualSoundBackend::masterGain() const { return core_->master; }
std::size_t VirtualSoundBackend::activeChannelCount() const { return core_->active.size(); }

}  // namespace vintrel::platform
