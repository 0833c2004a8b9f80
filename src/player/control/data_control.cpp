/*
 * Unloads rooms and deletes saved state and script variables in one synchronous pass, then
 * completes. Room unloading needs the game model and deletion needs the cache; when either is
 * absent its steps are passed over and completion still follows.
 */
#include "player/control/data_control.h"

#include <vector>

#include "platform/trace.h"
#include "player/control/targeting.h"
#include "player/fileio/igame_cache.h"
#include "player/model/game_model.h"
#include "player/model/room.h"

namespace vintrel::control {

namespace {

std::vector<std::string> entriesOf(std::string_view list) { return Targeting::parseTargetList(list, ",", 1); }

}  // namespace

void DataControl::_steps() {
  pugi::xml_node node = sourceNode();
  if (!node) return;
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  model::GameModel* game = model::GameModel::getInstance();
  fileio::IGameCache* cache = gameCache();

  auto unload = [&](const std::string& id) {
    if (!game || id.empty() || !game->hasRoom(id)) return;
    if (!game->unloadRoom(id))
      platform::Trace::debug("[DataControl] room \"" + id + "\" stays loaded: it is the current room.");
  };
  if (auto v = platform::attr(node, "unloadRooms"))
    for (const auto& id : entriesOf(*v)) unload(id);
  if (auto v = platform::attr(node, "deleteRooms"))
    for (const auto& id : entriesOf(*v)) {
      unload(id);
      // Does not depend on the unload's result, so the state of a current room that stays loaded
      // is deleted too.
      if (cache && !id.empty()) cache->getSession().deleteNamespace(std::string(model::Room::NAMESPACE) + "." + id);
    }
  if (cache) {
    fileio::Cache vars = cache->getSessionVars();
    if (auto v = platform::attr(node, "deleteVars"))
      for (const auto& name : entriesOf(*v))
        if (vars.hasValue(name)) vars.clearValue(name);
    if (auto v = platform::attr(node, "deleteVarPrefix")) {
      const std::string prefix(*v);
      if (const utils::ObjectPtr& data = vars.data()) {
        // Keys are collected first and erased afterwards, because erasing inside the loop could
        // invalidate its iterator. Keys that hold an object are kept even when they match. An
        // empty prefix matches every key; a key shorter than the prefix, such as "tm" against
        // "tmp", never matches.
        std::vector<std::string> gone;
        for (const auto& [key, value] : *data)
          if (key.compare(0, prefix.size(), prefix) == 0 && !value.isObject()) gone.push_back(key);
        for (const auto& key : gone) data->erase(key);
      }
    }
  }
  _complete();
}

}  // namespace vintrel::control
