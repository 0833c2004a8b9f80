/*
 * Reads a room's dialogue trees and decides what a played topic changes and which tier follows.
 * Parsing files topics by id and by tier key plus topic key, and the tiers hold the same objects,
 * so a change made through one route is seen through the others. A topic's `enabled` and `omit`
 * are read through a view taken from the room's, with the file value as the default. After play,
 * applyAfterPlay() changes the flags and nextTierKey() names the next tier; neither calls the
 * other.
 */
#include "player/model/dialogue_tree.h"

#include <cmath>

#include "player/model/model_util.h"
#include "player/model/room.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using platform::XmlRef;

// ------------------------------------------------------------------ topic

DialogueTreeTopic::DialogueTreeTopic(std::string id, std::weak_ptr<DialogueTree> tree)
    : Action(std::move(id)), _tree(std::move(tree)) {}

std::shared_ptr<DialogueTreeTopic> DialogueTreeTopic::create(std::string id, const std::shared_ptr<DialogueTree>& tree) {
  auto topic = std::make_shared<DialogueTreeTopic>(std::move(id), tree);
  // Binding waits until the object is complete, because setCacheEnabled() calls the virtual
  // refresh(), which needs the id and the tree.
  topic->setCacheEnabled(true);
  return topic;
}

std::shared_ptr<Room> DialogueTreeTopic::parentRoom() const {
  auto tree = _tree.lock();
  return tree ? tree->parentRoom() : nullptr;
}

void DialogueTreeTopic::refresh() {
  auto tree = _tree.lock();
  auto room = tree ? tree->parentRoom() : nullptr;
  // For topic "ask" of tree "bar" the path is "trees.bar.ask" below the room's namespace. The room
  // must have refreshed first, since the view is taken from its own; without tree or room it is a
  // view onto nothing.
  _cache = room ? room->cache().getNamespace("trees." + tree->id() + "." + _id) : fileio::Cache();
}

void DialogueTreeTopic::parse(const XmlRef& element) {
  _readAction(element);
  utils::AttributeFields fields{{"key", &_topic.key},   {"enabled", &_topic.enabled}, {"omit", &_topic.omit},
                                {"hold", &_topic.hold}, {"expose", &_topic.expose},   {"go", &_topic.go}};
  utils::XmlUtil::parseAttributes(element.node, fields);
  DataModel::parse(element);
}

void DialogueTreeTopic::destroy() {
  Action::destroy();
  setCacheEnabled(false);
}

bool DialogueTreeTopic::enabled() const {
  if (omit()) return false;
  return valueFlag(_cache.pull(ENABLED, _topic.enabled), _topic.enabled);
}

void DialogueTreeTopic::setEnabled(bool value) { _write(ENABLED, value, _topic.enabled); }

bool DialogueTreeTopic::omit() const { return valueFlag(_cache.pull(OMIT, _topic.omit), _topic.omit); }

void DialogueTreeTopic::setOmit(bool value) { _write(OMIT, value, _topic.omit); }

void DialogueTreeTopic::_write(const char* key, bool value, bool fileValue) {
  // A value set back to the file value is a change too.
  const bool had = _cache.hasValue(key);
  const bool stored = _cache.push(key, value, fileValue, !_loaded);
  if (stored || (had && !_cache.hasValue(key))) update();
}

// ------------------------------------------------------------------ tree

DialogueTree::DialogueTree(std::string id, std::weak_ptr<Room> room) : DataModel(std::move(id)), _room(std::move(room)) {}

std::shared_ptr<DialogueTree> DialogueTree::create(std::string id, const std::shared_ptr<Room>& room) {
  return std::make_shared<DialogueTree>(std::move(id), room);
}

