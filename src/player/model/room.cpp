/*
 * Reads a room file into layers, positions, trees, scripts, grids and filters, and lets the game
 * state override the file's attributes. Control runs from load() through the loader's events to
 * _onLoaded(), which parses the root it got or an empty one, so success and failure both end in
 * "modelReady". Attribute getters and setters go through _read() and _write(), which pair a state
 * key with its file value in _data. The joined walk grid is derived from _grids and the grid list,
 * so parse() and setGrid() both rebuild it.
 */
#include "player/model/room.h"

#include "platform/trace.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_system.h"
#include "player/events/model_event.h"
#include "player/model/model_util.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using events::ModelEvent;
using platform::Trace;
using platform::XmlRef;

namespace keys {
constexpr const char* GRID = "grid";
constexpr const char* CORE_LIBS = "coreLibs";
constexpr const char* VOICE_LIBS = "voiceLibs";
// This key and the next three differ from the file, which spells them prerenderScript,
// enterScript, exitScript and cleanupScript (see parse()). The other keys here serve both as state
// key and as file attribute.
constexpr const char* PRERENDER = "prerender";
constexpr const char* ENTER = "enter";
constexpr const char* EXIT = "exit";
constexpr const char* CLEANUP = "cleanup";
constexpr const char* SOUND1 = "sound1";
constexpr const char* SOUND2 = "sound2";
}  // namespace keys

// The two factories call _self() only when a layer or tree is made. During construction it would
// give null, because no shared pointer owns the room yet.
Room::Room(std::string id)
    : DataModel(std::move(id)),
      _layers([this](const std::string& id) { return RoomLayer::create(id, _self()); }),
      _trees([this](const std::string& id) { return DialogueTree::create(id, _self()); }) {}

std::shared_ptr<Room> Room::create(std::string id) {
  auto room = std::make_shared<Room>(std::move(id));
  room->setCacheEnabled(true);
  return room;
}

// Null when the room is not held by a shared pointer, so rooms should be made through create().
std::shared_ptr<Room> Room::_self() { return std::static_pointer_cast<Room>(weak_from_this().lock()); }

void Room::refresh() {
  // A room with the id "hall" uses the namespace "rooms.hall".
  _cache = _sessionNamespace(std::string(NAMESPACE) + "." + _id);
  update();
}

// ------------------------------------------------------------------ loading

void Room::load() {
  if (_isLoaded) {
    _notify(ModelEvent::MODEL_READY);
    return;
  }
  // A read under way ends in the one parse, which sends "modelReady".
  if (_loader) return;
  if (!XMLLoader::isValidFileId(_id)) {
    Trace::warning("[Room] \"" + XMLLoader::printableId(_id) +
                   "\" is not a room file id (it is empty or holds a path separator, \"..\" or a control "
                   "character); the room is empty.");
    // Runs without a loader, so the room is parsed as empty and "modelReady" is sent before load()
    // returns.
    _onLoaded(false);
    return;
  }
  _loader = std::make_shared<XMLLoader>();
  // Both listeners are in place before loader->load() is called, so a report sent during that call
  // is not missed.
  _loaderListeners += _loader->subscribe(XMLLoader::COMPLETE, [this](platform::Event&) { _onLoaded(true); });
  _loaderListeners += _loader->subscribe(XMLLoader::IO_ERROR, [this](platform::Event&) { _onLoaded(false); });
  core::IGameSystem* system = gameSystem();
  // Without a game system the host counts as local.
  const bool local = !system || system->localHost();
  // Keep the loader alive through its report even if the room is let go meanwhile.
  std::shared_ptr<XMLLoader> loader = _loader;
  // If the report comes during this call, _onLoaded() resets _loader, and the local pointer is
  // what still holds the loader.
  loader->load(_id, !local);
}

void Room::_onLoaded(bool ok) {
  const std::string file = XMLLoader::pathOf(_id);
  platform::XmlDocPtr doc;
  if (_loader) {
    // The document is taken over before the loader is let go, so it lives on through the parse.
    doc = _loader->data();
    _loaderListeners.clear();
    _loader.reset();
  }
  // Names this file in trace lines until the function ends, listeners of "modelReady" included.
  ParseContext context(file);
  XmlRef root = platform::documentElement(doc);
  if (ok && root && std::string_view(root.node.name()) != "room") {
    Trace::warning("[Room] " + file + ": the root element is <" + std::string(root.node.name()) +
                   ">, not <room>; the room is empty.");
    root = {};
  } else if (!ok && XMLLoader::isValidFileId(_id)) {
    // An invalid id was already traced by load(), so the condition above spares it a second
    // message.
    Trace::warning("[Room] " + file + " could not be read; the room is empty.");
  }
  // An empty room goes through parse() too, so layers that scripts made earlier are still sorted
  // and the file values still count as read.
  if (!root) root = newElement("room");
  parse(root);
  // Set before the notification: _loader is already null, so a listener that called load() would
  // otherwise start a second read.
  _isLoaded = true;
  _notify(ModelEvent::MODEL_READY);
}

