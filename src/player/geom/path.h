#pragma once
// A path through a walk grid: its length and estimate in whole pixels and the node ids from the
// start node to the last node reached.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/geom/node.h"

namespace vintrel::geom {

class Grid;

class Path {
 public:
  // Every value stored into length and bestCase has its fraction cut toward zero.
  explicit Path(double length = -1, double bestCase = -1, std::vector<std::string> ids = {});

  Path copy() const;

  std::int64_t length() const { return _length; }
  void setLength(double value) { _length = cut(value); }
  std::int64_t bestCase() const { return _bestCase; }
  void setBestCase(double value) { _bestCase = cut(value); }
  // length + bestCase >= 0: false for a fresh path, true for every path that reached the goal.
  bool hasLength() const { return _length + _bestCase >= 0; }

  std::string lastElement() const { return _ids.empty() ? std::string() : _ids.back(); }
  bool containsNode(std::string_view id) const;
  // Appends unless present.
  void addNode(std::string_view id);
  const std::vector<std::string>& ids() const { return _ids; }

  // Fills nodes() with the grid's node for each id, in order.
  void compile(const Grid& grid);
  const std::vector<std::shared_ptr<Node>>& nodes() const { return _nodes; }

  void destroy();
  // "[Path] length:20, bestCase:20, nodes:[start,a,goal]"
  std::string toString() const;

 private:
  static std::int64_t cut(double value);
  std::int64_t _length;
  std::int64_t _bestCase;
  std::vector<std::string> _ids;
  std::vector<std::shared_ptr<Node>> _nodes;
};

}  // namespace vintrel::geom
