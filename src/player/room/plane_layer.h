#pragma once
// A plane: a decoration that moves with the room scroll, optionally with parallax, and takes no
// pointer input of its own (its image's parts do while the state's "mouse" is on).
//
// A backdrop plane (a layer below the background) stays at the origin and shows a view-sized
// window of itself; a foreground plane (a "plane" layer above the background, in the float
// container) stands at its state's position. With parallax on an axis ("x", "y" or "xy") the
// plane crosses its whole extent - the state's hit box when the hit flag is on, else its bounds -
// while the room scrolls its whole range. After each redraw the plane places itself again from
// the last scroll notice it heard.
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "player/events/scroll_event.h"
#include "player/room/room_layer_display.h"

namespace vintrel::room {

class PlaneLayer : public RoomLayerDisplay {
 public:
  PlaneLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room, bool backdrop);

  bool backdrop() const { return _backdrop; }
  const std::string& parallaxAxis() const { return _parallaxAxis; }
  const std::optional<platform::Rect>& boundingBox() const { return _boundingBox; }

  void redraw() override;
  void destroy() override;

 private:
  platform::Rect _getBounding() const;
  void _onScroll(const events::ScrollEvent& e);
  void _onBackdropScroll(const events::ScrollEvent& e);
  void _onForegroundScroll(const events::ScrollEvent& e);
  bool _parallaxOn(char axis) const;

  bool _backdrop;
  std::string _parallaxAxis;
  std::optional<platform::Rect> _boundingBox;
  int _viewWidth, _viewHeight;
  platform::Subscription _scroll;
  std::unique_ptr<events::ScrollEvent> _lastScroll;
};

}  // namespace vintrel::room
