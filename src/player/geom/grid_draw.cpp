/*
 * Turns a walk grid into plain shapes by reading its boxes and node table; the grid itself is left
 * unchanged.
 */
#include "player/geom/grid_draw.h"

#include <set>
#include <string>
#include <utility>

#include "player/geom/grid.h"

namespace vintrel::geom {

GridDrawing GridDraw::render(const Grid& grid) {
  GridDrawing drawing;
  for (int i = 0; i < grid.numBoxes(); ++i) {
    const Box* box = grid.getBoxAt(i);
    drawing.boxes.push_back({box->x(), box->y(), box->width(), box->height()});
  }
  std::set<std::pair<std::string, std::string>> drawn;
  for (const auto& node : grid.nodeTable()) {
    for (const std::string& id : node->neighbors()) {
      auto other = grid.getNodeById(id);
      // The lookup is reversed: after a stores {a, b}, b's join back to a looks up {a, b} and is
      // skipped.
      if (!other || drawn.count({id, node->id()})) continue;
      drawn.insert({node->id(), id});
      drawing.joins.push_back({node->point(), other->point()});
    }
  }
  for (const auto& node : grid.nodeTable()) drawing.nodes.push_back(node->point());
  return drawing;
}

}  // namespace vintrel::geom
