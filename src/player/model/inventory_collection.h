#pragma once
// An inventory: how a held item is shown over a target, its default contents and, in the game
// state (namespace "inventory" and then its id), its current contents and the history of what
// was added to it. While nothing is stored the collection works on a copy of the default
// contents.
//
// A collection that the global file does not define (made on demand by a lookup) is not bound
// to the game state: it starts empty and keeps whatever is put into it in memory only, with a
// trace line the first time it is changed.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "player/model/data_model.h"

namespace vintrel::model {

class InventoryItem;

class InventoryCollection : public DataModel {
 public:
  static constexpr const char* NAMESPACE = "inventory";
  static constexpr const char* CONTENTS = "contents";
  static constexpr const char* HISTORY = "history";

  explicit InventoryCollection(std::string id = "");
  static std::shared_ptr<InventoryCollection> create(std::string id = "");

  // Reads the attributes, then binds the collection to the game state.
  void parse(const platform::XmlRef& element) override;
  void destroy() override;
  // Takes its namespace and reads contents and history from it; sends nothing.
  void refresh() override;

  const std::string& hoverStyle() const { return _hoverStyle; }
  std::uint32_t hoverColor() const { return _hoverColor; }
  bool dialogueOverItem() const { return _dialogueOverItem; }
  const std::vector<std::string>& defaultContents() const { return _defaultContents; }
  const std::vector<std::string>& contents() const { return _contents; }
  // Item id and the number of times it was added, in the order first added.
  const std::vector<std::pair<std::string, int>>& history() const { return _history; }

  bool contains(const std::string& itemId) const;
  bool containsInHistory(const std::string& itemId) const;
  int numInstances(const std::string& itemId) const;
  int historyCount(const std::string& itemId) const;

  // `items` and `replacements` are comma-separated item ids (spaces removed).
  void addItems(const std::string& items, int index = -1, int contentLimit = -1, int historyLimit = -1);
  void removeItems(const std::string& items);
  void removeEachOfItems(const std::string& items);
  void removeAllItems();
  void replaceItemWith(const std::string& removeId, const std::string& replacements, bool addRegardless = true);
  // The item models of the contents in order; ids the global file does not define as items
  // leave the contents.
  std::vector<std::shared_ptr<InventoryItem>> getItemsList();

 private:
  void _store();
  void _storeHistory();
  void _noteUnbound();

  std::string _hoverStyle;
  std::uint32_t _hoverColor = 0;
  bool _dialogueOverItem = false;
  std::vector<std::string> _defaultContents;
  std::vector<std::string> _contents;
  std::vector<std::pair<std::string, int>> _history;
  bool _unboundNoted = false;
};

}  // namespace vintrel::model
