#pragma once
// The container of every layer of a room above the background, in drawing order.
//
// Restacking orders the layers: layers that float are drawn by how low they stand (a greater y in
// front), never above their own depth; the others keep their depths; a layer with a float-behind
// id goes just below the layer of that id (on top when there is none). Children are moved only
// when the order really changed. The container stops every "restackLayers" that reaches it and
// restacks, and it follows the room scroll (moving, or in crop mode through its crop rectangle).
#include <memory>
#include <vector>

#include "platform/events.h"
#include "player/events/scroll_event.h"
#include "player/room/room_object.h"

namespace vintrel::room {

class RoomLayerDisplay;

class FloatContainer : public RoomObject {
 public:
  static constexpr int SPREAD = 1000;

  explicit FloatContainer(RoomDisplay* room);
  // Made and listening (on itself for restack requests, on the room's background for scrolls).
  static std::shared_ptr<FloatContainer> create(RoomDisplay* room);

  void addLayer(const std::shared_ptr<RoomLayerDisplay>& layer);
  void restack();
  void destroy() override;

  // Bottom to top after a restack; in the order added before the first.
  const std::vector<std::shared_ptr<RoomLayerDisplay>>& layers() const { return _layers; }
  // How many restacks moved children (for checks of the unchanged order).
  int reorders() const { return _reorders; }

 private:
  void _attach();
  void _onScroll(const events::ScrollEvent& e);

  std::vector<std::shared_ptr<RoomLayerDisplay>> _layers;
  platform::SubscriptionSet _listeners;
  int _reorders = 0;
};

}  // namespace vintrel::room
