// The interface layer base, the text widget, the subtitle, the curtain and the skip button.
#include <gtest/gtest.h>

#include "platform/input_events.h"
#include "platform/movie_clip.h"
#include "platform/text_field.h"
#include "player/core/iroom_display.h"
#include "player/model/dialogue.h"
#include "player/ui/curtain.h"
#include "player/ui/skip_button.h"
#include "player/ui/subtitle.h"
#include "player/ui/ui_layer.h"
#include "player/ui/ui_text.h"
#include "ui_rig.h"

namespace vintrel::ui {
namespace {

using testing::Notices;
using testing::Rig;
using V = std::vector<std::string>;

std::shared_ptr<UILayer> hiddenLayer() {
  auto layer = std::make_shared<UILayer>();
  layer->hide(false);
  return layer;
}

TEST(UILayer, NoticesFollowTheOrderTableOnTheManualClock) {
  Rig rig;
  auto layer = hiddenLayer();
  Notices n(*layer);

  // A show with something to tween: "uiShow" now, the completions at its end (1 s = 40 frames).
  layer->show();
  EXPECT_EQ(n.take(), V{"uiShow"});
  rig.frames(1);
  EXPECT_TRUE(layer->visibility());
  rig.frames(37);
  EXPECT_TRUE(n.take().empty());
  EXPECT_LT(layer->alphaValue(), 1);
  rig.frames(3);
  EXPECT_EQ(n.take(), (V{"uiTweenComplete", "uiShowComplete"}));
  EXPECT_EQ(layer->alphaValue(), 1);

  // Nothing to tween: both completions inside the call, before "uiShow", and before `active`
  // is set: a listener of "uiShowComplete" on a hidden layer still reads it as inactive.
  auto fresh = std::make_shared<UILayer>();
  Notices m(*fresh);
  bool activeAtComplete = true;
  auto sub = fresh->subscribe(events::UIEvent::SHOW_COMPLETE, [&](platform::Event&) { activeAtComplete = fresh->active(); });
  EXPECT_FALSE(fresh->visibility());
  fresh->show();
  EXPECT_EQ(m.take(), (V{"uiTweenComplete", "uiShowComplete", "uiShow"}));
  EXPECT_FALSE(activeAtComplete);
  EXPECT_TRUE(fresh->active());
  EXPECT_TRUE(fresh->visibility());

  // A hide cut short by hide(false): only "uiHide", and the cut tween is silent.
  layer->hide();
  rig.frames(10);
  layer->hide(false);
  EXPECT_EQ(n.take(), (V{"uiHide", "uiHide"}));
  rig.frames(60);
  EXPECT_TRUE(n.take().empty());
  EXPECT_FALSE(layer->visibility());

  // showSeconds 0: attached at once with the three notices.
  layer->setShowSeconds(0);
  layer->show();
  EXPECT_EQ(n.take(), (V{"uiTweenComplete", "uiShowComplete", "uiShow"}));
  EXPECT_TRUE(layer->visibility());
  layer->setShowSeconds(1);

  // A tween ending between 0 and 1 sends "uiTweenComplete" only.
  layer->tweenTo(0.5);
  rig.frames(30);
  EXPECT_EQ(n.take(), V{"uiTweenComplete"});
  EXPECT_EQ(layer->alphaValue(), 0.5);
  EXPECT_TRUE(layer->active());
}

TEST(UILayer, DurationsFollowTheDistanceLeft) {
  Rig rig;
  auto layer = hiddenLayer();
  Notices n(*layer);
  // Half-way: half the time (0.5 s = 20 frames).
  layer->setAlphaValue(0.5);
  layer->show();
  n.take();
  rig.frames(18);
  EXPECT_TRUE(n.take().empty());
  rig.frames(3);
  EXPECT_EQ(n.take(), (V{"uiTweenComplete", "uiShowComplete"}));

  // tweenTo(1.7, 2) at 1: the target clamps to 1, so a full 2-second tween from 1 to 1.
  layer->tweenTo(1.7, 2);
  rig.frames(78);
  EXPECT_TRUE(n.take().empty());
  rig.frames(3);
  EXPECT_EQ(n.take(), (V{"uiTweenComplete", "uiShowComplete"}));
  EXPECT_EQ(layer->alphaValue(), 1);

  // No time: stored unclamped, attached, completed in the call.
  layer->hide(false);
  n.take();
  layer->tweenTo(3, 0);
  EXPECT_EQ(layer->alphaValue(), 3);
  EXPECT_TRUE(layer->visibility());
  EXPECT_EQ(n.take(), V{"uiTweenComplete"});

  // A negative value neither attaches nor detaches.
  layer->setAlphaValue(-1);
  EXPECT_TRUE(layer->visibility());
  layer->setAlphaValue(0);
  EXPECT_FALSE(layer->visibility());
}

TEST(UILayer, ToggleFollowsActiveAndTheTweenTypeTakesTwoValues) {
  Rig rig;
  auto layer = hiddenLayer();
  layer->show(false);
  layer->hide();  // still running, display still attached
  rig.frames(5);
  EXPECT_TRUE(layer->visibility());
  EXPECT_FALSE(layer->active());
  layer->toggle();  // shows again
  EXPECT_TRUE(layer->active());
  rig.frames(50);
  EXPECT_EQ(layer->alphaValue(), 1);

  layer->setTweenType("spin");
  EXPECT_EQ(layer->tweenType(), "alpha");
  layer->setTweenType("scale");
  layer->hide(false);
  EXPECT_EQ(layer->scaleValue(), 0);
  EXPECT_EQ(layer->alphaValue(), 1);
  EXPECT_FALSE(layer->visibility());
  layer->setTweenType("alpha?");
  EXPECT_EQ(layer->tweenType(), "scale");
}

TEST(UILayer, TheRectChildGivesTheBoxAsItWillStandAndIsRemoved) {
  auto part = platform::Sprite::create();
  part->setPosition(500, 300);
  auto rect = platform::Shape::create();
  rect->setName("_rect");
  rect->setPosition(10, 20);
  rect->graphics().beginFill(0);
  rect->graphics().drawRect(0, 0, 100, 50);
  rect->graphics().endFill();
  part->addChild(rect);
  UILayer layer(part);
  EXPECT_EQ(layer.boundingBox(), (platform::Rect{510, 320, 100, 50}));
  EXPECT_EQ(part->getChildByName("_rect"), nullptr);

  // Without one, the display's own bounds in the same space.
  auto plain = platform::Sprite::create();
  plain->setPosition(5, 6);
  plain->graphics().beginFill(0);
  plain->graphics().drawRect(0, 0, 20, 10);
  plain->graphics().endFill();
  UILayer other(plain);
  EXPECT_EQ(other.boundingBox(), (platform::Rect{5, 6, 20, 10}));
}

TEST(UIText, TextGoesToBothFieldsColourToTheMainOne) {
  auto main = platform::TextField::create();
  auto shadow = platform::TextField::create();
  main->setText("old");
  main->setFilters({platform::GlowFilter{}});
  shadow->setTextColor(0x000000);
  auto text = std::make_shared<UIText>(main, shadow);
  EXPECT_EQ(main->text(), "");
  EXPECT_TRUE(main->filters().empty());
  EXPECT_EQ(text->filters().size(), 1u);
  ASSERT_EQ(text->numChildren(), 2);
  EXPECT_EQ(text->getChildAt(0), shadow);
  text->setText("hola");
  EXPECT_EQ(shadow->text(), "hola");
  text->setTextColor(0xFFFF00);
  EXPECT_EQ(main->textColor(), 0xFFFF00u);
  EXPECT_EQ(shadow->textColor(), 0x000000u);
  EXPECT_FALSE(text->mouseEnabled());
}

// A room on screen with one layer of fixed bounds.
class FixedLayer : public core::IRoomLayerDisplay {
 public:
  explicit FixedLayer(platform::Rect r) : rect_(r), shape_(platform::Shape::create()) {}
  platform::EventDispatcher& dispatcher() override { return *shape_; }
  platform::DisplayObject& displayObject() override { return *shape_; }
  std::shared_ptr<model::RoomLayer> model() const override { return nullptr; }
  std::shared_ptr<platform::MovieClip> image() const override { return nullptr; }
  platform::Point position() const override { return {rect_.x, rect_.y}; }
  void setPosition(const platform::Point&) override {}
  std::string floatBehind() const override { return ""; }
  void setFloatBehind(const std::string&) override {}
  int frameOffset() const override { return 0; }
  void setFrameOffset(int) override {}
  bool invertTurn() const override { return false; }
  void setInvertTurn(bool) override {}
  bool visible() const override { return true; }
  void setVisible(bool) override {}
  platform::Rect getRect(const platform::DisplayObject*) const override { return rect_; }
  void setImageFrame(const std::string&, int) override {}
  void cacheDisplay() override {}
  platform::Rect rect_;

