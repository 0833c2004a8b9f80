#pragma once
// The action that runs when two items are used together, and the set of combinations with its
// lookup by a pair of item ids ("a_b", found in either order).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/model/action.h"
#include "player/model/data_model.h"

namespace vintrel::model {

class InventoryCombo : public DataModel {
 public:
  explicit InventoryCombo(std::string id = "");
  static std::shared_ptr<InventoryCombo> create(std::string id = "");

  // `primary`, `pool` (split at commas, spaces kept) and the single `action` child (id "",
  // index 0); without one the action is empty (the game model refuses such a global file).
  void parse(const platform::XmlRef& element) override;
  void destroy() override;

  const std::string& primary() const { return _primary; }
  const std::vector<std::string>& pool() const { return _pool; }
  const std::shared_ptr<Action>& action() const { return _action; }

 private:
  std::string _primary;
  std::vector<std::string> _pool;
  std::shared_ptr<Action> _action;
};

class ComboModelSet : public DataModelSet<InventoryCombo> {
 public:
  ComboModelSet() = default;
  explicit ComboModelSet(Factory factory) : DataModelSet<InventoryCombo>(std::move(factory)) {}

  // For each `combo` child in document order: the combination of its id (created), read, then
  // entered under its pair keys (primary_p for each p of the pool, or pool[j]_pool[k] for every
  // j < k without a primary). A key entered again leads to the later combination.
  void parse(const platform::XmlDocPtr& doc, pugi::xml_node parent);
  // The combination under a_b, else under b_a, else null.
  std::shared_ptr<InventoryCombo> getComboOf(const std::string& a, const std::string& b) const;
  void destroy();

 private:
  std::unordered_map<std::string, std::shared_ptr<InventoryCombo>> _pairs;
};

}  // namespace vintrel::model
