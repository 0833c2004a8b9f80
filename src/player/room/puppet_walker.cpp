/*
 * Turns one walk request into a queue of turn and move steps and plays them on the puppet, one
 * after another, from the stage's enter-frame event. A request first clears the walk before it,
 * then resolves its goal, fills the queue and starts the first step that has something to do; each
 * finished step starts the next, and an empty queue rests the puppet and dispatches the completion
 * event. Grid scripts and listeners can start, stop or destroy the walk from inside a call, so
 * code that goes on after a script compares the generation it noted earlier with the present one.
 */
#include "player/room/puppet_walker.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/input_events.h"
#include "platform/trace.h"
#include "player/events/puppet_event.h"
#include "player/geom/geom_util.h"
#include "player/geom/grid.h"
#include "player/room/grid_activity.h"

namespace vintrel::room {

using geom::GeomUtil;
using geom::Point;
using geom::PuppetTween;

namespace {
// Exact comparison is enough for a finished move, because arrival places the puppet on the goal
// itself and not near it.
bool samePoint(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
}  // namespace

// The frame callback captures this, so the subscription must not outlive the walker.
PuppetWalker::~PuppetWalker() { _frameListener.reset(); }

// Counts the views strictly between s and g each way round the circle of eight and returns the
// step of the shorter way. From 2 to 8 there are 5 going up and 1 going down, so the result is -1
// and the views run 2, 1, 8. Equal or neighbouring views, 8 and 1 included, give 0, which lets the
// turn frame set the goal at once. Opposite views tie at 3 and go towards the goal's number: 1 to
// 5 rises, 5 to 1 falls.
int PuppetWalker::turnIncrement(int s, int g) {
  const int range = std::abs(s - g) - 1;
  const int trend = s > g ? -1 : 1;
  const int otherRange = 6 - range;
  if (range == otherRange) return s < g ? -1 : 1;
  const bool direct = range < otherRange;
  const int chosen = direct ? range : otherRange;
  if (chosen <= 0) return 0;
  return direct ? trend : -trend;
}

void PuppetWalker::_listen(bool on) {
  // _tweening mirrors the subscription, so a repeated call neither subscribes twice nor resets
  // anything.
  if (on == _tweening) return;
  _tweening = on;
  if (!on) {
    _frameListener.reset();
    return;
  }
  _frameListener = _puppet.walkerDisplay().subscribe(platform::StageEvent::ENTER_FRAME,
                                                     [this](platform::Event&) { _onFrame(); });
}

void PuppetWalker::_drop() {
  // A new generation tells callers still on the stack that their walk is over, even if another has
  // begun since.
  ++_generation;
  _listen(false);
  _active.reset();
  _tweenQueue.clear();
}

void PuppetWalker::clear() {
  if (_destroyed) return;
  _drop();
  _puppet.walkerRest(-1);
  _puppet.walkerRecord();
}

void PuppetWalker::destroy() {
  // Unlike clear(), this leaves the puppet's display alone; the flag then turns later calls into
  // no-ops.
  _drop();
  _destroyed = true;
  _record.reset();
}

void PuppetWalker::queue(const PuppetTween& tween) {
  if (_destroyed) return;
  clear();
  if (!tween.valid()) return;
  // Read after clear(), which raises the number itself; noted earlier, it would never match.
  const std::uint64_t generation = _generation;
  _record = tween;
  PuppetTween& record = *_record;

  std::optional<Point> moveGoal, turnGoal;
  // A point wins over a named position, and that over a layer. Only a layer gives two goals: the
  // spot to walk to and a separate point to face.
  if (record.targetPoint()) {
    moveGoal = turnGoal = *record.targetPoint();
  } else if (record.targetPosition() && !record.targetPosition()->empty()) {
    if (auto point = _puppet.walkerPositionPoint(*record.targetPosition())) moveGoal = turnGoal = *point;
  } else if (record.targetLayer() && !record.targetLayer()->empty()) {
    if (auto target = _puppet.walkerLayerTarget(*record.targetLayer())) {
      moveGoal = target->first;
      turnGoal = GeomUtil::turnOffset(target->first, target->second);
    }
  }
  _animateMoves = record.animateMoves;
  record.goalMovePoint = moveGoal;
  record.goalTurnPoint = turnGoal;
  if (!moveGoal) {
    // A position or layer that the room lacks: the walk is over at once.
    _runQueue();
    return;
  }
  _setQueue(record, *moveGoal, *turnGoal);
  // The first node's script may have queued another walk, whose steps must not be started from
  // here.
  if (_destroyed || generation != _generation) return;
  _runQueue();
}

void PuppetWalker::_setQueue(const PuppetTween& tween, const Point& moveGoal, const Point& turnGoal) {
  const std::uint64_t generation = _generation;
  const std::string& type = tween.type();
  std::deque<StepPtr> steps;
  if (type == PuppetTween::MOVE || type == PuppetTween::MOVE_THEN_TURN) {
    const geom::Grid* grid = tween.followGrid ? _puppet.walkerGrid() : nullptr;
    if (grid) {
      std::optional<geom::Path> path = grid->getPath(_puppet.walkerPosition(), moveGoal, tween.confineToWalkarea);
      // Without a path no move is queued, so a walk that ends in a turn still makes that turn
      // where the puppet stands.
      if (path && !path->nodes().empty()) {
        const std::vector<std::shared_ptr<geom::Node>>& nodes = path->nodes();
        std::shared_ptr<geom::Node> prev = nodes[0];
        const std::shared_ptr<geom::Node> second = nodes.size() > 1 ? nodes[1] : nullptr;
        // The starting node has no move step to carry its script, so it runs here, before the
        // queue is filled, with -1 for the missing inbound view.
        if (prev->hasScriptCommands()) {
          const int outbound = second ? GeomUtil::turnView(GeomUtil::angleDegrees(prev->point(), second->point())) : -1;
          _callGridScript(prev->script(), -1, outbound, prev->name(), "", second ? second->name() : "");
          if (_destroyed || generation != _generation) return;
        }
        for (std::size_t i = 1; i < nodes.size(); ++i) {
          const std::shared_ptr<geom::Node>& node = nodes[i];
          // A node on the same point as the one before gives no direction to turn to.
          if (!samePoint(node->point(), prev->point())) {
            auto turn = std::make_shared<Step>();
            turn->move = false;
            turn->goal = node->point();
            steps.push_back(std::move(turn));
          }
          auto move = std::make_shared<Step>();
          move->goal = node->point();
          const std::shared_ptr<geom::Node> after = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
          if (after) move->next = after->point();
          move->at = node->name();
          move->from = prev->name();
          move->to = after ? after->name() : "";
          move->filter = node->filter();
          if (node->hasScriptCommands()) move->script = node->script();
          steps.push_back(std::move(move));
          prev = node;
        }
      }
    } else {
      auto move = std::make_shared<Step>();
      move->goal = moveGoal;
      move->goalView = tween.goalTurnView;
      steps.push_back(std::move(move));
    }
  }
  if (type == PuppetTween::TURN || type == PuppetTween::MOVE_THEN_TURN) {
    auto turn = std::make_shared<Step>();
    turn->move = false;
    turn->goal = turnGoal;
    turn->goalView = tween.goalTurnView;
    steps.push_back(std::move(turn));
  }
  _tweenQueue = std::move(steps);
}

void PuppetWalker::_runQueue() {
  const std::uint64_t generation = _generation;
  // Loops because a step with nothing to do is dropped at once; the first one that needs frames
  // ends the loop.
  while (!_destroyed && generation == _generation) {
    if (_tweenQueue.empty()) {
      // Listeners find the walker idle and the puppet resting.
      clear();
      if (_destroyed) return;
      std::shared_ptr<const void> keep = _puppet.walkerKeepAlive();
      events::PuppetEvent done(events::PuppetEvent::TWEEN_COMPLETE);
      _puppet.walkerDisplay().dispatchEvent(done);
      return;
    }
    StepPtr step = _tweenQueue.front();
    _tweenQueue.pop_front();
    if (_startNewTween(step)) return;
  }
}

bool PuppetWalker::_startNewTween(const StepPtr& step) {
  _active = step;
  Step& s = *step;
  // Start, view and speed are read only now, since they depend on where the earlier steps left the
  // puppet.
  s.start = _puppet.walkerPosition();
  const int startView = _puppet.walkerView();
  s.rate = _puppet.walkerSpeed();
  s.increment = GeomUtil::angleIncrement(s.start, s.goal, s.rate);
  s.distance = GeomUtil::distance(s.start, s.goal);
  // A goal view of 0 means none was asked for, so the puppet faces along the line to the goal.
  if (s.goalView == 0) s.goalView = GeomUtil::turnView(GeomUtil::angleDegrees(s.start, s.goal));
  s.turn = turnIncrement(startView, s.goalView);
  s.inbound = GeomUtil::turnView(GeomUtil::angleDegrees(s.goal, s.start));
  if (s.next) s.outbound = GeomUtil::turnView(GeomUtil::angleDegrees(s.goal, *s.next));
  if (s.move) {
    if (samePoint(s.goal, s.start)) {
      _active.reset();
      return false;
    }
    if (_animateMoves) {
      _puppet.walkerMove(s.goalView);
      if (s.filter) _puppet.walkerGridSegment(*s.filter);
    }
  } else if (s.goalView == startView) {
    _active.reset();
    return false;
  }
  _listen(true);
  return true;
}

void PuppetWalker::_onFrame() {
  if (_destroyed || !_active) return;
  StepPtr step = _active;
  if (step->move) _moveFrame(step);
  else _turnFrame(step);
}

void PuppetWalker::_moveFrame(const StepPtr& step) {
  Step& s = *step;
  const std::uint64_t generation = _generation;
  // Reached when the node's script stopped the walk and it was resumed later: the script has run,
  // so only the queue goes on.
  if (s.arrived) {
    _active.reset();
    _runQueue();
    return;
  }
  const double m = _puppet.walkerRate();
  const Point c = _puppet.walkerPosition();
  const double length = s.rate * m;
  bool arrived;
  // A zero, negative or non-finite step would never reach the goal and would hold up the queue for
  // good.
  if (!(std::isfinite(length) && length > 0)) {
    platform::Trace::warning("[PuppetWalker] puppet \"" + _puppet.walkerName() +
                             "\" cannot advance (a step of " + std::to_string(length) + " pixels); it arrives at once.");
    arrived = true;
  } else {
    // Arrives when the rest fits in one step, or when the full distance from the start is covered,
    // which catches a goal that was passed. With 10 pixels to go and steps of 4, the puppet stands
    // at 4, then 8, and the third frame puts it on the goal.
    arrived = GeomUtil::distance(c, s.goal) <= length || GeomUtil::distance(c, s.start) >= s.distance;
  }
  if (!arrived) {
    _puppet.walkerPlace({c.x + s.increment.x * m, c.y + s.increment.y * m});
    return;
  }
  _puppet.walkerPlace(s.goal);
  // Set before the script runs, so that a stop and resume inside it cannot run the script a second
  // time.
  s.arrived = true;
  if (s.script) {
    // The script may remove the layer, so this hold lasts until the checks below have read the
    // walker's members.
    std::shared_ptr<const void> keep = _puppet.walkerKeepAlive();
    _callGridScript(s.script, s.inbound, s.outbound, s.at, s.from, s.to);
    if (_destroyed || generation != _generation || _active != step) return;
    // Stopped by its own script: the queue runs on at the first frame after the resume.
    if (!_tweening) return;
  }
  _active.reset();
  _runQueue();
}

void PuppetWalker::_turnFrame(const StepPtr& step) {
  Step& s = *step;
  const int view = _puppet.walkerView();
  bool done = false;
  if (view == s.goalView) {
    done = true;
  } else if (s.turn == 0) {
    _puppet.walkerRest(s.goalView);
    done = true;
  } else if (_frameCount == 0) {
    int next = view + s.turn;
    if (next < 1) next = 8;
    if (next > 8) next = 1;
    _puppet.walkerRest(next);
  }
  // The view advances only on frames where the count is 0, one in FRAME_HOLD. The count carries
  // over between turns, so a turn's first change may come some frames late.
  _frameCount = (_frameCount + 1) % FRAME_HOLD;
  if (done && _active == step) {
    _active.reset();
    _runQueue();
  }
}

void PuppetWalker::_callGridScript(const std::shared_ptr<pugi::xml_document>& script, int inbound, int outbound,
                                   const std::string& at, const std::string& from, const std::string& to) {
  if (!script) return;
  pugi::xml_node element = script->document_element();
  if (!element) return;
  // The call object lives until walkerScript returns, so it spans the whole run of the script.
  GridActivity::GridCall call(inbound, outbound, at, from, to);
  _puppet.walkerScript(platform::XmlRef{script, element});
}

// Keeps the active step and the queue, which is what resume() needs; clear() gives both up.
void PuppetWalker::stop() {
  if (_destroyed || !_active) return;
  _listen(false);
  _puppet.walkerRest(-1);
  _puppet.walkerRecord();
}

void PuppetWalker::resume() {
  if (_destroyed || !_active) return;
  _listen(true);
  // A puppet already at its goal keeps its resting look, as the next frame moves on to the next
  // step.
  if (_active->move && !_active->arrived) _puppet.walkerMove(-1);
}

// Jumps to the outcome of the whole queue: the goal of the last move, then the view of the first
// turn after it. Node scripts on the way do not run and no completion event is sent.
void PuppetWalker::skip() {
  if (_destroyed) return;
  _listen(false);
  std::vector<StepPtr> steps;
  if (_active) steps.push_back(_active);
  steps.insert(steps.end(), _tweenQueue.begin(), _tweenQueue.end());
  long lastMove = -1;
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i]->move) lastMove = static_cast<long>(i);
  std::optional<Point> end;
  if (lastMove >= 0) end = steps[static_cast<std::size_t>(lastMove)]->goal;
  int endView = -1;
  for (std::size_t i = static_cast<std::size_t>(lastMove + 1); i < steps.size(); ++i) {
    if (steps[i]->move) continue;
    const Step& turn = *steps[i];
    // The turn would have begun at the last move's goal, so its view is worked out from there and
    // not from the present position.
    const Point from = end ? *end : _puppet.walkerPosition();
    endView = turn.goalView != 0 ? turn.goalView : GeomUtil::turnView(GeomUtil::angleDegrees(from, turn.goal));
    break;
  }
  if (end) _puppet.walkerPlace(*end);
  _puppet.walkerRest(endView);
  stop();
  clear();
}

}  // namespace vintrel::room
