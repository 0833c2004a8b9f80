// Path search on a grid shaped like a room's walk grid: 200 nodes on a jittered 20 x 10 lattice
// across a scrolling room's floor, each joined both ways to at most four lattice neighbours (so
// the joins never cross), and 40 boxes tiling the floor, each naming the nodes inside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/trace.h"
#include "player/geom/grid.h"
#include "player/geom/puppet_tween.h"
#include "player/room/puppet_walker.h"

using vintrel::geom::Box;
using vintrel::geom::Grid;
using vintrel::geom::Node;
using vintrel::geom::Point;

namespace {

struct Random {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }
};

constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr int kFloorLeft = 20;
constexpr int kFloorTop = 470;
constexpr int kFloorWidth = 2400;
constexpr int kFloorHeight = 280;
constexpr int kRoomWidth = 2440;
constexpr int kRoomHeight = 752;

std::unique_ptr<Grid> roomGrid() {
  Random rnd{2024};
  auto grid = std::make_unique<Grid>("main");
  const double dx = static_cast<double>(kFloorWidth) / kColumns;
  const double dy = static_cast<double>(kFloorHeight) / kRows;
  auto id = [](int c, int r) { return "n" + std::to_string(r * kColumns + c); };
  std::vector<Node> nodes;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      // Jitter below a quarter of the spacing keeps the lattice joins from crossing.
      const int x = kFloorLeft + static_cast<int>(dx * (c + 0.5)) + rnd.between(-static_cast<int>(dx / 4) + 1, static_cast<int>(dx / 4) - 1);
      const int y = kFloorTop + static_cast<int>(dy * (r + 0.5)) + rnd.between(-static_cast<int>(dy / 4) + 1, static_cast<int>(dy / 4) - 1);
      nodes.emplace_back(id(c, r), x, y, "node" + std::to_string(r * kColumns + c));
    }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      Node& node = nodes[static_cast<std::size_t>(r * kColumns + c)];
      // Most lattice neighbours are joined; a few joins are left out, as walls and furniture do.
      auto maybeJoin = [&](int oc, int orow) {
        if (oc < 0 || oc >= kColumns || orow < 0 || orow >= kRows) return;
        const int a = std::min(r * kColumns + c, orow * kColumns + oc);
        const int b = std::max(r * kColumns + c, orow * kColumns + oc);
        if ((a * 7919 + b * 104729) % 11 == 0) return;  // the same pair is left out both ways
        node.addNeighbor(id(oc, orow));
      };
      maybeJoin(c, r - 1);
      maybeJoin(c + 1, r);
      maybeJoin(c, r + 1);
      maybeJoin(c - 1, r);
      if (rnd.between(0, 9) == 0) node.setTrapping(true);
    }
  const int boxWidth = kFloorWidth / 10;
  const int boxHeight = kFloorHeight / 4;
  for (int br = 0; br < 4; ++br)
    for (int bc = 0; bc < 10; ++bc) {
      Box box(kFloorLeft + bc * boxWidth, kFloorTop + br * boxHeight, boxWidth, boxHeight);
      for (const Node& node : nodes)
        if (box.contains(node.x(), node.y())) box.addChildNode(node.id());
      grid->addBox(box);
    }
  for (Node& node : nodes) grid->addNode(std::move(node));
  return grid;
}

struct Query {
  Point start, goal;
  bool confine;
};

std::vector<Query> queries() {
  Random rnd{77};
  std::vector<Query> out;
  out.reserve(1000);
  for (int i = 0; i < 1000; ++i) {
    // Mostly on the floor, now and then anywhere in the room (a click on a wall or the sky).
    auto point = [&]() {
      if (rnd.between(0, 4) == 0) return Point{double(rnd.between(0, kRoomWidth - 1)), double(rnd.between(0, kRoomHeight - 1))};
      return Point{double(rnd.between(kFloorLeft, kFloorLeft + kFloorWidth - 1)),
                   double(rnd.between(kFloorTop, kFloorTop + kFloorHeight - 1))};
    };
    const Point start = point();
    out.push_back({start, point(), i % 2 == 0});
  }
  return out;
}

void BM_PathSearch(benchmark::State& state) {
  vintrel::platform::TraceCapture quiet;
  const auto grid = roomGrid();
  const auto list = queries();
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(state.max_iterations));
  std::size_t next = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const Query& q = list[next];
    next = (next + 1) % list.size();
    const auto begin = std::chrono::steady_clock::now();
    auto path = grid->getPath(q.start, q.goal, q.confine);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(path);
    if (path && !path->ids().empty()) ++found;
    micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
  }
  if (!micros.empty()) {
    std::sort(micros.begin(), micros.end());
    const std::size_t at = std::min(micros.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(micros.size())));
    state.counters["p99_us"] = micros[at];
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(micros.size());
  }
}
BENCHMARK(BM_PathSearch);

// A puppet that only stands where the walker puts it, on the benchmark's grid.
class BenchPuppet final : public vintrel::room::PuppetWalker::Puppet {
 public:
  explicit BenchPuppet(const Grid* grid) : grid_(grid), display_(vintrel::platform::Sprite::create()) {}
  vintrel::platform::EventDispatcher& walkerDisplay() override { return *display_; }
  std::shared_ptr<const void> walkerKeepAlive() override { return display_; }
  std::string walkerName() const override { return "bench"; }
  Point walkerPosition() const override { return pos; }
  void walkerPlace(const Point& p) override { pos = p; }
  int walkerView() const override { return view; }
  double walkerSpeed() const override { return 12; }
  double walkerRate() const override { return 1; }
  void walkerRest(int v) override { view = v > -1 ? v : view; }
  void walkerMove(int v) override { view = v > -1 ? v : view; }
  void walkerRecord() override {}
  void walkerGridSegment(const vintrel::geom::FilterPole&) override {}
  const Grid* walkerGrid() const override { return grid_; }
  std::optional<Point> walkerPositionPoint(const std::string&) const override { return std::nullopt; }
  std::optional<std::pair<Point, int>> walkerLayerTarget(const std::string&) const override { return std::nullopt; }
  void walkerScript(const vintrel::platform::XmlRef&) override {}

  Point pos;
  int view = 5;

 private:
  const Grid* grid_;
  std::shared_ptr<vintrel::platform::Sprite> display_;
};

// The walker's queue() of a grid walk (path search, steps, the first step started) over the
// pairs of BM_PathSearch; its baseline is BM_PathSearch.
void BM_WalkQueue(benchmark::State& state) {
  vintrel::platform::TraceCapture quiet;
  const auto grid = roomGrid();
  const auto list = queries();
  BenchPuppet puppet(grid.get());
  vintrel::room::PuppetWalker walker(puppet);
  std::size_t next = 0;
  std::size_t steps = 0;
  for (auto _ : state) {
    const Query& q = list[next];
    next = (next + 1) % list.size();
    puppet.pos = q.start;
    vintrel::geom::PuppetTween walk(vintrel::geom::PuppetTween::MOVE, q.goal, std::nullopt, std::nullopt, true,
                                    q.confine);
    walker.queue(walk);
    steps += walker.queuedSteps();
  }
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_WalkQueue);

void BM_GridCopy(benchmark::State& state) {
  const auto grid = roomGrid();
  for (auto _ : state) {
    auto copy = grid->copy();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_GridCopy);

}  // namespace
