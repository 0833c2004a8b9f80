#pragma once
// A sound sprite with timed volume fades.
//
// Fades step on a repeating timer of the platform's timer service at `fps` steps per second
// (every 50 ms), not on the display's frame rate. At step k of n the volume becomes
// target - range * (1 - k / n), so it ends exactly at the target after step n, when the fade is
// switched off and "soundObjectFaded" goes out once. A fade pauses while the clip is stopped and
// goes on when it plays again.
//
// With a standardized rate a fade from volume s to t within at most m seconds takes
// m * |t - s|: a full swing between 0 and 1 takes m seconds, a smaller one proportionally less.
#include "sound/sound_sprite.h"

namespace vintrel::sound {

class SoundClip : public SoundSprite {
 public:
  explicit SoundClip(platform::SoundBuffer::Ptr sound = nullptr, int loops = 1, double startTime = 0)
      : SoundSprite(std::move(sound), loops, startTime) {}
  ~SoundClip() override = default;

  // Fade steps per second.
  int fps = 20;

  // Without a fade as in the sprite; during a fade it re-aims the fade to the value (the
  // remaining time stays).
  void setVolume(double value) override;
  void play() override;
  // Stops; a running fade pauses.
  void stop() override;

  // A fade is on (running or paused).
  bool transitioning() const { return _fadeOn; }
  // Only while playing and when the target differs from the volume.
  void fadeTo(double target, double seconds = 2, bool standardizeRate = true);
  // Only while not playing and for a target above 0: volume 0, a fade to the target, then play().
  void fadeIn(double target = 1, double seconds = 2, bool standardizeRate = true);
  // While playing with a volume above 0: a fade to 0, destroying the clip at its end when asked.
  // Otherwise, when asked to destroy, the clip is destroyed at once (no fade, no event).
  void fadeOut(double seconds = 2, bool standardizeRate = true, bool destroy = false);
  // A target of 0 or more becomes the fade target; positive seconds set the fade time (else the
  // remaining time of the fade stays); the steps are counted again from here.
  void calibrate(double target = -1, double seconds = -1, bool standardizeRate = true);
  // Ends a running or paused fade without an event; the volume stays where it is.
  void haltFade();

  // The time of a fade from `from` to `to` within at most `maxSeconds`.
  static double standardizedSeconds(double from, double to, double maxSeconds);

  // What the fade is doing (for inspection).
  double fadeTarget() const { return _fadeTarget; }
  double remainingFadeMs() const { return _remaining; }
  int fadeSteps() const { return _steps; }

 protected:
  void _destroy() override;

 private:
  double _period() const { return fps > 0 ? 1000.0 / fps : 50.0; }
  bool _ensureTimer();
  void _startFade(double target, double seconds, bool standardizeRate, bool destroyAfter);
  void _onFadeStep();
  void _endFade();

  std::shared_ptr<platform::Timer> _fadeTimer;
  platform::Subscription _fadeListener;
  double _remaining = 2;  // ms
  double _fadeTarget = 0;
  double _fadeRange = 0;
  int _steps = 1;
  int _step = 0;
  bool _fadeOn = false;
  bool _destroyAfterFade = false;
};

}  // namespace vintrel::sound
