// The menu file's control symbols with the kit's behaviours, driven by pointer input.
#include "events/vintrel_menu_event.h"
#include "menu/controls/menu_controls.h"
#include "menu/ui/menu_background.h"
#include "menu_fixture.h"

using namespace vintrel;
using namespace vintrel::menu;
using vintrel::testing::Counter;
using vintrel::testing::MenuKit;

namespace {

// Adds to the menu kit a way to aim the pointer at a slider by value instead of by pixels.
struct Controls : MenuKit {
  // The stage point at a fraction of a slider's range, on the range's middle line.
  platform::Point onRange(const SliderControl& s, double p) {
    // The range's x and width are in the slider's own coordinates, so the slider does the
    // conversion to the stage. A fraction outside 0 to 1 gives a point past the end of the range:
    // 1.4 lies 0.4 of its width beyond the right end.
    auto range = s.getChildByName("uiSliderRange");
    return s.localToGlobal({range->x() + range->width() * p, range->y() + range->height() / 2});
  }
};

// Each case drags from the middle of the range to a target, lets one frame pass, then releases
// elsewhere. The value changes during the drag, but the change event is sent once, at the release.
TEST_F(Controls, SliderSnapsNearTheQuartersAndClampsPastTheEnds) {
  auto slider = place<SliderControl>("SliderArt", 100, 100);
  ASSERT_TRUE(slider);
  Counter changes(*slider, "change");
  auto range = slider->getChildByName("uiSliderRange");
  auto tip = slider->getChildByName("uiSliderTip");
  double half = tip->width() / 2;
  // 0.52 is 0.02 from a half and snaps, while 0.78 is 0.03 from three quarters and stays, so the
  // snapping distance lies between the two. The last two cases aim past the ends and are held to 1
  // and 0.
  struct Case {
    double at, value;
  } cases[] = {{0.52, 0.5}, {0.54, 0.54}, {0.26, 0.25}, {0.78, 0.78}, {1.4, 1}, {-0.5, 0}};
  int sent = 0;
  for (const auto& c : cases) {
    // Every drag begins at the middle, inside the range, because a press elsewhere might not start
    // following. Only the move goes to the case's target.
    auto start = onRange(*slider, 0.5);
    press(start.x, start.y);
    auto to = onRange(*slider, c.at);
    move(to.x, to.y);
    // The slider takes up the pointer's place on a frame, so the value is read only after one has
    // passed.
    frames(1);
    EXPECT_NEAR(slider->percent(), c.value, 1e-9) << c.at;
    EXPECT_EQ(changes.count, sent) << "nothing is sent while following";
    release(to.x + 500, to.y + 300);  // anywhere on the stage
    EXPECT_EQ(changes.count, ++sent);
    EXPECT_FALSE(slider->following());
    // The knob's centre stays half a knob inside the range.
    EXPECT_GE(tip->x(), range->x() + half - 1e-9);
    EXPECT_LE(tip->x(), range->x() + range->width() - half + 1e-9);
  }
  // The last case left the value at 0, so the knob rests at its left limit, half its width inside
  // the range.
  EXPECT_DOUBLE_EQ(tip->x(), range->x() + half);
  frames(2);
  EXPECT_EQ(changes.count, sent) << "idle after the release";
}

// With no frame between press and release, the pointer's place at 0.9 is never taken up: the value
// stays 0.3, yet the release still sends its change event.
TEST_F(Controls, SliderReleasedBeforeTheNextFrameKeepsItsValueAndStillReports) {
  auto slider = place<SliderControl>("SliderArt", 100, 100);
  Counter changes(*slider, "change");
  slider->setPercent(0.3);
  auto p = onRange(*slider, 0.9);
  press(p.x, p.y);
  release(p.x, p.y);
  EXPECT_DOUBLE_EQ(slider->percent(), 0.3);
  EXPECT_EQ(changes.count, 1);
  slider->setPercent(1.7);
  EXPECT_EQ(slider->percent(), 1);
  slider->setPercent(-0.2);
  EXPECT_EQ(slider->percent(), 0);
  // NaN fails every ordered comparison, so a clamp written with plain comparisons could let it
  // through. The slider must still read 0.
  slider->setPercent(std::nan(""));
  EXPECT_EQ(slider->percent(), 0);
  EXPECT_EQ(changes.count, 1) << "setting the value sends nothing";
  // The label and the knob are outside the hit area: a press there does not start following.
  auto label = slider->localToGlobal({5, 15});
  press(label.x, label.y);
  EXPECT_FALSE(slider->following());
  release(label.x, label.y);
  EXPECT_EQ(changes.count, 1);
}

// An option is added as a label and a value. The first one added becomes the selection, and its
// label "off" is shown in capitals.
TEST_F(Controls, PickerUpperCasesAddedLabelsAndWrapsAtThePress) {
  auto picker = place<PickerControl>("PickerArt", 100, 300);
  ASSERT_TRUE(picker);
  auto valueText = std::dynamic_pointer_cast<platform::TextField>(picker->getChildByName("uiValueText"));
  Counter changes(*picker, "change");
  picker->addOption("off", "OFF");
  EXPECT_EQ(picker->selectedIndex(), 0);
  EXPECT_EQ(valueText->text(), "OFF");
  picker->addOption("Center", "CENTER");
  picker->addOption("FULL", "FULL");
  picker->setValue("FULL");
  EXPECT_EQ(valueText->text(), "FULL");
  // FULL is the last of three options, so the press wraps round to the first. Value, text and
  // event are all checked before the release, which shows that the picker acts at the press.
  auto hit = picker->localToGlobal({350, 18});
  press(hit.x, hit.y);
  EXPECT_EQ(picker->value(), "OFF");
  EXPECT_EQ(valueText->text(), "OFF");
  EXPECT_EQ(changes.count, 1);
  release(hit.x, hit.y);
  press(hit.x, hit.y);
  EXPECT_EQ(valueText->text(), "CENTER");
  // An unknown value selects the first option instead of keeping the current one, which was
  // CENTER.
  picker->setValue("nope");
  EXPECT_EQ(picker->value(), "OFF");
  // 3 is one past the last index. Indexes out of range on either side end at the first option.
  for (int bad : {-1, 3, 99}) {
    picker->setIndex(bad);
    EXPECT_EQ(picker->selectedIndex(), 0) << bad;
  }
  picker->setIndex(2);
  // Labels are replaced by position and, unlike added ones, keep their case: "Apagado" stays as
  // written. The values and the selection are left alone.
  picker->swapLabels({"Apagado", "Centro"});  // fewer labels: the third keeps its own
  EXPECT_EQ(picker->optionLabels(), (std::vector<std::string>{"Apagado", "Centro", "FULL"}));
  EXPECT_EQ(valueText->text(), "FULL");
  // The shown text follows a swap at once, here to the third label, and the surplus fourth adds no
  // option.
  picker->swapLabels({"a", "b", "c", "d"});
  EXPECT_EQ(valueText->text(), "c");
  EXPECT_EQ(picker->optionLabels().size(), 3u);
  // Over and out switch its two frames; a press does not.
  move(hit.x, hit.y);
  EXPECT_EQ(picker->currentFrame(), 2);
  move(5, 5);
  EXPECT_EQ(picker->currentFrame(), 1);
}

// With no options there is no next index to step to: a remainder by the option count would divide
// by zero. The index stays at -1 and the value is empty, but the press still sends its event.
TEST_F(Controls, PickerWithoutOptionsReadsEmptyAndStillReports) {
  auto picker = place<PickerControl>("PickerArt", 100, 300);
  Counter changes(*picker, "change");
  auto hit = picker->localToGlobal({350, 18});
  press(hit.x, hit.y);
  EXPECT_EQ(picker->value(), "");
  EXPECT_EQ(picker->selectedIndex(), -1);
  EXPECT_EQ(changes.count, 1);
}

// The frame depends on both hovering and selection: 1 is neither, 2 is hovered, 4 is selected
// while hovered.
TEST_F(Controls, TogglePressedWhileHoveredShowsFrameFour) {
  auto toggle = place<ToggleControl>("ToggleArt", 100, 200);
  ASSERT_TRUE(toggle);
  Counter changes(*toggle, "change");
  auto hit = toggle->localToGlobal({10, 18});
  move(hit.x, hit.y);
  EXPECT_EQ(toggle->currentFrame(), 2);
  press(hit.x, hit.y);
  EXPECT_TRUE(toggle->selected());
  EXPECT_EQ(toggle->currentFrame(), 4);
  EXPECT_EQ(changes.count, 1);
  release(hit.x, hit.y);
  EXPECT_EQ(changes.count, 1) << "the toggle acts at the press";
  // Setting the state from code keeps the hover, so the frame goes to 2 and not to 1, and no
  // change event is sent.
  toggle->setSelected(false);
  EXPECT_EQ(toggle->currentFrame(), 2);
  EXPECT_EQ(changes.count, 1);
  move(5, 5);
  EXPECT_EQ(toggle->currentFrame(), 1);
  EXPECT_FALSE(toggle->getChildByName("uiHitArea")->visible());
}

TEST_F(Controls, ButtonLooksAndMenuEventsFollowThePointerWhileEnabled) {
  // The button gets a parent of its own so that events counted on the screen prove that they
  // bubble, and so that the whole screen can later be taken off the stage.
  auto screen = platform::Sprite::create();
  stage().addChild(screen);
  auto clip = space->newClip("ButtonArt");
  auto button = std::dynamic_pointer_cast<ButtonControl>(clip);
  // The cast succeeds only if the symbol ButtonArt is made as a ButtonControl.
  ASSERT_TRUE(button);
  button->setPosition(200, 100);
  screen->addChild(button);
  Counter overs(*screen, events::VintrelMenuEvent::MENU_OVER);
  Counter outs(*screen, events::VintrelMenuEvent::MENU_OUT);
  Counter clicks(*button, platform::MouseEvent::CLICK);
  button->setLabel("New Game");
  EXPECT_EQ(button->label(), "New Game");
  EXPECT_EQ(button->currentFrame(), ButtonControl::OUT);

  move(300, 120);
  EXPECT_EQ(button->currentFrame(), ButtonControl::OVER);
  EXPECT_EQ(overs.count, 1) << "the menu event bubbles to the screen";
  press(300, 120);
  EXPECT_EQ(button->currentFrame(), ButtonControl::DOWN);
  release(300, 120);
  EXPECT_EQ(button->currentFrame(), ButtonControl::OVER);
  EXPECT_EQ(overs.count, 2) << "a release over the button sends another";
  EXPECT_EQ(clicks.count, 1);

  button->setMouseEnabled(false);
  EXPECT_EQ(button->currentFrame(), ButtonControl::DISABLED);
  // The pointer leaves, returns and clicks while the button is disabled. None of it may change the
  // frame or the counts.
  move(20, 20);
  move(300, 120);
  press(300, 120);
  release(300, 120);
  EXPECT_EQ(button->currentFrame(), ButtonControl::DISABLED);
  EXPECT_EQ(overs.count, 2);
  EXPECT_EQ(outs.count, 0);
  EXPECT_EQ(clicks.count, 1) << "a disabled button is never clicked";
  button->setMouseEnabled(true);
  // Enabling restores the hovered look without sending an event: the count of overs is still 2
  // until the next move makes it 3.
  EXPECT_EQ(button->currentFrame(), ButtonControl::OVER) << "hovered as last seen while enabled";
  move(301, 121);
  EXPECT_EQ(overs.count, 3);
  move(20, 20);
  EXPECT_EQ(button->currentFrame(), ButtonControl::OUT);
  EXPECT_EQ(outs.count, 1);

  // Its screen taken away while it is hovered (the pointer then goes on elsewhere): it comes back
  // unhovered, and hovers again when the pointer next moves over it.
  move(300, 120);
  EXPECT_EQ(button->currentFrame(), ButtonControl::OVER);
  // The local pointer keeps the screen alive while it is off the stage. The pointer's move away
  // then happens where the button cannot see it, so the hover must not outlast the removal.
  stage().removeChild(screen.get());
  move(20, 20);
  stage().addChild(screen);
  EXPECT_EQ(button->currentFrame(), ButtonControl::OUT);
  EXPECT_EQ(outs.count, 1) << "the screen change sends the menu's out event, not the button";
  move(301, 120);
  EXPECT_EQ(button->currentFrame(), ButtonControl::OVER);
}

// The language buttons share the button's frames and its disabled state, which wins over hovering.
// A header only shows its label and must not catch the pointer.
TEST_F(Controls, LanguageButtonsAreButtonsAndHeadersLetPressesThrough) {
  auto es = place<LanguageESControl>("LanguageESArt", 100, 100);
  auto en = place<LanguageENControl>("LanguageENArt", 300, 100);
  ASSERT_TRUE(es && en);
  EXPECT_EQ(es->totalFrames(), 4);
  move(150, 130);
  EXPECT_EQ(es->currentFrame(), ButtonControl::OVER);
  es->setMouseEnabled(false);
  EXPECT_EQ(es->currentFrame(), ButtonControl::DISABLED);

  // A filled sprite as large as the design area goes in at index 0, beneath everything else. A
  // press on the header can be counted here only if the header lets it pass.
  auto beneath = platform::Sprite::create();
  beneath->graphics().beginFill(0x333333);
  beneath->graphics().drawRect(0, 0, 1280, 752);
  stage().addChildAt(beneath, 0);
  Counter presses(*beneath, platform::MouseEvent::MOUSE_DOWN);
  auto header = place<HeaderControl>("HeaderArt", 640, 400);
  ASSERT_TRUE(header);
  header->setLabel("Load Game");
  EXPECT_EQ(header->label(), "Load Game");
  press(640, 415);
  EXPECT_EQ(presses.count, 1);
}

}  // namespace

