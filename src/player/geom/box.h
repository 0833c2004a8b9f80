#pragma once
// A rectangle of walkable floor naming the nodes that any point inside it may join.
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::geom {

class Box {
 public:
  explicit Box(double x = 0, double y = 0, double w = 100, double h = 100);

  // x, y, w, h (whole numbers, absent 0) and the child ids from `nodes`. A box of zero or
  // negative size is kept as the data give it (it contains no point) with a trace line.
  static Box parseXML(const pugi::xml_node& element);
  Box copy() const { return *this; }

  double x() const { return _x; }
  double y() const { return _y; }
  double width() const { return _w; }
  double height() const { return _h; }
  double left() const { return _x; }
  double right() const { return _x + _w; }
  double top() const { return _y; }
  double bottom() const { return _y + _h; }
  // Left and top edges inside, right and bottom edges outside.
  bool contains(double px, double py) const { return px >= _x && px < _x + _w && py >= _y && py < _y + _h; }

  // Child node ids, in order; empty ids and repeats are dropped.
  void parseChildNodes(std::string_view csv);
  void addChildNode(std::string_view id);
  std::string getChildNode(int index) const;  // "" when out of range
  int numChildNodes() const { return static_cast<int>(_children.size()); }
  bool containsChildNode(std::string_view id) const;
  const std::vector<std::string>& childNodes() const { return _children; }

  std::string toString() const;  // "[Box] x:300, y:600, w:100, h:50"

 private:
  double _x, _y, _w, _h;
  std::vector<std::string> _children;
};

}  // namespace vintrel::geom
