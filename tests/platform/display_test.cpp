/*
 * Builds small display trees out of fixed-size boxes and checks what the stage and its containers
 * report: notices on joining and leaving, child order, bounds, pointer targets and key events.
 * Where order matters, listeners append to a log or list that is compared whole with the expected
 * sequence, so an extra or misplaced notice fails as surely as a lost one. Trees are held by
 * shared_ptr, while lookups such as parent() and hitTarget() are compared as raw pointers. The log
 * is cleared between steps to test one call at a time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/stage.h"

using namespace vintrel::platform;

namespace {
// A box of fixed size drawn at (0,0)-(w,h) in own space; interactive or not.
struct Box : DisplayObject {
  Box(double w, double h, bool interactive = false) : w(w), h(h), interactive(interactive) {}
  Rect contentBounds() const override { return {0, 0, w, h}; }
  // The right and bottom edges are outside: a box 100 wide takes x = 99.9 but not 100, so two
  // boxes side by side do not both claim the shared edge.
  bool hitTestContent(Point p, bool) const override { return p.x >= 0 && p.y >= 0 && p.x < w && p.y < h; }
  // When false, a hit on the box goes to the container around it, which is why the pointer tests
  // expect holders and not boxes as targets.
  bool isInteractive() const override { return interactive; }
  double w, h;
  bool interactive;
};
struct Holder : DisplayObjectContainer {};

std::shared_ptr<Holder> holder(const std::string& name) {
  auto h = std::make_shared<Holder>();
  h->setName(name);
  return h;
}
}  // namespace

TEST(DisplayTree, StageNoticesParentFirstInsideTheCallAndNoneOnReorder) {
  Stage stage(100, 100);
  auto a = holder("a"), b = holder("b"), c = holder("c");
  // The three levels are joined before they meet the stage, so a single addChild has to notify the
  // whole branch.
  a->addChild(b);
  b->addChild(c);
  std::vector<std::string> log;
  for (auto* o : {static_cast<DisplayObject*>(a.get()), static_cast<DisplayObject*>(b.get()),
                  static_cast<DisplayObject*>(c.get())}) {
    // The entry count is read inside the listener, so "+a1" also shows that it was raised before
    // the notice went out. It goes on counting after a removal: the second entry logs "+a2".
    o->on(StageEvent::ADDED_TO_STAGE, [&log, o](Event&) { log.push_back("+" + o->name() + std::to_string(o->stageEntries())); });
    o->on(StageEvent::REMOVED_FROM_STAGE, [&log, o](Event&) { log.push_back("-" + o->name()); });
  }
  stage.addChild(a);
  EXPECT_EQ(log, (std::vector<std::string>{"+a1", "+b1", "+c1"}));
  EXPECT_EQ(c->stage(), &stage);
  log.clear();
  auto d = holder("d");
  stage.addChild(d);
  // Both calls move children that stay on the stage, so a, b and c must hear nothing.
  stage.setChildIndex(d.get(), 0);
  stage.swapChildren(a.get(), d.get());
  EXPECT_TRUE(log.empty());
  stage.removeChild(a.get());
  EXPECT_EQ(log, (std::vector<std::string>{"-a", "-b", "-c"}));
  EXPECT_EQ(c->stage(), nullptr);
  log.clear();
  stage.addChild(a);
  EXPECT_EQ(log, (std::vector<std::string>{"+a2", "+b2", "+c2"}));
}

TEST(DisplayTree, ChildOrderAndReparenting) {
  auto p = holder("p"), q = holder("q");
  auto x = std::make_shared<Box>(1, 1), y = std::make_shared<Box>(1, 1);
  x->setName("x");
  p->addChild(x);
  p->addChildAt(y, 0);
  EXPECT_EQ(p->getChildIndex(y.get()), 0);
  EXPECT_EQ(p->getChildByName("x"), x);
  // Adding to q takes x out of p first, which leaves p with y alone.
  q->addChild(x);
  EXPECT_EQ(p->numChildren(), 1);
  EXPECT_EQ(x->parent(), q.get());
  // A refused child is reported by a null result. Here p would contain itself; further down, q
  // already holds p.
  EXPECT_EQ(p->addChild(p), nullptr);
  q->addChild(p);
  EXPECT_EQ(p->addChild(q), nullptr);  // no cycles
}

TEST(DisplayTree, BoundsUnderRotationAndNegativeScale) {
  auto root = holder("root");
  auto box = std::make_shared<Box>(100, 50);
  root->addChild(box);
  box->setPosition(10, 20);
  box->setRotation(90);
  // A quarter turn maps (x, y) to (-y, x), so the 100 by 50 box spans -50..0 by 0..100. Moved by
  // (10, 20) it starts at (-40, 20), with width and height exchanged.
  Rect r = box->getBounds(root.get());
  EXPECT_NEAR(r.x, -40, 1e-9);
  EXPECT_NEAR(r.y, 20, 1e-9);
  EXPECT_NEAR(r.width, 50, 1e-9);
  EXPECT_NEAR(r.height, 100, 1e-9);
  box->setRotation(0);
  box->setScaleX(-2);
  // With scale -2 the box runs from 10 back to 10 - 200 = -190. The left edge moves while the
  // width stays positive.
  r = box->getBounds(root.get());
  EXPECT_NEAR(r.x, -190, 1e-9);
  EXPECT_NEAR(r.width, 200, 1e-9);
  EXPECT_NEAR(box->width(), 200, 1e-9);
  // 10 * -2 + 10 = -10, and globalToLocal must undo exactly that.
  Point g = box->localToGlobal({10, 0});
  EXPECT_NEAR(g.x, -10, 1e-9);
  Point l = box->globalToLocal(g);
  EXPECT_NEAR(l.x, 10, 1e-9);
  box->setScaleX(0);
  EXPECT_TRUE(root->getBounds(root.get()).isEmpty());
  box->setScaleX(NAN);
  EXPECT_TRUE(box->hasDegenerateScale());
}

TEST(DisplayTree, ScrollRectShiftsContentAndClipsBounds) {
  auto root = holder("root");
  auto view = holder("view");
  root->addChild(view);
  view->addChild(std::make_shared<Box>(500, 500));
  view->setScrollRect(Rect{100, 100, 50, 40});
  // The corner (100, 100) of the scroll rectangle lands on the view's origin, so x is 0 and not
  // 100, and the 500 by 500 content is cut to 50 by 40.
  Rect r = view->getBounds(root.get());
  EXPECT_NEAR(r.x, 0, 1e-9);
  EXPECT_NEAR(r.width, 50, 1e-9);
  EXPECT_NEAR(r.height, 40, 1e-9);
}

TEST(Pointer, OverOutBetweenSiblingsAndClick) {
  Stage stage(200, 100);
  auto left = holder("left"), right = holder("right");
  left->addChild(std::make_shared<Box>(100, 100));
  right->addChild(std::make_shared<Box>(100, 100));
  right->setX(100);
  stage.addChild(left);
  stage.addChild(right);
  std::vector<std::string> log;
  // The casts give the list one element type, since holders and the stage are of different
  // classes.
  for (auto* o : {static_cast<DisplayObject*>(left.get()), static_cast<DisplayObject*>(right.get()),
                  static_cast<DisplayObject*>(&stage)}) {
    for (const char* t : {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT, MouseEvent::CLICK}) {
      o->on(t, [&log, o, t](Event& e) {
        // The stage has no name, and events from the holders bubble up to it; without this test
        // they would be logged twice.
        if (o->name().empty() && e.target() != o) return;  // stage: only its own
        log.push_back(o->name() + ":" + t);
      });
    }
  }
  stage.pointerMove(50, 50);
  stage.pointerMove(150, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"left:mouseOver", "left:mouseOut", "right:mouseOver"}));
  log.clear();
  stage.pointerDown(150, 50);
  stage.pointerUp(150, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"right:click"}));
  log.clear();
  stage.pointerDown(150, 50);
  stage.pointerUp(50, 50);  // press and release on different objects: no click
  // Moving to the other object may log over and out, so the check looks for clicks alone.
  for (auto& s : log) EXPECT_EQ(s.find("click"), std::string::npos) << s;
}

TEST(Pointer, SwitchesHitAreasZeroScaleAndStageCapture) {
  Stage stage(100, 100);
  auto bottom = holder("bottom"), top = holder("top"), inner = holder("inner");
  bottom->addChild(std::make_shared<Box>(100, 100));
  inner->addChild(std::make_shared<Box>(100, 100));
  top->addChild(inner);
  stage.addChild(bottom);
  stage.addChild(top);
  EXPECT_EQ(stage.hitTarget(10, 10), inner.get());
  top->setMouseChildren(false);
  EXPECT_EQ(stage.hitTarget(10, 10), top.get());
  // mouseChildren is still off here, so neither top nor anything in it can take the hit.
  top->setMouseEnabled(false);
  EXPECT_EQ(stage.hitTarget(10, 10), bottom.get());  // presses reach what is beneath
  top->setMouseEnabled(true);
  top->setMouseChildren(true);
  inner->setScaleX(0);
  EXPECT_EQ(stage.hitTarget(10, 10), bottom.get());
  inner->setScaleX(1);

  // A hit area stands in for the sprite's own drawing.
  auto button = Sprite::create();
  auto area = Sprite::create();
  area->addChild(std::make_shared<Box>(10, 10));
  area->setPosition(80, 80);
  // Disabled so that the area is not a target itself. It covers 80..90 on both axes, while the
  // button stays at (0, 0) with nothing drawn.
  area->setMouseEnabled(false);
  stage.addChild(area);
  button->setHitArea(area);
  stage.addChild(button);
  EXPECT_EQ(stage.hitTarget(85, 85), button.get());

  std::vector<std::string> log;
  ListenerOptions cap;
  cap.useCapture = true;
  stage.addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { log.push_back("stage-capture"); }, cap);
  button->on(MouseEvent::MOUSE_DOWN, [&](Event&) { log.push_back("button"); });
  stage.pointerDown(85, 85);
  EXPECT_EQ(log, (std::vector<std::string>{"stage-capture", "button"}));
}

TEST(Keyboard, KeyEventsGoToTheFocusAndKeyTablesRoundTrip) {
  Stage stage(10, 10);
  auto field = std::make_shared<Box>(5, 5, true);
  stage.addChild(field);
  std::vector<unsigned> codes;
  // Listens on the stage, not on the field, so the codes arrive by bubbling from the focused
  // object.
  stage.on(KeyboardEvent::KEY_DOWN, [&](Event& e) { codes.push_back(e.as<KeyboardEvent>()->keyCode); });
  stage.setFocus(field.get());
  stage.keyDown(keyCodeForName("Escape"), 0, "");
  // A letter's name gives the code of its capital: "a" is 65, not 97.
  stage.keyDown(keyCodeForName("a"), 'a', "");
  EXPECT_EQ(codes, (std::vector<unsigned>{27, 65}));
  EXPECT_EQ(keyNameForCode(112), "F1");
  EXPECT_EQ(keyCodeForName("enter"), 13u);
  // 0 stands for an unknown name.
  EXPECT_EQ(keyCodeForName("nonsense"), 0u);
}
