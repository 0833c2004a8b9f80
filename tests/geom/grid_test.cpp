#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid_fixtures.h"
#include "platform/trace.h"
#include "player/geom/grid.h"
#include "player/geom/grid_draw.h"

using namespace vintrel::geom;
using geomtest::loadGrids;
using geomtest::parseGrid;
using vintrel::platform::TraceCapture;

namespace {

struct Expected {
  std::vector<std::string> ids;
  std::int64_t length;
};

std::string describe(const std::optional<Path>& path) { return path ? path->toString() : "none"; }

class GridTest : public ::testing::Test {
 protected:
  GridCounters counters;
  GridCounters::Scope scope{counters};
  std::map<std::string, std::unique_ptr<Grid>> grids = loadGrids("walk_room.xml");
  Grid& grid(const std::string& id) { return *grids.at(id); }
};

}  // namespace

TEST_F(GridTest, ParsesBoxesAndNodes) {
  Grid& main = grid("main");
  EXPECT_EQ(main.toString(), "[Grid] id:main, boxes:2, nodes:4");
  EXPECT_EQ(main.getBoxAt(0)->toString(), "[Box] x:300, y:600, w:100, h:50");
  EXPECT_EQ(main.getBoxAt(1)->getChildNode(0), "c");
  EXPECT_EQ(main.getBoxAt(2), nullptr);
  EXPECT_EQ(main.getNodeAt(1)->toString(), "[Node] id:b, x:380, y:620, neighbors:[a,c,d]");
  EXPECT_EQ(main.getNodeAt(4), nullptr);
  EXPECT_EQ(main.getNodeById("zz"), nullptr);

  auto b = main.getNodeById("b");
  EXPECT_EQ(b->name(), "Right");
  EXPECT_TRUE(b->filter().scaleEnabled);
  EXPECT_DOUBLE_EQ(b->filter().scale, 0.8);
  EXPECT_DOUBLE_EQ(b->filter().x, 380);
  EXPECT_FALSE(b->filter().colorEnabled);
  EXPECT_FALSE(b->trapping());
  EXPECT_FALSE(b->hasScriptCommands());
  EXPECT_STREQ(b->script()->document_element().name(), "script");

  auto c = main.getNodeById("c");
  EXPECT_TRUE(c->trapping());
  EXPECT_TRUE(c->hasScriptCommands());
  // The script getter hands out a new copy each time.
  auto s1 = c->script();
  s1->document_element().first_child().set_name("changed");
  EXPECT_STREQ(c->script()->document_element().first_child().name(), "trace");
  ASSERT_EQ(main.trapNodes().size(), 2u);
  EXPECT_EQ(main.trapNodes()[1]->id(), "d");
}

