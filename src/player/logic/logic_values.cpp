/*
 * Turns a name from the logic language into text. The name is first looked up in a fixed table
 * that pairs each built-in name with a reader function, and a name not found there is read as a
 * variable from the live game state. The readers keep nothing between calls: each fetches its
 * service or walk-grid field when it runs. An empty optional means that the source is absent,
 * while an empty string is an ordinary result, and the two must stay distinct.
 */
#include "player/logic/logic_values.h"

#include "player/core/framework_slots.h"
#include "player/core/iroom_display.h"
#include "player/core/iui_layers.h"
#include "player/fileio/game_cache.h"
#include "player/logic/logic_services.h"
#include "player/model/game_model.h"
#include "player/room/grid_activity.h"
#include "utils/convert.h"

namespace vintrel::logic {

namespace {

using core::FrameworkSlots;
using room::GridActivity;
using Read = std::optional<std::string> (*)();

std::string flag(bool b) { return b ? "true" : "false"; }

// Views of the walk grid, clockwise from up: 1 up ... 8 up-left.
bool fromAbove(int view) { return view == 8 || view == 1 || view == 2; }
// Diagonal views count for two sides: 6 is both below and left, so two flags can be true at once.
// A view outside 1 to 8 makes all four tests false.
bool fromBelow(int view) { return view == 6 || view == 5 || view == 4; }
bool fromLeft(int view) { return view == 6 || view == 7 || view == 8; }
bool fromRight(int view) { return view == 2 || view == 3 || view == 4; }

std::optional<std::string> vintrelVersion() {
  fileio::IGameCache* store = FrameworkSlots::gameCache();
  if (!store) return std::nullopt;
  // The readiness test needs the concrete GameCache; any other store goes straight to its
  // language.
  if (auto* cache = dynamic_cast<fileio::GameCache*>(store)) {
    if (!cache->isReady() || !cache->settings()) return std::nullopt;
  }
  utils::Value language = store->language();
  // A null language still counts as a value that was read, so it gives "" and not nullopt.
  return language.isNull() ? std::string() : language.toText();
}

// The getter is a template argument, not a capture, so each instantiation is a plain function that
// fits the Read pointer.
template <std::string (model::GameModel::*Getter)() const>
std::optional<std::string> modelValue() {
  model::GameModel* game = currentGameModel();
  // Also taken when the registered model is of another type, since currentGameModel gives null for
  // it.
  if (!game) return std::nullopt;
  return (game->*Getter)();
}

std::optional<std::string> itemTooltip() {
  core::ICursor* cursor = FrameworkSlots::uiCursor();
  if (!cursor) return std::nullopt;
  return cursor->itemId();
}

template <bool X>
std::optional<std::string> roomScroll() {
  core::IRoomDisplay* room = FrameworkSlots::gameRoom();
  // Having no room gives the text "-1", whereas a room without its scroll gives nullopt.
  if (!room) return std::string("-1");
  core::IRoomScroll* scroll = room->scroll();
  if (!scroll) return std::nullopt;
  return std::to_string(X ? scroll->scrollX() : scroll->scrollY());
}

struct BuiltIn {
  std::string_view name;
  Read read;
};

const std::vector<BuiltIn>& builtIns() {
  // Built on the first call and never changed, so pointers to its entries stay valid. A reader
  // added here must not capture anything, or it no longer converts to Read.
  static const std::vector<BuiltIn> table = {
      {"_vintrelVersion", &vintrelVersion},
      {"_currentRoom", &modelValue<&model::GameModel::currentRoom>},
      {"_currentActor", &modelValue<&model::GameModel::currentActor>},
      {"_currentInventory", &modelValue<&model::GameModel::currentInventory>},
      {"_currentItemTooltip", &itemTooltip},
      {"_roomScrollX", &roomScroll<true>},
      {"_roomScrollY", &roomScroll<false>},
      {"_startPosition", []() -> std::optional<std::string> { return GridActivity::startPosition; }},
      {"_calledByGrid", []() -> std::optional<std::string> { return flag(GridActivity::callingGrid); }},
      {"_calledByPosition", []() -> std::optional<std::string> { return flag(GridActivity::callingPosition); }},
      {"_gridAt", []() -> std::optional<std::string> { return GridActivity::atNodeName; }},
      {"_gridFrom", []() -> std::optional<std::string> { return GridActivity::fromNodeName; }},
      {"_gridFromAbove", []() -> std::optional<std::string> { return flag(fromAbove(GridActivity::inboundTurn)); }},
      {"_gridFromBelow", []() -> std::optional<std::string> { return flag(fromBelow(GridActivity::inboundTurn)); }},
      {"_gridFromLeft", []() -> std::optional<std::string> { return flag(fromLeft(GridActivity::inboundTurn)); }},
      {"_gridFromRight", []() -> std::optional<std::string> { return flag(fromRight(GridActivity::inboundTurn)); }},
      {"_gridFromView", []() -> std::optional<std::string> { return std::to_string(GridActivity::inboundTurn); }},
      {"_gridTo", []() -> std::optional<std::string> { return GridActivity::toNodeName; }},
      {"_gridToAbove", []() -> std::optional<std::string> { return flag(fromAbove(GridActivity::outboundTurn)); }},
      {"_gridToBelow", []() -> std::optional<std::string> { return flag(fromBelow(GridActivity::outboundTurn)); }},
      {"_gridToLeft", []() -> std::optional<std::string> { return flag(fromLeft(GridActivity::outboundTurn)); }},
      {"_gridToRight", []() -> std::optional<std::string> { return flag(fromRight(GridActivity::outboundTurn)); }},
      {"_gridToView", []() -> std::optional<std::string> { return std::to_string(GridActivity::outboundTurn); }},
  };
  return table;
}

const BuiltIn* findBuiltIn(std::string_view name) {
  // Every built-in name begins with "_"; variables usually do not, and skip the table.
  if (name.size() < 2 || name[0] != '_') return nullptr;
  // The match is exact and case-sensitive: "_gridat" misses "_gridAt" and is then read as a
  // variable.
  for (const BuiltIn& b : builtIns())
    if (b.name == name) return &b;
  return nullptr;
}

}  // namespace

const std::vector<std::string_view>& LogicValues::names() {
  static const std::vector<std::string_view> list = [] {
    std::vector<std::string_view> out;
    for (const BuiltIn& b : builtIns()) out.push_back(b.name);
    return out;
  }();
  return list;
}

bool LogicValues::isBuiltIn(std::string_view name) { return findBuiltIn(name) != nullptr; }

std::optional<std::string> LogicValues::read(std::string_view name) const {
  // A nullopt from a built-in is passed on without trying the variables, so a variable with a
  // built-in's name is hidden here; getCacheValue still reaches it.
  if (const BuiltIn* b = findBuiltIn(name)) return b->read();
  return getCacheValue(name);
}

std::string LogicValues::getCacheValue(std::string_view name) {
  static const std::string varsKey = fileio::Cache::scopeKey(fileio::GameCache::VARS_NAMESPACE);
  fileio::IGameCache* store = FrameworkSlots::gameCache();
  if (!store) return "";
  // Straight from the live game state, so that a read never adds the namespace.
  const fileio::Cache session = store->getSession();
  // The reference and the pointers found below are used while session is in scope, so keep it a
  // named local.
  const utils::ObjectPtr& state = session.data();
  if (!state) return "";
  const utils::Value* vars = state->find(varsKey);
  // The type is checked before asObject() is dereferenced; a namespace entry that is not an object
  // reads as unset.
  if (!vars || !vars->isObject()) return "";
  const utils::Value* value = vars->asObject()->find(name);
  if (!value || value->isNull()) return "";
  return value->toText();
}

}  // namespace vintrel::logic
