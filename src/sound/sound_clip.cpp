/*
 * Steps a clip's volume towards a target on a timer. fadeTo(), fadeIn() and fadeOut() check
 * whether a fade is possible and go to _startFade(), which has calibrate() lay out the steps; each
 * tick runs _onFadeStep() until _endFade() sends SOUND_FADE. stop() pauses a fade and play()
 * resumes it, while haltFade() drops it with no event.
 */
#include "sound/sound_clip.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"
#include "sound/sound_guard.h"
#include "sound/sound_object_event.h"
#include "sound/sound_platform.h"

namespace vintrel::sound {

// Two different levels within 0..1 give maxSeconds x their distance: 0.5 to 0.2 at 3 s is 3 x (1 -
// (0.5 + 0.2)) = 0.9 s.
double SoundClip::standardizedSeconds(double from, double to, double maxSeconds) {
  double startLimit = from < to ? from : 1 - from;
  double targetLimit = from > to ? to : 1 - to;
  double t = maxSeconds * (1 - (startLimit + targetLimit));
  return t > 0 ? t : 0.0;
}

void SoundClip::setVolume(double value) {
  if (_fadeOn) calibrate(value);
  else SoundSprite::setVolume(value);
}

void SoundClip::play() {
  SoundSprite::play();
  if (playing() && _fadeOn && _fadeTimer && !_fadeTimer->running()) _fadeTimer->start();
}

void SoundClip::stop() {
  SoundSprite::stop();
  if (_fadeTimer) _fadeTimer->stop();
}

void SoundClip::fadeTo(double target, double seconds, bool standardizeRate) {
  if (_destroyed || !playing() || target == volume()) return;
  _startFade(target, seconds, standardizeRate, false);
}

void SoundClip::fadeIn(double target, double seconds, bool standardizeRate) {
  if (_destroyed || playing() || !(target > 0)) return;
  haltFade();
  _applyVolume(0);
  _startFade(target, seconds, standardizeRate, false);
  play();
}

// A stopped or silent clip sends no SOUND_FADE from here, so a caller that waits for the event
// must check first, as Crossfader::fadeOut() does.
void SoundClip::fadeOut(double seconds, bool standardizeRate, bool destroyAfter) {
  if (_destroyed) return;
  if (playing() && volume() > 0) {
    _startFade(0, seconds, standardizeRate, destroyAfter);
  } else if (destroyAfter) {
    destroy();
  }
}

// A negative target keeps the old one, and a time not above 0 keeps the time still left; the steps
// start again from the present volume.
void SoundClip::calibrate(double target, double seconds, bool standardizeRate) {
  if (target >= 0) _fadeTarget = target;
  if (seconds > 0)
    _remaining = (standardizeRate ? standardizedSeconds(volume(), _fadeTarget, seconds) : seconds) * 1000.0;
  bool wasRunning = _fadeTimer && _fadeTimer->running();
  if (_fadeTimer) _fadeTimer->stop();
  double period = _period();
  if (_fadeTimer) _fadeTimer->setDelay(period);
  // Whole steps; the small allowance keeps a time such as 2 s x 0.1 (199.99... ms in binary)
  // at its 4 steps.
  double steps = std::floor(_remaining / period + 1e-6);
  // At least one step, so a time shorter than a period still reaches the target and _onFadeStep()
  // does not divide by 0; the cap keeps the cast within int.
  _steps = steps >= 1 ? static_cast<int>(std::min(steps, 1.0e6)) : 1;
  _step = 0;
  _fadeRange = _fadeTarget - volume();
  if (wasRunning) _fadeTimer->start();
}

void SoundClip::haltFade() {
  _fadeOn = false;
  _destroyAfterFade = false;
  if (_fadeTimer) _fadeTimer->stop();
}

bool SoundClip::_ensureTimer() {
  if (_fadeTimer) return true;
  SoundPlatform env = SoundPlatform::current();
  if (!env.timers) return false;
  _fadeTimer = platform::Timer::create(*env.timers, _period(), 0);
  // Locking keeps the clip alive through a step that may destroy it; a strong capture would make
  // the clip hold itself through its own timer.
  std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
  _fadeListener = _fadeTimer->subscribe(platform::TimerEvent::TIMER, [this, weak](platform::Event&) {
    auto keep = weak.lock();
    detail::guarded("a fade step", [this] { _onFadeStep(); });
  });
  return true;
}

void SoundClip::_startFade(double target, double seconds, bool standardizeRate, bool destroyAfter) {
  haltFade();
  bool timer = _ensureTimer();
  calibrate(target, seconds, standardizeRate);
  _fadeOn = true;
  _destroyAfterFade = destroyAfter;
  if (!timer) {
    // Nothing can step the fade: it ends at once.
    platform::Trace::debug("[SoundObject] No timers: the fade ends at once.");
    _step = _steps;
    _applyVolume(_fadeTarget);
    _endFade();
    return;
  }
  _fadeTimer->setDelay(_period());
  _fadeTimer->reset();
  _fadeTimer->start();
}

void SoundClip::_onFadeStep() {
  if (!_fadeOn) return;
  auto keep = _keepAlive();
  ++_step;
  double k = static_cast<double>(std::min(_step, _steps));
  // Fading 1 to 0 in 4 steps has a range of -1, so step 1 gives 0 + 1 x (1 - 1/4) = 0.75, and the
  // last step lands exactly on the target.
  _applyVolume(_fadeTarget - _fadeRange * (1.0 - k / _steps));
  _remaining -= _period();
  if (_step >= _steps) _endFade();
}

void SoundClip::_endFade() {
  // Read first because haltFade() clears it. The fade is off before the event goes out, so a
  // listener can start another.
  bool destroyAfter = _destroyAfterFade;
  haltFade();
  _send(SoundObjectEvent::SOUND_FADE);
  if (destroyAfter) destroy();
}

void SoundClip::_destroy() {
  haltFade();
  _fadeListener.reset();
  _fadeTimer.reset();
  SoundSprite::_destroy();
}

}  // namespace vintrel::sound
