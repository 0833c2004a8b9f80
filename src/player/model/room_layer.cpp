/*
 * Keeps a room layer's ordered states and stored settings, and passes on the display notices of
 * the current state. Getters ask the game-state namespace in _cache first and fall back to _data,
 * which parse fills from the room file. refresh takes that namespace from the room and picks the
 * current state again. nextState and prevState walk _order by way of setState; while there are no
 * states they append to the indexing text, which parse replays.
 */
#include "player/model/room_layer.h"

#include <algorithm>
#include <cstring>

#include "player/events/model_event.h"
#include "player/model/actor.h"
#include "player/model/model_util.h"
#include "player/model/room.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using events::ModelEvent;
using platform::XmlRef;
using utils::Value;

RoomLayer::RoomLayer(std::string id, std::weak_ptr<Room> room) : DataModel(std::move(id)), _room(std::move(room)) {
  _data.id = _id;
}

std::shared_ptr<RoomLayer> RoomLayer::create(std::string id, const std::shared_ptr<Room>& room) {
  auto layer = std::make_shared<RoomLayer>(std::move(id), room);
  // Comes after make_shared because binding leads to getState, and weak_from_this gives new states
  // a parent only once a shared pointer owns the layer.
  layer->setCacheEnabled(true);
  return layer;
}

void RoomLayer::refresh() {
  auto room = _room.lock();
  // With the room gone the layer falls back to a default cache instead of keeping the old
  // namespace. Only the current state is rebound here; the others follow when getState next hands
  // them out.
  _cache = room ? room->cache().getNamespace(_id) : fileio::Cache();
  _takeCurrent(getState(state()));
  update();
}

void RoomLayer::parse(const XmlRef& element) {
  pugi::xml_node node = element.node;
  // The attribute rule: a flag is true for "1" or "true" only, also when empty.
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const char* value = a.value();
    if (std::strcmp(name, "type") == 0) _data.type = value;
    else if (std::strcmp(name, "asset") == 0) _data.asset = value;
    else if (std::strcmp(name, "depth") == 0) utils::XmlUtil::assignField(&_data.depth, value);
    else if (std::strcmp(name, "state") == 0) _data.state = value;
    else if (std::strcmp(name, "visible") == 0) _data.visible = utils::XmlUtil::parseBoolean(value, false);
    else if (std::strcmp(name, "render") == 0) _data.render = utils::XmlUtil::parseBoolean(value, false);
    else if (std::strcmp(name, "omit") == 0) _data.omit = utils::XmlUtil::parseBoolean(value, false);
    else if (std::strcmp(name, "indexing") == 0) _data.indexing = value;
  }
  for (pugi::xml_node states = node.first_child(); states; states = states.next_sibling()) {
    if (!isElement(states, "states")) continue;
    for (pugi::xml_node s = states.first_child(); s; s = s.next_sibling()) {
      if (!isElement(s, "state")) continue;
      std::string id = s.attribute("id").value();
      // The state may exist already, since refresh makes one for the current id before the file is
      // read. Parsing into that same object keeps _current and its listener valid.
      auto state = getState(id);
      // An id listed twice keeps its first place: a, b, a gives the order a, b, and the second a
      // is parsed into the same state, again with index 0.
      auto place = std::find(_order.begin(), _order.end(), id);
      if (place == _order.end()) place = _order.insert(_order.end(), id);
      state->parse(XmlRef{element.doc, s});
      state->setIndex(static_cast<int>(place - _order.begin()));
    }
  }
  refresh();
  // Has to precede the base parse, which sets the parsed flag and so ends the forced storing of
  // writes.
  _replaySteps();
  DataModel::parse(element);
}

void RoomLayer::_replaySteps() {
  const bool saved = redrawEnabled;
  redrawEnabled = false;
  bool moved = false;
  const std::string recorded = indexing();
  if (!recorded.empty()) {
    // Splitting ",+,+,-" gives an empty first piece, so the loop starts at 1. With the order a, b,
    // c and a current, these steps go to b, to c and back to b.
    std::vector<std::string> steps = splitText(recorded, ',');
    for (std::size_t i = 1; i < steps.size(); ++i) {
      // The call stands left of || so that a step is still taken once moved is true.
      if (steps[i] == "+") moved = nextState() || moved;
      else if (steps[i] == "-") moved = prevState() || moved;
    }
  }
  // Still unparsed: this write is stored, so a parsed layer always holds an empty key.
  _setIndexing("");
  // The saved value is put back rather than true, so muting set by a caller survives. Several
  // steps end in at most one notice.
  redrawEnabled = saved;
  if (moved) _redraw();
}

void RoomLayer::destroy() {
  // Dropped first, so that nothing the states send while being destroyed reaches this layer.
  _currentListener.reset();
  for (auto& state : _states) state->destroy();
  _states.clear();
  _order.clear();
  _current.reset();
  setCacheEnabled(false);
}

// The result points into _states and holds only until that list changes; getState copies the
// shared pointer at once.
const std::shared_ptr<RoomLayerState>* RoomLayer::_findState(const std::string& id) const {
  for (const auto& state : _states)
    if (state->id() == id) return &state;
  return nullptr;
}

