/*
 * Builds a rectangle from its XML attributes and keeps the ids of the nodes that belong to it. The
 * corner and size are cut to whole numbers on construction, and both the parsed list and later
 * additions pass through addChildNode, which keeps the ids unique.
 */
#include "player/geom/box.h"

#include <algorithm>

#include "platform/trace.h"
#include "utils/convert.h"

namespace vintrel::geom {

Box::Box(double x, double y, double w, double h)
    : _x(utils::toInt32(x)), _y(utils::toInt32(y)), _w(utils::toInt32(w)), _h(utils::toInt32(h)) {}

Box Box::parseXML(const pugi::xml_node& element) {
  auto read = [&](const char* name) { return utils::readNumber(std::string_view(element.attribute(name).value())); };
  Box box(read("x"), read("y"), read("w"), read("h"));
  box.parseChildNodes(element.attribute("nodes").value());
  if (box._w <= 0 || box._h <= 0)
    platform::Trace::warning("[Box] a box of no area contains no point: " + box.toString());
  return box;
}

// "a,,b" gives a and b. The loop also takes the piece after a trailing comma, which is empty and
// is dropped by addChildNode; the last piece sets start past the end and stops it.
void Box::parseChildNodes(std::string_view csv) {
  std::size_t start = 0;
  while (start <= csv.size()) {
    std::size_t comma = csv.find(',', start);
    if (comma == std::string_view::npos) comma = csv.size();
    addChildNode(csv.substr(start, comma - start));
    start = comma + 1;
  }
}

void Box::addChildNode(std::string_view id) {
  if (id.empty() || containsChildNode(id)) return;
  _children.emplace_back(id);
}

std::string Box::getChildNode(int index) const {
  if (index < 0 || index >= numChildNodes()) return "";
  return _children[static_cast<std::size_t>(index)];
}

bool Box::containsChildNode(std::string_view id) const {
  return std::find(_children.begin(), _children.end(), id) != _children.end();
}

std::string Box::toString() const {
  return "[Box] x:" + utils::numberToText(_x) + ", y:" + utils::numberToText(_y) + ", w:" + utils::numberToText(_w) +
         ", h:" + utils::numberToText(_h);
}

}  // namespace vintrel::geom
