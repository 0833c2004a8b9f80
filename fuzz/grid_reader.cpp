// Walk grid reader: any bytes as a room file or a lone grid element; every grid is read, copied,
// joined with the others and searched between points taken from the data, with and without
// confining. Nothing may crash, leak or run away.
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/trace.h"
#include "player/geom/grid.h"

using vintrel::geom::Grid;
using vintrel::geom::Point;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vintrel::platform::TraceCapture quiet;
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return 0;
  std::vector<std::unique_ptr<Grid>> grids;
  for (pugi::xpath_node found : doc.select_nodes("//grid")) {
    grids.push_back(Grid::parseXML(found.node()));
    if (grids.size() >= 4) break;
  }
  if (grids.empty()) return 0;

  std::unique_ptr<Grid> walk = grids.front()->copy();
  for (std::size_t i = 1; i < grids.size(); ++i) walk = walk->join(*grids[i]);

  // Points from the data: every node and box corner, plus a few fixed ones.
  std::vector<Point> points{{0, 0}, {-1, 5}, {640, 376}};
  for (int i = 0; i < walk->numNodes() && points.size() < 12; ++i) {
    const auto node = walk->getNodeAt(i);
    points.push_back(node->point());
    points.push_back({node->x() + 3, node->y() - 7});
  }
  for (int i = 0; i < walk->numBoxes() && points.size() < 20; ++i)
    points.push_back({walk->getBoxAt(i)->right(), walk->getBoxAt(i)->bottom()});
  for (std::size_t i = 0; i + 1 < points.size(); i += 2)
    for (bool confine : {false, true}) {
      auto path = walk->getPath(points[i], points[i + 1], confine);
      if (path) (void)path->toString();
    }
  (void)walk->toString();
  walk->destroy();
  return 0;
}