TEST_F(GridTest, NodeAndBoxLists) {
  Node n("n", 1.9, -2.7, "N");
  EXPECT_EQ(n.x(), 1);
  EXPECT_EQ(n.y(), -2);
  n.parseNeighbors("a,,b,a,");
  EXPECT_EQ(n.neighbors(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(n.getNeighbor(1), "b");
  EXPECT_EQ(n.getNeighbor(2), "");
  Node m = n.copy("m");
  m.addNeighbor("c");
  m.expandNamespace("_1");
  EXPECT_EQ(m.toString(), "[Node] id:m_1, x:1, y:-2, neighbors:[a,b,c]");
  EXPECT_EQ(n.numNeighbors(), 2);
  EXPECT_EQ(n.copy().id(), "n");

  Box box;
  EXPECT_EQ(box.toString(), "[Box] x:0, y:0, w:100, h:100");
  EXPECT_TRUE(box.contains(0, 0));
  EXPECT_TRUE(box.contains(99, 99));
  EXPECT_FALSE(box.contains(100, 50));
  EXPECT_FALSE(box.contains(50, 100));
  box.parseChildNodes(",x,,y,x");
  EXPECT_EQ(box.childNodes(), (std::vector<std::string>{"x", "y"}));

  Path p(10.9, 20.2, {"a", "b", "a"});
  EXPECT_EQ(p.toString(), "[Path] length:10, bestCase:20, nodes:[a,b]");
  EXPECT_TRUE(p.hasLength());
  EXPECT_EQ(p.lastElement(), "b");
  EXPECT_FALSE(Path().hasLength());
  EXPECT_EQ(Path().toString(), "[Path] length:-1, bestCase:-1, nodes:[]");
}

TEST_F(GridTest, CopyIdsAndIndependence) {
  Grid& main = grid("main");
  auto first = main.copy();
  auto second = main.copy();
  EXPECT_EQ(first->id(), "main1");
  EXPECT_EQ(second->id(), "main2");
  EXPECT_EQ(first->toString(), "[Grid] id:main1, boxes:2, nodes:4");
  first->getNodeById("a")->addNeighbor("d");
  first->getBoxAt(0)->addChildNode("d");
  EXPECT_FALSE(main.getNodeById("a")->containsNeighbor("d"));
  EXPECT_EQ(main.getBoxAt(0)->numChildNodes(), 2);
  EXPECT_EQ(first->trapNodes().size(), 2u);

  // A search works on its own copy, which takes the next copy number.
  main.getPath({350, 630}, {560, 640});
  EXPECT_EQ(main.copy()->id(), "main4");
  EXPECT_EQ(main.toString(), "[Grid] id:main, boxes:2, nodes:4");
  EXPECT_EQ(main.getNodeById("b")->toString(), "[Node] id:b, x:380, y:620, neighbors:[a,c,d]");
  EXPECT_EQ(main.getBoxAt(0)->numChildNodes(), 2);
}

TEST_F(GridTest, PathsOnTheFixtureGrids) {
  const struct {
    const char* grid;
    Point start, goal;
    bool confine;
    Expected expected;
  } cases[] = {
      // Start exactly on a node: the path begins there and no "start" node is added.
      {"main", {320, 620}, {380, 620}, false, {{"a", "b"}, 60}},
      // Fractions of the given points are cut before connecting.
      {"main", {320.9, 620.5}, {380.99, 620}, false, {{"a", "b"}, 60}},
      // Both inside boxes: joined through the boxes' nodes.
      {"main", {350, 630}, {560, 640}, false, {{"start", "b", "c", "goal"}, 215}},
      // A goal inside the box through which the start was joined is joined to the start.
      {"main", {350, 630}, {360, 640}, false, {{"start", "goal"}, 14}},
      // Start and goal at one point off every node: the goal is the "start" node, no path.
      {"main", {350, 630}, {350, 630}, false, {{}, -1}},
      // Outside every box, not confined: joined to the nearest node only.
      {"main", {100, 100}, {320, 620}, false, {{"start", "a"}, 564}},
      // Confined: (350, 700) moves to (350, 649) in the first box.
      {"main", {350, 700}, {320, 620}, true, {{"start", "a"}, 41}},
      // Confined near a trap node that lies nearer than the snapped point: the walk goes to it.
      {"main", {450, 720}, {320, 620}, true, {{"d", "b", "a"}, 166}},
      // Confining a point inside a box: not moved, trap nodes not considered.
      {"main", {510, 610}, {320, 620}, true, {{"start", "c", "b", "a"}, 214}},
      // No nodes: the segment from start to goal, confined or not.
      {"empty", {10, 10}, {40, 50}, false, {{"start", "goal"}, 50}},
      {"empty", {10, 10}, {40, 50}, true, {{"start", "goal"}, 50}},
      // Boxes only, confined: both snapped into the walk area, then joined through the box.
      {"boxesOnly", {120, 580}, {350, 700}, true, {{"start", "goal"}, 68}},
      {"boxesOnly", {120, 580}, {350, 700}, false, {{"start", "goal"}, 259}},
      // Confined without boxes: the nearest trap node takes the point's place, however far.
      {"traps", {100, 150}, {100, 100}, true, {{"far", "near"}, 6929}},
      {"traps", {100, 150}, {100, 100}, false, {{"start", "near"}, 50}},
      // One-way joins.
      {"oneWay", {0, 0}, {100, 0}, false, {{"p", "q"}, 100}},
      {"oneWay", {100, 0}, {0, 0}, false, {{}, -1}},
      // Lengths are cut step by step: two segments of 10.63 give 20, not 21.
      {"trunc", {0, 0}, {16, 14}, false, {{"s", "m", "e"}, 20}},
  };
  for (const auto& c : cases) {
    const auto path = grid(c.grid).getPath(c.start, c.goal, c.confine);
    ASSERT_TRUE(path) << c.grid << " " << c.start.x << "," << c.start.y;
    EXPECT_EQ(path->ids(), c.expected.ids) << c.grid << " " << describe(path);
    EXPECT_EQ(path->length(), c.expected.length) << c.grid << " " << describe(path);
    ASSERT_EQ(path->nodes().size(), c.expected.ids.size());
    for (std::size_t i = 0; i < c.expected.ids.size(); ++i) EXPECT_EQ(path->nodes()[i]->id(), c.expected.ids[i]);
  }
}

TEST_F(GridTest, PathNodesCarryTheirData) {
  const auto path = grid("main").getPath({450, 720}, {520, 620}, true);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->toString(), "[Path] length:246, bestCase:246, nodes:[d,b,c]");
  EXPECT_EQ(path->nodes()[0]->name(), "Pit");
  EXPECT_TRUE(path->nodes()[2]->hasScriptCommands());
  EXPECT_DOUBLE_EQ(path->nodes()[1]->filter().rate, 0.5);
  // The path's nodes outlive the search copy, and a start node carries a bare pole at (0, 0).
  const auto fresh = grid("main").getPath({350, 630}, {320, 620});
  ASSERT_TRUE(fresh);
  const Node& start = *fresh->nodes().front();
  EXPECT_EQ(start.id(), "start");
  EXPECT_EQ(start.filter().x, 0);
  EXPECT_FALSE(start.filter().scaleEnabled);
  EXPECT_FALSE(start.hasScriptCommands());
}

TEST_F(GridTest, EstimateCutsDecideBetweenRoutes) {
  auto estimate = loadGrids("estimate.xml");
  // The four-step chain (length 4) is pruned when the direct join (length 5) is found first.
  auto direct = estimate.at("directFirst")->getPath({0, 0}, {4, 4});
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->toString(), "[Path] length:5, bestCase:5, nodes:[S,G]");
  auto chain = estimate.at("chainFirst")->getPath({0, 0}, {4, 4});
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->toString(), "[Path] length:4, bestCase:4, nodes:[S,c1,c2,c3,G]");
}

