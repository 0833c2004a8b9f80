/*
 * Reads walk grid nodes from XML and keeps each node's joins and script behind shared pointers.
 * Copying a node copies the pointers; addNeighbor duplicates a join list that another node still
 * holds before changing it, and setScript swaps in a new document, so neither change reaches the
 * other copies. Joins are plain ids, and nothing here checks that the nodes they name exist.
 */
#include "player/geom/node.h"

#include <algorithm>

#include "utils/convert.h"

namespace vintrel::geom {

namespace {
double readWhole(const pugi::xml_node& element, const char* name) {
  return utils::toInt32(utils::readNumber(std::string_view(element.attribute(name).value())));
}
}  // namespace

Node::Node(std::string id, double x, double y, std::string name)
    : _id(std::move(id)), _name(std::move(name)), _x(utils::toInt32(x)), _y(utils::toInt32(y)) {}

Node Node::parseXML(const pugi::xml_node& element) {
  Node node(element.attribute("id").value(), readWhole(element, "x"), readWhole(element, "y"),
            element.attribute("name").value());
  node.parseNeighbors(element.attribute("join").value());
  if (auto trap = element.attribute("trap")) node._trapping = utils::readFlag(std::string_view(trap.value()), false);
  // Uses the stored point, already cut to whole numbers by the constructor, so pole and node start
  // at the same place.
  node._filter = FilterPole(node._x, node._y, element);
  if (auto script = element.child("script")) node.setScript(script);
  return node;
}

Node Node::copy(const std::string& id) const {
  Node out(*this);
  if (!id.empty()) out._id = id;
  return out;
}

std::shared_ptr<pugi::xml_document> Node::script() const {
  auto doc = std::make_shared<pugi::xml_document>();
  if (_script && _script->first_child()) {
    doc->append_copy(_script->first_child());
  } else {
    doc->append_child("script");
  }
  return doc;
}

bool Node::hasScriptCommands() const {
  if (!_script) return false;
  // The document's first child is the script element itself, so commands sit one level below it.
  // Text between them does not count as a command.
  for (pugi::xml_node child = _script->first_child().first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) return true;
  return false;
}

void Node::setScript(const pugi::xml_node& script) {
  // A null element clears the script, after which script() hands out an empty element again.
  if (!script) {
    _script.reset();
    return;
  }
  auto doc = std::make_shared<pugi::xml_document>();
  doc->append_copy(script);
  _script = std::move(doc);
}

void Node::parseNeighbors(std::string_view csv) {
  std::size_t start = 0;
  // The bound includes csv.size() so that the last piece is read as well: "a,b" adds a, then b
  // from position 2, and ends with start at 4. Empty pieces, as in "a,,b", are dropped by
  // addNeighbor.
  while (start <= csv.size()) {
    std::size_t comma = csv.find(',', start);
    if (comma == std::string_view::npos) comma = csv.size();
    addNeighbor(csv.substr(start, comma - start));
    start = comma + 1;
  }
}

const std::vector<std::string>& Node::neighbors() const {
  // Gives callers a reference that stays valid when the node has no join list.
  static const std::vector<std::string> kNone;
  return _neighbors ? *_neighbors : kNone;
}

void Node::addNeighbor(std::string_view id) {
  if (id.empty() || containsNeighbor(id)) return;
  if (!_neighbors) _neighbors = std::make_shared<std::vector<std::string>>();
  else if (_neighbors.use_count() > 1) _neighbors = std::make_shared<std::vector<std::string>>(*_neighbors);
  _neighbors->emplace_back(id);
}

std::string Node::getNeighbor(int index) const {
  if (index < 0 || index >= numNeighbors()) return "";
  return (*_neighbors)[static_cast<std::size_t>(index)];
}

bool Node::containsNeighbor(std::string_view id) const {
  const auto& list = neighbors();
  return std::find(list.begin(), list.end(), id) != list.end();
}

std::string Node::toString() const {
  std::string joined;
  const auto& list = neighbors();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) joined += ",";
    joined += list[i];
  }
  return "[Node] id:" + _id + ", x:" + utils::numberToText(_x) + ", y:" + utils::numberToText(_y) + ", neighbors:[" +
         joined + "]";
}

}  // namespace vintrel::geom