 private:
  std::shared_ptr<platform::Shape> shape_;
};

class FixedRoom : public core::IRoomDisplay {
 public:
  platform::EventDispatcher& dispatcher() override { return dispatcher_; }
  bool mouseChildren() const override { return true; }
  void setMouseChildren(bool) override {}
  core::IRoomScroll* scroll() const override { return nullptr; }
  core::IRoomLayerDisplay* getLayer(const std::string& id) const override { return id == "corbisk" ? layer.get() : nullptr; }
  core::IPuppetDisplay* getPuppet(const std::string&) const override { return nullptr; }
  std::shared_ptr<FixedLayer> layer = std::make_shared<FixedLayer>(platform::Rect{600, 300, 80, 200});

 private:
  platform::EventDispatcher dispatcher_;
};

std::shared_ptr<model::Dialogue> line(const std::string& text, const std::string& puppet = "corbisk") {
  auto d = model::Dialogue::make(puppet, "", "", {}, 0x00FF00);
  d->parseSubtitle(text);
  return d;
}

TEST(Subtitle, ALineSitsAboveItsSpeakerInsideThePadding) {
  Rig rig;
  auto room = std::make_shared<FixedRoom>();
  rig.registry->setRoom(room);
  // The fields as the interface file places them: 800 pixels wide.
  auto field = platform::TextField::create();
  field->setSize(800, 140);
  field->setMultiline(true);
  field->setWordWrap(true);
  platform::TextFormat format;
  format.size = 24;
  field->setDefaultTextFormat(format);
  auto owned = std::make_shared<Subtitle>(field, platform::TextField::create());
  rig.root->addChild(owned);
  Subtitle* subtitle = owned.get();
  ASSERT_EQ(subtitle->padding(), 10);
  ASSERT_EQ(subtitle->overhead(), 15);

  subtitle->setDisplay(*line("Hola"));
  const auto& text = subtitle->text();
  const int h = text->textBoxHeight();
  const int halfW = text->textWidth() / 2;
  EXPECT_GT(h, 0);
  EXPECT_EQ(subtitle->x(), 640);
  EXPECT_EQ(subtitle->y(), 300 - 15 - h);
  EXPECT_EQ(text->textColor(), 0x00FF00u);  // no layer state here: the line's colour
  // A one-line text shrinks to itself and stays centred on the origin.
  EXPECT_EQ(text->textField()->numLines(), 1);
  EXPECT_LT(text->textField()->width(), text->baseWidth());
  EXPECT_NEAR(text->textField()->x() + text->textField()->width() / 2, 0, 1);

  // Near the left edge, the right edge and the top.
  room->layer->rect_ = {0, 300, 10, 100};
  subtitle->setDisplay(*line("Hola"));
  EXPECT_EQ(subtitle->x(), halfW + 10);
  room->layer->rect_ = {1270, 300, 10, 100};
  subtitle->setDisplay(*line("Hola"));
  EXPECT_EQ(subtitle->x(), 1280 - halfW - 10);
  room->layer->rect_ = {600, 5, 80, 100};
  subtitle->setDisplay(*line("Hola"));
  EXPECT_EQ(subtitle->y(), 10);

  // A plotted line puts the subtitle's bottom at its point.
  auto plotted = line("Hola");
  plotted->parsePosition("100,700");
  subtitle->setDisplay(*plotted);
  EXPECT_EQ(subtitle->y(), 700 - h);
  EXPECT_EQ(subtitle->x(), std::max(100, halfW + 10));

  // Without a speaker on screen: the centre of the design area.
  subtitle->setDisplay(*line("Hola", "nadie"));
  EXPECT_EQ(subtitle->x(), 640);
  EXPECT_EQ(subtitle->y(), 376);

  // A long line wraps at the base width + 10 and, wider than the room left, keeps the left bound.
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "palabra ";
  subtitle->setDisplay(*line(longText));
  EXPECT_GT(text->textField()->numLines(), 1);
  EXPECT_EQ(static_cast<int>(text->textField()->width()), text->baseWidth() + 10);
}

TEST(Subtitle, TheNextLineReplacesTheFirstAtOnceAndFadesIn) {
  Rig rig;
  auto* subtitle = dynamic_cast<Subtitle*>(rig.registry->subtitle());
  Notices n(*subtitle);
  subtitle->setDisplay(*line("uno"));
  rig.frames(40);
  EXPECT_EQ(subtitle->alphaValue(), 1);
  n.take();
  subtitle->setDisplay(*line("dos"));
  EXPECT_EQ(n.take(), (V{"uiHide", "uiShow"}));
  EXPECT_EQ(subtitle->alphaValue(), 0);
  EXPECT_TRUE(subtitle->visibility() == false || subtitle->alphaValue() == 0);
  rig.frames(40);
  EXPECT_EQ(subtitle->alphaValue(), 1);
  subtitle->clearDisplay();
  rig.frames(40);
  EXPECT_FALSE(subtitle->visibility());
}

TEST(Curtain, OpaqueFromTheStartItSwallowsPressesUntilItIsGone) {
  Rig rig;
  auto* curtain = dynamic_cast<Curtain*>(rig.registry->curtain());
  ASSERT_NE(curtain, nullptr);
  EXPECT_EQ(curtain->alpha(), 1);
  EXPECT_TRUE(curtain->visibility());
  EXPECT_TRUE(curtain->display()->cacheAsBitmap());
  // A press on the design area hits the curtain, not what lies beneath.
  auto beneath = platform::Sprite::create();
  beneath->graphics().beginFill(0xFF0000);
  beneath->graphics().drawRect(0, 0, 1280, 752);
  beneath->graphics().endFill();
  rig.root->addChildAt(beneath, 0);
  EXPECT_EQ(rig.stage->hitTarget(300, 300), curtain->display().get());

  Notices n(*curtain);
  curtain->tweenTo(0, 1);
  rig.frames(38);
  EXPECT_TRUE(n.take().empty());
  EXPECT_GT(curtain->alpha(), 0);
  rig.frames(3);
  EXPECT_EQ(n.take(), (V{"uiTweenComplete", "uiHideComplete"}));
  EXPECT_FALSE(curtain->visibility());
  EXPECT_EQ(rig.stage->hitTarget(300, 300), beneath.get());

  // show(false) stops a fade and makes it opaque at once; white at once.
  curtain->tweenTo(1, 1);
  rig.frames(5);
  curtain->show(false);
  EXPECT_EQ(curtain->alpha(), 1);
  curtain->setFillColor(0xFFFFFF);
  EXPECT_EQ(curtain->fillColor(), 0xFFFFFFu);
}

TEST(SkipButton, APressOnItsShapeSkipsAndDisablingRestoresTheGate) {
  Rig rig;
  auto* skip = dynamic_cast<SkipButton*>(rig.registry->skip());
  ASSERT_NE(skip, nullptr);
  auto* cursor = rig.registry->cursor();
  // Give the button a drawn shape: a 100 x 40 box at (1000, 20).
  auto art = skip->display();
  art->setPosition(1000, 20);
  art->graphics().beginFill(0x333333);
  art->graphics().drawRect(0, 0, 100, 40);
  art->graphics().endFill();

  skip->setEnabled(true);
  skip->setEnabled(true);
  EXPECT_TRUE(skip->enabled());
  EXPECT_FALSE(rig.root->mouseChildren());
  EXPECT_TRUE(cursor->systemWait());
  rig.frames(40);
  EXPECT_TRUE(skip->visibility());

  // The press test is on the drawn shape.
  EXPECT_TRUE(skip->hitTestPoint(1050, 40, true));
  EXPECT_FALSE(skip->hitTestPoint(500, 400, true));

  // A script turns the gate on meanwhile; disabling still leaves it on.
  rig.root->setMouseChildren(false);
  skip->setEnabled(false);
  EXPECT_TRUE(rig.root->mouseChildren());
  EXPECT_FALSE(cursor->systemWait());
  rig.frames(40);
  EXPECT_FALSE(skip->visibility());
}

}  // namespace
}  // namespace vintrel::ui
