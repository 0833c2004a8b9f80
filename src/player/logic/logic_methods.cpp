/*
 * Runs the built-in calls of the logic language. A name is looked up in a static table, the
 * argument count is checked against its row, and the row's position selects the case to run. Calls
 * that need only the parser, controller or debugger are handled first, then those that read the
 * game model. Model lookups test for existence before they fetch, and where a layer, state or
 * topic is absent a probe object reads the game state in its place. Results are texts, and nullopt
 * means that the call failed.
 */
#include "player/logic/logic_methods.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "player/core/framework_slots.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_debugger.h"
#include "player/fileio/igame_cache.h"
#include "player/logic/logic_parser.h"
#include "player/logic/logic_services.h"
#include "player/model/dialogue_tree.h"
#include "player/model/game_model.h"
#include "player/model/inventory_collection.h"
#include "player/model/model_util.h"
#include "player/model/room.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "utils/convert.h"

namespace vintrel::logic {

namespace {

using core::FrameworkSlots;
using model::GameModel;
using Result = std::optional<std::string>;

constexpr std::string_view CURRENT = "_current";

// The order must match the table in methods(), because call() casts a row's index to this type:
// "echo" is row 2 and ECHO is 2. An entry added to only one of the two makes the rows after it run
// the wrong case.
enum Method {
  MATH,
  EVAL,
  ECHO,
  HAS_ADDED_ITEM,
  HAS_ITEM,
  GET_ITEMS_LIST,
  COUNT_ITEMS,
  HAS_METHOD,
  GET_LAYER_PROP,
  GET_LAYER_STATE_PROP,
  GET_TREE_TOPIC_ENABLED,
  SET_CACHE_VAR,
  RENDER_CACHE_LIST,
  COUNT_CACHE_LIST,
  FORMAT_CACHE_LIST
};

// The parser's EQ and NE treat "true" like "1" and "false" like "0", so this result can be
// compared with either form.
std::string flag(bool b) { return b ? "true" : "false"; }

// Joins only the first count pieces, which lets formatCacheList leave off the last one and add it
// after its own word.
std::string join(const std::vector<std::string>& pieces, std::size_t count, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < count && i < pieces.size(); ++i) {
    if (i) out += separator;
    out += pieces[i];
  }
  return out;
}

// A property value as the language writes it; "" for none and for null.
std::string propertyText(const std::optional<utils::Value>& value) {
  if (!value || value->isNull()) return "";
  return value->toText();
}

// --- lookups that create nothing

// The namespace of that path in the live game state when every level of it exists; a view onto
// nothing otherwise.
fileio::Cache existingNamespace(const std::string& path) {
  fileio::IGameCache* store = FrameworkSlots::gameCache();
  if (!store) return fileio::Cache();
  fileio::Cache session = store->getSession();
  // Asked before getNamespace, so that only a path known to exist is ever fetched.
  if (!session.hasNamespace(path)) return fileio::Cache();
  return session.getNamespace(path);
}

std::string roomPath(const std::string& roomId) { return std::string(model::Room::NAMESPACE) + "." + roomId; }

std::shared_ptr<model::Room> existingRoom(GameModel& game, const std::string& id) {
  return game.hasRoom(id) ? game.getRoom(id) : nullptr;
}

std::shared_ptr<model::InventoryCollection> existingInventory(GameModel& game, std::string_view id) {
  // Only "_current" means the current inventory here. An empty id is looked up as it stands,
  // unlike the empty room id in layerRoomId.
  const std::string resolved = id == CURRENT ? game.currentInventory() : std::string(id);
  // A lookup that creates nothing (the game model's own getInventory would).
  auto& inventories = const_cast<model::DataModelSet<model::InventoryCollection>&>(game.inventories());
  // The result is null when no such inventory exists, so callers must test it.
  return inventories.getModel(resolved, false);
}

// Stand-ins for models that do not exist, reading the game state the way the model would, on a
// view that is handed to them instead of one they bind (and so create) themselves.
class LayerProbe final : public model::RoomLayer {
 public:
  LayerProbe(std::string id, std::weak_ptr<model::Room> room, fileio::Cache view)
      : RoomLayer(std::move(id), std::move(room)) {
    // Set after the base constructor has run, so the probe reads the view it was handed. For a
    // missing namespace that view leads to nothing.
    _cache = std::move(view);
  }
};

class StateProbe final : public model::RoomLayerState {
 public:
  StateProbe(std::string id, std::weak_ptr<model::RoomLayer> layer, fileio::Cache view)
      : RoomLayerState(std::move(id), std::move(layer)) {
    _cache = std::move(view);
  }
};

class TopicProbe final : public model::DialogueTreeTopic {
 public:
  TopicProbe(std::string id, std::weak_ptr<model::DialogueTree> tree, fileio::Cache view)
      : DialogueTreeTopic(std::move(id), std::move(tree)) {
    _cache = std::move(view);
  }
};

// Room of the layer and state methods: "" and "_current" are the current room.
std::string layerRoomId(GameModel& game, std::string_view room) {
  return room.empty() || room == CURRENT ? game.currentRoom() : std::string(room);
}

std::string getLayerProp(GameModel& game, std::string_view room, std::string_view layerId, std::string_view property) {
  const std::string roomId = layerRoomId(game, room);
  const std::string id(layerId);
  auto roomModel = existingRoom(game, roomId);
  if (roomModel && roomModel->hasLayer(id)) return propertyText(roomModel->getLayer(id)->getProperty(property));
  // Reached when the room or only the layer is missing. The room pointer may then be null, yet
  // values held under the path are still read: room "hall" and layer "door" give the room
  // namespace followed by ".hall.door".
  auto probe = std::make_shared<LayerProbe>(id, roomModel, existingNamespace(roomPath(roomId) + "." + id));
  return propertyText(probe->getProperty(property));
}

std::string getLayerStateProp(GameModel& game, std::string_view room, std::string_view layerId,
                              std::string_view stateId, std::string_view property) {
  const std::string roomId = layerRoomId(game, room);
  const std::string layerKey(layerId);
  const std::string stateKey(stateId);
  auto roomModel = existingRoom(game, roomId);
  auto layer = roomModel && roomModel->hasLayer(layerKey) ? roomModel->getLayer(layerKey) : nullptr;
  if (layer && layer->containsState(stateKey)) {
    // Taking the state binds it to the live game state again. Its namespace is missing only when
    // nothing bound it since the game state was replaced, and then the state holds no deviations
    // there: the namespace that the binding adds is taken out again once the state has been read.
    const fileio::Cache& layerCache = layer->cache();
    // Must be noted before getState below, which may itself add the namespace; afterwards the two
    // cases could not be told apart.
    const bool had = layerCache.hasNamespace(stateKey);
    std::string text = propertyText(layer->getState(stateKey)->getProperty(property));
    // All three conditions matter: a namespace that was there before stays, and so does a new one
    // that holds anything.
    if (!had && layerCache.hasNamespace(stateKey) && layerCache.getNamespace(stateKey).isEmpty())
      layerCache.deleteNamespace(stateKey);
    return text;
  }
  // The layer may exist without this state, or be null along with its room; the probe takes
  // either.
  auto probe = std::make_shared<StateProbe>(
      stateKey, layer, existingNamespace(roomPath(roomId) + "." + layerKey + "." + stateKey));
  return propertyText(probe->getProperty(property));
}

bool getTreeTopicEnabled(GameModel& game, std::string_view room, std::string_view treeId, std::string_view topicId) {
  // An empty room id is not replaced by the current room here, as it is for layers and states.
  const std::string roomId = room == CURRENT ? game.currentRoom() : std::string(room);
  const std::string treeKey(treeId);
  const std::string topicKey(topicId);
  auto roomModel = existingRoom(game, roomId);
  auto tree = roomModel && roomModel->hasTree(treeKey) ? roomModel->getTree(treeKey) : nullptr;
  // The false asks for an existing topic only, so an unknown id gives null and falls through to
  // the probe.
  if (auto topic = tree ? tree->getTopicById(topicKey, false) : nullptr) return topic->enabled();
  // Topics lie one level deeper than layers, under "trees": room "hall", tree "guard" and topic
  // "name" end in ".hall.trees.guard.name".
  auto probe = std::make_shared<TopicProbe>(
      topicKey, tree, existingNamespace(roomPath(roomId) + ".trees." + treeKey + "." + topicKey));
  return probe->enabled();
}

// --- the game-state list variables, read through the controller

std::optional<std::vector<std::string>> listVariable(std::string_view field) {
  core::IGameController* controller = FrameworkSlots::gameController();
  if (!controller) return std::nullopt;
  const std::string key(field);
  // Keeps a variable that was never set apart from one that holds an empty text: the first makes
  // the whole call fail.
  if (!controller->hasCacheVar(key)) return std::nullopt;
  return model::splitText(controller->getCacheVar(key), ',');
}

}  // namespace