void DialogueTree::parse(const XmlRef& element) {
  for (pugi::xml_node t = element.node.first_child(); t; t = t.next_sibling()) {
    if (!isElement(t, "tier")) continue;
    auto tier = std::make_shared<DialogueTreeTier>();
    tier->key = t.attribute("key").value();
    tier->id = t.attribute("id").value();
    for (pugi::xml_node p = t.first_child(); p; p = p.next_sibling()) {
      if (!isElement(p, "topic")) continue;
      auto topic = getTopicById(p.attribute("id").value(), true);
      topic->parse(XmlRef{element.doc, p});
      tier->topics.push_back(topic);
      // Comes after topic->parse(), which supplies the key: tier "r" and topic key "2" give "r_2",
      // which is also the key of the sub-tier that a `go` of 1 opens.
      _topicsByKey[tier->key + "_" + topic->key()] = topic;
    }
    _tiersByKey[tier->key] = tier;
    if (!tier->id.empty()) _tiersById[tier->id] = tier;
  }
  DataModel::parse(element);
}

void DialogueTree::destroy() {
  for (auto& [key, topic] : _topicsByKey) topic->destroy();
  _tiersByKey.clear();
  _tiersById.clear();
  _topicsById.clear();
  _topicsByKey.clear();
}

std::string DialogueTree::getTierKey(const std::string& tierId, const std::string& defaultKey) const {
  auto it = _tiersById.find(tierId);
  return it == _tiersById.end() ? defaultKey : it->second->key;
}

std::vector<std::string> DialogueTree::tierKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, tier] : _tiersByKey) keys.push_back(key);
  return keys;
}

std::vector<std::shared_ptr<DialogueTreeTopic>> DialogueTree::getTier(const std::string& tierKey) const {
  auto it = _tiersByKey.find(tierKey);
  return it == _tiersByKey.end() ? std::vector<std::shared_ptr<DialogueTreeTopic>>{} : it->second->topics;
}

std::shared_ptr<DialogueTreeTopic> DialogueTree::getTopicByKey(const std::string& key) const {
  auto it = _topicsByKey.find(key);
  return it == _topicsByKey.end() ? nullptr : it->second;
}

std::shared_ptr<DialogueTreeTopic> DialogueTree::getTopicById(const std::string& id, bool create) {
  auto it = _topicsById.find(id);
  if (it != _topicsById.end()) return it->second;
  if (!create) return nullptr;
  // The tree must already be held by a shared_ptr: otherwise the lock gives null and the topic is
  // made without a tree or a game-state view.
  auto topic = DialogueTreeTopic::create(id, std::static_pointer_cast<DialogueTree>(weak_from_this().lock()));
  if (!id.empty()) _topicsById.emplace(id, topic);
  return topic;
}

void DialogueTree::applyAfterPlay(DialogueTreeTopic& topic) {
  // Comes before the list, so a topic that does not hold but names itself in `expose` ends up
  // enabled.
  topic.setEnabled(topic.holdAfterPlay());
  for (const std::string& id : splitList(topic.exposeAfterPlay()))
    if (auto other = getTopicById(id, false)) other->setEnabled(true);
}

std::optional<std::string> DialogueTree::nextTierKey(const std::string& currentKey, const DialogueTreeTopic& topic) const {
  const std::string& go = topic.gotoAfterPlay();
  // A `go` that begins with an integer is taken as a step, so a tier id meant as a target must not
  // begin with one. Other text is looked up as a tier id, and an unknown id gives "r".
  const double step = utils::readLeadingInt(go);
  std::string key;
  if (std::isnan(step)) {
    key = getTierKey(go);
  } else if (step == -2) {
    return std::nullopt;
  } else if (step == -1) {
    // Going back from "r_2_1" gives "r_2". From "r" there is no "_", and the empty key falls
    // through to the check below, which keeps "r" when no tier has an empty key.
    std::size_t cut = currentKey.rfind('_');
    key = cut == std::string::npos ? "" : currentKey.substr(0, cut);
  } else if (step == 1) {
    key = currentKey + "_" + topic.key();
  } else {
    key = currentKey;
  }
  if (!containsTierKey(key)) key = currentKey;
  return key;
}

}  // namespace vintrel::model
