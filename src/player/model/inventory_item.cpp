/*
 * Reads an item's display attributes and title at once but puts off its actions until they are
 * first asked for. Parsing only records the source element and the file it came from; actions()
 * later builds one list from every recorded source, in the order they were parsed.
 */
#include "player/model/inventory_item.h"

#include <cstring>

#include "platform/trace.h"
#include "player/model/model_util.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using utils::XmlUtil;

InventoryItem::InventoryItem(std::string id) : DataModel(std::move(id)) {}

std::shared_ptr<InventoryItem> InventoryItem::create(std::string id) {
  return std::make_shared<InventoryItem>(std::move(id));
}

void InventoryItem::parse(const platform::XmlRef& element) {
  pugi::xml_node node = element.node;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    if (std::strcmp(name, "asset") == 0) _asset = a.value();
    else if (std::strcmp(name, "frame") == 0) _frameLabel = a.value();
    else if (std::strcmp(name, "hover") == 0) _hoverFrameLabel = a.value();
    // An empty value counts as absent for these two.
    else if (std::strcmp(name, "bitmap") == 0) _bitmapCached = XmlUtil::parseBoolean(a.value(), true);
    else if (std::strcmp(name, "hit") == 0) _autoHitArea = XmlUtil::parseBoolean(a.value(), true);
  }
  int titles = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (isElement(c, "title") && titles++ == 0) _title = platform::XmlRef{element.doc, c};
  if (titles != 1)
    platform::Trace::warning("[InventoryItem] " + ParseContext::describe(node) +
                             (titles == 0 ? " has no title; its title reads empty."
                                          : " has more than one title; the first is used."));
  // The actions are read when first asked for (their faults are reported then).
  _sources.push_back(element);
  // Drops a list built earlier, so the next request builds it again with this element included.
  _actions.reset();
  // The file is kept because the actions are read later, when the context of this parse may be
  // gone; actions() sets it up again from here.
  _file = ParseContext::sharedFile();
  DataModel::parse(element);
}

const std::shared_ptr<ActionList>& InventoryItem::actions() const {
  if (!_actions) {
    _actions = ActionList::create(_id);
    ParseContext context(_file);
    for (const auto& source : _sources) _actions->parse(source);
  }
  return _actions;
}

void InventoryItem::destroy() {
  if (_actions) _actions->destroy();
  // The empty list makes later calls of actions() return it instead of building a new one from the
  // sources.
  _actions = ActionList::create(_id);
  _sources.clear();
  _title = {};
}

}  // namespace vintrel::model