const std::vector<LogicMethodInfo>& LogicMethods::methods() {
  // Built once and kept for the whole run, so pointers into it stay valid and can identify a
  // method.
  static const std::vector<LogicMethodInfo> table = {
      {"math", 1, 1},
      {"eval", 1, 1},
      {"echo", 1, 1},
      {"hasAddedItem", 2, 2},
      {"hasItem", 2, 2},
      {"getItemsList", 1, 1},
      {"countItems", 1, 1},
      {"hasMethod", 1, 1},
      {"getLayerProp", 3, 3},
      {"getLayerStateProp", 4, 4},
      {"getTreeTopicEnabled", 3, 3},
      {"setCacheVar", 2, 2},
      {"renderCacheList", 2, 3},
      {"countCacheList", 1, 1},
      {"formatCacheList", 2, 2},
  };
  return table;
}

const LogicMethodInfo* LogicMethods::find(std::string_view name) {
  for (const LogicMethodInfo& m : methods())
    if (m.name == name) return &m;
  return nullptr;
}

std::optional<std::string> LogicMethods::call(std::string_view name, Args args) {
  const LogicMethodInfo* info = find(name);
  if (!info) return std::nullopt;
  return call(*info, args);
}

std::optional<std::string> LogicMethods::call(const LogicMethodInfo& method, Args args) {
  const std::vector<LogicMethodInfo>& table = methods();
  const LogicMethodInfo* info = &method;
  // The method must be an element of the table itself, as find() returns it. A copy with equal
  // fields is refused, since its address gives no index.
  if (info < table.data() || info >= table.data() + table.size()) return std::nullopt;
  const int count = static_cast<int>(args.size());
  if (count < info->required || count > info->total) return std::nullopt;
  // The pointer difference is the row number, which is also the enum value.
  const auto which = static_cast<Method>(info - table.data());

  try {
    switch (which) {
      case MATH:
        // A failed calculation does not fail the call: it answers "-1" and tells the debugger when
        // there is one.
        try {
          return utils::numberToText(_math.evaluate(args[0]));
        } catch (const std::exception&) {
          if (core::IGameDebugger* debug = FrameworkSlots::gameDebug()) debug->echo(MATH_ERROR);
          return std::string("-1");
        }
      // Enters the parser again. When the parser made this call, the nested evaluation counts
      // towards the same limits on depth and substitutions.
      case EVAL: return flag(LogicParser::eval(args[0]));
      case ECHO: {
        core::IGameDebugger* debug = FrameworkSlots::gameDebug();
        if (!debug) return std::nullopt;
        debug->echo(std::string(args[0]));
        return std::string(NO_RESULT);
      }
      case SET_CACHE_VAR: {
        core::IGameController* controller = FrameworkSlots::gameController();
        if (!controller) return std::nullopt;
        controller->setCacheVar(std::string(args[0]), std::string(args[1]));
        return std::string(NO_RESULT);
      }
      case RENDER_CACHE_LIST: {
        auto pieces = listVariable(args[0]);
        if (!pieces) return std::nullopt;
        // Sorts as text, so "10" comes before "9". Any argument other than "1" keeps the stored
        // order.
        if (args[1] == "1") std::sort(pieces->begin(), pieces->end());
        return join(*pieces, pieces->size(), count > 2 ? args[2] : std::string_view(","));
      }
      case COUNT_CACHE_LIST: {
        auto pieces = listVariable(args[0]);
        if (!pieces) return std::nullopt;
        return std::to_string(pieces->size());
      }
      case FORMAT_CACHE_LIST: {
        auto pieces = listVariable(args[0]);
        if (!pieces) return std::nullopt;
        // With fewer than two pieces there is nothing to put the word between. This also protects
        // the next line, where size() - 1 would wrap round and back() would have no element on an
        // empty list.
        if (pieces->size() < 2) return pieces->empty() ? std::string() : pieces->front();
        // "a,b,c" with the word "and" gives "a, b and c"; two pieces give "a and b".
        return join(*pieces, pieces->size() - 1, ", ") + " " + std::string(args[1]) + " " + pieces->back();
      }
      default: break;
    }

    // The rest read the game model.
    GameModel* game = currentGameModel();
    // These three answer with a plain text even without a game model or after an exception, so the
    // parser writes no warning for them. The inner catches keep such exceptions from reaching the
    // outer one, which would fail the call.
    switch (which) {
      case GET_LAYER_PROP:
        if (!game) return std::string();
        try {
          return getLayerProp(*game, args[0], args[1], args[2]);
        } catch (const std::exception&) {
          return std::string();
        }
      case GET_LAYER_STATE_PROP:
        if (!game) return std::string();
        try {
          return getLayerStateProp(*game, args[0], args[1], args[2], args[3]);
        } catch (const std::exception&) {
          return std::string();
        }
      case GET_TREE_TOPIC_ENABLED:
        // Without a game the answer is "false", whereas an unknown topic in a running game is
        // answered by its probe.
        if (!game) return flag(false);
        try {
          return flag(getTreeTopicEnabled(*game, args[0], args[1], args[2]));
        } catch (const std::exception&) {
          return flag(false);
        }
      default: break;
    }
    // From here on a missing game model fails the call, while a missing inventory only reads as
    // empty: "false", an empty text or "0".
    if (!game) return std::nullopt;
    switch (which) {
      case HAS_ADDED_ITEM: {
        auto inventory = existingInventory(*game, args[0]);
        return flag(inventory && inventory->containsInHistory(std::string(args[1])));
      }
      case HAS_ITEM: {
        auto inventory = existingInventory(*game, args[0]);
        return flag(inventory && inventory->contains(std::string(args[1])));
      }
      case GET_ITEMS_LIST: {
        auto inventory = existingInventory(*game, args[0]);
        if (!inventory) return std::string();
        return join(inventory->contents(), inventory->contents().size(), ",");
      }
      case COUNT_ITEMS: {
        auto inventory = existingInventory(*game, args[0]);
        return std::to_string(inventory ? inventory->contents().size() : 0);
      }
      case HAS_METHOD: {
        const auto& methodology = game->methodology();
        // No methodology is a failure rather than "false", so a caller can tell it from a method
        // that is not offered.
        if (!methodology) return std::nullopt;
        return flag(methodology->hasMethod(std::string(args[0])));
      }
      default: return std::nullopt;
    }
  } catch (const std::exception&) {
    // Turns an exception from a service or model into a failed call. The parser then writes a
    // warning and puts an empty text in place of the call.
    return std::nullopt;
  }
}

}  // namespace vintrel::logic
