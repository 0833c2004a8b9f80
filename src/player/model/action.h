#pragma once
// What runs when the user applies a verb or an item to something, combines two items or picks a
// dialogue topic: a script (an element whose children are commands), the dialogue lines the
// script can play, and a title. An ActionList is an ordered list of actions with a table of
// those that have an id (default-response sets, the actions of items and layer states).
//
// An action read from an `action` element keeps that element as its source: its script is a
// copy of the element's `script` child (made when first needed), without its `params` child,
// and a clone reads the source again, so callers that clone before changing an action never
// change the model's own actions.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/geometry.h"
#include "player/model/data_model.h"
#include "player/model/dialogue.h"

namespace vintrel::model {

class Action : public DataModel {
 public:
  explicit Action(std::string id = "", int index = 0);
  static std::shared_ptr<Action> create(std::string id = "", int index = 0);

  void destroy() override;
  // The `title` child, a copy of the `script` child (its `params` taken out) and the `dia`
  // lines of every `dialog` child. A missing title or script reads empty, with a trace line.
  void parse(const platform::XmlRef& element) override;

  // The title in the current language; "" without one.
  std::string title() const;
  const platform::XmlRef& titleElement() const { return _title; }
  // The script element; a new empty `script` element (not kept) when the action has none.
  platform::XmlRef script();
  // Whether the action holds a script element.
  bool hasScriptElement();
  // The `params` element taken out of the script, or none.
  platform::XmlRef params();
  // The `action` element the action was read from; none when built in code.
  const platform::XmlRef& source() const { return _source; }

  int index() const { return _index; }
  void setIndex(int index) { _index = index; }

  // A new action with the same id and index: read again from the source when there is one,
  // else with the same line objects and a copy of the script.
  virtual std::shared_ptr<Action> clone();

  void addDialogue(std::shared_ptr<Dialogue> line);
  int numDialogue() const { return static_cast<int>(_readLines().size()); }
  // A new list holding the same line objects in order.
  std::vector<std::shared_ptr<Dialogue>> getDialogueQueue() const { return _readLines(); }
  // None without lines; else the line at round((count - 1) * r), r uniform in [0, 1).
  std::shared_ptr<Dialogue> getRandomDialogue() const;
  // Every line takes the position (none clears it).
  void setDialoguePosition(std::optional<platform::Point> point);

  // Without lines: a clone of a random line of the action of that id (the action's own id when
  // none is given) in the current default-response set; then, with forcePlayback, a
  // `<dialogue play="*"/>` in front of the script unless it already has a direct `dialogue`.
  void populateDefaultResponse(std::optional<std::string> responseSetId = std::nullopt, bool forcePlayback = false);
  // Without a script the element itself becomes the script; otherwise a copy of it becomes the
  // script's first child (stack) or last child.
  void addScript(const platform::XmlRef& element, bool stack = false);
  // The action has a script, and the script or one of its direct children bears that name.
  bool hasScript(std::string_view commandName);
  // Puts the walk in front (unless params say walkTo "none"), or, for a repeated call with the
  // quick exit allowed, reduces the script to its last direct `game` child with a `room`.
  void setWalkTo(const platform::XmlRef& walkToXml, bool isRepeatCall = false);

 protected:
  friend class ActionList;
  // Reads the action parts of an element (shared with the dialogue-tree topics); faults of the
  // element are reported unless it is being read again for a clone.
  void _readAction(const platform::XmlRef& element, bool report = true);
  // Makes the copy of the script from the source when it is still due.
  void _materialize();
  // The lines, read from the source's `dia` elements when that is still due.
  std::vector<std::shared_ptr<Dialogue>>& _readLines() const;

  int _index;
  platform::XmlRef _title;
  platform::XmlRef _source;
  platform::XmlRef _script;
  platform::XmlRef _params;
  bool _scriptPending = false;
  // The model's own actions are mostly cloned before they run: their script copy and their line
  // objects are made on first use.
  mutable bool _linesPending = false;
  mutable std::vector<std::shared_ptr<Dialogue>> _lines;
};

class ActionList : public DataModel {
 public:
  explicit ActionList(std::string id = "");
  static std::shared_ptr<ActionList> create(std::string id = "");

  // The element's direct `action` children, in document order, with their ids and the indexes
  // 0, 1, 2, ... Each action model is made when it is first asked for; an action without its
  // title or script is reported then, naming the file it was read from.
  void parse(const platform::XmlRef& element) override;
  // Appends the action; one with an id also takes the table's entry for it.
  void addAction(std::shared_ptr<Action> action);
  // Drops every action (a list read again).
  void clear() { _entries.clear(); }

  // By id: the last action added with that id.
  bool hasAction(const std::string& id) const { return _find(id) >= 0; }
  std::shared_ptr<Action> getAction(const std::string& id) const;
  std::shared_ptr<Action> getActionAt(int index) const;
  std::string getTitleAt(int index) const;
  int numActions() const { return static_cast<int>(_entries.size()); }
  // Every action, in order.
  std::vector<std::shared_ptr<Action>> actions() const;

  void destroy() override;

 private:
  struct Entry {
    std::string id;
    platform::XmlRef element;
    std::shared_ptr<Action> action;
    std::shared_ptr<const std::string> file;
  };
  long _find(const std::string& id) const;
  const std::shared_ptr<Action>& _at(std::size_t index) const;

  mutable std::vector<Entry> _entries;
};

}  // namespace vintrel::model
