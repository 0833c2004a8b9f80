#pragma once
// Walks and turns one puppet. queue() takes a walk record, works out where the puppet must go and
// which way it must face, and builds a queue of steps: along the room's walk grid (per node a turn
// where the point changes, then a straight move; the path's first node's script starts as a
// departure) or one straight move, and a final turn for "turn" and "moveThenTurn". Steps run on
// the puppet's frame event: a move goes in a straight line at the puppet's speed scaled by its
// rate filter and starts its node's script on arrival, a turn changes the view one step every
// second frame the shorter way. When the queue runs out the walker clears itself and sends
// "puppetTweenComplete" on the puppet.
//
// Node scripts may queue, clear, stop or skip this very walker while it starts them: every walk
// has a generation, and a walk whose generation changed under a script is neither built further
// nor advanced, so no step of one walk is closed, passed over or mixed into another.
//
// A move step that cannot advance (its per-frame length is not above 0 or not finite) arrives on
// its first frame, with a warning naming the puppet.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "platform/events.h"
#include "platform/markup.h"
#include "player/geom/filter_pole.h"
#include "player/geom/point.h"
#include "player/geom/puppet_tween.h"

namespace vintrel::geom {
class Grid;
}

namespace vintrel::room {

class PuppetWalker {
 public:
  // What the walker reads and drives of its puppet and of the puppet's room.
  class Puppet {
   public:
    virtual ~Puppet() = default;
    // The display that sends the frame events and on which the completion is sent.
    virtual platform::EventDispatcher& walkerDisplay() = 0;
    // Kept by the walker while it runs scripts, which may destroy the puppet's room.
    virtual std::shared_ptr<const void> walkerKeepAlive() = 0;
    virtual std::string walkerName() const = 0;
    virtual geom::Point walkerPosition() const = 0;
    virtual void walkerPlace(const geom::Point& point) = 0;
    virtual int walkerView() const = 0;
    // Room pixels per frame at rate 1.
    virtual double walkerSpeed() const = 0;
    // The rate filter's value where the puppet stands.
    virtual double walkerRate() const = 0;
    virtual void walkerRest(int view) = 0;
    virtual void walkerMove(int view) = 0;
    virtual void walkerRecord() = 0;
    virtual void walkerGridSegment(const geom::FilterPole& pole) = 0;
    // The room: its walk grid (null without one), a position's point, a layer's walk-to point and
    // its turn-to view.
    virtual const geom::Grid* walkerGrid() const = 0;
    virtual std::optional<geom::Point> walkerPositionPoint(const std::string& id) const = 0;
    virtual std::optional<std::pair<geom::Point, int>> walkerLayerTarget(const std::string& id) const = 0;
    // Starts a script as a branch process.
    virtual void walkerScript(const platform::XmlRef& script) = 0;
  };

  explicit PuppetWalker(Puppet& puppet) : _puppet(puppet) {}
  ~PuppetWalker();
  PuppetWalker(const PuppetWalker&) = delete;
  PuppetWalker& operator=(const PuppetWalker&) = delete;

  // clear(), then for a valid record the new walk. A walk with nothing to do (or whose target
  // the room lacks) completes within the call.
  void queue(const geom::PuppetTween& tween);
  // Pauses the step under way (the puppet rests where it stands and is recorded).
  void stop();
  // Goes on with the step under way from where the puppet stands.
  void resume();
  // Puts the puppet where the walk ends, facing its final view; no scripts and no event.
  void skip();
  // Drops the walk; the puppet rests in its view and is recorded.
  void clear();
  // Drops everything without touching the puppet.
  void destroy();

  bool walking() const { return _tweening; }
  bool busy() const { return _active != nullptr; }
  int frameCount() const { return _frameCount; }
  // The record of the last queued walk, its goals written in.
  const std::optional<geom::PuppetTween>& record() const { return _record; }
  std::size_t queuedSteps() const { return _tweenQueue.size() + (_active ? 1 : 0); }

  // The way of turning from one view to another: -1, 0 (the goal view at once) or +1.
  static int turnIncrement(int startView, int goalView);

 private:
  struct Step {
    bool move = true;
    geom::Point goal;
    std::optional<geom::Point> next;
    int goalView = 0;
    std::string at, from, to;
    std::optional<geom::FilterPole> filter;
    std::shared_ptr<pugi::xml_document> script;
    // Set when the step starts.
    geom::Point start;
    double rate = 0;
    geom::Point increment;
    double distance = 0;
    int turn = 0;
    int inbound = -1, outbound = -1;
    // Arrived while a node script stopped the walker: the next frame runs the queue on.
    bool arrived = false;
  };
  using StepPtr = std::shared_ptr<Step>;

  void _setQueue(const geom::PuppetTween& tween, const geom::Point& moveGoal, const geom::Point& turnGoal);
  void _runQueue();
  // False when the step was passed over.
  bool _startNewTween(const StepPtr& step);
  void _onFrame();
  void _moveFrame(const StepPtr& step);
  void _turnFrame(const StepPtr& step);
  void _listen(bool on);
  void _callGridScript(const std::shared_ptr<pugi::xml_document>& script, int inbound, int outbound,
                       const std::string& at, const std::string& from, const std::string& to);
  void _drop();

  Puppet& _puppet;
  StepPtr _active;
  std::deque<StepPtr> _tweenQueue;
  bool _tweening = false;
  bool _animateMoves = true;
  int _frameCount = 0;
  static constexpr int FRAME_HOLD = 2;
  std::uint64_t _generation = 0;
  bool _destroyed = false;
  std::optional<geom::PuppetTween> _record;
  platform::Subscription _frameListener;
};

}  // namespace vintrel::room
