#pragma once
// The timed layer commands, over the tween layer.
//
// `layerTween`: moves the layers of the room on screen named in `targets` (ids exactly as written,
// separated by commas; unknown ones skipped) together. `to` "x,y" is a point of the view: each
// layer goes to P + (X + S - C), P its position, C the group's top-left corner in the room, S the
// scroll (a missing or unreadable part of X leaves that axis as it is). `by` "x,y" moves each
// layer by the offset (a missing part is 0). A layer with both ends where its `by` movement takes
// it. `seconds` (absent 0, unreadable 2) of 0 or less puts the layers at their goals at once;
// else one tween of the command's progress moves them, with `ease`. With `waitForComplete` false
// the command completes at once and the tween outlives it. Skipped before it runs, it puts the
// layers at their goals; skipped while it waits, the tween jumps to its end.
//
// `layerBlend`: on the layer display `target`, sets the `at` values at once, then sets or tweens
// the `to` values ("name:value" pairs of x, y, alpha, scaleX, scaleY and rotation, separated by
// commas; a later duplicate wins) over `seconds` with `ease`, waiting unless `waitForComplete` is
// false. Skipped before it runs, it sets both at once; skipped while it waits, the tween jumps
// to its end.
//
// Both pause and resume their tween with their process, end it where it stands when destroyed
// while they wait, and hold the layer displays weakly.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "player/control/command.h"

namespace vintrel::tween {
class TweenPlayer;
}

namespace vintrel::control {

class LayerTweenControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[LayerTweenControl]"; }
  void stop() override;
  void resume() override;
  void destroy() override;

  double tweenPercent() const { return _percent; }
  void setTweenPercent(double p);
  // The command completed without waiting while its tween goes on.
  bool runningOn() const { return _runningOn; }

 protected:
  void _run() override;
  void _skipBeforeCall() override;
  void _skipAfterCall() override;

 private:
  struct Move {
    std::weak_ptr<platform::DisplayObject> layer;
    platform::Point start, goal;
  };
  // Collects the movements; false when there is nothing to move.
  bool _plan();
  void _finish();
  void _release();

  std::vector<Move> _moves;
  std::shared_ptr<tween::TweenPlayer> _player;
  std::shared_ptr<platform::EventDispatcher> _keepAlive;
  double _percent = 0;
  bool _waiting = false;
  bool _runningOn = false;
};

class LayerBlendControl final : public ProcessCommand {
 public:
  static bool isBlendProperty(std::string_view name);
  // The pairs of a list that name allowed properties and carry a number, the later of two with
  // the same name in place of the earlier.
  static std::vector<std::pair<std::string, double>> parsePairs(std::string_view list);

  std::string toString() const override { return "[LayerBlendControl]"; }
  void stop() override;
  void resume() override;
  void destroy() override;

 protected:
  void _run() override;
  void _skipBeforeCall() override;
  void _skipAfterCall() override;

 private:
  void _apply(bool atOnce);

  std::shared_ptr<tween::TweenPlayer> _player;
  bool _waiting = false;
};

}  // namespace vintrel::control
