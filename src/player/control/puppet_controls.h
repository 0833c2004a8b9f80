#pragma once
// The commands on the puppets and the scroll of the room on screen.
//
// `puppet`: on the puppet `target` of the room shown, starts the action at the leading integer of
// `callAction`, the action for the item `callItemAction`, and shows the frames of `visualState`
// ("rest", "move", "speak") in the view `turnView` (none: the view stays), then completes. An
// action starts as a new trunk: when this command's process is that trunk, it ends there and the
// remaining attributes do nothing.
//
// `puppetTween`: reads its walk record when its script is queued (an element without `to` is
// refused) and keeps the puppet's id, which it looks up again in the room shown at its call and at
// a skip (no such puppet: it completes at once). It listens for "puppetTweenComplete" before it
// hands the record to the puppet, so a walk with nothing to do completes within the call; with
// `waitForComplete` off it completes at once and the walk goes on. stop and resume pause and
// continue the walk only while the command waits; a skip ends the walk where it would end, without
// the event.
//
// `scroll`: moves the view of the room shown to `to`, then by `by` (leading integers per axis;
// another text keeps that axis), clamped to the ranges; at once when `seconds` is absent, empty or
// 0 or less (unreadable: 2), else as a tween of `tweenPercent` with `ease`, waiting unless
// `waitForComplete` is off. The tween moves only the room it started on and runs to its end
// whatever happens to the command, which completes once.
#include <memory>
#include <optional>
#include <string>

#include "platform/display.h"
#include "player/control/command.h"
#include "player/geom/puppet_tween.h"

namespace vintrel::core {
class IPuppetDisplay;
}
namespace vintrel::tween {
class TweenPlayer;
}

namespace vintrel::control {

class PuppetControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[PuppetControl]"; }

 protected:
  void _run() override;
};

class PuppetTweenControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[PuppetTweenControl]"; }
  // Throws for an element without `to`.
  void parse(const platform::XmlRef& element) override;
  void stop() override;
  void resume() override;
  void destroy() override;

  const std::optional<geom::PuppetTween>& record() const { return _record; }
  bool waiting() const { return _waiting; }

 protected:
  void _run() override;
  void _skipBeforeCall() override;
  void _skipAfterCall() override;

 private:
  core::IPuppetDisplay* _lookUp() const;
  // The puppet the walk was handed to, while it is still the one of that id in the room shown.
  core::IPuppetDisplay* _calledPuppet() const;

  std::optional<geom::PuppetTween> _record;
  std::string _puppetId;
  std::weak_ptr<platform::DisplayObject> _puppet;
  platform::Subscription _arrival;
  bool _waiting = false;
};

class ScrollControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[ScrollControl]"; }
  void destroy() override;

  double tweenPercent() const { return _percent; }
  void setTweenPercent(double p);

 protected:
  void _run() override;

 private:
  void _onTweenComplete();

  double _startX = 0, _startY = 0, _goalX = 0, _goalY = 0;
  double _percent = 0;
  std::weak_ptr<platform::EventDispatcher> _room;
  std::shared_ptr<tween::TweenPlayer> _player;
  std::shared_ptr<platform::EventDispatcher> _keepAlive;
  bool _done = false;
};

}  // namespace vintrel::control