namespace {

TEST_F(Controls, TheBackgroundWiresItsLinksOnItsFirstFrameAndOpensNothingHeadless) {
  auto bg = place<menu::Fondo_2>("Fondo_2");
  ASSERT_TRUE(bg);
  // The links are wired on the background's first frame, so a click before this one would find
  // nothing listening.
  frames(1);
  platform::TraceCapture trace;
  auto link = bg->getChildByName("link_1");
  ASSERT_TRUE(link);
  auto at = link->localToGlobal({24, 24});
  press(at.x, at.y);
  release(at.x, at.y);
  // What it opens depends on the settings of the run (covered below); the press is wired.
  EXPECT_TRUE(trace.containsSubstring("[Fondo_2] link 1: ")) << "the click reaches the link";
  trace.clear();
  // The index counts from 0 in a comma-separated list, and the blank after the comma is not part
  // of the address. An index past the end finds no address, and schemes other than https are
  // refused, with the refused address named in the message.
  struct Case {
    int index;
    const char* links;
    const char* line;
  } cases[] = {
      {0, "https://a.example/one, https://b.example/two", "[Fondo_2] link 0: headless, \"https://a.example/one\" not opened."},
      {1, "https://a.example/one, https://b.example/two", "[Fondo_2] link 1: headless, \"https://b.example/two\" not opened."},
      {2, "https://a.example/one", "[Fondo_2] link 2: no address in \"menuLinks\"; nothing opened."},
      {0, "http://a.example/", "[Fondo_2] link 0: only https addresses are opened; \"http://a.example/\" refused."},
      {0, "file:///etc/passwd", "[Fondo_2] link 0: only https addresses are opened; \"file:///etc/passwd\" refused."},
  };
  for (const auto& c : cases) {
    trace.clear();
    // The list is passed in directly, so these cases do not depend on the settings of the run. The
    // trace is cleared before each call, so a matching line can come only from the case at hand.
    menu::Fondo_2::openLink(c.index, c.links);
    EXPECT_TRUE(trace.contains(c.line)) << c.links;
  }
}

}  // namespace
