/*
 * Places a plane from its model's state and then from the room's scroll. redraw() sets the
 * position, window, extent and image, subscribes to the background's scroll once there is one, and
 * replays the last notice, because it has just put the plane back to its unscrolled place.
 * _onScroll() moves either the window of a backdrop or the foreground object itself, then keeps a
 * copy of the notice for the next redraw.
 */
#include "player/room/plane_layer.h"

#include <cmath>

#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "player/room/background_layer.h"
#include "player/room/layer_constants.h"
#include "player/room/room_display.h"

namespace vintrel::room {

PlaneLayer::PlaneLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room, bool backdrop)
    : RoomLayerDisplay(std::move(model), room),
      _backdrop(backdrop),
      _viewWidth(displayWidth()),
      _viewHeight(displayHeight()) {
  setMouseEnabled(false);
}

// Matches "xy" for both axes or a single letter for its own; other text, such as "yx", turns
// parallax off.
bool PlaneLayer::_parallaxOn(char axis) const {
  return _parallaxAxis == ParallaxAxis::X_AND_Y || (_parallaxAxis.size() == 1 && _parallaxAxis[0] == axis);
}

void PlaneLayer::redraw() {
  if (!_model) return;
  const std::shared_ptr<model::RoomLayerState>& state = _model->layerState();
  const double sx = state ? state->x() : 0, sy = state ? state->y() : 0;
  // A backdrop is shifted through its window, hence the minus signs: a state x of 30 starts the
  // window at -30 and shows the picture 30 to the right.
  if (_backdrop) {
    platform::DisplayObject::setPosition(0, 0);
    setScrollRect(platform::Rect{-sx, -sy, static_cast<double>(_viewWidth), static_cast<double>(_viewHeight)});
  } else {
    platform::DisplayObject::setPosition(sx, sy);
    setScrollRect(std::nullopt);
  }
  setRotation(state ? state->rotation() : 0);
  setVisible(_model->visible());
  if (state && state->hitEnabled())
    _boundingBox = platform::Rect{static_cast<double>(state->hitX()), static_cast<double>(state->hitY()),
                                  static_cast<double>(state->hitWidth()), static_cast<double>(state->hitHeight())};
  else
    _boundingBox.reset();
  _setAsset();
  if (state) _setImage(*state);
  // Only the image's own parts take the pointer, and only while the state says so.
  setMouseEnabled(false);
  setMouseChildren(state ? state->mouseEnabled() : false);
  _parallaxAxis = state ? state->parallaxAxis() : std::string();
  RoomDisplay* room = parentRoom();
  if (!_scroll.active() && room && room->background()) {
    platform::ListenerOptions owned;
    owned.owner = weak_from_this();
    owned.hasOwner = true;
    _scroll = room->background()->subscribe(
        events::ScrollEvent::SCROLL,
        [this](platform::Event& e) {
          if (auto* scroll = e.as<events::ScrollEvent>()) _onScroll(*scroll);
        },
        owned);
  }
  if (_lastScroll) {
    // Moved out first, because _onScroll() stores a new copy in _lastScroll and would delete the
    // notice still being handled.
    std::unique_ptr<events::ScrollEvent> last = std::move(_lastScroll);
    _onScroll(*last);
  }
}

void PlaneLayer::_onScroll(const events::ScrollEvent& e) {
  if (destroyed()) return;
  if (_backdrop) _onBackdropScroll(e);
  else _onForegroundScroll(e);
  auto copy = e.clone();
  _lastScroll.reset(static_cast<events::ScrollEvent*>(copy.release()));
}

// The hit box is relative to the plane, so its position is added to match the parent's
// coordinates.
platform::Rect PlaneLayer::_getBounding() const {
  if (_boundingBox) return {_boundingBox->x + x(), _boundingBox->y + y(), _boundingBox->width, _boundingBox->height};
  return parent() ? getBounds(parent()) : getBounds(nullptr);
}

void PlaneLayer::_onBackdropScroll(const events::ScrollEvent& e) {
  const platform::Rect rect = _getBounding();
  const platform::Point offset{x() + rect.x, y() + rect.y};
  platform::Rect window = e.scrollRect();
  window.x += offset.x;
  window.y += offset.y;
  // For a plane 1200 wide in a view 800 wide the range is 400, so a percentX of 0.5 puts the
  // window at 200 plus the offset. Without parallax the window keeps the room's own scroll.
  if (e.rangeX() > 0 && _parallaxOn('x')) {
    const double range = std::trunc(rect.width - e.viewWidth());
    window.x = std::floor(range * e.percentX() + offset.x);
  }
  if (e.rangeY() > 0 && _parallaxOn('y')) {
    const double range = std::trunc(rect.height - e.viewHeight());
    window.y = std::floor(range * e.percentY() + offset.y);
  }
  setScrollRect(window);
}

void PlaneLayer::_onForegroundScroll(const events::ScrollEvent& e) {
  const platform::Rect rect = _getBounding();
  // The distance from the extent's left and top edges to the plane's origin. With a hit box at 20,
  // a total width of 2000, an extent of 500 and a percentX of 0.5, x becomes 750 - 20 = 730, which
  // puts the box's edge at 750.
  const platform::Point offset{x() - rect.x, y() - rect.y};
  if (e.rangeX() > 0 && _parallaxOn('x')) {
    const double range = std::trunc(e.totalWidth() - rect.width);
    setX(std::floor(range * e.percentX() + offset.x));
  }
  if (e.rangeY() > 0 && _parallaxOn('y')) {
    const double range = std::trunc(e.totalHeight() - rect.height);
    setY(std::floor(range * e.percentY() + offset.y));
  }
}

void PlaneLayer::destroy() {
  if (destroyed()) return;
  _scroll.reset();
  _lastScroll.reset();
  RoomLayerDisplay::destroy();
}

}  // namespace vintrel::room
