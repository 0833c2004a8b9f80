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
// The avatar layer is the puppet of the player's character: on redraw it takes the game's
// current actor's look when that actor changed, and it redraws when the actor changes.
#include <memory>
#include <string>

#include "platform/geometry.h"
#include "player/geom/filter.h"
#include "player/room/room_layer_display.h"

namespace vintrel::model {
class Actor;
}

namespace vintrel::room {

class PuppetLayer : public RoomLayerDisplay {
 public:
  static constexpr const char* GRID = "_grid";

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
  void moveTo(const platform::Point& point) { setPosition(point); }

  void setImageFrame(const std::string& frameLabel, int turnView = -1) override;
  void setRestState(int turnView = -1);
  void setMoveState(int turnView = -1);
  void setSpeakState(const std::string& frame = "", int turnView = -1);

 protected:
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
