/*
 * Keeps the layouts in two places, a map from id to layer and this sprite's child list. Adding
 * fills the map first and the child list last, with the room display's load in between. Removing
 * works backwards from the map entry, which is the way to both the layer and the room display
 * inside it, so the entry goes last.
 */
#include "player/ui/layout_manager.h"

#include <algorithm>

#include "player/model/game_model.h"
#include "player/model/room.h"
#include "player/room/room_display.h"

namespace vintrel::ui {

LayoutManager::LayoutManager() { setMouseEnabled(false); }

LayoutManager::~LayoutManager() = default;

std::shared_ptr<core::IUILayer> LayoutManager::addLayout(const std::string& id, int index) {
  if (auto known = _layouts.find(id); known != _layouts.end()) return known->second;
  model::GameModel* game = model::GameModel::getInstance();
  std::shared_ptr<model::Room> model = game ? game->getRoom(id) : nullptr;
  if (!model) return nullptr;
  auto display = std::make_shared<room::RoomDisplay>(model, "", true);
  auto layer = std::make_shared<UILayer>(display);
  _layouts[model->id()] = layer;
  layer->show(false);
  // Holds this object through load(), which may run other code, because its members are used again
  // below.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  display->load();
  // Counted before the new layer goes in: the layouts shown so far.
  const int count = numChildren();
  // With two layouts present, index 5 becomes 2 (on top) and -1 becomes 0 (at the bottom).
  addChildAt(layer, std::clamp(index, 0, count));
  return layer;
}

room::RoomDisplay* LayoutManager::layoutRoom(const std::string& id) const {
  auto it = _layouts.find(id);
  return it == _layouts.end() ? nullptr : dynamic_cast<room::RoomDisplay*>(it->second->display().get());
}

void LayoutManager::removeLayout(const std::string& id) {
  auto it = _layouts.find(id);
  if (it == _layouts.end()) return;
  std::shared_ptr<UILayer> layer = it->second;
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  if (room::RoomDisplay* display = layoutRoom(id)) display->destroy();
  layer->destroy();
  if (layer->parent() == this) removeChild(layer.get());
  // Erased by key, not through the iterator, so the line still holds if the destroy calls changed
  // the map.
  _layouts.erase(id);
}

std::shared_ptr<core::IUILayer> LayoutManager::getLayout(const std::string& id) const {
  auto it = _layouts.find(id);
  return it == _layouts.end() ? nullptr : it->second;
}

void LayoutManager::destroy() {
  VPSprite::destroy();
  while (!_layouts.empty()) removeLayout(_layouts.begin()->first);
  _layouts.clear();
}

}  // namespace vintrel::ui
