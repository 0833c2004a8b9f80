#include "player/model/action.h"

#include <cmath>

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
  _scriptPending = false;
  _lines.clear();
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
  _scriptPending = false;
  _lines.clear();

  int titles = 0, scripts = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    std::string_view name = c.name();
    if (name == "title") {
      if (titles++ == 0) _title = XmlRef{element.doc, c};
    } else if (name == "script") {
      if (scripts++ == 0) _scriptPending = true;
    } else if (name == "dialog") {
      for (pugi::xml_node d = c.first_child(); d; d = d.next_sibling()) {
        if (d.type() != pugi::node_element || std::string_view(d.name()) != "dia") continue;
        auto line = std::make_shared<Dialogue>();
        line->parse(XmlRef{element.doc, d});
        _lines.push_back(std::move(line));
      }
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

void Action::_materialize() {
  if (!_scriptPending) return;
  _scriptPending = false;
  pugi::xml_node child = firstChildNamed(_source.node, "script");
  if (!child) {
    _script = newElement("script");
    return;
  }
  _script = platform::copyToDocument(child);
  bool first = true;
  for (pugi::xml_node c = _script.node.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    if (c.type() == pugi::node_element && std::string_view(c.name()) == "params") {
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
  if (_source) {
    copy->_readAction(_source, false);
    copy->_loaded = true;
    return copy;
  }
  copy->_lines = _lines;
  _materialize();
  if (_script) copy->_script = platform::copyToDocument(_script.node);
  copy->_params = _params;
  return copy;
}

void Action::addDialogue(std::shared_ptr<Dialogue> line) {
  if (line) _lines.push_back(std::move(line));
}

std::shared_ptr<Dialogue> Action::getRandomDialogue() const {
  if (_lines.empty()) return nullptr;
  double place = std::floor(static_cast<double>(_lines.size() - 1) * randomUnit() + 0.5);
  std::size_t index = static_cast<std::size_t>(place);
  if (index >= _lines.size()) index = _lines.size() - 1;
  return _lines[index];
}

void Action::setDialoguePosition(std::optional<platform::Point> point) {
  for (auto& line : _lines) line->setPosition(point);
}

void Action::populateDefaultResponse(std::optional<std::string> responseSetId, bool forcePlayback) {
  if (!_lines.empty()) return;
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
    pugi::xml_node exit;
    for (pugi::xml_node c = _script.node.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element && std::string_view(c.name()) == "game" &&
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
  int index = 0;
  for (pugi::xml_node c = element.node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || std::string_view(c.name()) != "action") continue;
    auto action = Action::create(c.attribute("id").value(), index++);
    action->parse(XmlRef{element.doc, c});
    addAction(std::move(action));
  }
  DataModel::parse(element);
}

void ActionList::addAction(std::shared_ptr<Action> action) {
  if (!action) return;
  if (!action->id().empty()) _byId[action->id()] = action;
  _actions.push_back(std::move(action));
}

std::shared_ptr<Action> ActionList::getAction(const std::string& id) const {
  auto it = _byId.find(id);
  return it == _byId.end() ? nullptr : it->second;
}

std::shared_ptr<Action> ActionList::getActionAt(int index) const {
  if (index < 0 || index >= static_cast<int>(_actions.size())) return nullptr;
  return _actions[static_cast<std::size_t>(index)];
}

std::string ActionList::getTitleAt(int index) const {
  auto action = getActionAt(index);
  return action ? action->title() : "";
}

void ActionList::destroy() {
  for (auto& a : _actions) a->destroy();
  _actions.clear();
  _byId.clear();
}

}  // namespace vintrel::model
