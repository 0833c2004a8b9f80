/*
 * Reads an entry position from its element and hands out its script. The script reference shares
 * the document of the parsed element, which keeps the node valid after parsing.
 */
#include "player/model/position.h"

#include "player/model/model_util.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using utils::XmlUtil;

Position::Position(std::string id) : DataModel(std::move(id)) {}

std::shared_ptr<Position> Position::create(std::string id) { return std::make_shared<Position>(std::move(id)); }

void Position::parse(const platform::XmlRef& element) {
  pugi::xml_node node = element.node;
  _x = XmlUtil::readInt32(node, "x");
  _y = XmlUtil::readInt32(node, "y");
  _turnView = XmlUtil::readInt32(node, "turn");
  // Built from the coordinates just read, so it has to follow them.
  _filter = geom::FilterPole(_x, _y, node);
  pugi::xml_node script = firstChildNamed(node, "script");
  _script = script ? platform::XmlRef{element.doc, script} : platform::XmlRef{};
  DataModel::parse(element);
}

platform::XmlRef Position::script() {
  // The empty element is kept, so later calls return the same one; hasScript() stays false while
  // it has no child elements.
  if (!_script) _script = newElement("script");
  return _script;
}

bool Position::hasScript() const { return _script && hasChildElements(_script.node); }

}  // namespace vintrel::model
