/*
 * Models a runnable action and the ordered list that holds such actions, both working lazily from
 * XML elements. A parsed ActionList entry first holds only id, element and file name; _at builds
 * the Action on first request. _readAction then notes the title and marks script and lines as due,
 * _materialize copies the script, and _readLines builds the dialogue lines. Code that works on the
 * script calls _materialize first, and code that needs the lines goes through _readLines.
 */
#include "player/model/action.h"

#include <cmath>
#include <cstring>

#include "platform/trace.h"
#include "player/model/game_model.h"
#include "player/model/model_util.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using platform::Trace;
using platform::XmlRef;

// ------------------------------------------------------------------ Action

Action::Action(std::string id, int index) : DataModel(std::move(id)), _index(index) {}

std::shared_ptr<Action> Action::create(std::string id, int index) {
  return std::make_shared<Action>(std::move(id), index);
}

void Action::destroy() {
  _title = {};
  _script = {};
  _source = {};
  _params = {};
  // The pending flags are cleared together with the source, so a later call finds no script or
  // lines instead of reading from an empty element.
  _scriptPending = false;
  _lines.clear();
  _linesPending = false;
}

void Action::parse(const XmlRef& element) {
  _readAction(element);
  DataModel::parse(element);
}

void Action::_readAction(const XmlRef& element, bool report) {
  pugi::xml_node node = element.node;
  _source = element;
  _title = {};
  _script = {};
  _params = {};
  _scriptPending = true;
  _lines.clear();
  _linesPending = true;

  int titles = 0, scripts = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const char* name = c.name();
    if (std::strcmp(name, "title") == 0) {
      if (titles++ == 0) _title = XmlRef{element.doc, c};
    } else if (std::strcmp(name, "script") == 0) {
      ++scripts;
    }
  }
  if (!report) return;
  if (titles == 0)
    Trace::warning("[Action] " + ParseContext::describe(node) + " has no title; its title reads empty.");
  else if (titles > 1)
    Trace::warning("[Action] " + ParseContext::describe(node) + " has more than one title; the first is used.");
  if (scripts == 0)
    Trace::warning("[Action] " + ParseContext::describe(node) + " has no script; its script is empty.");
  else if (scripts > 1)
    Trace::warning("[Action] " + ParseContext::describe(node) + " has more than one script; the first is used.");
}

std::vector<std::shared_ptr<Dialogue>>& Action::_readLines() const {
  if (!_linesPending) return _lines;
  _linesPending = false;
  std::vector<std::shared_ptr<Dialogue>> read;
  for (pugi::xml_node c = _source.node.first_child(); c; c = c.next_sibling()) {
    if (!isElement(c, "dialog")) continue;
    for (pugi::xml_node d = c.first_child(); d; d = d.next_sibling()) {
      if (!isElement(d, "dia")) continue;
      auto line = std::make_shared<Dialogue>();
      line->parse(XmlRef{_source.doc, d});
      read.push_back(std::move(line));
    }
  }
  // Lines added before the first reading come after the read ones.
  read.insert(read.end(), _lines.begin(), _lines.end());
  _lines = std::move(read);
  return _lines;
}

void Action::_materialize() {
  if (!_scriptPending) return;
  _scriptPending = false;
  pugi::xml_node child = firstChildNamed(_source.node, "script");
  if (!child) {
    // An empty script takes the place of the missing one, so later additions go into it instead of
    // replacing it.
    _script = newElement("script");
    return;
  }
  _script = platform::copyToDocument(child);
  bool first = true;
  for (pugi::xml_node c = _script.node.first_child(); c;) {
    // Taken before a possible remove_child, after which c can no longer lead to its sibling.
    pugi::xml_node next = c.next_sibling();
    if (isElement(c, "params")) {
      // Only the first params is kept, copied before its removal; all direct params leave the
      // script, so none of them is found among its commands.
      if (first) _params = platform::copyToDocument(c);
      first = false;
      _script.node.remove_child(c);
    }
    c = next;
  }
}

std::string Action::title() const { return _selectLanguage(_title.node); }

XmlRef Action::script() {
  _materialize();
  if (_script) return _script;
  return newElement("script");
}

bool Action::hasScriptElement() {
  _materialize();
  return static_cast<bool>(_script);
}

XmlRef Action::params() {
  _materialize();
  return _params;
}

std::shared_ptr<Action> Action::clone() {
  auto copy = Action::create(_id, _index);
  // Reading the source again gives the copy its own script and lines; commands and lines added to
  // this action since it was read are not carried over. Without a source, the line objects and
  // params are shared and the script is copied.
  if (_source) {
    copy->_readAction(_source, false);
    copy->_loaded = true;
    return copy;
  }
  copy->_lines = _readLines();
  _materialize();
  if (_script) copy->_script = platform::copyToDocument(_script.node);
  copy->_params = _params;
  return copy;
}

void Action::addDialogue(std::shared_ptr<Dialogue> line) {
  if (line) _readLines().push_back(std::move(line));
}

std::shared_ptr<Dialogue> Action::getRandomDialogue() const {
  const auto& lines = _readLines();
  if (lines.empty()) return nullptr;
  // Rounds to the nearest position, so with three or more lines the first and last come half as
  // often as the inner ones. With 3 lines, a draw of 0.2 gives floor(0.9) = 0, 0.5 gives
  // floor(1.5) = 1 and 0.8 gives floor(2.1) = 2.
  double place = std::floor(static_cast<double>(lines.size() - 1) * randomUnit() + 0.5);
  std::size_t index = static_cast<std::size_t>(place);
  if (index >= lines.size()) index = lines.size() - 1;
  return lines[index];
}

