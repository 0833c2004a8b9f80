#pragma once
// A room's walk grid: nodes joined by one-way joins and boxes of walkable floor, with the path
// search that puppets walk along. Every search works on a fresh copy, so searches never change
// the grid they start from.
#include <cstdint>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "player/geom/box.h"
#include "player/geom/grid_draw.h"
#include "player/geom/node.h"
#include "player/geom/path.h"
#include "player/geom/point.h"

namespace vintrel::geom {

// The run-wide counters that make the ids of grid copies and the keys of joins distinct. The
// registry owns one and installs it; tests install a fresh one so that ids are stable.
class GridCounters {
 public:
  int nextCloneNamespace() { return ++_cloneNamespace; }
  int nextJoinNamespace() { return ++_joinNamespace; }
  int cloneNamespace() const { return _cloneNamespace; }
  int joinNamespace() const { return _joinNamespace; }

  // The installed counters, or the process default.
  static GridCounters& current();
  // Installs counters (nullptr: the process default) and returns the ones installed before.
  // The installer keeps them alive while they are installed.
  static GridCounters* install(GridCounters* counters);

  // Installs the given counters for its lifetime and restores the previous ones.
  class Scope {
   public:
    explicit Scope(GridCounters& counters) : _previous(install(&counters)) {}
    ~Scope() { install(_previous); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    GridCounters* _previous;
  };

 private:
  int _cloneNamespace = 0;
  int _joinNamespace = 0;
};

class Grid {
 public:
  static constexpr std::size_t SEARCH_PATH_LIMIT = 100000;

  explicit Grid(std::string id = "");
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;
  Grid(Grid&&) = default;
  Grid& operator=(Grid&&) = default;

  // A grid with the element's id: first every box of its boxes, then every node of its nodes.
  // A node id met twice is reported with a trace line; the later node takes the earlier one's
  // place in the node table.
  static std::unique_ptr<Grid> parseXML(const pugi::xml_node& element);

  const std::string& id() const { return _id; }
  // "[Grid] id:main, boxes:2, nodes:5"
  std::string toString() const;
  void destroy();

  // A grid whose id is this id followed by the next copy counter, with copies of every node
  // (in node table order) and every box; it shares nothing with this grid.
  std::unique_ptr<Grid> copy() const;
  // A new grid: a copy of this one into which the other grid's boxes are connected and its
  // nodes are connected (confined, not forced) under the next join key. Neither input changes.
  std::unique_ptr<Grid> join(const Grid& other) const;

  void addBox(Box box);
  int numBoxes() const { return static_cast<int>(_boxes.size()); }
  Box* getBoxAt(int index);
  const Box* getBoxAt(int index) const;

  // Enters the node in the table under its id (an id already there keeps its place in the
  // table and now names this node), appends the id to the index list and, for a trap node,
  // appends the node to the trap list.
  void addNode(std::shared_ptr<Node> node);
  void addNode(Node node) { addNode(std::make_shared<Node>(std::move(node))); }
  // Over the index list (in the order nodes were added); none when out of range.
  int numNodes() const { return static_cast<int>(_nodesIndex.size()); }
  std::shared_ptr<Node> getNodeAt(int index) const;
  std::shared_ptr<Node> getNodeById(std::string_view id) const;
  bool containsNode(std::string_view id) const { return findSlot(id) >= 0; }
  // The node table, each id once, in the order ids first entered it.
  const std::vector<std::shared_ptr<Node>>& nodeTable() const { return _table; }
  const std::vector<std::shared_ptr<Node>>& trapNodes() const { return _nodeTraps; }

  // Every node inside the box joins its child ids; then the box is added.
  void connectNewBox(Box box);
  // The id of the node that stands for the target point: an existing node on the same point,
  // the nearest trap node when confining prefers it, or the target itself (moved into the walk
  // area when confining) joined through the boxes or, when forced, to the nearest node.
  std::string connectNewNode(const Node& target, bool confineToWalkarea = false, bool forceConnect = true);

  // A path from start to goal (points cut to whole pixels) found on a fresh copy; none, with
  // the trace line "Error finding path.", when the search follows a join to a missing node.
  // An empty path when no joined route reaches the goal.
  //
  // The search keeps every path that ties the shortest length known for its node, so on grids
  // with many equal lengths (a regular lattice) the number of open paths grows exponentially.
  // A search that has opened SEARCH_PATH_LIMIT paths stops with a trace line and gives the best
  // path found so far (an empty one when none reached the goal). Room grids open a few hundred.
  std::optional<Path> getPath(const Point& start, const Point& goal, bool confineToWalkarea = false) const;
  // The search itself (internal): none when it fails.
  std::optional<Path> findPath(std::string_view startId, std::string_view goalId) const;

  // The debug drawing of the grid as plain shapes (see GridDraw); nothing in the player draws it.
  GridDrawing draw() const { return GridDraw::render(*this); }

 private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using SlotMap = std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>>;

  // The table place of an id, -1 when absent.
  std::int64_t findSlot(std::string_view id) const;
  void insertSlot(const std::string& id, std::uint32_t slot);

  void _trapWithBoxes(Node& working) const;
  std::shared_ptr<Node> _trapWithNodes(const Node& target, std::shared_ptr<Node> working) const;
  void _connectUsingBoxes(Node& working);
  void _connectUsingNodes(Node& working);

  std::string _id;
  std::vector<std::shared_ptr<Node>> _table;  // the node table, in order of first entry
  // Node id -> place in _table. A copy shares its grid's map, which is then never changed;
  // ids entered while the map is shared go to the short list beside it.
  std::shared_ptr<SlotMap> _slots;
  std::vector<std::pair<std::string, std::uint32_t>> _extraSlots;
  std::vector<std::uint32_t> _nodesIndex;     // table places in the order nodes were added
  std::vector<std::shared_ptr<Node>> _nodeTraps;
  std::vector<Box> _boxes;
};

}  // namespace vintrel::geom
