#pragma once
// A layer that walks and that the user points at: a character, an object with verbs. It shows
// its frames by view (eight directions; views 6 to 8 are the mirrored views 4 to 2 when the image
// has no frames of their own) and takes scale, colour and blur from the room's depth filters
// wherever it stands: after every redraw and every position change. The walking rate is only
// read (by whoever walks the layer), never applied to the display.
//
// Each of the four quantities has the filter that the current state names by id; "_grid" names
// the layer's own radial filter, which is laid flat at every redraw (both poles at the layer's
// position, holding the values it had before) and re-poled as the layer walks the grid.
// Removing a filter resets its quantity once (scale 1, identity colour, no blur); values that
// are not finite count as the cleared ones.
//
// A press stops at the layer (capture listeners still see it first) and takes the first road
// that applies: the state's click action (a second press on the same layer within 300 ms is a
// repeat, which turns an exit into a quick exit), the held item, the verb disc after a hold of
// 400 ms (the layer's release listener on the stage is added at the press, so at the release it
// runs the chosen verb before the disc closes), or the verb bar's verb; a short tap walks the
// avatar to the layer. Actions run as a new trunk process with the avatar's walk put in front.
// Walks and turns are the walker's.
//
// The avatar layer is the puppet of the player's character: on redraw it takes the game's
// current actor's look when that actor changed, and it redraws when the actor changes.
#include <memory>
#include <string>

#include "platform/geometry.h"
#include "player/core/iaction_selectable.h"
#include "player/core/iroom_display.h"
#include "player/geom/filter.h"
#include "player/room/puppet_walker.h"
#include "player/room/room_layer_display.h"

namespace vintrel::model {
class Actor;
}

namespace vintrel::room {

class PuppetLayer : public RoomLayerDisplay, public core::IPuppetDisplay, public core::IActionSelectable {
 public:
  static constexpr const char* GRID = "_grid";
  static constexpr double CLICK_REPEAT_MS = 300;

  PuppetLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room);
  ~PuppetLayer() override;

  void redraw() override;
  void destroy() override;

  // The values of the four filters at the layer's position.
  double scaleFilterMatrix() const;
  double rateFilterMatrix() const;
  double blurFilterMatrix() const;
  platform::ColorTransform colorFilterMatrix() const;

  // Both poles of the own grid filter take the pole's values, for the quantities whose filter is
  // the own grid filter and which the pole defines; the display follows.
  void applyGridFilter(const geom::FilterPole& pole);
  // The own grid filter runs from the present values at the layer's position to the node pole's
  // values (where it defines them) at the pole's point.
  void setGridFilterSegment(const geom::FilterPole& pole);
  const geom::Filter& gridFilter() const { return *_gridFilter; }

  // A position change restacks a floating layer and re-applies the filters; it never scrolls.
  using RoomLayerDisplay::setPosition;
  void setPosition(const platform::Point& point) override;

  void setImageFrame(const std::string& frameLabel, int turnView = -1) override;

  // --- IPuppetDisplay
  void callAction(int index = -1, const std::string& itemId = "", bool repeat = false) override;
  void tween(const geom::PuppetTween& param) override;
  void stopTween() override;
  void resumeTween() override;
  void skipTween() override;
  void clearTween() override;
  void moveTo(const platform::Point& point) override { setPosition(point); }
  void setRestState(int turnView = -1) override;
  void setMoveState(int turnView = -1) override;
  void setSpeakState(const std::string& frame = "", int turnView = -1) override;

  // --- IActionSelectable
  utils::ObjectPtr actionProps() const override;
  void setAction(int index) override;
  void clearAction(bool releaseFocus = false) override;

  PuppetWalker& walker() { return *_walker; }
  bool hovering() const { return _hovering; }
  bool actionFocus() const { return _actionFocus; }
  int actionIndex() const { return _actionIndex; }

 protected:
  friend class RoomLayerDisplay;
  void _attach() override;
  void _onPress(platform::Event& e) override;
  void _onOver(platform::Event& e) override;
  void _onOut(platform::Event& e) override;
  void _onDrop(platform::Event& e);
  void _onStageRelease();
  void _onHoldComplete();
  void _stopHoldTimer();
  void _runAction();
  void _walkHere();
  void _setContext();
  std::string _heldItem() const;

  void _registerGrid();
  void _takeFilters(const model::RoomLayerState& state);
  std::shared_ptr<geom::Filter> _filterFor(const std::string& id);
  void _applyFilters();
  void _applyScale();
  void _applyColor();
  void _applyBlur();
  // Goes to a label of the image (moved by the frame offset); false when the image lacks it.
  bool _gotoLabel(const std::string& label);
  std::shared_ptr<model::RoomLayerState> _state() const;

  std::shared_ptr<geom::Filter> _gridFilter;
  std::shared_ptr<geom::Filter> _scaleFilter, _rateFilter, _colorFilter, _blurFilter;
  bool _hasScale = false;
  bool _hasColor = false;
  bool _hasBlur = false;

  bool _hovering = false;
  bool _timerEnabled = false;
  bool _actionFocus = false;
  int _actionIndex = -1;
  // The last press anywhere was on this layer and no release on it has followed: a drop then
  // starts nothing more. The next press anywhere clears it, so a stale one never swallows the
  // drop of an item picked up elsewhere.
  bool _pressedHere = false;
  void _watchNextPress();
  void _forgetPress();
  platform::Subscription _holdListener;
  platform::Subscription _stageRelease;
  platform::Subscription _nextPress, _nextPressOnStage;

 private:
  class WalkerLink;
  std::unique_ptr<WalkerLink> _walkerLink;
  std::unique_ptr<PuppetWalker> _walker;
};

class AvatarLayer : public PuppetLayer {
 public:
  AvatarLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room);
  ~AvatarLayer() override;

  const std::shared_ptr<model::Actor>& actorModel() const { return _actorModel; }
  void redraw() override;
  void destroy() override;

 protected:
  friend class RoomLayerDisplay;
  void _attach() override;

 private:
  std::shared_ptr<model::Actor> _actorModel;
  platform::Subscription _actorListener;
};

}  // namespace vintrel::room
