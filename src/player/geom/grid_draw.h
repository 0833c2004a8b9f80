#pragma once
// A debug drawing of a walk grid as plain shapes, for a display layer to render: one black
// rectangle at half opacity per box, a 2-pixel black line per joined pair of nodes (a pair is
// drawn once) and a filled red circle of radius 4 at every node.
#include <cstdint>
#include <vector>

#include "player/geom/point.h"

namespace vintrel::geom {

class Grid;

struct GridDrawing {
  static constexpr std::uint32_t BOX_COLOR = 0x000000;
  static constexpr double BOX_ALPHA = 0.5;
  static constexpr std::uint32_t LINE_COLOR = 0x000000;
  static constexpr double LINE_WIDTH = 2;
  static constexpr std::uint32_t NODE_COLOR = 0xFF0000;
  static constexpr double NODE_RADIUS = 4;

  struct Rect {
    double x, y, width, height;
  };
  struct Line {
    Point from, to;
  };
  std::vector<Rect> boxes;
  std::vector<Line> joins;
  std::vector<Point> nodes;
};

class GridDraw {
 public:
  // Nodes in table order; a join is skipped when the reverse join was already drawn, and so is
  // a join to a node the grid lacks.
  static GridDrawing render(const Grid& grid);
};

}  // namespace vintrel::geom