TEST_F(GridTest, FollowingAJoinToAMissingNodeFails) {
  TraceCapture capture;
  EXPECT_FALSE(grid("brokenJoin").getPath({0, 0}, {50, 0}));
  EXPECT_EQ(capture.texts(), std::vector<std::string>{"Error finding path."});
  // The search only fails when it follows the join: starting at n, it never expands m.
  capture.clear();
  auto oneWay = parseGrid(R"(<grid id="g"><nodes>
      <node id="n" x="0" y="0" join="m"/><node id="m" x="10" y="0" join="ghost"/></nodes></grid>)");
  const auto path = oneWay->getPath({0, 0}, {10, 0});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->ids(), (std::vector<std::string>{"n", "m"}));
  EXPECT_TRUE(capture.texts().empty());
}

TEST_F(GridTest, BoxNamingAMissingNodeSkipsIt) {
  TraceCapture capture;
  const auto path = grid("brokenBox").getPath({10, 10}, {0, 0});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->ids(), (std::vector<std::string>{"start", "n", "m"}));
  EXPECT_TRUE(capture.contains("[Grid] box names node \"nobody\", which grid \"brokenBox1\" lacks; skipped."));
  EXPECT_FALSE(capture.contains("Error finding path."));
}

TEST_F(GridTest, JoinOfAnIdenticalGridWalksLikeTheFirst) {
  Grid& main = grid("main");
  auto joined = main.join(grid("mainCopy"));
  EXPECT_EQ(joined->id(), "main1");
  EXPECT_EQ(joined->toString(), "[Grid] id:main1, boxes:4, nodes:4");
  // The other grid's boxes keep their own ids and gain the ids of base nodes inside them.
  EXPECT_EQ(joined->getBoxAt(2)->childNodes(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(grid("mainCopy").getBoxAt(0)->numChildNodes(), 2);
  const Point points[] = {{350, 630}, {560, 640}, {100, 100}, {450, 720}, {320, 620}, {700, 620}};
  for (const Point& s : points)
    for (const Point& g : points)
      for (bool confine : {false, true}) {
        const auto a = main.getPath(s, g, confine);
        const auto b = joined->getPath(s, g, confine);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->toString(), b->toString());
      }
}

TEST_F(GridTest, JoinAddsTheOtherGridsLooseNodes) {
  auto other = parseGrid(R"(<grid id="extra">
      <boxes><box x="600" y="600" w="200" h="50" nodes=""/></boxes>
      <nodes>
        <node id="z" x="700" y="620"/>
        <node id="y" x="900" y="620"/>
        <node id="w" x="380" y="620" join="z"/>
        <node id="v" x="1" y="1" join="z"/>
      </nodes></grid>)");
  auto joined = grid("main").join(*other);
  EXPECT_EQ(grid("main").join(*other)->id(), "main2");
  // z lies in the new box: added unjoined; y is snapped into it at (799, 620) and joined to z;
  // w lies on b and is represented by it; v carries joins of its own and stays out.
  EXPECT_EQ(joined->toString(), "[Grid] id:main1, boxes:3, nodes:6");
  EXPECT_EQ(joined->getNodeById("z_1")->toString(), "[Node] id:z_1, x:700, y:620, neighbors:[y_1]");
  EXPECT_EQ(joined->getNodeById("y_1")->toString(), "[Node] id:y_1, x:799, y:620, neighbors:[z_1]");
  EXPECT_FALSE(joined->containsNode("v_1"));
  EXPECT_EQ(joined->getBoxAt(2)->childNodes(), (std::vector<std::string>{"z_1", "y_1"}));
  EXPECT_EQ(other->toString(), "[Grid] id:extra, boxes:1, nodes:4");
}

TEST_F(GridTest, ConnectNewNodeSteps) {
  auto g = grid("main").copy();
  // An equal point is represented by the node there; nothing changes.
  EXPECT_EQ(g->connectNewNode(Node("p", 380, 620)), "b");
  EXPECT_EQ(g->numNodes(), 4);
  // Not forced and in no box: added without joins.
  EXPECT_EQ(g->connectNewNode(Node("q", 10, 10), false, false), "q");
  EXPECT_EQ(g->getNodeById("q")->numNeighbors(), 0);
  // Forced: joined both ways to the nearest node (the first at the smallest distance).
  EXPECT_EQ(g->connectNewNode(Node("r", 12, 10)), "r");
  EXPECT_EQ(g->getNodeById("r")->neighbors(), std::vector<std::string>{"q"});
  EXPECT_TRUE(g->getNodeById("q")->containsNeighbor("r"));
  // A node that arrives with joins is not added.
  Node joinedAlready("s", 40, 40);
  joinedAlready.addNeighbor("a");
  EXPECT_EQ(g->connectNewNode(joinedAlready), "s");
  EXPECT_FALSE(g->containsNode("s"));
  // connectNewBox: table nodes inside the box join its child ids; then it is added.
  g->connectNewBox(Box(0, 0, 20, 20));
  EXPECT_EQ(g->getBoxAt(2)->childNodes(), (std::vector<std::string>{"q", "r"}));
  // Snapping clamps one pixel in from the left and top edges, and the right and bottom ones.
  auto boxes = grid("boxesOnly").copy();
  EXPECT_EQ(boxes->connectNewNode(Node("t", 350, 700), true), "t");
  EXPECT_EQ(boxes->getNodeById("t")->point(), (Point{350, 649}));
  EXPECT_EQ(boxes->connectNewNode(Node("u", 120, 580), true), "u");
  EXPECT_EQ(boxes->getNodeById("u")->point(), (Point{301, 601}));
  EXPECT_EQ(boxes->getNodeById("u")->neighbors(), std::vector<std::string>{"t"});
}

TEST_F(GridTest, BadGridDataIsReportedAndStaysQuiet) {
  TraceCapture capture;
  auto bad = loadGrids("bad_grids.xml");
  EXPECT_TRUE(capture.contains("[Grid] node id \"x1\" appears twice in grid \"dupes\"; the later node replaces the earlier."));
  EXPECT_TRUE(capture.contains("[Box] a box of no area contains no point: [Box] x:0, y:0, w:0, h:50"));
  EXPECT_TRUE(capture.contains("[Box] a box of no area contains no point: [Box] x:100, y:0, w:-20, h:-5"));
  EXPECT_TRUE(capture.containsSubstring("could not parse \"scale\""));

  Grid& dupes = *bad.at("dupes");
  // The later x1 takes the earlier one's place in the table; the index lists the id twice.
  EXPECT_EQ(dupes.numNodes(), 3);
  EXPECT_EQ(dupes.nodeTable().size(), 2u);
  EXPECT_EQ(dupes.getNodeById("x1")->x(), 10);
  EXPECT_EQ(dupes.getNodeAt(0)->x(), 10);
  EXPECT_EQ(dupes.copy()->toString(), "[Grid] id:dupes1, boxes:0, nodes:2");
  const auto path = dupes.getPath({10, 0}, {50, 0});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->toString(), "[Path] length:40, bestCase:40, nodes:[x1,x2]");

  Grid& flat = *bad.at("flat");
  EXPECT_EQ(flat.getBoxAt(2)->toString(), "[Box] x:0, y:0, w:19, h:20");
  EXPECT_DOUBLE_EQ(flat.getNodeById("k")->filter().scale, 1);
  for (bool confine : {false, true}) {
    const auto p = flat.getPath({500, 500}, {5, 5}, confine);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->lastElement(), "k");
  }
}

