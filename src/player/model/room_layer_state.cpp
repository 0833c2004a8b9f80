/*
 * Holds one appearance of a layer as a table of typed properties, which macros expand into the
 * attribute lookup, the property list, the accessors and the access by name. parse only notes the
 * XML elements; fileData applies their attributes to _data on request, and the action lists are
 * built just as late. A read prefers the game-state value to the file value, while a write hands
 * both to the cache and then sends a display notice. bind has to be called again when the layer's
 * namespace changes, or the state goes on using the old one.
 */
#include "player/model/room_layer_state.h"

#include <array>
#include <cstring>
#include <variant>

#include "platform/trace.h"
#include "player/events/model_event.h"
#include "player/model/model_util.h"
#include "player/model/room_layer.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using platform::XmlRef;
using utils::Value;
using utils::XmlUtil;

namespace {

using MemberPtr = std::variant<std::int32_t RoomLayerStateData::*, double RoomLayerStateData::*,
                               std::string RoomLayerStateData::*, bool RoomLayerStateData::*,
                               std::uint32_t RoomLayerStateData::*>;

// File attribute to the record field it fills, bucketed by the attribute's first character.
class AttributeTable {
 public:
  // Each property adds a pointer to its record field; the pointer's type in the variant later
  // picks the matching assign overload.
  AttributeTable() {
#define VINTREL_STATE_MEMBER(T, name, setter, attr, def, front) add(attr, MemberPtr(&RoomLayerStateData::name));
    VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_MEMBER)
#undef VINTREL_STATE_MEMBER
  }
  const MemberPtr* find(const char* name) const {
    const std::size_t length = std::strlen(name);
    // An empty name has no first character, and a length below 16 keeps the slot within the 2048
    // buckets: at most 127 * 16 + 15 = 2047. A table attribute of 16 or more characters would
    // never be found.
    if (length == 0 || length >= kMaxLength) return nullptr;
    // Names in one bucket have equal length, so comparing that many bytes is enough. The
    // comparison is still needed: hitX, hitY, hitW and hitH all fall in slot 104 * 16 + 4 = 1668.
    for (const auto& [attr, member] : buckets_[slot(name, length)])
      if (std::memcmp(attr, name, length) == 0) return &member;
    return nullptr;
  }

 private:
  static constexpr std::size_t kMaxLength = 16;
  static std::size_t slot(const char* name, std::size_t length) {
    return (static_cast<unsigned char>(name[0]) & 0x7F) * kMaxLength + length;
  }
  void add(const char* attr, MemberPtr member) { buckets_[slot(attr, std::strlen(attr))].emplace_back(attr, member); }
  std::array<std::vector<std::pair<const char*, MemberPtr>>, 128 * kMaxLength> buckets_;
};

// Built on first use and then shared by all states.
const AttributeTable& attributeTable() {
  static const AttributeTable table;
  return table;
}

// In these overloads the second argument adds nothing to the result; its type alone selects the
// conversion.
std::int32_t fromValue(const Value& v, std::int32_t) { return valueInt(v); }
double fromValue(const Value& v, double) { return valueNumber(v); }
std::string fromValue(const Value& v, const std::string&) { return valueText(v); }
bool fromValue(const Value& v, bool) { return valueFlag(v); }
std::uint32_t fromValue(const Value& v, std::uint32_t) { return valueColor(v); }

// The front view for the property that always reads it, else the stored value.
template <bool Front, class T>
T frontOr(T stored) {
  // Only turnView sets the flag: its getter gives 5 whatever is stored, while setTurnView still
  // writes. The choice is made at compile time because a std::string could not be built from this
  // number.
  if constexpr (Front) return T(RoomLayerState::FRONT_VIEW);
  else return stored;
}

