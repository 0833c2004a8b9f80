/*
 * Holds a path's node ids without repeats and its lengths as whole numbers. compile looks the ids
 * up in a grid; ids added later reach nodes() only when it runs again.
 */
#include "player/geom/path.h"

#include <algorithm>
#include <cmath>

#include "player/geom/grid.h"

namespace vintrel::geom {

Path::Path(double length, double bestCase, std::vector<std::string> ids)
    : _length(cut(length)), _bestCase(cut(bestCase)) {
  for (auto& id : ids) addNode(id);
}

std::int64_t Path::cut(double value) {
  // NaN and infinities become 0. Other values are clamped just inside the 64-bit range, since
  // casting a double beyond it is undefined.
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 9.0e18;
  if (value > kLimit) value = kLimit;
  if (value < -kLimit) value = -kLimit;
  return static_cast<std::int64_t>(std::trunc(value));
}

Path Path::copy() const {
  // Compiled nodes are not carried over, so the copy needs its own compile call.
  Path out;
  out._length = _length;
  out._bestCase = _bestCase;
  out._ids = _ids;
  return out;
}

bool Path::containsNode(std::string_view id) const { return std::find(_ids.begin(), _ids.end(), id) != _ids.end(); }

void Path::addNode(std::string_view id) {
  if (!containsNode(id)) _ids.emplace_back(id);
}

void Path::compile(const Grid& grid) {
  _nodes.clear();
  _nodes.reserve(_ids.size());
  // Ids the grid lacks are skipped, so nodes() can be shorter than ids().
  for (const auto& id : _ids)
    if (auto node = grid.getNodeById(id)) _nodes.push_back(std::move(node));
}

void Path::destroy() {
  _ids.clear();
  _nodes.clear();
}

std::string Path::toString() const {
  std::string joined;
  for (std::size_t i = 0; i < _ids.size(); ++i) {
    if (i) joined += ",";
    joined += _ids[i];
  }
  return "[Path] length:" + std::to_string(_length) + ", bestCase:" + std::to_string(_bestCase) + ", nodes:[" +
         joined + "]";
}

}  // namespace vintrel::geom
