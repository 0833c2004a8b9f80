#pragma once
// Players: handles of controllable tweens, one kind per back end.
//
//               LiltPlayer / SurgePlayer             DriftPlayer
//   holds       its tween in a timeline              the target and the parameters
//   pause()     stops its tween where it is          pauses every tween of the target
//   resume()    goes on from there                   resumes every tween of the target
//   playing()   not paused                           true when made and after resume, false after
//                                                    pause, skip and destroy
//   skip()      the tween ends at once: goals set,   removes every tween of the target, sets each
//               onComplete runs (also when paused)   goal that is a property of the target, with
//                                                    autoAlpha alpha and visible, then onComplete
//   destroy()   ends the tween where it stands       removes every tween of the target and lets
//               without onComplete, lets go of it    go of target and parameters
//
// With autoDestroy, the player's own destroy takes the place of onComplete. A player that its
// caller drops does not stop its tween; a tween runs on without its player.
#include <memory>
#include <optional>

#include "player/tween/tween_engine.h"

namespace vintrel::tween {

class TweenPlayer {
 public:
  virtual ~TweenPlayer() = default;
  virtual void destroy() {}
  virtual bool playing() const { return false; }
  virtual void pause() {}
  virtual void resume() {}
  virtual void skip() {}
};

namespace detail {
// The lilt and surge players: one tween inside a timeline.
class TimelinePlayer : public TweenPlayer, public std::enable_shared_from_this<TimelinePlayer> {
 public:
  void destroy() override;
  bool playing() const override { return !timeline_.paused(); }
  void pause() override { timeline_.pause(); }
  void resume() override { timeline_.resume(); }
  void skip() override { timeline_.complete(); }
  // The tween the player controls (ended once it has run out, been skipped or destroyed).
  const TweenTimeline& timeline() const { return timeline_; }

 protected:
  void begin(const TweenTarget& target, double seconds, TweenParams params, EaseFunction defaultEase,
             bool zeroEndsAtStart);

 private:
  TweenTimeline timeline_;
  bool destroyed_ = false;
};
}  // namespace detail

class LiltPlayer final : public detail::TimelinePlayer {
 public:
  // A tween of 0 seconds ends inside this call.
  static std::shared_ptr<LiltPlayer> create(const TweenTarget& target, double seconds, TweenParams params);
};

class SurgePlayer final : public detail::TimelinePlayer {
 public:
  // A tween of 0 seconds ends at the next step of the engine.
  static std::shared_ptr<SurgePlayer> create(const TweenTarget& target, double seconds, TweenParams params);
};

class DriftPlayer final : public TweenPlayer, public std::enable_shared_from_this<DriftPlayer> {
 public:
  static std::shared_ptr<DriftPlayer> create(const TweenTarget& target, double seconds, TweenParams params);
  void destroy() override;
  bool playing() const override { return playing_; }
  void pause() override;
  void resume() override;
  void skip() override;

 private:
  TweenTarget target_;
  std::optional<TweenParams> params_;
  bool playing_ = true;
};

}  // namespace vintrel::tween
