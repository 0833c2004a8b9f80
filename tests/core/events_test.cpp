// The event vocabulary: every type string of the engine's event classes, and the payloads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "events/vintrel_event.h"
#include "events/vintrel_menu_event.h"
#include "platform/display.h"
#include "player/events/controller_event.h"
#include "player/events/display_event.h"
#include "player/events/puppet_event.h"
#include "player/events/room_event.h"
#include "player/events/scroll_event.h"
#include "player/events/startup_event.h"
#include "player/events/ui_event.h"

using namespace vintrel;
using namespace vintrel::events;

// Guards the strings themselves. Code that listens by the literal text would go deaf without a
// compile error if one of them changed.
TEST(EventTypes, EveryConstantHasItsTypeString) {
  struct Case {
    const char* constant;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {DisplayEvent::DISPLAY_READY, "displayReady"},
      {DisplayEvent::ROOM_DISPLAY_READY, "roomDisplayReady"},
      {VintrelEvent::SCRIPT, "vintrelScript"},
      {VintrelEvent::ANIMATION_COMPLETE, "vintrelAnimComplete"},
      {VintrelEvent::ANIMATION_BREAK, "vintrelAnimBreak"},
      {VintrelEvent::ADD_TIMELINE, "vintrelAddTimeline"},
      {VintrelEvent::REMOVE_TIMELINE, "vintrelRemoveTimeline"},
      {VintrelEvent::DIALOGUE_COMPLETE, "vintrelDialogueComplete"},
      {VintrelEvent::ROOM_CHANGE, "vintrelRoomChange"},
      {VintrelEvent::TREE_ENTER, "vintrelTreeEnter"},
      {VintrelEvent::TREE_EXIT, "vintrelTreeExit"},
      {VintrelEvent::INVENTORY_SHOW, "vintrelInventoryShow"},
      {VintrelEvent::INVENTORY_HIDE, "vintrelInventoryHide"},
      {VintrelEvent::SEQUENCE_START, "vintrelSequenceStart"},
      {VintrelEvent::SEQUENCE_END, "vintrelSequenceEnd"},
      {ControllerEvent::COMMAND_COMPLETE, "commandComplete"},
      {UIEvent::SHOW, "uiShow"},
      {UIEvent::HIDE, "uiHide"},
      {UIEvent::TWEEN_COMPLETE, "uiTweenComplete"},
      {UIEvent::SHOW_COMPLETE, "uiShowComplete"},
      {UIEvent::HIDE_COMPLETE, "uiHideComplete"},
      {ScrollEvent::SCROLL, "roomScroll"},
      {RoomEvent::RESTACK_LAYERS, "restackLayers"},
      {PuppetEvent::TWEEN_COMPLETE, "puppetTweenComplete"},
      {VintrelMenuEvent::LOAD_COMPLETE, "vintrelLoadComplete"},
      {VintrelMenuEvent::SAVE_COMPLETE, "vintrelSaveComplete"},
      {VintrelMenuEvent::CLEAR_COMPLETE, "vintrelClearComplete"},
      {VintrelMenuEvent::MENU_OVER, "vintrelMenuOver"},
      {VintrelMenuEvent::MENU_OUT, "vintrelMenuOut"},
  };
  // Wrapping one side in std::string compares characters; two const char pointers would be
  // compared by address.
  for (const auto& c : cases) EXPECT_EQ(std::string(c.constant), c.expected);
}

// Copies are examined through the base event, so these checks also prove that clone() keeps the
// concrete class and does not cut it down to a plain event.
TEST(EventTypes, PlainClassesStoreTheirArgumentsAndCloneThem) {
  DisplayEvent d(DisplayEvent::DISPLAY_READY);
  EXPECT_FALSE(d.bubbles());
  EXPECT_FALSE(d.cancelable());
  // The second argument is bubbles and the third cancelable; both are false when left out.
  RoomEvent r(RoomEvent::RESTACK_LAYERS, true);
  EXPECT_TRUE(r.bubbles());
  auto copy = r.clone();
  EXPECT_EQ(copy->type(), "restackLayers");
  EXPECT_TRUE(copy->bubbles());
  EXPECT_NE(copy->as<RoomEvent>(), nullptr);
  UIEvent u(UIEvent::SHOW, false, true);
  EXPECT_TRUE(u.clone()->cancelable());
  VintrelMenuEvent m(VintrelMenuEvent::LOAD_COMPLETE);
  EXPECT_FALSE(m.bubbles());
  // The reason comes before the step. Swapping two strings would compile quietly, so each is read
  // back from the clone by name.
  StartupEvent s(StartupEvent::FAILED, "xml/global.xml could not be read", "model");
  auto sc = s.clone();
  ASSERT_NE(sc->as<StartupEvent>(), nullptr);
  EXPECT_EQ(sc->as<StartupEvent>()->reason(), "xml/global.xml could not be read");
  EXPECT_EQ(sc->as<StartupEvent>()->step(), "model");
}

