#pragma once
// Target texts of script commands and logic methods: ids separated by colons, where "_current"
// stands for whatever is current in the game model. All static; the game model is the current
// registry's.
//
// Rooms: getRoom takes "" and "_current" as the current room (the `layer` and `layerState`
// targets go through it); getRoomId resolves only "_current", so the `tree` topic targets take
// an empty room field as the room id "".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::model {
class InventoryCollection;
class Room;
class RoomLayer;
class RoomLayerState;
}  // namespace vintrel::model

namespace vintrel::control {

class Targeting {
 public:
  Targeting() = delete;

  // The list split at every delimiter, padded with empty texts to at least minFields entries; a
  // longer result is returned whole. An empty list is one empty entry (then padded). An empty
  // delimiter does not split.
  static std::vector<std::string> parseTargetList(std::string_view list, std::string_view delimiter = ":",
                                                  std::size_t minFields = 1);

  // "_current" gives the game model's current actor, room, inventory or response set id; any
  // other id is returned unchanged.
  static std::string getActorId(const std::string& id);
  static std::string getRoomId(const std::string& id);
  static std::string getInventoryId(const std::string& id);
  static std::string getResponseId(const std::string& id);

  // The inventory of getInventoryId(id) (created empty for an id the data do not define); null
  // without a game model.
  static std::shared_ptr<model::InventoryCollection> getInventory(const std::string& id);
  // The room of that id, or the current room for "" and "_current"; null without a game model.
  static std::shared_ptr<model::Room> getRoom(const std::string& id);
  // The room's layer of that id; with a null room the trace line "Layer " + id +
  // " could not be found." and null.
  static std::shared_ptr<model::RoomLayer> getLayer(const std::string& layerId, const std::shared_ptr<model::Room>& room);
  // The layer's state of that id; with a null layer the trace line "Layer state " + id +
  // " could not be found." and null.
  static std::shared_ptr<model::RoomLayerState> getLayerState(const std::string& stateId,
                                                              const std::shared_ptr<model::RoomLayer>& layer);

  // "room:layer" (at least two fields) to the layer; "room:layer:state" (at least three) to the
  // state. A missing step gives null through the rest, with the trace line of the step that
  // received null.
  static std::shared_ptr<model::RoomLayer> resolveLayer(std::string_view target);
  static std::shared_ptr<model::RoomLayerState> resolveLayerState(std::string_view target);
};

}  // namespace vintrel::control
