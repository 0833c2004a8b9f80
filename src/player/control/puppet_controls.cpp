/*
 * Runs three script commands against the room on screen: one calls a puppet's actions and sets its
 * visual state, one sends a puppet walking, and one scrolls the view. A run that finds no usable
 * target completes at once, so the script goes on. The walk and the scroll complete either in the
 * starting call or, when the element asks to wait, once the movement ends. Calls made on the way
 * can destroy the command, so code that continues after them holds a reference to itself and
 * checks its state again.
 */
#include "player/control/puppet_controls.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "player/control/tween_attributes.h"
#include "player/core/iroom_display.h"
#include "player/events/puppet_event.h"
#include "player/tween/tween_core.h"
#include "player/tween/tween_player.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using utils::XmlUtil;
using namespace tween_attributes;

// ------------------------------------------------------------------ puppet

void PuppetControl::_run() {
  pugi::xml_node node = sourceNode();
  core::IPuppetDisplay* puppet = node ? getRoomPuppet(std::string(XmlUtil::attributeText(node, "target"))) : nullptr;
  if (!puppet) {
    _complete();
    return;
  }
  // These two references keep the command and the puppet's display object alive while the actions
  // below may destroy the process or change the room.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  std::shared_ptr<platform::DisplayObject> display = puppet->displayObject().shared();
  if (auto text = XmlUtil::attribute(node, "callAction")) {
    const double index = utils::readLeadingInt(*text);
    if (std::isfinite(index)) {
      // Clamping before the cast keeps the value within int range: -5 calls action 0.
      puppet->callAction(static_cast<int>(std::clamp(index, 0.0, 1e9)));
      // The action is the new trunk: when it replaced this command's process, nothing more runs.
      if (!sourceNode()) return;
    }
  }
  if (auto item = XmlUtil::attribute(node, "callItemAction")) {
    puppet->callAction(-1, std::string(*item));
    if (!sourceNode()) return;
  }
  // The actions may have changed the room on screen.
  puppet = getRoomPuppet(std::string(XmlUtil::attributeText(node, "target")));
  if (auto state = XmlUtil::attribute(node, "visualState"); state && puppet) {
    int view = -1;
    if (auto text = XmlUtil::attribute(node, "turnView")) {
      const double v = utils::readNumber(*text);
      // An absent, empty or non-finite turnView leaves view at -1.
      if (std::isfinite(v) && !text->empty()) view = utils::toInt32(v);
    }
    if (*state == "rest") puppet->setRestState(view);
    else if (*state == "move") puppet->setMoveState(view);
    else if (*state == "speak") puppet->setSpeakState("", view);
  }
  _complete();
}

// ------------------------------------------------------------------ puppetTween

void PuppetTweenControl::parse(const platform::XmlRef& element) {
  ProcessCommand::parse(element);
  std::string error;
  _record = geom::PuppetTween::parseXML(element.node, &error);
  if (!_record) throw std::runtime_error(error);
  _puppetId = std::string(XmlUtil::attributeText(element.node, "target"));
}

core::IPuppetDisplay* PuppetTweenControl::_lookUp() const { return _puppetId.empty() ? nullptr : getRoomPuppet(_puppetId); }

// Finds the puppet by id again and accepts it only if it still has the display object that _run
// started, so a namesake in a later room is not stopped, resumed or skipped.
core::IPuppetDisplay* PuppetTweenControl::_calledPuppet() const {
  core::IPuppetDisplay* puppet = _lookUp();
  std::shared_ptr<platform::DisplayObject> called = _puppet.lock();
  return puppet && called && &puppet->displayObject() == called.get() ? puppet : nullptr;
}

void PuppetTweenControl::_run() {
  core::IPuppetDisplay* puppet = _record && _record->valid() ? _lookUp() : nullptr;
  if (!puppet) {
    _complete();
    return;
  }
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _puppet = puppet->displayObject().shared();
  const bool wait = readWait(sourceNode());
  _waiting = wait;
  if (wait) {
    // Before the walk starts: a walk with nothing to do reports at once.
    std::weak_ptr<platform::EventDispatcher> self = weak_from_this();
    _arrival = puppet->dispatcher().subscribe(events::PuppetEvent::TWEEN_COMPLETE, [this, self](platform::Event&) {
      if (self.expired() || !_waiting) return;
      // Cleared before completing, because completion can lead to destroy(), which would stop the
      // puppet if the command still counted as waiting.
      _waiting = false;
      _arrival.reset();
      _complete();
    });
  }
  puppet->tween(*_record);
  if (!wait) _complete();
}

// The walk has not begun yet, so it is started and then skipped to its end. The second lookup is
// there because starting it may have changed which puppet is found.
void PuppetTweenControl::_skipBeforeCall() {
  if (!_record || !_record->valid()) return;
  if (core::IPuppetDisplay* puppet = _lookUp()) {
    puppet->tween(*_record);
    if ((puppet = _lookUp())) puppet->skipTween();
  }
}

