// The scroll pane, its bar and arrows, driven through the display tree on the manual clock.
#include "menu/ui/scroll_pane.h"
#include "menu_fixture.h"

using namespace vintrel;
using namespace vintrel::menu;
using vintrel::testing::Counter;
using vintrel::testing::MenuKit;

namespace {

// A sprite takes its size from what is drawn in it, so the filled rectangle gives the pane a
// content height to measure.
std::shared_ptr<platform::Sprite> block(double w, double h) {
  auto s = platform::Sprite::create();
  s->graphics().beginFill(0x336699);
  s->graphics().drawRect(0, 0, w, h);
  s->graphics().endFill();
  return s;
}

// Keeps the style apart from the pane so that a test can change it before tall builds the pane.
// Tests that want the default style skip tall and make their own.
struct Pane : MenuKit {
  UIStylePtr style = std::make_shared<UIStyle>();
  std::shared_ptr<ScrollPane> pane;
  std::shared_ptr<platform::Sprite> content;

  // A pane 200 x 300 at (100, 100) holding a block 600 high, with the bar shown.
  void tall() {
    style->scrollEnabled = true;
    pane = std::make_shared<ScrollPane>(style);
    pane->setPosition(100, 100);
    pane->setWidth(200);
    pane->setHeight(300);
    stage().addChild(pane);
    content = block(150, 600);
    pane->setContent(content);
  }
  // A stage point at (x, y) of the bar.
  platform::Point onBar(double x, double y) { return pane->scrollBar()->localToGlobal({x, y}); }
};

TEST_F(Pane, ShortContentOrAHiddenBarLeavesTheFrameFullWidth) {
  pane = std::make_shared<ScrollPane>();
  pane->setWidth(200);
  pane->setHeight(300);
  stage().addChild(pane);
  pane->setContent(block(150, 100));
  EXPECT_FALSE(pane->scrollBar()->visible());
  EXPECT_EQ(pane->frameWidth(), 200);
  EXPECT_EQ(pane->content()->y(), 0);
  // Taller content with the default style: the bar never shows.
  pane->setContent(block(150, 600));
  EXPECT_FALSE(pane->scrollBar()->visible());
  EXPECT_EQ(pane->frameWidth(), 200);
  EXPECT_EQ(pane->content()->y(), 0);
  // Clearing twice and resetting afterwards must work on a pane that holds nothing.
  pane->clear();
  EXPECT_FALSE(pane->content());
  pane->clear();
  pane->reset();
  EXPECT_EQ(pane->contentHeight(), 0);
}

TEST_F(Pane, TrackPressCentresTheThumbAndMovesTheContent) {
  tall();
  auto bar = pane->scrollBar();
  ASSERT_TRUE(bar->visible());
  // The bar takes 9 of the 200 pixels. Its arrows take 11 at each end, leaving a track of 300 - 22
  // = 278; half the content fits, so the thumb is 139 high and has 139 left to travel.
  EXPECT_EQ(pane->frameWidth(), 191);
  EXPECT_EQ(bar->scrollButton()->height(), 139);
  EXPECT_EQ(bar->rangeHeight(), 139);
  EXPECT_EQ(bar->rangeTop(), 11);
  bar->setScroll(1);  // the thumb out of the way, at the bottom
  Counter changes(*bar, "change");
  // Centring on 100 gives 100 - 69.5 = 30.5, which becomes 30. That is 19 below the range's top,
  // so the scroll is 19/139 and the content moves by 300 x 19/139, about 41.
  auto p = onBar(4, 100);
  press(p.x, p.y);
  release(p.x, p.y);
  EXPECT_EQ(bar->scrollButton()->y(), 30);
  EXPECT_DOUBLE_EQ(bar->scroll(), 19.0 / 139);
  EXPECT_EQ(content->y(), -41);
  EXPECT_EQ(changes.count, 1);
  pane->setWidth(200);
  EXPECT_EQ(bar->scrollButton()->y(), 30) << "drawing again leaves the thumb";
  EXPECT_EQ(content->y(), -41) << "drawing does not move the content";
}

TEST_F(Pane, ArrowsStepAtOnceAndEvery150msUntilTheRelease) {
  tall();
  auto bar = pane->scrollBar();
  Counter changes(*bar, "change");
  auto down = onBar(4, 300 - 5);
  // One step moves the thumb by 10, from 11 to 21, and the content by 300 x 10/139, which rounds
  // to 22.
  press(down.x, down.y);
  EXPECT_EQ(bar->scrollButton()->y(), 21);
  EXPECT_EQ(content->y(), -22);
  move(down.x + 300, down.y);  // leaving the arrow does not stop it
  // The repeats at 150 and 300 ms fall inside the 400, so two more steps take the thumb to 41 and
  // the count to 3.
  frames(16);                 // 400 ms
  EXPECT_EQ(bar->scrollButton()->y(), 41);
  EXPECT_EQ(changes.count, 3);
  release(down.x + 300, down.y);
  frames(10);
  EXPECT_EQ(changes.count, 3);
  // At the end of the range the steps leave the thumb and still report.
  bar->setScroll(1);
  double bottom = bar->scrollButton()->y();
  press(down.x, down.y);
  // Six frames are 150 ms, so this press reports twice, at once and at the first repeat, and the
  // count goes from 3 to 5. Setting the scroll by hand added nothing.
  frames(6);
  release(down.x, down.y);
  EXPECT_EQ(bar->scrollButton()->y(), bottom);
  EXPECT_EQ(changes.count, 5);
  auto up = onBar(4, 5);
  press(up.x, up.y);
  release(up.x, up.y);
  EXPECT_EQ(bar->scrollButton()->y(), bottom - 10);
}

TEST_F(Pane, ThumbDragReportsAtThePressEachFrameAndTheRelease) {
  tall();
  auto bar = pane->scrollBar();
  Counter changes(*bar, "change");
  // The thumb starts at 11, so it is held 9 below its top and keeps that offset: 50 down puts it
  // at 61.
  auto grab = onBar(4, 20);
  press(grab.x, grab.y);
  EXPECT_EQ(changes.count, 1);
  move(grab.x, grab.y + 50);
  frames(2);
  EXPECT_EQ(changes.count, 3);
  EXPECT_EQ(bar->scrollButton()->y(), 61);
  // Far past the end, the thumb stops at 11 + 139 = 150 and the content at its full travel of 300.
  move(grab.x, grab.y + 1000);
  frames(1);
  EXPECT_EQ(bar->scrollButton()->y(), 150) << "held inside the range";
  EXPECT_EQ(content->y(), -300);
  release(grab.x, grab.y + 1000);
  EXPECT_EQ(changes.count, 5);
  frames(2);
  EXPECT_EQ(changes.count, 5);
}

TEST_F(Pane, AThumbWithoutPressesActsAsTheTrack) {
  style->scrollDragEnabled = false;
  tall();
  auto bar = pane->scrollBar();
  auto p = onBar(4, 120);  // on the thumb (11 to 150)
  press(p.x, p.y);
  release(p.x, p.y);
  // Handled as a track press, 120 - 69.5 = 50.5 becomes 50.
  EXPECT_EQ(bar->scrollButton()->y(), 50);
}

TEST_F(Pane, ScrollValuesAboveOneHideTheBarAndTheWidthWritesTheSharedStyle) {
  tall();
  auto bar = pane->scrollBar();
  bar->setScroll(1.5);
  EXPECT_FALSE(bar->visible());
  bar->setScroll(0.5);
  EXPECT_TRUE(bar->visible());
  // NaN compares false with everything, so a plain test for values above 1 would let it through.
  bar->setScroll(std::nan(""));
  EXPECT_FALSE(bar->visible());
  bar->setScroll(-3);
  EXPECT_EQ(bar->scroll(), 0);
  auto other = std::make_shared<ScrollPane>(style);
  // Both panes hold the same style object, so a width set on one bar shows up on the other.
  bar->setWidth(12);
  EXPECT_EQ(style->scrollWidth, 12);
  EXPECT_EQ(other->scrollBar()->width(), 12);
  // A bar lower than its arrows has an empty track and reads 0.
  auto low = std::make_shared<ScrollBar>(style);
  // 15 is less than the 22 that the two arrows take.
  low->setHeight(15);
  low->configure(10, 40);
  EXPECT_EQ(low->scrollButton()->height(), 0);
  EXPECT_EQ(low->scroll(), 0);
}

TEST_F(Pane, ATextFieldScrollsByLines) {
  style->scrollEnabled = true;
  auto field = platform::TextField::create();
  field->setMultiline(true);
  field->setWidth(150);
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + (i < 20 ? "\n" : "");
  field->setText(text);
  double line = field->textHeight() / 20;
  // Room for six whole lines, with 4 for the field's margins and a third of a line that must not
  // count as a seventh. The last top line is then 20 - 6 + 1 = 15.
  field->setHeight(6 * line + 4 + line / 3);
  ASSERT_EQ(field->numLines(), 20);
  ASSERT_EQ(field->maxScrollV(), 15);
  pane = std::make_shared<ScrollPane>(style);
  pane->setHeight(300);
  stage().addChild(pane);
  pane->setContent(field);
  // Equals (20 - 15) / 20, taken from the line counts and not from pixel heights.
  EXPECT_DOUBLE_EQ(pane->scrollBar()->contentRatio(), 0.25);
  pane->scrollBar()->setScroll(1);
  // Setting the scroll by hand sends no change event, so update has to carry the position to the
  // field.
  pane->update();
  EXPECT_EQ(field->scrollV(), 15);
}

}  // namespace
