/*
 * Moves a view of fixed size over the room's floor and turns floor clicks into avatar walks.
 * redraw() takes the room size and scroll ranges from the layer state, and scrollAt() clamps to
 * those ranges, so before the first redraw the view stays at 0,0. _placeView() shows the view by
 * moving the layer or by setting its crop rectangle, and _updateView() announces a scroll only
 * when the offset has changed. A click is handed to the controller as a small script built on the
 * spot.
 */
#include "player/room/background_layer.h"

#include <algorithm>
#include <cmath>

#include "platform/input_events.h"
#include "platform/markup.h"
#include "player/core/icontext.h"
#include "player/core/igame_controller.h"
#include "player/core/iui_layers.h"
#include "player/events/scroll_event.h"
#include "player/geom/puppet_tween.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "player/room/layer_constants.h"
#include "player/room/room_display.h"

namespace vintrel::room {

namespace {
// A coordinate limited to 0..range, as a whole number; anything unreadable is 0.
double clampOffset(double v, int range) {
  // Tested first because clamp would let a NaN through; an infinite value also gives 0, not the
  // end of the range.
  if (!std::isfinite(v)) return 0;
  // With a range of 100, 12.7 gives 12, 150 gives 100 and -5 gives 0. The inner max keeps the
  // upper bound from falling below the lower one, which clamp does not allow.
  return std::trunc(std::clamp(v, 0.0, static_cast<double>(std::max(range, 0))));
}
}  // namespace

BackgroundLayer::BackgroundLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room)
    : BackgroundLayer(std::move(model), room, displayWidth(), displayHeight()) {}

BackgroundLayer::BackgroundLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room, int viewWidth,
                                 int viewHeight)
    : RoomLayerDisplay(std::move(model), room),
      _view{0, 0, static_cast<double>(viewWidth), static_cast<double>(viewHeight)},
      _viewWidth(viewWidth),
      _viewHeight(viewHeight),
      _cropEnabled(viewWidth > MAX_MOVE_SIZE || viewHeight > MAX_MOVE_SIZE) {
  _placeView();
}

void BackgroundLayer::redraw() {
  if (!_model) return;
  _placeView();
  const std::shared_ptr<model::RoomLayerState>& state = _model->layerState();
  if (state) _setHitArea(*state);
  _setAsset();
  if (state) _setImage(*state);
  // The hit size is the room's size, whether or not the hit flag is on.
  _roomWidth = std::max(state ? state->hitWidth() : 0, _viewWidth);
  _roomHeight = std::max(state ? state->hitHeight() : 0, _viewHeight);
  // A view of 800x600 and a hit size of 1200x500 give a room of 1200x600 and ranges of 400 and 0.
  _rangeX = std::max(_roomWidth - _viewWidth, 0);
  _rangeY = std::max(_roomHeight - _viewHeight, 0);
  setMouseEnabled(state ? state->mouseEnabled() : true);
  setCacheAsBitmap(true);
  // Comes last because the event carries the room size worked out above.
  updateScroll();
}

void BackgroundLayer::updateScroll() {
  events::ScrollEvent e(platform::Rect{0, 0, static_cast<double>(_roomWidth), static_cast<double>(_roomHeight)}, _view,
                        _cropEnabled);
  dispatchEvent(e);
}

void BackgroundLayer::scrollAt(const platform::Point& upperLeft) {
  _view = {clampOffset(upperLeft.x, _rangeX), clampOffset(upperLeft.y, _rangeY), static_cast<double>(_viewWidth),
           static_cast<double>(_viewHeight)};
  _updateView();
}

void BackgroundLayer::_placeView() {
  if (_cropEnabled) {
    platform::DisplayObject::setPosition(0, 0);
    setScrollRect(_view);
  } else {
    // A view offset of 100,0 puts the layer at -100,0, so room x 100 lies on the view's left edge.
    platform::DisplayObject::setPosition(-_view.x, -_view.y);
  }
}

void BackgroundLayer::_updateView() {
  // The old offset is read back from the display object, since scrollAt() has already overwritten
  // _view; this must happen before _placeView() replaces it.
  platform::Point previous = scrollRect() ? platform::Point{scrollRect()->x, scrollRect()->y}
                                          : platform::Point{-x(), -y()};
  _placeView();
  if (previous.x != _view.x || previous.y != _view.y) updateScroll();
}

void BackgroundLayer::centerOnPoint(const platform::Point& point) {
  // For an 800x600 view the point 500,200 asks for the corner 100,-100, and scrollAt() lifts the
  // negative y to 0.
  scrollAt({point.x - std::round(_viewWidth / 2.0), point.y - std::round(_viewHeight / 2.0)});
}

void BackgroundLayer::centerOnRect(const platform::Rect& rect) {
  centerOnPoint({rect.x + rect.width / 2, rect.y + rect.height / 2});
}

void BackgroundLayer::_onPress(platform::Event&) {
  core::ICursor* cursor = uiCursor();
  _itemTooltipOnPress = cursor && cursor->hasItemTooltip();
  if (core::IContext* context = uiContext()) context->setStaticVerb("");
}

void BackgroundLayer::_onClick(platform::Event& e) {
  const bool held = _itemTooltipOnPress;
  // Cleared before any return, so one press with an item blocks one click and not the next.
  _itemTooltipOnPress = false;
  if (held) return;
  auto* mouse = e.as<platform::MouseEvent>();
  if (!mouse) return;
  // The point in the layer's own space, which is the room's in both scroll modes.
  platform::Point local = globalToLocal({mouse->stageX, mouse->stageY});
  // Converting a non-finite double to int is undefined, so such a point is dropped here.
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return;
  _moveAvatarTo(static_cast<int>(local.x), static_cast<int>(local.y));
}

void BackgroundLayer::_moveAvatarTo(int x, int y) {
  RoomDisplay* room = parentRoom();
  if (!room || !room->hasAvatar()) return;
  core::IGameController* controller = gameController();
  if (!controller) return;
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_node script = doc->append_child("script");
  // A click at 120,340 gives a target of POINT_TARGET followed by ":120,340".
  geom::PuppetTween::appendXML(script, std::string(geom::PuppetTween::POINT_TARGET) + ":" + std::to_string(x) + "," +
                                           std::to_string(y),
                               LayerInstanceName::AVATAR, geom::PuppetTween::MOVE, true, true);
  controller->processXML(platform::documentElement(doc), false);
}

void BackgroundLayer::destroy() {
  if (destroyed()) return;
  RoomLayerDisplay::destroy();
  setCacheAsBitmap(false);
  setScrollRect(std::nullopt);
}

}  // namespace vintrel::room