TEST_F(GridTest, MalformedMarkupGivesEmptyGrids) {
  auto none = Grid::parseXML(pugi::xml_node());
  EXPECT_EQ(none->toString(), "[Grid] id:, boxes:0, nodes:0");
  auto odd = parseGrid(R"(<grid id="odd"><boxes><node id="n"/></boxes><nodes><box/>text<node/></nodes>
      <nodes><node id="late" x="1e12" y="NaN" join="late"/></nodes></grid>)");
  EXPECT_EQ(odd->toString(), "[Grid] id:odd, boxes:0, nodes:2");
  const auto path = odd->getPath({0, 0}, {1, 1}, true);
  EXPECT_TRUE(path);
  odd->destroy();
  EXPECT_EQ(odd->toString(), "[Grid] id:odd, boxes:0, nodes:0");
}

TEST_F(GridTest, DebugDrawingDrawsEachJoinedPairOnce) {
  const GridDrawing drawing = grid("main").draw();
  EXPECT_EQ(drawing.boxes.size(), 2u);
  EXPECT_EQ(drawing.nodes.size(), 4u);
  // a-b, b-c, b-d, each listed both ways.
  ASSERT_EQ(drawing.joins.size(), 3u);
  EXPECT_EQ(drawing.joins[0].from, (Point{320, 620}));
  EXPECT_EQ(drawing.joins[0].to, (Point{380, 620}));
}