// Bubbling is not a constructor choice for this class: the arguments after the type are the script
// and the branch flag, which is true when omitted.
TEST(VintrelEvent, AlwaysBubblesAndRunsAsBranchUnlessToldOtherwise) {
  auto doc = platform::parseMarkupRoot("<script><cache x=\"1\"/></script>");
  VintrelEvent announce(VintrelEvent::ANIMATION_COMPLETE);
  EXPECT_TRUE(announce.bubbles());
  EXPECT_FALSE(announce.cancelable());
  EXPECT_FALSE(announce.hasScript());
  EXPECT_TRUE(announce.branchProcess());

  // Passing false is the one way shown here to turn branch processing off, and the clone has to
  // carry that choice along with the script.
  VintrelEvent trunk(VintrelEvent::SCRIPT, doc, false);
  EXPECT_TRUE(trunk.hasScript());
  EXPECT_FALSE(trunk.branchProcess());
  auto copy = trunk.clone();
  auto* ve = copy->as<VintrelEvent>();
  ASSERT_NE(ve, nullptr);
  EXPECT_TRUE(ve->bubbles());
  EXPECT_EQ(ve->script().node, doc.node);  // the same element, not a copy
  EXPECT_FALSE(ve->branchProcess());
}

// Three plain sprites are enough, since bubbling follows parents: the event goes from clip through
// mid to top. The target stays the clip that dispatched it, even while the listener on top runs.
TEST(VintrelEvent, ReachesAListenerOnTheStageFromDeepInTheTree) {
  auto top = platform::Sprite::create();
  auto mid = platform::Sprite::create();
  auto clip = platform::Sprite::create();
  top->addChild(mid);
  mid->addChild(clip);
  int heard = 0;
  top->addEventListener(VintrelEvent::SCRIPT, [&](platform::Event& e) {
    ++heard;
    EXPECT_EQ(e.target(), clip.get());
  });
  VintrelEvent e(VintrelEvent::SCRIPT);
  clip->dispatchEvent(e);
  // Counting shows that the listener ran exactly once; the check inside it would pass unnoticed if
  // it never ran.
  EXPECT_EQ(heard, 1);
}

// Each number is truncated before the subtraction, and the order shows: 900 - 752 = 148, while
// 900.5 - 752.99 = 147.51 would truncate to 147. Across, 2048 - 1280 = 768.
TEST(ScrollEvent, GeometryIsTruncatedAndRangesAreTotalLessView) {
  ScrollEvent e({0, 0, 2048.9, 900.5}, {300.7, -12.9, 1280.2, 752.99}, true);
  EXPECT_EQ(e.type(), "roomScroll");
  EXPECT_FALSE(e.bubbles());
  EXPECT_EQ(e.totalWidth(), 2048);
  EXPECT_EQ(e.totalHeight(), 900);
  EXPECT_EQ(e.viewWidth(), 1280);
  EXPECT_EQ(e.viewHeight(), 752);
  EXPECT_EQ(e.rangeX(), 768);
  EXPECT_EQ(e.rangeY(), 148);
  EXPECT_EQ(e.offsetX(), 300);
  EXPECT_EQ(e.offsetY(), -12);  // toward zero
  // The percentage is offset over range and is not clamped, so a view above the room's top gives a
  // negative value.
  EXPECT_DOUBLE_EQ(e.percentX(), 300.0 / 768.0);
  EXPECT_DOUBLE_EQ(e.percentY(), -12.0 / 148.0);
  EXPECT_TRUE(e.cropEnabled());
  platform::Rect r = e.scrollRect();
  // The rectangle is built from the truncated values, so it agrees with the offsets and view sizes
  // above.
  EXPECT_EQ(r, (platform::Rect{300, -12, 1280, 752}));
  r.x = 5;  // a new rectangle at every read
  EXPECT_EQ(e.scrollRect().x, 300);
}

// Percentages divide by the range, so a range of 0 needs its own answer. Without one, 0 / 0 would
// give NaN and 40 / 0 infinity, and both would spread into layer positions.
TEST(ScrollEvent, ZeroRangeGivesPercentZeroSoNothingMoves) {
  // A room no larger than the view.
  ScrollEvent e({0, 0, 1280, 752}, {0, 0, 1280, 752});
  EXPECT_EQ(e.rangeX(), 0);
  EXPECT_EQ(e.rangeY(), 0);
  EXPECT_EQ(e.percentX(), 0);
  EXPECT_EQ(e.percentY(), 0);
  // Cropping is off when the third argument is omitted.
  EXPECT_FALSE(e.cropEnabled());
  // An offset with a zero range (the view moved off a room of the view's size) is still 0.
  ScrollEvent off({0, 0, 1280, 752}, {40, 0, 1280, 752});
  EXPECT_EQ(off.percentX(), 0);
  // Non-finite geometry becomes 0, never undefined behaviour.
  ScrollEvent bad({0, 0, NAN, INFINITY}, {NAN, 0, 10, 10});
  EXPECT_EQ(bad.totalWidth(), 0);
  EXPECT_EQ(bad.totalHeight(), 0);
  EXPECT_EQ(bad.offsetX(), 0);
  // The total width has become 0 against a view of 10, so there is no meaningful percentage; the
  // test asks for a finite one and nothing more.
  EXPECT_TRUE(std::isfinite(bad.percentX()));
  auto copy = e.clone();
  ASSERT_NE(copy->as<ScrollEvent>(), nullptr);
  EXPECT_EQ(copy->as<ScrollEvent>()->viewWidth(), 1280);
}
