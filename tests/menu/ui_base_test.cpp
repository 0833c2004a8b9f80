// The widget base and the filled rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "menu/ui/ui_component.h"
#include "platform/stage.h"

using namespace vintrel;
using namespace vintrel::menu;

namespace {

// Counts the calls of the four hooks and does nothing else in them, so a test can check when and
// how often the base runs each one.
struct Probe : UIComponent {
  int redraws = 0, finits = 0, inits = 0, uninits = 0;
  void _redraw() override { ++redraws; }
  void _finit() override { ++finits; }
  void _init() override { ++inits; }
  void _uninit() override { ++uninits; }
};

TEST(UIComponentBase, LogicalSizeTruncatedStyleByReferenceAndHooks) {
  auto c = std::make_shared<Probe>();
  EXPECT_EQ(c->width(), 100);
  EXPECT_EQ(c->height(), 100);
  auto style = std::make_shared<UIStyle>();
  c->setStyle(style);
  EXPECT_EQ(c->style(), style);
  c->setWidth(40.9);
  c->setHeight(std::nan(""));
  EXPECT_EQ(c->width(), 40);
  EXPECT_EQ(c->height(), 100);
  // Three setters ran but only two redraws are counted, so not every setter call draws.
  EXPECT_EQ(c->redraws, 2);
  int changes = 0;
  c->on(UIComponent::CHANGE, [&](platform::Event& e) {
    ++changes;
    EXPECT_FALSE(e.bubbles());
  });
  c->update();
  EXPECT_EQ(changes, 1);

  platform::Stage stage(100, 100);
  stage.addChild(c);
  stage.removeChild(c.get());
  stage.addChild(c);
  // Add, remove, add: _init runs for both additions and _uninit for the removal, while _finit runs
  // for the first addition only.
  EXPECT_EQ(c->finits, 1);
  EXPECT_EQ(c->inits, 2);
  EXPECT_EQ(c->uninits, 1);
  c->destroy();
  EXPECT_FALSE(c->style());
  c->setWidth(10);
  EXPECT_EQ(c->redraws, 2) << "a destroyed component is not drawn again";
  stage.removeChild(c.get());
  EXPECT_EQ(c->uninits, 1);
}

TEST(UIRectBase, DrawsOnlyWithAnAreaAndIgnoresValuesThatAreNoNumbers) {
  UIRect empty(0xFF0000);
  EXPECT_TRUE(empty.graphics().empty());
  UIRect r(0x00FF00, 0.5, 20.7, 10);
  EXPECT_FALSE(r.graphics().empty());
  EXPECT_EQ(r.width(), 20);
  r.setFillAlpha(std::nan(""));
  r.setWidth(std::nan(""));
  r.setHeight(std::nan(""));
  EXPECT_EQ(r.fillAlpha(), 0.5);
  EXPECT_EQ(r.width(), 20);
  EXPECT_EQ(r.height(), 10);
  // A width of 0 clears the earlier drawing. The next call draws anew at its own size, so the
  // bounds are 5 wide and not 20.
  r.redraw(0, 10);
  EXPECT_TRUE(r.graphics().empty());
  r.redraw(5, 6);
  EXPECT_EQ(r.graphics().bounds().width, 5);
}

}  // namespace