void Room::parse(const XmlRef& element) {
  pugi::xml_node node = element.node;
  // 1. Attributes (an id attribute is ignored: the id is the file name).
  utils::AttributeFields fields{{keys::GRID, &_data.grid},
                                {keys::CORE_LIBS, &_data.coreLibs},
                                {keys::VOICE_LIBS, &_data.voiceLibs},
                                {"prerenderScript", &_data.prerenderScript},
                                {"enterScript", &_data.enterScript},
                                {"exitScript", &_data.exitScript},
                                {"cleanupScript", &_data.cleanupScript},
                                {keys::SOUND1, &_data.sound1},
                                {keys::SOUND2, &_data.sound2}};
  utils::XmlUtil::parseAttributes(node, fields);

  // A section may occur more than once: two `layers` elements fill the same set, in document
  // order. Child elements of other names are passed over.
  auto sections = [&](std::string_view name, auto&& each) {
    for (pugi::xml_node s = node.first_child(); s; s = s.next_sibling())
      if (s.type() == pugi::node_element && name == s.name()) each(s);
  };
  // 2. Layers, then the list in ascending depth (equal depths keep their order).
  sections("layers", [&](pugi::xml_node s) { _layers.parse(element.doc, s, "layer"); });
  // Sorting waits until all layer sections are in, so getLayerAt() counts by depth. A layer that
  // getLayer() creates later is appended without a new sort.
  _layers.sortModelsBy([](const RoomLayer& layer) { return layer.depth(); });
  // 3.-5. Positions, trees, scripts.
  sections("positions", [&](pugi::xml_node s) { _positions.parse(element.doc, s, "position"); });
  sections("trees", [&](pugi::xml_node s) { _trees.parse(element.doc, s, "tree"); });
  sections("scripts", [&](pugi::xml_node s) { _scripts.parse(element.doc, s, "script"); });
  // 6. Grids, then filters, by id (a later one of the same id replaces the earlier).
  sections("grids", [&](pugi::xml_node s) {
    for (pugi::xml_node g : s.children("grid")) {
      std::shared_ptr<geom::Grid> grid = geom::Grid::parseXML(g);
      // A grid that could not be parsed is skipped before its id is asked for.
      if (!grid) continue;
      auto& slot = _grids[grid->id()];
      // The replaced grid is destroyed even if someone still holds a pointer to it, so callers
      // should fetch grids again after a parse.
      if (slot) slot->destroy();
      slot = std::move(grid);
    }
  });
  sections("filters", [&](pugi::xml_node s) {
    for (pugi::xml_node f : s.children("filter")) {
      auto filter = std::make_shared<geom::Filter>(geom::Filter::parseXML(f));
      auto& slot = _filters[filter->id()];
      if (slot) slot->destroy();
      slot = std::move(filter);
    }
  });
  // 7. The background and avatar layers, not created when missing.
  _background = _layers.getModel(BACKGROUND_LAYER, false);
  // These two pointers are set only here. A layer "_avatar" that getLayer() creates after the
  // parse does not change hasAvatar().
  _avatar = _layers.getModel(AVATAR_LAYER, false);
  // 8. From now on a write compares with the file value.
  DataModel::parse(element);
  // 9. The joined walk grid of the current list.
  _buildGridData(grid());
}

// Joins the listed grids in order and skips unknown ids: "a,x,b" without a grid "x" gives a joined
// with b. Ids are compared as written, spaces included. When nothing matches, _gridData stays
// null.
void Room::_buildGridData(const std::string& list) {
  if (_gridData) _gridData->destroy();
  _gridData.reset();
  for (const std::string& id : splitText(list, ',')) {
    auto it = _grids.find(id);
    if (it == _grids.end() || !it->second) continue;
    // The first grid is copied because the next rebuild destroys _gridData; sharing the object
    // would destroy the entry in _grids with it.
    if (!_gridData) _gridData = std::shared_ptr<geom::Grid>(it->second->copy());
    else _gridData = std::shared_ptr<geom::Grid>(_gridData->join(*it->second));
  }
}