// An attribute text into a record field, by the attribute rule; plain numbers take a short way.
void assign(std::string& field, const char* text) { field = text; }
void assign(bool& field, const char* text) { field = XmlUtil::parseBoolean(text, false); }
void assign(double& field, const char* text) {
  if (!readPlainNumber(text, field)) XmlUtil::assignField(&field, text);
}
// Casting a double outside the integer range is undefined, so such numbers go through toInt32, as
// does NaN, which fails both comparisons. 12.7 lies inside and becomes 12.
void assign(std::int32_t& field, const char* text) {
  double n;
  if (!readPlainNumber(text, n)) XmlUtil::assignField(&field, text);
  else if (n > -2147483648.0 && n < 2147483648.0) field = static_cast<std::int32_t>(n);  // truncated
  else field = utils::toInt32(n);
}
void assign(std::uint32_t& field, const char* text) {
  double n;
  if (readPlainNumber(text, n)) field = utils::toUint32(n);
  else XmlUtil::assignField(&field, text);
}

}  // namespace

RoomLayerState::RoomLayerState(std::string id, std::weak_ptr<RoomLayer> layer)
    : DataModel(std::move(id)), _layer(std::move(layer)) {}

std::shared_ptr<RoomLayerState> RoomLayerState::create(std::string id, const std::shared_ptr<RoomLayer>& layer) {
  auto state = std::make_shared<RoomLayerState>(std::move(id), layer);
  // Without a layer the state keeps its default cache. RoomLayer::getState does not come through
  // here; it constructs the state and binds it itself.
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

// The pointer leads into the static list, so it stays valid after the call.
const StatePropertyInfo* RoomLayerState::findProperty(std::string_view property) {
  for (const auto& info : properties())
    if (property == info.property) return &info;
  return nullptr;
}

void RoomLayerState::bind(const fileio::Cache& layerCache) { _cache = layerCache.getNamespace(_id); }

// Although const, the first call after a parse writes _data, which is mutable. A reference kept by
// a caller therefore changes when a later element is applied.
const RoomLayerStateData& RoomLayerState::fileData() const {
  if (!_pending) return _data;
  // The attributes of `state`, then those of its `param` children, of each element read.
  const auto& table = attributeTable();
  auto readAttributes = [&](pugi::xml_node from) {
    for (pugi::xml_attribute a = from.first_attribute(); a; a = a.next_attribute()) {
      const MemberPtr* field = table.find(a.name());
      // Names outside the table, such as id, are passed over.
      if (!field) continue;
      std::visit([&](auto member) { assign(_data.*member, a.value()); }, *field);
    }
  };
  auto apply = [&](const XmlRef& element) {
    // Params are read second and so win: x="10" on the state and x="20" on a param give 20. An
    // attribute that a later element leaves out keeps its earlier value.
    readAttributes(element.node);
    for (pugi::xml_node c = element.node.first_child(); c; c = c.next_sibling())
      if (isElement(c, "param")) readAttributes(c);
  };
  apply(_pending);
  for (const XmlRef& element : _pendingMore) apply(element);
  // Emptied so that the next call returns at once and the next parse starts again with _pending,
  // which has to be filled before _pendingMore.
  _pending = {};
  _pendingMore.clear();
  return _data;
}

void RoomLayerState::parse(const XmlRef& element) {
  pugi::xml_node node = element.node;
  // The attributes are read when a value is first asked for: the element never changes.
  if (!_pending) _pending = element;
  else _pendingMore.push_back(element);
  pugi::xml_node title, actions, items, vars;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const char* name = c.name();
    // Only the first child of each name counts; a later one matches no branch.
    if (!title && std::strcmp(name, "title") == 0) title = c;
    else if (!actions && std::strcmp(name, "actions") == 0) actions = c;
    else if (!items && std::strcmp(name, "items") == 0) items = c;
    else if (!vars && std::strcmp(name, "vars") == 0) vars = c;
  }
  _title = XmlRef{element.doc, title};
  // The action lists are read when first asked for; faults of their actions are reported now.
  _actionsElement = actions ? XmlRef{element.doc, actions} : XmlRef{};
  _itemsElement = items ? XmlRef{element.doc, items} : XmlRef{};
  // A second parse replaces the title, vars and action elements outright, even with nothing,
  // whereas attributes accumulate. Dropping the built lists makes the next request read the new
  // elements.
  _actions.reset();
  _itemActions.reset();
  // Noted now because the lists may be built much later, when another file may be the one being
  // parsed. actions and itemActions hand it to a ParseContext around their own parse.
  _file = ParseContext::sharedFile();
  _vars = vars ? XmlRef{element.doc, vars} : XmlRef{};
  // A missing child does not stop the parse; the missing names are joined with commas into one
  // debug line.
  if (!title || !actions || !items || !vars) {
    std::string missing;
    for (auto [child, name] : {std::pair{title, "title"}, {actions, "actions"}, {items, "items"}, {vars, "vars"}})
      if (!child) missing += std::string(missing.empty() ? "" : ", ") + "<" + name + ">";
    platform::Trace::debug("[RoomLayerState] " + ParseContext::describe(node) + " has no " + missing +
                           "; read as empty.");
  }
  DataModel::parse(element);
}

