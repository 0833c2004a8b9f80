#pragma once
// The dialogue trees of a room. A tree holds tiers (by key and by id) and each tier its topics
// in document order; a topic is an action with the tree-menu attributes, whose `enabled` and
// `omit` live in the game state (rooms.R.trees.D.P). A tree opens with tier "r"; "1" and "-1"
// in a topic's `go` move to the sub-tier (the key, "_", the topic's key) and back.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/model/action.h"
#include "player/model/data_model.h"

namespace vintrel::model {

class Room;
class DialogueTree;

struct TopicData {
  std::string key;
  bool enabled = true;
  bool omit = false;
  bool hold = true;
  std::string expose;
  std::string go;
};

class DialogueTreeTopic : public Action {
 public:
  static constexpr const char* ENABLED = "enabled";
  static constexpr const char* OMIT = "omit";

  DialogueTreeTopic(std::string id, std::weak_ptr<DialogueTree> tree);
  // Made bound to the game state.
  static std::shared_ptr<DialogueTreeTopic> create(std::string id, const std::shared_ptr<DialogueTree>& tree);

  // The action parts, then the topic attributes.
  void parse(const platform::XmlRef& element) override;
  // Binds again; sends nothing.
  void refresh() override;
  void destroy() override;

  std::shared_ptr<DialogueTree> parentTree() const { return _tree.lock(); }
  std::shared_ptr<Room> parentRoom() const;

  const std::string& key() const { return _topic.key; }
  bool holdAfterPlay() const { return _topic.hold; }
  const std::string& exposeAfterPlay() const { return _topic.expose; }
  const std::string& gotoAfterPlay() const { return _topic.go; }
  // False while omit is true.
  bool enabled() const;
  void setEnabled(bool value);
  bool omit() const;
  void setOmit(bool value);

 private:
  void _write(const char* key, bool value, bool fileValue);

  std::weak_ptr<DialogueTree> _tree;
  TopicData _topic;
};

struct DialogueTreeTier {
  std::string key;
  std::string id;
  std::vector<std::shared_ptr<DialogueTreeTopic>> topics;
};

class DialogueTree : public DataModel {
 public:
  static constexpr const char* ROOT_TIER = "r";

  DialogueTree(std::string id, std::weak_ptr<Room> room);
  static std::shared_ptr<DialogueTree> create(std::string id, const std::shared_ptr<Room>& room);

  // Each `tier` in order, each of its `topic`s in order.
  void parse(const platform::XmlRef& element) override;
  void destroy() override;

  std::shared_ptr<Room> parentRoom() const { return _room.lock(); }

  // The key of the tier with that id, else defaultKey.
  std::string getTierKey(const std::string& tierId, const std::string& defaultKey = ROOT_TIER) const;
  // The tier's topics in document order; an empty list when no tier has that key.
  std::vector<std::shared_ptr<DialogueTreeTopic>> getTier(const std::string& tierKey) const;
  bool containsTierKey(const std::string& key) const { return _tiersByKey.count(key) != 0; }
  // The keys of every tier, in no particular order.
  std::vector<std::string> tierKeys() const;
  // The topic registered under the compound key "K_T", else null.
  std::shared_ptr<DialogueTreeTopic> getTopicByKey(const std::string& key) const;
  bool containsTopicKey(const std::string& key) const { return _topicsByKey.count(key) != 0; }
  // The topic of that id; with create, a new bound topic (in no tier) when there is none,
  // registered by id unless the id is empty.
  std::shared_ptr<DialogueTreeTopic> getTopicById(const std::string& id, bool create = true);
  bool containsTopicId(const std::string& id) const { return _topicsById.count(id) != 0; }

  // What the tree menu does with a played topic: its `enabled` becomes its holdAfterPlay, and
  // every topic of the tree named in exposeAfterPlay is enabled (other ids are ignored).
  void applyAfterPlay(DialogueTreeTopic& topic);
  // The tier shown after the topic was played in the tier with key currentKey; none when the
  // tree is left ("-2"). A key that names no tier gives the current tier.
  std::optional<std::string> nextTierKey(const std::string& currentKey, const DialogueTreeTopic& topic) const;

 private:
  std::weak_ptr<Room> _room;
  std::unordered_map<std::string, std::shared_ptr<DialogueTreeTier>> _tiersByKey;
  std::unordered_map<std::string, std::shared_ptr<DialogueTreeTier>> _tiersById;
  std::unordered_map<std::string, std::shared_ptr<DialogueTreeTopic>> _topicsById;
  std::unordered_map<std::string, std::shared_ptr<DialogueTreeTopic>> _topicsByKey;
};

}  // namespace vintrel::model
