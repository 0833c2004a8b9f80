#include "player/model/room_layer_state.h"

#include <unordered_map>
#include <variant>

#include "platform/trace.h"
#include "player/events/model_event.h"
#include "player/model/model_util.h"
#include "player/model/room_layer.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using platform::XmlRef;
using utils::Value;
using utils::XmlUtil;

namespace {

using MemberPtr = std::variant<std::int32_t RoomLayerStateData::*, double RoomLayerStateData::*,
                               std::string RoomLayerStateData::*, bool RoomLayerStateData::*,
                               std::uint32_t RoomLayerStateData::*>;

// File attribute to the record field it fills.
const std::unordered_map<std::string_view, MemberPtr>& attributeTable() {
  static const std::unordered_map<std::string_view, MemberPtr> table = [] {
    std::unordered_map<std::string_view, MemberPtr> t;
#define VINTREL_STATE_MEMBER(T, name, setter, attr, def, front) t.emplace(attr, MemberPtr(&RoomLayerStateData::name));
    VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_MEMBER)
#undef VINTREL_STATE_MEMBER
    return t;
  }();
  return table;
}

std::int32_t fromValue(const Value& v, std::int32_t) { return valueInt(v); }
double fromValue(const Value& v, double) { return valueNumber(v); }
std::string fromValue(const Value& v, const std::string&) { return valueText(v); }
bool fromValue(const Value& v, bool) { return valueFlag(v); }
std::uint32_t fromValue(const Value& v, std::uint32_t) { return valueColor(v); }

// The front view for the property that always reads it, else the stored value.
template <bool Front, class T>
T frontOr(T stored) {
  if constexpr (Front) return T(RoomLayerState::FRONT_VIEW);
  else return stored;
}

}  // namespace

RoomLayerState::RoomLayerState(std::string id, std::weak_ptr<RoomLayer> layer)
    : DataModel(std::move(id)),
      _layer(std::move(layer)),
      _actions(ActionList::create()),
      _itemActions(ActionList::create()) {}

std::shared_ptr<RoomLayerState> RoomLayerState::create(std::string id, const std::shared_ptr<RoomLayer>& layer) {
  auto state = std::make_shared<RoomLayerState>(std::move(id), layer);
  if (layer) state->bind(layer->cache());
  return state;
}

const std::vector<StatePropertyInfo>& RoomLayerState::properties() {
  static const std::vector<StatePropertyInfo> list = {
#define VINTREL_STATE_INFO(T, name, setter, attr, def, front) {#name, attr, StatePropertyType::T},
      VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_INFO)
#undef VINTREL_STATE_INFO
  };
  return list;
}

const StatePropertyInfo* RoomLayerState::findProperty(std::string_view property) {
  for (const auto& info : properties())
    if (property == info.property) return &info;
  return nullptr;
}

void RoomLayerState::bind(const fileio::Cache& layerCache) { _cache = layerCache.getNamespace(_id); }

void RoomLayerState::parse(const XmlRef& element) {
  pugi::xml_node node = element.node;
  const auto& table = attributeTable();
  auto readAttributes = [&](pugi::xml_node from) {
    for (pugi::xml_attribute a = from.first_attribute(); a; a = a.next_attribute()) {
      auto it = table.find(a.name());
      if (it == table.end()) continue;
      std::visit([&](auto member) { XmlUtil::assignField(&(_data.*member), a.value()); }, it->second);
    }
  };
  readAttributes(node);
  pugi::xml_node title, actions, items, vars;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    std::string_view name = c.name();
    if (name == "param") readAttributes(c);
    else if (name == "title" && !title) title = c;
    else if (name == "actions" && !actions) actions = c;
    else if (name == "items" && !items) items = c;
    else if (name == "vars" && !vars) vars = c;
  }
  _title = XmlRef{element.doc, title};
  _actions = ActionList::create();
  if (actions) _actions->parse(XmlRef{element.doc, actions});
  _itemActions = ActionList::create();
  if (items) _itemActions->parse(XmlRef{element.doc, items});
  _vars = vars ? XmlRef{element.doc, vars} : XmlRef{};
  if (!title || !actions || !items || !vars) {
    std::string missing;
    for (auto [child, name] : {std::pair{title, "title"}, {actions, "actions"}, {items, "items"}, {vars, "vars"}})
      if (!child) missing += std::string(missing.empty() ? "" : ", ") + "<" + name + ">";
    platform::Trace::debug("[RoomLayerState] " + ParseContext::describe(node) + " has no " + missing +
                           "; read as empty.");
  }
  DataModel::parse(element);
}

void RoomLayerState::destroy() {
  _actions->destroy();
  _itemActions->destroy();
  _title = {};
  _vars = {};
  _cache = fileio::Cache();
}

XmlRef RoomLayerState::actionProps() const { return _vars ? platform::copyToDocument(_vars.node) : XmlRef{}; }

template <class T>
T RoomLayerState::_read(const char* key, const T& fileValue) const {
  Value v = _cache.getValue(key);
  if (v.isNull()) return fileValue;
  return fromValue(v, fileValue);
}

void RoomLayerState::_write(const char* key, Value value, Value fileValue) {
  _cache.push(key, std::move(value), std::move(fileValue), !_loaded);
  _notify(events::ModelEvent::UPDATE_DISPLAY);
}

#define VINTREL_STATE_DEFINE(T, name, setter, attr, def, front)                                                   \
  state_types::T RoomLayerState::name() const {                                                           \
    return frontOr<front>(_read<state_types::T>(attr, _data.name));                                        \
  }                                                                                                        \
  void RoomLayerState::setter(const state_types::T& value) { _write(attr, Value(value), Value(_data.name)); }
VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_DEFINE)
#undef VINTREL_STATE_DEFINE

std::optional<Value> RoomLayerState::getProperty(std::string_view property) const {
  if (property == "id") return Value(_id);
  if (property == "index") return Value(_index);
  if (property == "title") return Value(title());
#define VINTREL_STATE_GET(T, name, setter, attr, def, front) \
  if (property == #name) return Value(name());
  VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_GET)
#undef VINTREL_STATE_GET
  return std::nullopt;
}

bool RoomLayerState::setProperty(std::string_view property, std::string_view text) {
#define VINTREL_STATE_SET(T, name, setter, attr, def, front) \
  if (property == #name) {                            \
    state_types::T v{};                               \
    XmlUtil::assignField(&v, text);                   \
    setter(v);                                        \
    return true;                                      \
  }
  VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_SET)
#undef VINTREL_STATE_SET
  return false;
}

}  // namespace vintrel::model
