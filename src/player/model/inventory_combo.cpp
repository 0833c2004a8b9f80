/*
 * Reads the combinations of two items and indexes them by pair, so that using one item on another
 * needs at most two map lookups. The set creates each combination by its id, lets it parse itself,
 * and then builds the keys from its primary and pool.
 */
#include "player/model/inventory_combo.h"

#include "platform/trace.h"
#include "player/model/model_util.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using utils::XmlUtil;

InventoryCombo::InventoryCombo(std::string id) : DataModel(std::move(id)), _action(Action::create()) {}

std::shared_ptr<InventoryCombo> InventoryCombo::create(std::string id) {
  return std::make_shared<InventoryCombo>(std::move(id));
}

void InventoryCombo::parse(const platform::XmlRef& element) {
  pugi::xml_node node = element.node;
  _primary = std::string(XmlUtil::attributeText(node, "primary"));
  _pool = splitList(XmlUtil::attributeText(node, "pool"));
  // Starts from a fresh action, so that nothing of an earlier parse remains when the element has
  // no action child.
  _action = Action::create("", 0);
  if (pugi::xml_node a = firstChildNamed(node, "action")) _action->parse(platform::XmlRef{element.doc, a});
  DataModel::parse(element);
}

void InventoryCombo::destroy() {
  if (_action) _action->destroy();
}

void ComboModelSet::parse(const platform::XmlDocPtr& doc, pugi::xml_node parent) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (!isElement(c, "combo")) continue;
    auto combo = getModel(c.attribute("id").value());
    if (!combo) continue;
    combo->parse(platform::XmlRef{doc, c});
    const auto& pool = combo->pool();
    if (!combo->primary().empty()) {
      for (const auto& p : pool) _pairs[combo->primary() + "_" + p] = combo;
    } else {
      // Each pair is entered in one order only: the pool a,b,c gives a_b, a_c and b_c. getComboOf
      // therefore has to try the swapped key as well.
      for (std::size_t j = 0; j < pool.size(); ++j)
        for (std::size_t k = j + 1; k < pool.size(); ++k) _pairs[pool[j] + "_" + pool[k]] = combo;
    }
  }
}

std::shared_ptr<InventoryCombo> ComboModelSet::getComboOf(const std::string& a, const std::string& b) const {
  auto it = _pairs.find(a + "_" + b);
  if (it != _pairs.end()) return it->second;
  it = _pairs.find(b + "_" + a);
  return it == _pairs.end() ? nullptr : it->second;
}

void ComboModelSet::destroy() {
  // The pair map shares ownership of the combinations and would keep them alive after the set has
  // let them go.
  _pairs.clear();
  DataModelSet<InventoryCombo>::destroy();
}

}  // namespace vintrel::model
