/*
 * Carries one sound from loading to the end of its last pass. play() hands the back end all
 * remaining passes in one call; after that the pass timer reports the inner passes and the
 * channel's end reports the last, and both advance the loop count and send events. Holding a
 * channel is what blocks a second play(), so the handlers drop it before they restart or notify.
 * Timer and channel callbacks lock a weak reference first, because a listener may release the
 * sprite while its event is being sent.
 */
#include "sound/sound_sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"
#include "sound/sound_guard.h"
#include "sound/sound_object_event.h"
#include "sound/sound_platform.h"

namespace vintrel::sound {

using platform::Trace;

SoundSprite::SoundSprite(platform::SoundBuffer::Ptr sound, int loopsArg, double startTime)
    : loops(loopsArg), _sound(std::move(sound)) {
  // A sprite built with a buffer counts as loaded, so a later load() is ignored.
  _loaded = _sound != nullptr;
  _playhead = startTime > 0 ? startTime : 0;  // NaN and negatives start at 0
}

SoundSprite::~SoundSprite() {
  // A sprite that goes away silences what it started (the back end would play it out).
  if (_channel) _channel->stop();
}

// ------------------------------------------------------------------ loading

void SoundSprite::load(const std::string& url, double bufferSeconds) {
  if (_destroyed || !_url.empty() || _loaded) return;
  // The address stays set even when the load fails, so a second load() does not retry.
  _url = url;
  _bufferSeconds = bufferSeconds;
  SoundPlatform env = SoundPlatform::current();
  if (!env.timers) {
    Trace::warning("[SoundObject] The sound \"" + url + "\" cannot be loaded without timers.");
    return;
  }
  // The file is read from a timer callback rather than here, which leaves the caller time to add
  // its listener.
  _loadTimer = platform::Timer::create(*env.timers, 0, 1);
  std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
  _loadListener = _loadTimer->subscribe(platform::TimerEvent::TIMER, [this, weak](platform::Event&) {
    auto keep = weak.lock();
    detail::guarded("a sound load", [this] { _finishLoad(); });
  });
  _loadTimer->start();
}

void SoundSprite::_finishLoad() {
  _loadListener.reset();
  _loadTimer.reset();
  if (_destroyed) return;
  SoundPlatform env = SoundPlatform::current();
  std::optional<std::vector<std::uint8_t>> bytes;
  if (env.folder) bytes = env.folder->readBytes(_url);
  platform::SoundBuffer::Ptr buffer;
  if (bytes) buffer = platform::SoundBuffer::decode(*bytes, _url);
  if (!buffer || buffer->empty()) {
    Trace::warning("[SoundObject] The sound \"" + _url + "\" could not be loaded.");
    return;
  }
  _sound = std::move(buffer);
  _loaded = true;
  _send(SoundObjectEvent::SOUND_LOADED);
}

// ------------------------------------------------------------------ measures

bool SoundSprite::playing() const { return _channel && _channel->started(); }

double SoundSprite::length() const { return _sound ? _sound->lengthMs() : 0.0; }

double SoundSprite::percentLoaded() const { return _loaded ? 1.0 : 0.0; }

double SoundSprite::estimatedLength() const {
  if (_loaded) return length();
  double p = percentLoaded();
  double v = p > 0 ? length() / p : 0.0;
  return std::isfinite(v) ? v : 0.0;
}

double SoundSprite::percentPlayback() const {
  double e = estimatedLength();
  double v = e > 0 ? position() / e : 0.0;
  return std::isfinite(v) ? v : 0.0;
}

void SoundSprite::setPercentPlayback(double value) { setPosition(estimatedLength() * value); }

double SoundSprite::position() const { return playing() ? _channel->position() : _playhead; }

// The playing state has to be read before stop() drops the channel. In an 8000 ms sound a request
// for 12000 is clamped to 8000; a negative or NaN value gives 0.
void SoundSprite::setPosition(double ms) {
  bool was = playing();
  stop();
  double len = length();
  _playhead = ms > 0 ? std::min(ms, len) : 0.0;
  if (was) play();
}

// ------------------------------------------------------------------ volume

void SoundSprite::_applyVolume(double value) {
  _volume = value;
  if (_channel) _channel->setGain(_gain());
}

void SoundSprite::setVolume(double value) { _applyVolume(value); }

void SoundSprite::setMute(bool value) {
  _mute = value;
  // Reapplies the stored volume so that the channel gain is worked out anew: 0 while muted, the
  // old volume afterwards. It avoids the virtual setVolume(), which a clip uses to re-aim its
  // fade.
  _applyVolume(_volume);
}

bool SoundSprite::toggleMute() {
  setMute(!_mute);
  return _mute;
}

// ------------------------------------------------------------------ playback

void SoundSprite::rewind() {
  _playhead = 0;
  if (playing()) {
    stop();
    play();
  }
}

void SoundSprite::reset() {
  // Cleared before rewind(), whose play() derives the passes still due from this count.
  _loopCount = 0;
  rewind();
}

void SoundSprite::play() {
  // Playing already, or a failed start still owes its notice.
  if (_destroyed || _channel || _failTimer) return;
  if (!(percentLoaded() > 0)) return;
  SoundPlatform env = SoundPlatform::current();
  std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
  if (!env.backend) {
    if (!env.timers) {
      Trace::warning("[SoundObject] No sound output and no timers: the sound cannot start.");
      return;
    }
    Trace::debug("[SoundObject] No sound output: the sound cannot start.");
    _failTimer = platform::Timer::create(*env.timers, 0, 1);
    _failListener = _failTimer->subscribe(platform::TimerEvent::TIMER, [this, weak](platform::Event&) {
      auto keep = weak.lock();
      detail::guarded("a failed sound start", [this] { _onStartFailed(); });
    });
    _failTimer->start();
    return;
  }
  // With loops at 3 and one pass done, 2 are asked for. With auto-reset off the count stays at 3
  // after the last pass, and the lower bound makes the next play() ask for one pass, not for 0,
  // which means endless.
  int passes = loops <= 0 ? 0 : std::max(1, loops - _loopCount);
  _channel = env.backend->play(_sound, _playhead, _gain(), passes);
  if (!_channel) return;
  // A channel that could not start reports here too; _onChannelEnd() tells the two cases apart by
  // started().
  _channelEnd = _channel->onEnd([this, weak] {
    auto keep = weak.lock();
    detail::guarded("the end of a sound", [this] { _onChannelEnd(); });
  });
  // Passes before the last one end without a notice from the back end; a timer marks them.
  if (_channel->started() && (loops <= 0 || passes > 1))
    _armPassTimer(env.timers, length() - _channel->startOffsetMs());
}

void SoundSprite::stop() {
  // Cancelling the pending notice keeps a completion event from following a stop.
  if (_failTimer) {
    _failListener.reset();
    _failTimer.reset();
  }
  if (!_channel) return;
  // The local reference lets the channel be stopped after its listeners are gone, so an end
  // reported while stopping is not counted as a pass.
  auto ch = _channel;
  _dropChannel();
  ch->stop();
}

bool SoundSprite::togglePlayback() {
  if (playing()) stop();
  else play();
  return playing();
}

// The pass timer is stopped but kept, ready for _armPassTimer() to use again.
void SoundSprite::_dropChannel() {
  _channelEnd.reset();
  _channel.reset();
  _passListener.reset();
  if (_passTimer) _passTimer->stop();
}

// The first delay covers just the rest of the pass: an 8000 ms sound started at 3000 gets 5000,
// and _onPassEnd() then sets 8000 for later passes.
void SoundSprite::_armPassTimer(platform::TimerService* timers, double ms) {
  if (!timers) return;  // the sound still loops; only the pass notices are missing
  if (!_passTimer) {
    _passTimer = platform::Timer::create(*timers, ms, 1);
  } else {
    _passTimer->stop();
    _passTimer->setDelay(ms);
    _passTimer->reset();
  }
  std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
  _passListener = _passTimer->subscribe(platform::TimerEvent::TIMER, [this, weak](platform::Event&) {
    auto keep = weak.lock();
    detail::guarded("the end of a pass", [this] { _onPassEnd(); });
  });
  _passTimer->start();
}

void SoundSprite::_onPassEnd() {
  if (!playing()) return;
  ++_loopCount;
  _playhead = 0;
  // With loops at 3 the count is 1 after the first pass and the timer runs again; at 2 it does
  // not, since the channel itself reports the last pass.
  if (loops <= 0 || _loopCount < loops - 1) {
    // Re-armed from inside its own notice: the timer is idle again by now.
    _passTimer->setDelay(length());
    _passTimer->reset();
    _passTimer->start();
  } else {
    _passListener.reset();
  }
  // Sent last, so a listener that stops or destroys the sprite also cancels the timer armed above.
  _send(SoundObjectEvent::SOUND_LOOP);
}

void SoundSprite::_onChannelEnd() {
  auto keep = _keepAlive();
  if (_channel && !_channel->started()) {
    _onStartFailed();
    return;
  }
  // Dropped before any event goes out, because play() does nothing while a channel is held and a
  // listener may want to start the sound again.
  _dropChannel();
  if (loops <= 0) {
    // An endless sound does not end on the back end; should one report an end anyway, the
    // next pass starts from 0.
    ++_loopCount;
    _playhead = 0;
    play();
    _send(SoundObjectEvent::SOUND_LOOP);
    return;
  }
  // Passes whose timer had not fired yet when the sound ended (very short sounds).
  while (_loopCount < loops - 1) {
    ++_loopCount;
    _playhead = 0;
    _send(SoundObjectEvent::SOUND_LOOP);
    if (_destroyed || _channel || _failTimer) return;  // a listener took over
  }
  ++_loopCount;
  // Resetting before the event lets a listener call play() and get all passes from the start. No
  // channel is held here, so the rewind does not restart the sound.
  if (autoReset()) reset();
  _send(SoundObjectEvent::SOUND_COMPLETE);
}

void SoundSprite::_onStartFailed() {
  auto keep = _keepAlive();
  _failListener.reset();
  _failTimer.reset();
  _dropChannel();
  if (loops <= 0) return;  // endless: stays silent until played again
  // Counts all passes as done: 0 of 3 becomes 3. A count already at 3, with auto-reset off,
  // becomes 4.
  _loopCount = std::max(_loopCount + 1, loops);
  if (autoReset()) reset();
  _send(SoundObjectEvent::SOUND_COMPLETE);
}

void SoundSprite::_destroy() {
  // Comes first because it needs the channel to silence it; the destroyed flag, set before this
  // hook runs, already blocks a new play().
  stop();
  _loadListener.reset();
  _loadTimer.reset();
  _passListener.reset();
  _passTimer.reset();
  _sound.reset();
  SoundObject::_destroy();
}

}  // namespace vintrel::sound