TEST_F(GridTest, SearchOnARegularLatticeStopsAtThePathLimit) {
  // Every monotone route of a unit lattice ties, and the search keeps all of them open: on a
  // 14 x 14 lattice it would open hundreds of millions of paths.
  const int n = 14;
  Grid lattice("lattice");
  auto id = [&](int c, int r) { return "n" + std::to_string(r * n + c); };
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      Node node(id(c, r), c * 50, r * 50);
      if (r > 0) node.addNeighbor(id(c, r - 1));
      if (c + 1 < n) node.addNeighbor(id(c + 1, r));
      if (r + 1 < n) node.addNeighbor(id(c, r + 1));
      if (c > 0) node.addNeighbor(id(c - 1, r));
      lattice.addNode(node);
    }
  TraceCapture capture;
  const auto path = lattice.getPath({0, 0}, {(n - 1) * 50.0, (n - 1) * 50.0});
  ASSERT_TRUE(path);
  EXPECT_TRUE(capture.containsSubstring("[Grid] path search in grid \"lattice1\" stopped after 1000"));
  EXPECT_FALSE(capture.contains("Error finding path."));
  if (!path->ids().empty()) {
    EXPECT_EQ(path->ids().front(), "n0");
    EXPECT_EQ(path->ids().back(), id(n - 1, n - 1));
    EXPECT_GE(path->length(), (n - 1) * 100);
  }
  // A smaller lattice is searched to the end, as the search is defined.
  capture.clear();
  const auto small = lattice.getPath({0, 0}, {300, 300});
  ASSERT_TRUE(small);
  EXPECT_EQ(small->length(), 600);
  EXPECT_TRUE(capture.texts().empty());
}
