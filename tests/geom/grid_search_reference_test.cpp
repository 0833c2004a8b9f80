// The search kept to its plainest form, step by step: an open list of whole paths, each grown by
// copying, sorted with a stable sort after every expansion. The grid's own search must give the
// same result for every grid and every pair of points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "player/geom/geom_util.h"
#include "player/geom/grid.h"
#include "utils/convert.h"

using namespace vintrel::geom;

namespace {

// Both ids must exist in the grid, since their nodes are used without a check. The result is
// nullopt when a followed join names a missing node, and a path without ids when the goal can't be
// reached or is the start itself.
std::optional<Path> referenceFindPath(const Grid& grid, const std::string& startId, const std::string& goalId) {
  std::vector<Path> open{Path(0, 0, {startId})};
  Path best;
  std::map<std::string, std::int64_t> reached;
  const auto goal = grid.getNodeById(goalId);
  while (!open.empty()) {
    const Path path = open.front();
    open.erase(open.begin());
    const auto node = grid.getNodeById(path.lastElement());
    for (int i = 0; i < node->numNeighbors(); ++i) {
      const std::string id = node->getNeighbor(i);
      if (path.containsNode(id)) continue;
      Path grown = path.copy();
      grown.addNode(id);
      const auto next = grid.getNodeById(id);
      if (!next) return std::nullopt;
      // The sum starts from the already cut length, so fractions are lost at each step: two
      // segments of 10.63 give 10, then 10 + 10.63 cut to 20.
      grown.setLength(static_cast<double>(path.length()) + GeomUtil::distance(node->point(), next->point()));
      grown.setBestCase(static_cast<double>(grown.length()) + GeomUtil::distance(next->point(), goal->point()));
      const auto seen = reached.find(id);
      // Equal lengths pass, so tied routes to a node all stay open. The check is made only when a
      // path grows; one already open is still expanded after a shorter route to its end is found.
      const bool shortEnough = seen == reached.end() || grown.length() <= seen->second;
      // Strictly smaller, so among goal paths of equal length the first found is kept.
      const bool promising = !best.hasLength() || grown.bestCase() < best.length();
      if (shortEnough && promising) {
        reached[id] = grown.length();
        if (id == goalId) best = grown;
        else open.push_back(grown);
      }
    }
    // Equal estimates keep their order of insertion, and that order decides which of several tied
    // routes wins; an unstable sort could pick another.
    std::stable_sort(open.begin(), open.end(), [](const Path& a, const Path& b) { return a.bestCase() < b.bestCase(); });
  }
  best.compile(grid);
  return best;
}

// Works on a copy, because connecting adds nodes and joins. The start goes in first, so the goal
// can be joined to it. The returned ids must be used, since a point lying on a node gets that
// node's id instead of "start" or "goal".
std::optional<Path> referenceGetPath(const Grid& source, Point start, Point goal, bool confine) {
  auto grid = source.copy();
  const std::string startId = grid->connectNewNode(
      Node("start", vintrel::utils::toInt32(start.x), vintrel::utils::toInt32(start.y)), confine, true);
  const std::string goalId = grid->connectNewNode(
      Node("goal", vintrel::utils::toInt32(goal.x), vintrel::utils::toInt32(goal.y)), confine, true);
  return referenceFindPath(*grid, startId, goalId);
}

// A small deterministic generator (the same numbers on every platform).
struct Random {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

std::unique_ptr<Grid> randomGrid(Random& rnd) {
  auto grid = std::make_unique<Grid>("r");
  const int count = 2 + rnd.below(28);
  // Points on a coarse lattice half of the time, so that many lengths tie.
  const int spread = rnd.below(2) ? 8 : 60;
  const int step = spread == 8 ? 10 : 1;
  auto nodeId = [&](int i) { return "n" + std::to_string(i); };
  for (int b = rnd.below(5); b > 0; --b) {
    // Width and height may be 0, which gives boxes of no area. On the coarse lattice the corners
    // fall on odd fives, so no node lies on an edge.
    Box box(rnd.below(spread) * step - 5, rnd.below(spread) * step - 5, rnd.below(spread) * step,
            rnd.below(spread) * step);
    // Two ids past the last node may be drawn, so some boxes name nodes that don't exist.
    for (int k = rnd.below(4); k > 0; --k) box.addChildNode(nodeId(rnd.below(count + 2)));
    grid->addBox(box);
  }
  for (int i = 0; i < count; ++i) {
    Node node(nodeId(i), rnd.below(spread) * step, rnd.below(spread) * step);
    for (int k = rnd.below(5); k > 0; --k) {
      const int j = rnd.below(count + (rnd.below(20) == 0 ? 3 : 0));  // now and then a missing id
      node.addNeighbor(nodeId(j));
    }
    node.setTrapping(rnd.below(6) == 0);
    grid->addNode(std::move(node));
  }
  // Most joins both ways, as the shipped data list them.
  for (const auto& node : grid->nodeTable())
    for (const auto& id : node->neighbors())
      if (auto other = grid->getNodeById(id); other && rnd.below(4)) other->addNeighbor(node->id());
  return grid;
}

}  // namespace

TEST(GridSearchReferenceTest, SearchEqualsThePlainSearchOnRandomGrids) {
  vintrel::platform::TraceCapture quiet;
  Random rnd{12345};
  int found = 0;
  int failed = 0;
  for (int g = 0; g < 400; ++g) {
    auto grid = randomGrid(rnd);
    for (int q = 0; q < 12; ++q) {
      const int range = 90;
      Point start{static_cast<double>(rnd.below(range) - 10), static_cast<double>(rnd.below(range) - 10)};
      Point goal{static_cast<double>(rnd.below(range) - 10), static_cast<double>(rnd.below(range) - 10)};
      // A point exactly on a node tests the case where no new node is added.
      if (rnd.below(4) == 0) start = grid->getNodeAt(rnd.below(grid->numNodes()))->point();
      if (rnd.below(4) == 0) goal = grid->getNodeAt(rnd.below(grid->numNodes()))->point();
      const bool confine = rnd.below(2);
      const auto expected = referenceGetPath(*grid, start, goal, confine);
      const auto actual = grid->getPath(start, goal, confine);
      ASSERT_EQ(expected.has_value(), actual.has_value()) << "grid " << g << " query " << q;
      if (!expected) {
        ++failed;
        continue;
      }
      ASSERT_EQ(expected->toString(), actual->toString()) << "grid " << g << " query " << q;
      ASSERT_EQ(expected->nodes().size(), actual->nodes().size());
      // A path without ids counts as neither found nor failed.
      if (!expected->ids().empty()) ++found;
    }
  }
  // The generator must exercise found paths and failures alike.
  EXPECT_GT(found, 1000);
  EXPECT_GT(failed, 20);
}
