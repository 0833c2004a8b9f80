/*
 * Turns the target texts of scripts into ids and model objects. A text is split into fields, the
 * room field is resolved first, and each further step takes the object the step before it found. A
 * null result is passed on, so a caller checks only the last one. The game model is fetched anew
 * at each call and not kept, so a lookup follows whichever model is current.
 */
#include "player/control/targeting.h"

#include "platform/trace.h"
#include "player/control/command_name.h"
#include "player/model/game_model.h"
#include "player/model/inventory_collection.h"
#include "player/model/room.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"

namespace vintrel::control {

namespace {
model::GameModel* game() { return model::GameModel::getInstance(); }
bool isCurrent(const std::string& id) { return id == KeyValues::CURRENT; }
}  // namespace

// With ":" the text "a:b" and a minimum of 3 gives "a", "b" and ""; "a:" gives "a" and "" even
// with a minimum of 1. The padding lets callers index the fields up to their minimum without a
// size check.
std::vector<std::string> Targeting::parseTargetList(std::string_view list, std::string_view delimiter,
                                                    std::size_t minFields) {
  std::vector<std::string> out;
  if (delimiter.empty()) {
    out.emplace_back(list);
  } else {
    std::size_t start = 0;
    for (;;) {
      std::size_t at = list.find(delimiter, start);
      if (at == std::string_view::npos) {
        out.emplace_back(list.substr(start));
        break;
      }
      out.emplace_back(list.substr(start, at - start));
      start = at + delimiter.size();
    }
  }
  while (out.size() < minFields) out.emplace_back();
  return out;
}

// Only "_current" needs the game model; without one it gives an empty id, while a plain id still
// comes back unchanged. The three methods below follow the same pattern.
std::string Targeting::getActorId(const std::string& id) {
  if (!isCurrent(id)) return id;
  model::GameModel* g = game();
  return g ? g->currentActor() : std::string();
}

std::string Targeting::getRoomId(const std::string& id) {
  if (!isCurrent(id)) return id;
  model::GameModel* g = game();
  return g ? g->currentRoom() : std::string();
}

std::string Targeting::getInventoryId(const std::string& id) {
  if (!isCurrent(id)) return id;
  model::GameModel* g = game();
  return g ? g->currentInventory() : std::string();
}

std::string Targeting::getResponseId(const std::string& id) {
  if (!isCurrent(id)) return id;
  model::GameModel* g = game();
  return g ? g->currentResponse() : std::string();
}

std::shared_ptr<model::InventoryCollection> Targeting::getInventory(const std::string& id) {
  model::GameModel* g = game();
  return g ? g->getInventory(getInventoryId(id)) : nullptr;
}

std::shared_ptr<model::Room> Targeting::getRoom(const std::string& id) {
  model::GameModel* g = game();
  if (!g) return nullptr;
  // The current room is taken as a model object from the game, without going through getRoomId(),
  // which would leave "" as an id to look up.
  if (id.empty() || isCurrent(id)) return g->currentRoomModel();
  return g->getRoom(id);
}

std::shared_ptr<model::RoomLayer> Targeting::getLayer(const std::string& layerId,
                                                      const std::shared_ptr<model::Room>& room) {
  // A null room is reported here, but a null that comes from the room's own lookup is returned
  // without a trace line.
  if (!room) {
    platform::Trace::warning("Layer " + layerId + " could not be found.");
    return nullptr;
  }
  return room->getLayer(layerId);
}

std::shared_ptr<model::RoomLayerState> Targeting::getLayerState(const std::string& stateId,
                                                                const std::shared_ptr<model::RoomLayer>& layer) {
  if (!layer) {
    platform::Trace::warning("Layer state " + stateId + " could not be found.");
    return nullptr;
  }
  return layer->getState(stateId);
}

std::shared_ptr<model::RoomLayer> Targeting::resolveLayer(std::string_view target) {
  // "hall:door" asks the room "hall" for the layer "door"; ":door" asks the current room. "hall"
  // alone is padded, so the layer id is empty.
  std::vector<std::string> f = parseTargetList(target, ":", 2);
  return getLayer(f[1], getRoom(f[0]));
}

std::shared_ptr<model::RoomLayerState> Targeting::resolveLayerState(std::string_view target) {
  // If no room is found, two lines are traced, as getLayer() reports the null room and
  // getLayerState() then reports the null layer.
  std::vector<std::string> f = parseTargetList(target, ":", 3);
  return getLayerState(f[2], getLayer(f[1], getRoom(f[0])));
}

}  // namespace vintrel::control