void Action::setDialoguePosition(std::optional<platform::Point> point) {
  for (auto& line : _readLines()) line->setPosition(point);
}

void Action::populateDefaultResponse(std::optional<std::string> responseSetId, bool forcePlayback) {
  if (!_readLines().empty()) return;
  const std::string setId = responseSetId ? *responseSetId : _id;
  if (GameModel* game = GameModel::getInstance()) {
    if (auto responses = game->currentResponseModel()) {
      if (auto response = responses->getAction(setId)) {
        if (auto line = response->getRandomDialogue()) addDialogue(line->clone());
      }
    }
  }
  if (!_lines.empty() && forcePlayback && !hasScript("dialogue")) {
    _materialize();
    if (!_script) _script = newElement("script");
    pugi::xml_node play = _script.node.prepend_child("dialogue");
    play.append_attribute("play").set_value("*");
  }
}

void Action::addScript(const XmlRef& element, bool stack) {
  if (!element) return;
  _materialize();
  if (!_script) {
    _script = element;
    return;
  }
  if (stack) _script.node.prepend_copy(element.node);
  else _script.node.append_copy(element.node);
}

bool Action::hasScript(std::string_view commandName) {
  _materialize();
  if (!_script) return false;
  // The root's own name counts too: setWalkTo or addScript can leave a single command as the whole
  // script.
  if (commandName == _script.node.name()) return true;
  for (pugi::xml_node c = _script.node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && commandName == c.name()) return true;
  return false;
}

void Action::setWalkTo(const XmlRef& walkToXml, bool isRepeatCall) {
  _materialize();
  pugi::xml_node p = _params.node;
  const bool walkAllowed = !(p && utils::XmlUtil::attributeText(p, "walkTo") == "none");
  const bool quickExit = !p || utils::XmlUtil::readFlag(p, "quickExit", true);
  if (quickExit && isRepeatCall && _script) {
    // The loop has no break, so the last match wins. With the children game (room A), dialogue,
    // game (room B), the script becomes the second game, and neither the dialogue nor the walk is
    // part of it.
    pugi::xml_node exit;
    for (pugi::xml_node c = _script.node.first_child(); c; c = c.next_sibling())
      if (isElement(c, "game") &&
          utils::XmlUtil::hasAttribute(c, "room"))
        exit = c;
    if (exit) {
      _script = XmlRef{_script.doc, exit};
      return;
    }
  }
  if (walkAllowed) addScript(walkToXml, true);
}

// ------------------------------------------------------------------ ActionList

ActionList::ActionList(std::string id) : DataModel(std::move(id)) {}

std::shared_ptr<ActionList> ActionList::create(std::string id) { return std::make_shared<ActionList>(std::move(id)); }

void ActionList::parse(const XmlRef& element) {
  if (_entries.empty()) _entries.reserve(4);
  // Kept in each entry because the action is built later, when another file may be the current
  // one; _at hands it back to ParseContext so warnings name this file.
  const auto& file = ParseContext::sharedFile();
  for (pugi::xml_node c = element.node.first_child(); c; c = c.next_sibling()) {
    if (!isElement(c, "action")) continue;
    _entries.push_back(Entry{c.attribute("id").value(), XmlRef{element.doc, c}, nullptr, file});
  }
  DataModel::parse(element);
}

void ActionList::addAction(std::shared_ptr<Action> action) {
  if (!action) return;
  std::string id = action->id();
  // The action is already built, so _at does not read the element and needs no file. Its own
  // index() is left as it is, whatever its position in the list.
  _entries.push_back(Entry{std::move(id), action->source(), std::move(action), nullptr});
}

long ActionList::_find(const std::string& id) const {
  if (id.empty()) return -1;
  // Searches from the end, so with the ids a, b, a the id a gives position 2; the earlier one
  // stays reachable by index.
  for (std::size_t i = _entries.size(); i-- > 0;)
    if (_entries[i].id == id) return static_cast<long>(i);
  return -1;
}

// The returned reference points into _entries and dies when the vector reallocates or is cleared;
// the public methods hand out copies of the pointer.
const std::shared_ptr<Action>& ActionList::_at(std::size_t index) const {
  Entry& e = _entries[index];
  if (!e.action) {
    ParseContext context(e.file);
    e.action = Action::create(e.id, static_cast<int>(index));
    e.action->_readAction(e.element, true);
    e.action->_loaded = true;
  }
  return e.action;
}

std::shared_ptr<Action> ActionList::getAction(const std::string& id) const {
  long i = _find(id);
  return i < 0 ? nullptr : _at(static_cast<std::size_t>(i));
}

std::shared_ptr<Action> ActionList::getActionAt(int index) const {
  if (index < 0 || index >= static_cast<int>(_entries.size())) return nullptr;
  return _at(static_cast<std::size_t>(index));
}

std::string ActionList::getTitleAt(int index) const {
  if (index < 0 || index >= static_cast<int>(_entries.size())) return "";
  const Entry& e = _entries[static_cast<std::size_t>(index)];
  // While the action is not built, the title is read straight from the element, so listing titles
  // builds no models and reports no missing parts.
  if (e.action) return e.action->title();
  return _selectLanguage(firstChildNamed(e.element.node, "title"));
}

std::vector<std::shared_ptr<Action>> ActionList::actions() const {
  std::vector<std::shared_ptr<Action>> out;
  out.reserve(_entries.size());
  for (std::size_t i = 0; i < _entries.size(); ++i) out.push_back(_at(i));
  return out;
}

void ActionList::destroy() {
  // Entries whose action was never built have nothing to destroy; built ones are emptied even for
  // other holders of the same pointer.
  for (auto& e : _entries)
    if (e.action) e.action->destroy();
  _entries.clear();
}

}  // namespace vintrel::model
