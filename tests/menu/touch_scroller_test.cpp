// The flick scrollers on the manual clock: drag, rubber band, throw and refill.
#include "menu/ui/touch_scroller.h"
#include "menu_fixture.h"

using namespace vintrel;
using namespace vintrel::menu;
using vintrel::testing::Counter;
using vintrel::testing::MenuKit;

namespace {

std::string longCredits() {
  std::string html;
  for (int i = 0; i < 40; ++i) html += "<p><b>Part " + std::to_string(i) + "</b> by somebody of the team</p>";
  return html;
}

// A plain text sprite standing for a dialogue option.
std::shared_ptr<platform::Sprite> option(const std::string& text) {
  auto s = platform::Sprite::create();
  auto field = platform::TextField::create();
  field->setAutoSize(platform::TextFieldAutoSize::Left);
  field->setDefaultTextFormat([] {
    platform::TextFormat f;
    f.font = "Verdana";
    f.size = 28;
    f.color = 0xFFFFFF;
    return f;
  }());
  field->setText(text);
  field->setMouseEnabled(false);
  s->graphics().beginFill(0x000000, 0.01);
  s->graphics().drawRect(0, 0, 1000, 60);
  s->graphics().endFill();
  s->addChild(field);
  return s;
}

struct Scrollers : MenuKit {
  std::shared_ptr<ScrollText> text;
  void credits() {
    text = std::make_shared<ScrollText>();
    text->setPosition(100, 50);
    stage().addChild(text);
    text->setText(longCredits());
    ASSERT_GT(text->content()->height(), 2 * ScrollText::HEIGHT);
  }
  // Drags from (x, y) by dy in `steps` moves, one frame apart, and releases.
  void drag(double x, double y, double dy, int steps) {
    press(x, y);
    for (int i = 1; i <= steps; ++i) {
      frames(1);
      move(x, y + dy * i / steps);
    }
    release(x, y + dy);
  }
  // Frames until the content stops being tweened (at most 2 s); the time it took.
  double settle(const std::shared_ptr<platform::Sprite>& content) {
    double start = now();
    for (int i = 0; i < 80 && tweens->isTweening(content); ++i) frames(1);
    return (now() - start) / 1000;
  }
};

TEST_F(Scrollers, ADragPastTheTopMovesHalfAsFarAndSpringsBack) {
  credits();
  auto content = text->content();
  press(200, 100);
  move(200, 200);
  EXPECT_EQ(content->y(), 50);
  EXPECT_EQ(text->viewport()->copy()->y(), 50) << "the copy follows at once";
  release(200, 200);
  EXPECT_FALSE(text->dragging());
  double took = settle(content);
  EXPECT_GE(took, 0.3 - 0.026);
  EXPECT_LE(took, 0.5 + 0.026);
  EXPECT_EQ(content->y(), 0);
  EXPECT_EQ(text->viewport()->copy()->y(), 0);
}

TEST_F(Scrollers, AFlickCarriesOnAndRestsInsideTheLimits) {
  credits();
  auto content = text->content();
  drag(200, 300, -200, 4);
  double atRelease = content->y();
  EXPECT_LT(text->lastThrowSpeed(), 0);
  settle(content);
  EXPECT_LT(content->y(), atRelease) << "carried on after the release";
  EXPECT_GE(content->y(), -text->yOverlap());
  // Flicked hard past the far end, it stops where the text's bottom meets the box's.
  for (int i = 0; i < 4; ++i) {
    drag(200, 340, -300, 2);
    settle(content);
  }
  EXPECT_EQ(content->y(), -text->yOverlap());
  EXPECT_EQ(text->yOverlap(), content->height() - ScrollText::HEIGHT);
}

TEST_F(Scrollers, APressStopsAThrowWhereItIs) {
  credits();
  auto content = text->content();
  drag(200, 300, -200, 4);
  frames(3);
  ASSERT_TRUE(tweens->isTweening(content));
  double y = content->y();
  press(200, 200);
  EXPECT_FALSE(tweens->isTweening(content));
  frames(3);
  EXPECT_EQ(content->y(), y);
  release(200, 200);
}

TEST_F(Scrollers, AFingerRestingBeforeTheReleaseThrowsLittle) {
  credits();
  auto content = text->content();
  press(200, 300);
  frames(1);
  move(200, 200);
  frames(4);   // 100 ms still
  move(200, 200);
  frames(3);
  move(200, 200);
  release(200, 200);
  EXPECT_EQ(text->lastThrowSpeed(), 0);
  double y = content->y();
  settle(content);
  EXPECT_EQ(content->y(), y);
}

TEST_F(Scrollers, TheCopyIsTakenAgainOnlyWhenTheTextChanges) {
  credits();
  int copies = text->viewport()->copiesTaken();
  drag(200, 300, -100, 3);
  settle(text->content());
  EXPECT_EQ(text->viewport()->copiesTaken(), copies);
  double y = text->content()->y();
  text->setText(longCredits() + "<p>more</p>");
  EXPECT_EQ(text->viewport()->copiesTaken(), copies + 1);
  EXPECT_EQ(text->content()->y(), y) << "the scroll position stays";
  EXPECT_EQ(text->field()->x(), 10);
  EXPECT_EQ(text->field()->width(), 280);
  EXPECT_EQ(text->field()->getTextFormat(0, 1).color, 0xDB9A00u);
  EXPECT_EQ(text->field()->getTextFormat(0, 1).size, 22);
}

TEST_F(Scrollers, TheStripThrowsWithATenthOfTheSpeed) {
  credits();
  auto strip = std::make_shared<ScrollMenuOptions>(0, 400, 1280, 258);
  stage().addChild(strip);
  std::vector<platform::DisplayObjectPtr> options;
  for (int i = 0; i < 8; ++i) options.push_back(option("Topic " + std::to_string(i)));
  strip->setText(options);
  drag(200, 300, -120, 3);
  settle(text->content());
  drag(200, 600, -120, 3);
  ASSERT_NE(text->lastThrowSpeed(), 0);
  EXPECT_NEAR(strip->lastThrowSpeed(), text->lastThrowSpeed() / 10, 1e-9);
}

TEST_F(Scrollers, TheStripRefillsAtItsTopWithoutDestroyingTheOldOptions) {
  auto strip = std::make_shared<ScrollMenuOptions>(0, 494, 1280, 258);
  stage().addChild(strip);
  auto first = option("Hello there");
  auto second = option("Goodbye");
  Counter presses(*first, platform::MouseEvent::MOUSE_DOWN);
  Counter releases(*first, platform::MouseEvent::MOUSE_UP);
  strip->setText({first, second, option("Three"), option("Four"), option("Five"), option("Six")});
  EXPECT_EQ(second->y(), 60);
  EXPECT_EQ(strip->content()->y(), 494);
  // Dragging on an option drags the strip and still gives the option its press and release.
  press(300, 530);
  move(300, 520);
  EXPECT_EQ(strip->content()->y(), 484);
  release(300, 520);
  EXPECT_EQ(presses.count, 1);
  EXPECT_EQ(releases.count, 1);
  settle(strip->content());
  press(300, 700);
  move(300, 600);
  // Six options of 60 may move up by 102: past that the strip follows half as far.
  EXPECT_EQ(strip->yOverlap(), 102);
  EXPECT_EQ(strip->content()->y(), (384 + 392) / 2);
  release(300, 600);
  settle(strip->content());
  EXPECT_LT(strip->content()->y(), 494);
  strip->setText({option("Next tier")});
  EXPECT_EQ(strip->content()->y(), 494);
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_EQ(first->numChildren(), 1) << "detached, not destroyed";
  // An empty tier leaves the backing: the strip still drags by up to 20 pixels.
  strip->setText({});
  press(300, 600);
  move(300, 400);
  EXPECT_EQ(strip->content()->y(), (494 - 200 + 494 - 20) / 2.0);
  release(300, 400);
  settle(strip->content());
  EXPECT_EQ(strip->content()->y(), 474);
}

}  // namespace

namespace {

TEST_F(Scrollers, TheMenuFilesCreditsBoxIsAScrollText) {
  auto box = place<ScrollText>("ScrollTextArt", 150, 80);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->bounds(), (platform::Rect{0, 0, 300, 330}));
  // A text shorter than the box can only be stretched and springs back to the top.
  box->setText("<p>Short</p>");
  press(300, 200);
  move(300, 140);
  EXPECT_EQ(box->yOverlap(), 0);
  EXPECT_EQ(box->content()->y(), -30);
  release(300, 140);
  settle(box->content());
  EXPECT_EQ(box->content()->y(), 0);
}

}  // namespace