// Without an actions element the new list is returned with nothing parsed into it. The reference
// is to a member that parse resets, so a caller who keeps the list should copy the shared pointer.
const std::shared_ptr<ActionList>& RoomLayerState::actions() const {
  if (!_actions) {
    _actions = ActionList::create();
    ParseContext context(_file);
    if (_actionsElement) _actions->parse(_actionsElement);
  }
  return _actions;
}

const std::shared_ptr<ActionList>& RoomLayerState::itemActions() const {
  if (!_itemActions) {
    _itemActions = ActionList::create();
    ParseContext context(_file);
    if (_itemsElement) _itemActions->parse(_itemsElement);
  }
  return _itemActions;
}

void RoomLayerState::destroy() {
  // A list that was never asked for is not built just to be destroyed.
  if (_actions) _actions->destroy();
  if (_itemActions) _itemActions->destroy();
  _actionsElement = {};
  _itemsElement = {};
  // Waiting elements are dropped unread, so fileData afterwards gives what had been applied
  // before, or the defaults.
  _pending = {};
  _pendingMore.clear();
  _title = {};
  _vars = {};
  _cache = fileio::Cache();
}

XmlRef RoomLayerState::actionProps() const { return _vars ? platform::copyToDocument(_vars.node) : XmlRef{}; }

template <class T>
T RoomLayerState::_read(const char* key, const T& fileValue) const {
  // Null selects the file value. The accessors have called fileData before this point, so even a
  // read answered by the cache applies the waiting attributes.
  Value v = _cache.getValue(key);
  if (v.isNull()) return fileValue;
  return fromValue(v, fileValue);
}

void RoomLayerState::_write(const char* key, Value value, Value fileValue) {
  // Until the parsed flag is set, the file value may be a mere default, so the write is forced: an
  // alpha of 1 set early equals the default but must still win over 0.5 in the file.
  _cache.push(key, std::move(value), std::move(fileValue), !_loaded);
  _notify(events::ModelEvent::UPDATE_DISPLAY);
}

// For x this makes x() and setX(). The setter passes the file value, not the getter's result, as
// the value to compare with: with 40 in the file, setX(55) stores 55 under the key "x", and x()
// then gives 55.
#define VINTREL_STATE_DEFINE(T, name, setter, attr, def, front)                                                   \
  state_types::T RoomLayerState::name() const {                                                           \
    return frontOr<front>(_read<state_types::T>(attr, fileData().name));                                   \
  }                                                                                                        \
  void RoomLayerState::setter(const state_types::T& value) { _write(attr, Value(value), Value(fileData().name)); }
VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_DEFINE)
#undef VINTREL_STATE_DEFINE

std::optional<Value> RoomLayerState::getProperty(std::string_view property) const {
  // These three can be read by name but are not in the table, so setProperty refuses them.
  if (property == "id") return Value(_id);
  if (property == "index") return Value(_index);
  if (property == "title") return Value(title());
#define VINTREL_STATE_GET(T, name, setter, attr, def, front) \
  if (property == #name) return Value(name());
  // Matches property names, not attributes: imageEnabled is found, img is not.
  VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_GET)
#undef VINTREL_STATE_GET
  return std::nullopt;
}

bool RoomLayerState::setProperty(std::string_view property, std::string_view text) {
// The conversion starts from zero, false or an empty text, not from the present value. Going
// through the setter gives the same storing rule and notice as a direct call.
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