void PuppetTweenControl::_skipAfterCall() {
  if (!_waiting) return;
  // The wait ends before skipTween, so an arrival event raised by the skip does not complete the
  // command.
  _waiting = false;
  _arrival.reset();
  if (core::IPuppetDisplay* puppet = _calledPuppet()) puppet->skipTween();
}

void PuppetTweenControl::stop() {
  if (!_waiting) return;
  if (core::IPuppetDisplay* puppet = _calledPuppet()) puppet->stopTween();
}

void PuppetTweenControl::resume() {
  if (!_waiting) return;
  if (core::IPuppetDisplay* puppet = _calledPuppet()) puppet->resumeTween();
}

void PuppetTweenControl::destroy() {
  // A walk the command waited for stops where the puppet stands; the next walk clears it.
  if (_waiting)
    if (core::IPuppetDisplay* puppet = _calledPuppet()) puppet->stopTween();
  // The state is dropped only after the stop above, since _calledPuppet needs _puppet to recognise
  // the walker.
  _waiting = false;
  _arrival.reset();
  _record.reset();
  _puppet.reset();
  ProcessCommand::destroy();
}

// ------------------------------------------------------------------ scroll

void ScrollControl::setTweenPercent(double p) {
  _percent = p;
  std::shared_ptr<platform::EventDispatcher> started = _room.lock();
  core::IRoomDisplay* room = gameRoom();
  // Once another room is on screen the tween keeps running but moves nothing.
  if (!started || !room || &room->dispatcher() != started.get()) return;
  if (core::IRoomScroll* scroll = room->scroll())
    scroll->scrollAt({_startX + (_goalX - _startX) * p, _startY + (_goalY - _startY) * p});
}

void ScrollControl::_run() {
  pugi::xml_node node = sourceNode();
  core::IRoomDisplay* room = node ? gameRoom() : nullptr;
  core::IRoomScroll* scroll = room ? room->scroll() : nullptr;
  if (!scroll || !scroll->scrollEnabled()) {
    _complete();
    return;
  }
  // Each axis starts with its goal at the present position; `to` replaces it and `by` then adds to
  // it. From x 100, a `to` of 200 and a `by` of 50 give 250, which a scroll range of 220 cuts to
  // 220.
  _startX = _goalX = scroll->scrollX();
  _startY = _goalY = scroll->scrollY();
  if (auto to = XmlUtil::attribute(node, "to")) {
    auto [x, y] = readPair(*to);
    if (x) _goalX = *x;
    if (y) _goalY = *y;
  }
  if (auto by = XmlUtil::attribute(node, "by")) {
    auto [x, y] = readPair(*by);
    if (x) _goalX += *x;
    if (y) _goalY += *y;
  }
  _goalX = std::clamp(_goalX, 0.0, static_cast<double>(std::max(scroll->scrollRangeX(), 0)));
  _goalY = std::clamp(_goalY, 0.0, static_cast<double>(std::max(scroll->scrollRangeY(), 0)));
  // Compared after clamping, so a scroll already at the edge completes without spending its
  // duration, even when asked to wait.
  if (_goalX == _startX && _goalY == _startY) {
    _complete();
    return;
  }
  _room = room->dispatcher().weak_from_this();
  const double seconds = readSeconds(node);
  // Written as a negation so that NaN also takes the immediate jump.
  if (!(seconds > 0)) {
    scroll->scrollAt({_goalX, _goalY});
    _complete();
    return;
  }
  const bool wait = readWait(node);
  tween::TweenParams params;
  std::weak_ptr<platform::EventDispatcher> self = weak_from_this();
  params.property(
      "tweenPercent", [this] { return _percent; }, [this](double v) { setTweenPercent(v); });
  params.to("tweenPercent", 1);
  applyEase(params, node);
  params.onComplete = [this, self] {
    if (self.expired()) return;
    _onTweenComplete();
  };
  // The tween runs to its end whatever happens to the command: it keeps the command until then.
  _keepAlive = shared_from_this();
  std::shared_ptr<tween::TweenPlayer> player = tween::TweenCore::getTween(shared_from_this(), seconds, std::move(params));
  if (!player) {
    // A back end without players: the view goes to its goal at once.
    setTweenPercent(1);
    _onTweenComplete();
    return;
  }
  // An empty _keepAlive means the tween already finished inside getTween, so its player is not
  // stored.
  if (_keepAlive) _player = std::move(player);
  if (!wait && !_done) {
    // Marked first, so the tween's end does not complete the command a second time.
    _done = true;
    _complete();
  }
}

void ScrollControl::_onTweenComplete() {
  // Moved to a local so the command lives until this function returns, even if that was its last
  // reference.
  std::shared_ptr<platform::EventDispatcher> keep = std::move(_keepAlive);
  _player.reset();
  if (_done || !sourceNode()) return;
  _done = true;
  _complete();
}

void ScrollControl::destroy() {
  // The tween is not the process's to end: it goes on and drops the command at its end.
  _done = true;
  ProcessCommand::destroy();
}

}  // namespace vintrel::control
