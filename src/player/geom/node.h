#pragma once
// A node of a walk grid: a point with one-way joins to other nodes, a trap flag, a depth-filter
// pole and a script that walking puppets start when they reach it.
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "player/geom/filter_pole.h"
#include "player/geom/point.h"

namespace vintrel::geom {

class Node {
 public:
  // The point is cut to whole numbers. The pole is a default one at (0, 0) with nothing enabled.
  explicit Node(std::string id = "", double x = 0, double y = 0, std::string name = "");

  // id, x, y, name, the joins from `join`, the trap flag, the pole (the element's own value
  // attributes, at the node's point) and the `script` child when present.
  static Node parseXML(const pugi::xml_node& element);

  // The same point, name, joins, trap flag, pole and script, under `id` (its own when empty).
  Node copy(const std::string& id = "") const;

  const std::string& id() const { return _id; }
  const std::string& name() const { return _name; }
  void setName(std::string name) { _name = std::move(name); }
  double x() const { return _x; }
  double y() const { return _y; }
  Point point() const { return Point{_x, _y}; }
  void setPoint(double x, double y) {
    _x = x;
    _y = y;
  }

  bool trapping() const { return _trapping; }
  void setTrapping(bool trapping) { _trapping = trapping; }

  FilterPole& filter() { return _filter; }
  const FilterPole& filter() const { return _filter; }
  void setFilter(const FilterPole& pole) { _filter = pole; }

  // A standalone copy of the script element (an empty <script/> when the node has none).
  std::shared_ptr<pugi::xml_document> script() const;
  // True when the script holds at least one command.
  bool hasScriptCommands() const;
  // Keeps a standalone copy of the given element as the node's script.
  void setScript(const pugi::xml_node& script);

  // Joins, in order; empty ids and repeats are ignored.
  void parseNeighbors(std::string_view csv);
  void addNeighbor(std::string_view id);
  // "" when out of range.
  std::string getNeighbor(int index) const;
  int numNeighbors() const { return _neighbors ? static_cast<int>(_neighbors->size()) : 0; }
  bool containsNeighbor(std::string_view id) const;
  void clearNeighbors() { _neighbors.reset(); }
  const std::vector<std::string>& neighbors() const;

  // Appends the key to the node's id (used when joining grids).
  void expandNamespace(std::string_view key) { _id += key; }

  // "[Node] id:a, x:10, y:20, neighbors:[b,c]"
  std::string toString() const;

 private:
  std::string _id;
  std::string _name;
  double _x = 0;
  double _y = 0;
  bool _trapping = false;
  // Shared between copies of a node until one of them changes its joins, since a search copies
  // every node of a grid and changes the joins of only a few.
  std::shared_ptr<std::vector<std::string>> _neighbors;
  FilterPole _filter;
  // The stored script is never changed after it is set, so copies of a node share it; the
  // getter hands out a fresh copy each time.
  std::shared_ptr<const pugi::xml_document> _script;
};

}  // namespace vintrel::geom
