#include "player/model/inventory_item.h"

#include "platform/trace.h"
#include "player/model/model_util.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using utils::XmlUtil;

InventoryItem::InventoryItem(std::string id) : DataModel(std::move(id)), _actions(ActionList::create(_id)) {}

std::shared_ptr<InventoryItem> InventoryItem::create(std::string id) {
  return std::make_shared<InventoryItem>(std::move(id));
}

void InventoryItem::parse(const platform::XmlRef& element) {
  pugi::xml_node node = element.node;
  _asset = std::string(XmlUtil::attributeText(node, "asset"));
  _frameLabel = std::string(XmlUtil::attributeText(node, "frame"));
  _hoverFrameLabel = std::string(XmlUtil::attributeText(node, "hover"));
  // An empty value counts as absent for these two.
  _bitmapCached = XmlUtil::readFlag(node, "bitmap", true);
  _autoHitArea = XmlUtil::readFlag(node, "hit", true);
  int titles = countChildrenNamed(node, "title");
  _title = platform::XmlRef{element.doc, firstChildNamed(node, "title")};
  if (titles != 1)
    platform::Trace::warning("[InventoryItem] " + ParseContext::describe(node) +
                             (titles == 0 ? " has no title; its title reads empty."
                                          : " has more than one title; the first is used."));
  _actions->parse(element);
  DataModel::parse(element);
}

void InventoryItem::destroy() {
  _actions->destroy();
  _title = {};
}

}  // namespace vintrel::model