std::shared_ptr<RoomLayerState> RoomLayer::getState(const std::string& id) {
  std::shared_ptr<RoomLayerState> state;
  if (const auto* found = _findState(id)) {
    state = *found;
  } else {
    // A layer not held by a shared pointer gives its states no parent.
    state = std::make_shared<RoomLayerState>(id, std::static_pointer_cast<RoomLayer>(weak_from_this().lock()));
    _states.push_back(state);
  }
  state->bind(_cache);
  return state;
}

int RoomLayer::currentStateIndex() const {
  auto it = std::find(_order.begin(), _order.end(), state());
  return it == _order.end() ? -1 : static_cast<int>(it - _order.begin());
}

bool RoomLayer::nextState() {
  if (_order.empty()) {
    // The step is only noted; false here means that nothing has moved yet.
    _setIndexing(indexing() + ",+");
    return false;
  }
  int place = currentStateIndex();
  // A current id outside the order has place -1, so the step lands on place 0. At the last place
  // nothing moves; there is no wrap to the start.
  if (place + 1 < static_cast<int>(_order.size())) {
    setState(_order[static_cast<std::size_t>(place + 1)]);
    return true;
  }
  return false;
}

bool RoomLayer::prevState() {
  if (_order.empty()) {
    _setIndexing(indexing() + ",-");
    return false;
  }
  int place = currentStateIndex();
  // Both place 0 and place -1 fail this test, so an id outside the order can step forward but not
  // back.
  if (place - 1 >= 0) {
    setState(_order[static_cast<std::size_t>(place - 1)]);
    return true;
  }
  return false;
}

std::string RoomLayer::state() const { return valueText(_cache.pull(STATE, _data.state), _data.state); }

void RoomLayer::setState(const std::string& id) {
  // Both tests are needed: the stored id can match while _current is still another object, which
  // must then be replaced. When both match, nothing is stored and no notice goes out.
  if (id == state() && _current && _current->id() == id) return;
  _takeCurrent(getState(id));
  // Always stored, also when it equals the file's state.
  _cache.setValue(STATE, Value(id));
  _redraw();
}

bool RoomLayer::visible() const { return valueFlag(_cache.pull(VISIBLE, _data.visible), _data.visible); }

void RoomLayer::setVisible(bool value) {
  // The last argument forces storing until the file is parsed. Otherwise an early true, equal to
  // the built-in default, could be lost to a false in the file.
  _cache.push(VISIBLE, value, _data.visible, !_loaded);
  _redraw();
}

bool RoomLayer::render() const {
  if (omit()) return false;
  return valueFlag(_cache.pull(RENDER, _data.render), _data.render);
}

// Also stored while omit is true; render() shows the value once omit is off.
void RoomLayer::setRender(bool value) { _cache.push(RENDER, value, _data.render, !_loaded); }

bool RoomLayer::omit() const { return valueFlag(_cache.pull(OMIT, _data.omit), _data.omit); }

void RoomLayer::setOmit(bool value) { _cache.push(OMIT, value, _data.omit, !_loaded); }

std::string RoomLayer::indexing() const { return valueText(_cache.pull(INDEXING, _data.indexing), _data.indexing); }

void RoomLayer::_setIndexing(const std::string& value) { _cache.push(INDEXING, value, _data.indexing, !_loaded); }

// A state that is already current keeps its subscription. The listener holds a bare this, so it
// must not outlive the layer: _currentListener is the last member declared and is therefore
// destroyed first.
void RoomLayer::_takeCurrent(std::shared_ptr<RoomLayerState> state) {
  if (state == _current) return;
  _currentListener.reset();
  _current = std::move(state);
  if (_current)
    _currentListener = _current->subscribe(ModelEvent::UPDATE_DISPLAY, [this](platform::Event&) { _redraw(); });
}

void RoomLayer::_redraw() {
  if (redrawEnabled) _notify(ModelEvent::UPDATE_DISPLAY);
}

platform::Point RoomLayer::regPoint() const {
  return _current ? platform::Point{static_cast<double>(_current->x()), static_cast<double>(_current->y())}
                  : platform::Point{};
}

platform::Point RoomLayer::mapPoint() const {
  return _current ? platform::Point{static_cast<double>(_current->mapX()), static_cast<double>(_current->mapY())}
                  : platform::Point{};
}

void RoomLayer::mergeActor(const Actor& actor) {
  // Each setter below makes the state notify, and the listener hands that to _redraw. The flag
  // silences the layer only; direct subscribers of the state still hear all three.
  const bool saved = redrawEnabled;
  redrawEnabled = false;
  _data.asset = actor.asset();
  if (_current) {
    _current->setImageX(actor.regX());
    _current->setImageY(actor.regY());
    _current->setSubtitleColor(actor.subtitleColor());
  }
  redrawEnabled = saved;
}

// Stored settings go through their getters, so render reads false while omit is true. The type,
// asset and depth come straight from _data.
std::optional<Value> RoomLayer::getProperty(std::string_view property) const {
  if (property == "id") return Value(_id);
  if (property == "type") return Value(_data.type);
  if (property == "asset") return Value(_data.asset);
  if (property == "depth") return Value(_data.depth);
  if (property == "state") return Value(state());
  if (property == "visible") return Value(visible());
  if (property == "render") return Value(render());
  if (property == "omit") return Value(omit());
  if (property == "redrawEnabled") return Value(redrawEnabled);
  if (property == "numStateIndices") return Value(numStateIndices());
  if (property == "currentStateIndex") return Value(currentStateIndex());
  return std::nullopt;
}

}  // namespace vintrel::model
