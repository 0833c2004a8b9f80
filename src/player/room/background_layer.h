#pragma once
// The background layer "_bg": the floor of the room, the room's size and the room scroll.
//
// The room is as large as the state's hit size, at least the view (the display's size); the view
// scrolls over it within the ranges (room size less view size). In move mode the layer moves to
// minus the view's offset; a display wider or higher than 2880 pixels uses crop mode, where the
// layer stays at the origin and shows the view through its crop rectangle. "roomScroll" goes out
// on the layer whenever the view moves (scrollAt, the centring at room entry) and on every
// updateScroll (each redraw). The whole layer is always drawn as a cached bitmap.
//
// A click on the floor (press and release on it) walks the avatar to the point, unless an
// inventory item was held at the press; the press itself clears the context line's static verb.
#include <memory>

#include "platform/geometry.h"
#include "player/core/iroom_display.h"
#include "player/room/room_layer_display.h"

namespace vintrel::room {

class BackgroundLayer : public RoomLayerDisplay, public core::IRoomScroll {
 public:
  static constexpr int MAX_MOVE_SIZE = 2880;

  BackgroundLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room);
  // With a view size of its own (a room built without a display root).
  BackgroundLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room, int viewWidth, int viewHeight);

  void redraw() override;
  void destroy() override;

  const platform::Rect& viewRect() const { return _view; }
  bool cropEnabled() const { return _cropEnabled; }
  // Sends "roomScroll" for the present view.
  void updateScroll();
  // Scrolls so that the point is in the middle of the view (as far as the ranges allow).
  void centerOnPoint(const platform::Point& point);
  void centerOnRect(const platform::Rect& rect);

  // --- IRoomScroll
  int roomWidth() const override { return _roomWidth; }
  int roomHeight() const override { return _roomHeight; }
  int scrollRangeX() const override { return _rangeX; }
  int scrollRangeY() const override { return _rangeY; }
  int scrollX() const override { return static_cast<int>(_view.x); }
  int scrollY() const override { return static_cast<int>(_view.y); }
  bool scrollEnabled() const override { return _rangeX > 0 || _rangeY > 0; }
  void scrollAt(const platform::Point& upperLeft) override;

 protected:
  void _onPress(platform::Event& e) override;
  void _onClick(platform::Event& e) override;

 private:
  void _updateView();
  void _placeView();
  void _moveAvatarTo(int x, int y);

  platform::Rect _view;
  int _viewWidth, _viewHeight;
  int _roomWidth = 0, _roomHeight = 0;
  int _rangeX = 0, _rangeY = 0;
  bool _itemTooltipOnPress = false;
  bool _cropEnabled;
};

}  // namespace vintrel::room
