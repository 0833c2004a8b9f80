#pragma once
// One layer of a room picture (the background "_bg", a plane, a puppet or the avatar "_avatar")
// with its ordered states. The layer records which state is current and whether it is shown
// and built at all, in the game state (rooms.R.L: "state", "vis", "render", "omit",
// "indexing"), falling back to the room file.
//
// Notices ("updateDisplay" on the layer): a change of the current state, every write of
// `visible` and every notice of the current state are sent while redrawEnabled is true;
// writes of `render` and `omit` send nothing; update() and every rebinding (after parsing and
// on each game-state refresh) send one whatever redrawEnabled says. Notices of states other than
// the current one are not forwarded.
//
// State steps asked for before the room file is read (nextState / prevState on a layer without
// states) are recorded in "indexing" and replayed once when the file is parsed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/geometry.h"
#include "player/model/data_model.h"
#include "player/model/room_layer_state.h"
#include "utils/value.h"

namespace vintrel::model {

class Room;
class Actor;

struct RoomLayerData {
  std::string id;
  std::string type = "puppet";
  std::string asset;
  std::int32_t depth = 0;
  std::string state = "base";
  bool visible = true;
  bool render = true;
  bool omit = false;
  std::string indexing;
};

class RoomLayer : public DataModel {
 public:
  static constexpr const char* STATE = "state";
  static constexpr const char* VISIBLE = "vis";
  static constexpr const char* RENDER = "render";
  static constexpr const char* OMIT = "omit";
  static constexpr const char* INDEXING = "indexing";

  RoomLayer(std::string id, std::weak_ptr<Room> room);
  // Made bound to the room's namespace, with its current state taken, and "updateDisplay" sent.
  static std::shared_ptr<RoomLayer> create(std::string id, const std::shared_ptr<Room>& room);

  // Attributes, then each `state` of `states` (entered in the state order); binds again, replays
  // the recorded steps, sets the parsed flag.
  void parse(const platform::XmlRef& element) override;
  // Namespace from the room, current state taken again, "updateDisplay".
  void refresh() override;
  void destroy() override;

  std::shared_ptr<Room> parent() const { return _room.lock(); }

  // The state of that id, created with all defaults (not in the state order) when the layer
  // has none; bound to the game state again on every call.
  std::shared_ptr<RoomLayerState> getState(const std::string& id);
  bool containsState(const std::string& id) const { return _findState(id) != nullptr; }
  int numStateIndices() const { return static_cast<int>(_order.size()); }
  const std::vector<std::string>& stateOrder() const { return _order; }
  // The place of the current state id in the order, -1 when it is not there.
  int currentStateIndex() const;
  bool nextState();
  bool prevState();

  std::string state() const;
  void setState(const std::string& id);
  bool visible() const;
  void setVisible(bool value);
  // False while omit is true.
  bool render() const;
  void setRender(bool value);
  bool omit() const;
  void setOmit(bool value);
  std::string indexing() const;

  const std::string& type() const { return _data.type; }
  const std::string& asset() const { return _data.asset; }
  std::int32_t depth() const { return _data.depth; }
  const RoomLayerData& fileData() const { return _data; }

  // The current state's model.
  const std::shared_ptr<RoomLayerState>& layerState() const { return _current; }
  platform::Point regPoint() const;
  platform::Point mapPoint() const;

  // The avatar layer takes over the actor's look: its clip (in memory only) and, through the
  // game state, the current state's imageX, imageY and subtitleColor. Sends nothing.
  void mergeActor(const Actor& actor);

  // While false, changes are not announced (update() still is).
  bool redrawEnabled = true;

  // The public property of that name as a value, or none.
  std::optional<utils::Value> getProperty(std::string_view property) const;

 private:
  void _setIndexing(const std::string& value);
  void _takeCurrent(std::shared_ptr<RoomLayerState> state);
  void _redraw();
  void _replaySteps();
  const std::shared_ptr<RoomLayerState>* _findState(const std::string& id) const;

  std::weak_ptr<Room> _room;
  RoomLayerData _data;
  // A layer has a handful of states: a list searched by id.
  std::vector<std::shared_ptr<RoomLayerState>> _states;
  std::vector<std::string> _order;
  std::shared_ptr<RoomLayerState> _current;
  platform::Subscription _currentListener;
};

}  // namespace vintrel::model