void Room::prerender() {
  // The name comes from the attribute, so a script name set at run time is honoured. A script that
  // is missing or has no element starts nothing.
  auto script = getScript(prerenderScript());
  if (!script || !script->hasElement()) return;
  if (core::IGameController* controller = gameController()) controller->processXML(script->script(), true);
}

void Room::destroy() {
  // Listeners go first, so a read still under way can no longer report to this room.
  _loaderListeners.clear();
  _loader.reset();
  for (auto& [id, grid] : _grids)
    if (grid) grid->destroy();
  _grids.clear();
  for (auto& [id, filter] : _filters)
    if (filter) filter->destroy();
  _filters.clear();
  // Destroyed separately, as it is a copy or a join and not one of the grids in the map.
  if (_gridData) _gridData->destroy();
  _gridData.reset();
  _background.reset();
  _avatar.reset();
  _layers.destroy();
  _trees.destroy();
  _scripts.destroy();
  _positions.destroy();
  setCacheEnabled(false);
}

std::shared_ptr<geom::Filter> Room::getFilter(const std::string& id) const {
  // Uses find() so that asking for an unknown id adds no empty entry, which hasFilter() would
  // count as present.
  auto it = _filters.find(id);
  return it == _filters.end() ? nullptr : it->second;
}

std::shared_ptr<geom::Grid> Room::getGrid(const std::string& id) const {
  auto it = _grids.find(id);
  return it == _grids.end() ? nullptr : it->second;
}

// ------------------------------------------------------------------ attributes

std::string Room::_read(const char* key, const std::string& fileValue) const {
  // The file value is given twice: as the default of the pull, and for a stored null.
  return valueText(_cache.pull(key, fileValue), fileValue);
}

void Room::_write(const char* key, const std::string& value, const std::string& fileValue) {
  // A value set back to its file value removes the key: that is a change too.
  const bool had = _cache.hasValue(key);
  // Until the file is parsed, the comparison value is only a default, so the write is forced.
  // setEnterScript("_enter") before the read must be kept, because the file may name another
  // script.
  const bool stored = _cache.push(key, value, fileValue, !_loaded);
  if (stored || (had && !_cache.hasValue(key))) update();
}

std::string Room::grid() const { return _read(keys::GRID, _data.grid); }
void Room::setGrid(const std::string& value) {
  // Comes before the write, whose update() may lead listeners to read gridData(). Before the file
  // is read there are no grids, so the result is null, and parse() builds it later from the stored
  // list.
  _buildGridData(value);
  _write(keys::GRID, value, _data.grid);
}
std::string Room::coreLibs() const { return _read(keys::CORE_LIBS, _data.coreLibs); }
void Room::setCoreLibs(const std::string& value) { _write(keys::CORE_LIBS, value, _data.coreLibs); }
std::string Room::voiceLibs() const { return _read(keys::VOICE_LIBS, _data.voiceLibs); }
void Room::setVoiceLibs(const std::string& value) { _write(keys::VOICE_LIBS, value, _data.voiceLibs); }
std::string Room::prerenderScript() const { return _read(keys::PRERENDER, _data.prerenderScript); }
void Room::setPrerenderScript(const std::string& value) { _write(keys::PRERENDER, value, _data.prerenderScript); }
std::string Room::enterScript() const { return _read(keys::ENTER, _data.enterScript); }
void Room::setEnterScript(const std::string& value) { _write(keys::ENTER, value, _data.enterScript); }
std::string Room::exitScript() const { return _read(keys::EXIT, _data.exitScript); }
void Room::setExitScript(const std::string& value) { _write(keys::EXIT, value, _data.exitScript); }
std::string Room::cleanupScript() const { return _read(keys::CLEANUP, _data.cleanupScript); }
void Room::setCleanupScript(const std::string& value) { _write(keys::CLEANUP, value, _data.cleanupScript); }
// With "theme" in the file and "storm" in the state this gives "storm"; setSoundtrack1("theme")
// then removes the key, and the file value shows again.
std::string Room::soundtrack1() const { return _read(keys::SOUND1, _data.sound1); }
void Room::setSoundtrack1(const std::string& value) { _write(keys::SOUND1, value, _data.sound1); }
std::string Room::soundtrack2() const { return _read(keys::SOUND2, _data.sound2); }
void Room::setSoundtrack2(const std::string& value) { _write(keys::SOUND2, value, _data.sound2); }

}  // namespace vintrel::model
