/*
 * Stores a room's nodes and walkable boxes, and finds routes along the joins between nodes. Nodes
 * live in a table, a map gives the table place of each id, and a separate index list keeps the
 * order in which they were added. getPath works on a copy: connectNewNode brings the start and the
 * goal into it, confined to the boxes or trap nodes if asked, and findPath then searches from one
 * to the other. Copies share the id map until ids are added, so code that changes the map must
 * first make sure no other grid uses it.
 */
#include "player/geom/grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "platform/trace.h"
#include "player/geom/geom_util.h"
#include "utils/convert.h"

namespace vintrel::geom {

using platform::Trace;

// ---------------------------------------------------------------------------------------------
// Counters

namespace {
GridCounters g_defaultCounters;
// Points at the default counters or an installed set, and is not null.
GridCounters* g_counters = &g_defaultCounters;

double pointDistance(double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

GridCounters& GridCounters::current() { return *g_counters; }

// Returns the previous set so that the caller can put it back; null goes back to the default. The
// set is not owned and must outlive its use here.
GridCounters* GridCounters::install(GridCounters* counters) {
  GridCounters* previous = g_counters;
  g_counters = counters ? counters : &g_defaultCounters;
  return previous;
}

// ---------------------------------------------------------------------------------------------
// Building

Grid::Grid(std::string id) : _id(std::move(id)), _slots(std::make_shared<SlotMap>()) {}

// Looks through the short list of ids added since the map was shared, then the map itself. The
// result is a place in _table, or -1 for an unknown id.
std::int64_t Grid::findSlot(std::string_view id) const {
  for (const auto& [extraId, slot] : _extraSlots)
    if (extraId == id) return slot;
  if (!_slots) return -1;  // a grid moved from
  auto found = _slots->find(id);
  return found == _slots->end() ? -1 : static_cast<std::int64_t>(found->second);
}

// addNode calls this with an id that findSlot did not find. A map held by this grid alone is
// written directly; a shared one is left untouched, because the other grids would otherwise find
// an id whose place their tables lack.
void Grid::insertSlot(const std::string& id, std::uint32_t slot) {
  if (!_slots) _slots = std::make_shared<SlotMap>();
  if (_slots.use_count() == 1) {
    _slots->emplace(id, slot);
    return;
  }
  _extraSlots.emplace_back(id, slot);
  // findSlot scans this list from end to end, so it is kept to 16 entries; the seventeenth moves
  // them all into a private map.
  if (_extraSlots.size() > 16) {
    // Many ids entered into a copy: take a map of its own.
    auto own = std::make_shared<SlotMap>(*_slots);
    for (auto& [extraId, extraSlot] : _extraSlots) own->emplace(std::move(extraId), extraSlot);
    _extraSlots.clear();
    _slots = std::move(own);
  }
}

std::unique_ptr<Grid> Grid::parseXML(const pugi::xml_node& element) {
  auto grid = std::make_unique<Grid>(element.attribute("id").value());
  for (pugi::xml_node boxes = element.child("boxes"); boxes; boxes = boxes.next_sibling("boxes"))
    for (pugi::xml_node box = boxes.child("box"); box; box = box.next_sibling("box"))
      grid->addBox(Box::parseXML(box));
  for (pugi::xml_node nodes = element.child("nodes"); nodes; nodes = nodes.next_sibling("nodes"))
    for (pugi::xml_node node = nodes.child("node"); node; node = node.next_sibling("node")) {
      Node parsed = Node::parseXML(node);
      if (grid->containsNode(parsed.id()))
        Trace::warning("[Grid] node id \"" + parsed.id() + "\" appears twice in grid \"" + grid->_id +
                       "\"; the later node replaces the earlier.");
      grid->addNode(std::move(parsed));
    }
  return grid;
}

std::string Grid::toString() const {
  return "[Grid] id:" + _id + ", boxes:" + std::to_string(_boxes.size()) + ", nodes:" + std::to_string(numNodes());
}

void Grid::destroy() {
  _table.clear();
  // A new map instead of clearing the old one, which copies of this grid may still be using.
  _slots = std::make_shared<SlotMap>();
  _extraSlots.clear();
  _nodesIndex.clear();
  _nodeTraps.clear();
  _boxes.clear();
}

std::unique_ptr<Grid> Grid::copy() const {
  auto out = std::make_unique<Grid>(_id + std::to_string(GridCounters::current().nextCloneNamespace()));
  // Adding a copy of every table node in table order gives a table in the same order, an index
  // list of each place once and the trap nodes in table order; the id map carries over as is.
  // The copies live in one block; each table entry shares the block's ownership.
  struct NodeBlock {
    std::vector<Node> nodes;
  };
  auto block = std::make_shared<NodeBlock>();
  // The block is filled completely before pointers into it are taken below; a later reallocation
  // would leave them dangling.
  block->nodes.reserve(_table.size());
  for (const auto& node : _table) block->nodes.push_back(*node);
  // Two places to spare cover the start and goal nodes that getPath may add.
  out->_table.reserve(_table.size() + 2);
  out->_nodesIndex.reserve(_table.size() + 2);
  for (std::uint32_t slot = 0; slot < _table.size(); ++slot) {
    // Points at one node but owns the whole block, so the block lives for as long as a single one
    // of its nodes is held.
    std::shared_ptr<Node> node(block, &block->nodes[slot]);
    if (node->trapping()) out->_nodeTraps.push_back(node);
    out->_table.push_back(std::move(node));
    out->_nodesIndex.push_back(slot);
  }
  // Only the pointer is copied. Places match because the new table has the same order.
  out->_slots = _slots;
  out->_extraSlots = _extraSlots;
  out->_boxes = _boxes;
  return out;
}

// Works on a copy, so neither source grid changes. The other grid's boxes go in before its nodes,
// because connectNewNode confines each node to the boxes present at that moment. The key sets the
// other grid's ids apart from those already here.
std::unique_ptr<Grid> Grid::join(const Grid& other) const {
  const std::string key = "_" + std::to_string(GridCounters::current().nextJoinNamespace());
  auto base = copy();
  for (const Box& box : other._boxes) base->connectNewBox(box.copy());
  for (int i = 0; i < other.numNodes(); ++i) {
    Node node = other.getNodeAt(i)->copy();
    node.expandNamespace(key);
    base->connectNewNode(node, true, false);
  }
  return base;
}

void Grid::addBox(Box box) { _boxes.push_back(std::move(box)); }

// The pointer leads into the box vector, and adding a box may invalidate it.
Box* Grid::getBoxAt(int index) {
  if (index < 0 || index >= numBoxes()) return nullptr;
  return &_boxes[static_cast<std::size_t>(index)];
}

const Box* Grid::getBoxAt(int index) const {
  if (index < 0 || index >= numBoxes()) return nullptr;
  return &_boxes[static_cast<std::size_t>(index)];
}

// A node with a known id takes over the earlier node's place, so joins naming that id lead to the
// new node. The index list grows on every call: adding a, b and a again leaves two table entries
// and the index 0, 1, 0.
void Grid::addNode(std::shared_ptr<Node> node) {
  if (!node) return;
  std::uint32_t slot;
  if (const std::int64_t found = findSlot(node->id()); found >= 0) {
    slot = static_cast<std::uint32_t>(found);
    _table[slot] = node;
  } else {
    slot = static_cast<std::uint32_t>(_table.size());
    insertSlot(node->id(), slot);
    _table.push_back(node);
  }
  _nodesIndex.push_back(slot);
  if (node->trapping()) _nodeTraps.push_back(std::move(node));
}

std::shared_ptr<Node> Grid::getNodeAt(int index) const {
  if (index < 0 || index >= numNodes()) return nullptr;
  return _table[_nodesIndex[static_cast<std::size_t>(index)]];
}

std::shared_ptr<Node> Grid::getNodeById(std::string_view id) const {
  const std::int64_t slot = findSlot(id);
  return slot < 0 ? nullptr : _table[static_cast<std::size_t>(slot)];
}

// ---------------------------------------------------------------------------------------------
// Connecting new boxes and points

void Grid::connectNewBox(Box box) {
  // Only the box learns of the nodes inside it; their own joins stay as they are.
  // _connectUsingBoxes uses this list later, when a new node lands in the box.
  for (const auto& node : _table)
    if (box.contains(node->x(), node->y())) box.addChildNode(node->id());
  addBox(std::move(box));
}

// Returns the id of the node that stands for the target: one already at that exact point, a trap
// node, or the new node. Callers must go on with the returned id, which may differ from the
// target's own.
std::string Grid::connectNewNode(const Node& target, bool confineToWalkarea, bool forceConnect) {
  for (const auto& node : _table)
    if (node->x() == target.x() && node->y() == target.y()) return node->id();

  auto working = std::make_shared<Node>(target.copy());
  if (confineToWalkarea) {
    _trapWithBoxes(*working);
    working = _trapWithNodes(target, std::move(working));
  }
  // A trap node that already has neighbours is part of the grid and is returned as it stands.
  if (working->numNeighbors() == 0) {
    _connectUsingBoxes(*working);
    if (working->numNeighbors() == 0 && forceConnect) _connectUsingNodes(*working);
    // Entered last, because _connectUsingNodes searches the table and would otherwise find the
    // node itself at distance 0.
    addNode(working);
  }
  return working->id();
}

// Leaves the point alone when there are no boxes or one contains it; otherwise moves it to the
// nearest box. At equal distance the earlier box wins.
void Grid::_trapWithBoxes(Node& working) const {
  if (_boxes.empty()) return;
  for (const Box& box : _boxes)
    if (box.contains(working.x(), working.y())) return;
  double best = std::numeric_limits<double>::infinity();
  double bestX = working.x();
  double bestY = working.y();
  for (const Box& box : _boxes) {
    // The point is held one unit inside the edges, since the right and bottom edges count as
    // outside. For a box from x 300 to 400, a point at 250 goes to 301 and one at 450 to 399.
    const double cx = std::trunc(std::max(box.left() + 1, std::min(working.x(), box.right() - 1)));
    const double cy = std::trunc(std::max(box.top() + 1, std::min(working.y(), box.bottom() - 1)));
    const double d = pointDistance(cx, cy, working.x(), working.y());
    if (d < best) {
      best = d;
      bestX = cx;
      bestY = cy;
    }
  }
  working.setPoint(bestX, bestY);
}

// A trap node wins only if it is nearer to the original target than the point the boxes chose. If
// the boxes moved the target by 51, a trap 40 away is taken and one 60 away is not.
std::shared_ptr<Node> Grid::_trapWithNodes(const Node& target, std::shared_ptr<Node> working) const {
  // Without boxes there is no moved point to compare with, so a large distance lets the nearest
  // trap within it win.
  double offset = _boxes.empty() ? 99999.0 : pointDistance(target.x(), target.y(), working->x(), working->y());
  // The target was already on walkable floor, so traps have no say.
  if (offset == 0) return working;
  std::shared_ptr<Node> best;
  for (const auto& trap : _nodeTraps) {
    const double d = pointDistance(target.x(), target.y(), trap->x(), trap->y());
    if (d < offset) {
      best = trap;
      offset = d;
    }
  }
  return best ? best : working;
}

// Joins the node to the listed nodes of each box that contains it. A point where boxes overlap is
// joined to the nodes of them all, which links those areas.
void Grid::_connectUsingBoxes(Node& working) {
  for (Box& box : _boxes) {
    if (!box.contains(working.x(), working.y())) continue;
    for (const std::string& childId : box.childNodes()) {
      auto child = getNodeById(childId);
      // The join is left out because findPath gives up on a route search when it expands a node
      // whose join leads nowhere.
      if (!child) {
        Trace::warning("[Grid] box names node \"" + childId + "\", which grid \"" + _id + "\" lacks; skipped.");
        continue;
      }
      working.addNeighbor(childId);
      // Joined in both directions, since the search follows a node's own neighbour list only.
      child->addNeighbor(working.id());
    }
    // Added after the loop, which walks this same list; added earlier, the node could be joined to
    // itself.
    box.addChildNode(working.id());
  }
}

// Joins the node to the nearest one in the table, the earlier at equal distance. An empty table
// leaves it without joins.
void Grid::_connectUsingNodes(Node& working) {
  Node* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& node : _table) {
    const double d = pointDistance(node->x(), node->y(), working.x(), working.y());
    if (d < best) {
      best = d;
      nearest = node.get();
    }
  }
  if (!nearest) return;
  working.addNeighbor(nearest->id());
  nearest->addNeighbor(working.id());
}

// ---------------------------------------------------------------------------------------------
// Search

std::optional<Path> Grid::getPath(const Point& start, const Point& goal, bool confineToWalkarea) const {
  // The start and goal nodes, and the joins made for them, go into this copy and vanish with it.
  auto grid = copy();
  const std::string startId =
      grid->connectNewNode(Node("start", utils::toInt32(start.x), utils::toInt32(start.y)), confineToWalkarea, true);
  // Connected after the start, so a goal in the same box finds the start in the box's list and is
  // joined to it directly. If both fall on the same whole point, this returns the start's id.
  const std::string goalId =
      grid->connectNewNode(Node("goal", utils::toInt32(goal.x), utils::toInt32(goal.y)), confineToWalkarea, true);
  auto path = grid->findPath(startId, goalId);
  if (!path) Trace::warning("Error finding path.");
  return path;
}

namespace {

// One path of the open list, stored as its last node and the path it grew from, so that
// growing a path costs no copy of its id list. Lengths are whole numbers at every step.
struct OpenPath {
  // Table place of the path's last node.
  std::uint32_t slot;
  std::int32_t parent;  // -1 for the start path
  std::int64_t length;
  // The length so far plus the straight line to the goal, cut to a whole number.
  std::int64_t bestCase;
};

// Cuts a non-negative length toward zero; lengths stay far below the 64-bit range for any
// grid whose points are 32-bit whole numbers.
inline std::int64_t wholeLength(double value) { return static_cast<std::int64_t>(value); }

}  // namespace

// Grows paths from the start, lowest best case first, and goes on after the goal is reached until
// no open path is left or the limit stops it. An unknown start or goal gives nullopt, while a goal
// that cannot be reached gives an empty Path. The same holds when start and goal are one node,
// because a path may not enter a node twice.
std::optional<Path> Grid::findPath(std::string_view startId, std::string_view goalId) const {
  const std::int64_t startFound = findSlot(startId);
  const std::int64_t goalFound = findSlot(goalId);
  if (startFound < 0 || goalFound < 0) return std::nullopt;
  const auto startSlot = static_cast<std::uint32_t>(startFound);
  const auto goalSlot = static_cast<std::uint32_t>(goalFound);
  const std::size_t count = _table.size();

  std::vector<double> xs(count), ys(count);
  for (std::size_t i = 0; i < count; ++i) {
    xs[i] = _table[i]->x();
    ys[i] = _table[i]->y();
  }
  const double goalX = xs[goalSlot];
  const double goalY = ys[goalSlot];

  // Joins resolved to table places (-1 for an id the grid lacks), in join order, the first
  // time a node is expanded.
  std::vector<std::int32_t> joinFirst(count, -1);
  std::vector<std::int32_t> joinCount(count, 0);
  std::vector<std::int32_t> joins;
  joins.reserve(count * 4);
  auto resolveJoins = [&](std::uint32_t slot) {
    // A place is recorded even for a node without joins, so each list is resolved once.
    if (joinFirst[slot] >= 0) return;
    joinFirst[slot] = static_cast<std::int32_t>(joins.size());
    for (const std::string& id : _table[slot]->neighbors()) {
      const std::int64_t found = findSlot(id);
      joins.push_back(static_cast<std::int32_t>(found));
    }
    joinCount[slot] = static_cast<std::int32_t>(joins.size()) - joinFirst[slot];
  };

  std::vector<OpenPath> paths;
  paths.reserve(256);
  paths.push_back(OpenPath{startSlot, -1, 0, 0});

  // The open list is sorted by best case after every expansion with a stable sort, so paths of
  // equal best case leave it in the order they entered it: a heap ordered by (best case, order
  // of entry) hands out the same first path every time.
  struct Entry {
    std::int64_t bestCase;
    std::int32_t index;
    bool operator>(const Entry& other) const {
      return bestCase != other.bestCase ? bestCase > other.bestCase : index > other.index;
    }
  };
  // std::greater puts the smallest entry on top. Entries (10, 3), (12, 1) and (10, 5) come out as
  // 3, 5, 1.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  open.push(Entry{0, 0});

  constexpr std::int64_t kUnreached = std::numeric_limits<std::int64_t>::max();
  // The shortest length at which each node has been reached so far.
  std::vector<std::int64_t> reached(count, kUnreached);

  bool haveBest = false;  // the best path has a length
  std::int64_t bestLength = -1;
  std::int32_t bestParent = -1;

  while (!open.empty()) {
    const std::int32_t index = open.top().index;
    open.pop();
    // A copy, not a reference: the push_back below may move the vector's contents.
    const OpenPath current = paths[static_cast<std::size_t>(index)];
    const std::uint32_t from = current.slot;
    resolveJoins(from);
    const std::int32_t first = joinFirst[from];
    const std::int32_t last = first + joinCount[from];
    for (std::int32_t j = first; j < last; ++j) {
      const std::int32_t next = joins[static_cast<std::size_t>(j)];
      // Ends the whole search, even if a route to the goal was found earlier.
      if (next < 0) return std::nullopt;  // a join to a node the grid lacks
      const auto slot = static_cast<std::uint32_t>(next);
      bool contained = false;
      // Walks back over the parents to keep a path from returning to its own nodes, without which
      // it could go in circles.
      for (std::int32_t p = index; p >= 0; p = paths[static_cast<std::size_t>(p)].parent)
        if (paths[static_cast<std::size_t>(p)].slot == slot) {
          contained = true;
          break;
        }
      if (contained) continue;

      // The length is cut at every step, not once at the end: three diagonal unit steps count 1, 2
      // and 3, although their exact sum of about 4.24 would be cut to 4.
      const std::int64_t length =
          wholeLength(static_cast<double>(current.length) + pointDistance(xs[from], ys[from], xs[slot], ys[slot]));
      const std::int64_t bestCase =
          wholeLength(static_cast<double>(length) + pointDistance(xs[slot], ys[slot], goalX, goalY));
      // Equal lengths pass, so several equally long ways to a node stay open.
      if (length > reached[slot]) continue;
      // Once a route is known, only a path that could still be strictly shorter goes on. For the
      // goal itself best case equals length, so the first of two equally long routes is kept.
      if (haveBest && !(bestCase < bestLength)) continue;
      reached[slot] = length;
      // A path that reaches the goal is recorded and not opened again; only its parent is kept, as
      // the goal is known.
      if (slot == goalSlot) {
        haveBest = true;
        bestLength = length;
        bestParent = index;
      } else {
        paths.push_back(OpenPath{slot, index, length, bestCase});
        open.push(Entry{bestCase, static_cast<std::int32_t>(paths.size() - 1)});
      }
    }
    // Tested between expansions, so the count may pass the limit by the joins of one node. With
    // nothing left open the search is complete, and no warning is due.
    if (paths.size() >= SEARCH_PATH_LIMIT && !open.empty()) {
      Trace::warning("[Grid] path search in grid \"" + _id + "\" stopped after " + std::to_string(paths.size()) +
                     " paths; taking the best path found so far.");
      break;
    }
  }

  Path result;
  if (haveBest) {
    std::vector<std::string> ids;
    ids.push_back(_table[goalSlot]->id());
    // Collects the ids from the goal back to the start, whose parent is -1, and so they are
    // reversed afterwards.
    for (std::int32_t p = bestParent; p >= 0; p = paths[static_cast<std::size_t>(p)].parent)
      ids.push_back(_table[paths[static_cast<std::size_t>(p)].slot]->id());
    std::reverse(ids.begin(), ids.end());
    result = Path(static_cast<double>(bestLength), static_cast<double>(bestLength), std::move(ids));
  }
  result.compile(*this);
  return result;
}

}  // namespace vintrel::geom
