/*
 * Keeps an inventory as an ordered list of item ids, in which an id may occur several times,
 * together with a count of additions per id. Parsing takes the default contents and then binds to
 * the game state, from which refresh rebuilds both lists. The changing methods edit the lists in
 * memory first, write the whole list back and finish with update. Removing items never lowers the
 * history, so a limit on additions still holds after an item has been used up.
 */
#include "player/model/inventory_collection.h"

#include <algorithm>

#include "platform/trace.h"
#include "player/model/game_model.h"
#include "player/model/inventory_item.h"
#include "player/model/model_util.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using utils::Value;
using utils::XmlUtil;

InventoryCollection::InventoryCollection(std::string id) : DataModel(std::move(id)) {}

std::shared_ptr<InventoryCollection> InventoryCollection::create(std::string id) {
  return std::make_shared<InventoryCollection>(std::move(id));
}

void InventoryCollection::parse(const platform::XmlRef& element) {
  pugi::xml_node node = element.node;
  _hoverStyle = std::string(XmlUtil::attributeText(node, "hoverStyle"));
  _hoverColor = XmlUtil::readUint32(node, "hoverColor");
  _dialogueOverItem = XmlUtil::readFlag(node, "diaOverItem", false);
  _defaultContents = splitList(XmlUtil::attributeText(node, "items"));
  DataModel::parse(element);
  // The default contents must be read by this point, because refresh starts from them. A
  // collection that is already bound, as on a second parse, has to be refreshed directly to take
  // over the new defaults.
  if (cacheEnabled()) refresh();
  else setCacheEnabled(true);
}

void InventoryCollection::destroy() { setCacheEnabled(false); }

void InventoryCollection::refresh() {
  _cache = _sessionNamespace(std::string(NAMESPACE) + "." + _id);
  _contents = _defaultContents;
  _history.clear();
  // A stored list replaces the defaults even when it is empty, so an inventory the player has
  // emptied does not fill up again. A stored value that is not a list leaves the defaults in
  // place.
  Value stored = _cache.getValue(CONTENTS);
  if (stored.isList()) {
    _contents.clear();
    for (const Value& v : *stored.asList()) _contents.push_back(valueText(v));
  }
  Value history = _cache.getValue(HISTORY);
  if (history.isObject())
    for (const auto& [key, count] : *history.asObject()) _history.emplace_back(key, valueInt(count));
}

bool InventoryCollection::contains(const std::string& itemId) const {
  return std::find(_contents.begin(), _contents.end(), itemId) != _contents.end();
}

bool InventoryCollection::containsInHistory(const std::string& itemId) const { return historyCount(itemId) > 0; }

int InventoryCollection::numInstances(const std::string& itemId) const {
  return static_cast<int>(std::count(_contents.begin(), _contents.end(), itemId));
}

int InventoryCollection::historyCount(const std::string& itemId) const {
  for (const auto& [id, count] : _history)
    if (id == itemId) return count;
  return 0;
}

// Unknown ids and ids over a limit are skipped one by one; the rest go in as one block. A limit of
// 0 or less means no limit. The content limit looks at the contents before the call, the history
// limit at counts raised during it: with no key held or recorded, adding "key,key" with a content
// limit of 1 adds both, with a history limit of 1 only the first.
void InventoryCollection::addItems(const std::string& items, int index, int contentLimit, int historyLimit) {
  GameModel* game = GameModel::getInstance();
  const std::vector<std::string> before = _contents;
  auto countBefore = [&](const std::string& id) { return static_cast<int>(std::count(before.begin(), before.end(), id)); };
  std::vector<std::string> batch;
  for (const std::string& id : splitIds(items)) {
    if (!game || !game->hasItem(id)) continue;
    if (contentLimit > 0 && countBefore(id) >= contentLimit) continue;
    auto it = std::find_if(_history.begin(), _history.end(), [&](const auto& h) { return h.first == id; });
    if (historyLimit > 0 && it != _history.end() && it->second >= historyLimit) continue;
    batch.push_back(id);
    if (it != _history.end()) ++it->second;
    else _history.emplace_back(id, 1);
  }
  // Only an index of an existing entry inserts: x,y at 1 in a,b,c gives a,x,y,b,c. Any other
  // index, such as the default -1 or one equal to the size, appends.
  if (index >= 0 && index < static_cast<int>(_contents.size()))
    _contents.insert(_contents.begin() + index, batch.begin(), batch.end());
  else
    _contents.insert(_contents.end(), batch.begin(), batch.end());
  _store();
  _storeHistory();
  update();
}

// Takes out the first instance for each mention: from coin,key,coin the argument "coin" leaves
// key,coin, while "coin,coin" leaves key.
void InventoryCollection::removeItems(const std::string& items) {
  for (const std::string& id : splitIds(items)) {
    auto it = std::find(_contents.begin(), _contents.end(), id);
    if (it != _contents.end()) _contents.erase(it);
  }
  _store();
  update();
}

void InventoryCollection::removeEachOfItems(const std::string& items) {
  for (const std::string& id : splitIds(items)) _contents.erase(std::remove(_contents.begin(), _contents.end(), id), _contents.end());
  _store();
  update();
}

void InventoryCollection::removeAllItems() {
  _contents.clear();
  _store();
  update();
}

// The replacements take the place of the first instance found. If that was the last entry, its
// place equals the shortened size and addItems appends, which is the same spot. The removal is
// stored by addItems, even when it accepts none of the replacements.
void InventoryCollection::replaceItemWith(const std::string& removeId, const std::string& replacements,
                                          bool addRegardless) {
  auto it = std::find(_contents.begin(), _contents.end(), removeId);
  if (it != _contents.end()) {
    int place = static_cast<int>(it - _contents.begin());
    _contents.erase(it);
    addItems(replacements, place);
  } else if (addRegardless) {
    addItems(replacements);
  }
}

std::vector<std::shared_ptr<InventoryItem>> InventoryCollection::getItemsList() {
  GameModel* game = GameModel::getInstance();
  std::vector<std::shared_ptr<InventoryItem>> out;
  std::vector<std::string> kept;
  kept.reserve(_contents.size());
  for (const std::string& id : _contents) {
    if (!game || !game->hasItem(id)) continue;
    kept.push_back(id);
    out.push_back(game->getItem(id));
  }
  // Writes back only when an id was dropped, and does not call update, so reading the list
  // announces no change.
  if (kept.size() != _contents.size()) {
    _contents = std::move(kept);
    _store();
  }
  return out;
}

void InventoryCollection::_store() {
  if (!cacheEnabled()) return _noteUnbound();
  auto list = utils::makeList();
  list->reserve(_contents.size());
  for (const auto& id : _contents) list->emplace_back(id);
  _cache.setValue(CONTENTS, Value(list));
}

// Returns without a trace line when unbound, since addItems calls _store first and that has
// already noted it.
void InventoryCollection::_storeHistory() {
  if (!cacheEnabled()) return;
  auto object = utils::makeObject();
  for (const auto& [id, count] : _history) object->set(id, Value(count));
  _cache.setValue(HISTORY, Value(object));
}

void InventoryCollection::_noteUnbound() {
  if (_unboundNoted) return;
  _unboundNoted = true;
  platform::Trace::warning("[InventoryCollection] the inventory \"" + _id +
                           "\" is not defined in the global game file; its contents are kept in memory only.");
}

}  // namespace vintrel::model
