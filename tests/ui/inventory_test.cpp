// The inventory bar and its slots on the real display root.
#include <gtest/gtest.h>

#include "platform/trace.h"
#include "player/ui/subtitle.h"
#include "pointer_rig.h"

namespace vintrel::ui::testing {
namespace {

// Lists ids over a half-open range, so things(0, 3) gives "i00,i01,i02" and equal bounds give an
// empty string. The zero below 10 keeps the ids two digits wide, as the expected lists spell them.
std::string things(int from, int to) {
  std::string list;
  for (int i = from; i < to; ++i) {
    if (!list.empty()) list += ",";
    list += "i" + std::string(i < 10 ? "0" : "") + std::to_string(i);
  }
  return list;
}

// The item ids the slots show, "" for an empty slot.
std::vector<std::string> shown(Inventory& inv) {
  std::vector<std::string> ids;
  // The result follows slot order on the current page, so index 1 is the second slot whatever page
  // is open.
  for (const auto& s : inv.slots()) ids.push_back(s->visible() ? s->itemId() : "");
  return ids;
}

TEST(Inventory, SlotPlacesByNumberLaterOnesWinningGapsSkipped) {
  PointerRig r;
  Inventory& inv = r.inventory();
  ASSERT_EQ(inv.numSlots(), 6);
  // The sequence runs by place number and not from left to right: the last slot, at 850, stands
  // between the two before it.
  const double xs[] = {100, 250, 400, 700, 1000, 850};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(inv.slots()[j]->x(), xs[j]) << j;
  // The places are stopped, hidden and inert; the slots sit on top of the part.
  for (const auto& child : inv.display()->children()) {
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    if (child->name().rfind("item_", 0) == 0) {
      EXPECT_FALSE(child->visible()) << child->name();
      EXPECT_FALSE(child->mouseEnabled()) << child->name();
    }
  }
  EXPECT_EQ(shown(inv), (std::vector<std::string>{"cuerda", "gancho", "", "", "", ""}));
  // Slot ids count from zero and run on across pages; on page 0 they equal the slot's index.
  EXPECT_EQ(inv.slots()[0]->slotId, 0);
  EXPECT_EQ(inv.slots()[5]->slotId, 5);
  EXPECT_TRUE(inv.slots()[0]->cacheAsBitmap());
}

TEST(Inventory, Pages) {
  PointerRig r;
  Inventory& inv = r.inventory();
  // Empties the inventory before adding, so n is the exact item count. It asks for no page, so the
  // tests below choose one themselves or check where the clamping leaves it.
  auto fill = [&](int n) { r.run("<script><inventory remove=\"*\"/><inventory add=\"" + things(0, n) + "\"/></script>"); };

  fill(7);
  // Pages count from zero with six slots each: the seventh item has index 6, and 6 / 6 = 1.
  EXPECT_EQ(inv.lastPage(), 1);
  inv.pageNext();
  EXPECT_EQ(inv.page(), 1);
  EXPECT_EQ(shown(inv), (std::vector<std::string>{"i06", "", "", "", "", ""}));
  // The id is page * 6 + index, here 1 * 6 + 0.
  EXPECT_EQ(inv.slots()[0]->slotId, 6);
  EXPECT_TRUE(inv.prevShown());
  EXPECT_FALSE(inv.nextShown());

  fill(12);
  // "_blank" goes to the page of the first free place. Twelve items fill pages 0 and 1 exactly, so
  // that place has index 12 and lies on page 2, past the last item.
  r.run(R"(<script><inventory scrollTo="_blank"/></script>)");
  EXPECT_EQ(inv.page(), 2);
  EXPECT_EQ(shown(inv), std::vector<std::string>(6, ""));
  EXPECT_FALSE(inv.nextShown());

  fill(11);
  // With eleven items the free place is index 11, the last slot of page 1, so no empty page is
  // opened.
  inv.scrollTo("_blank");
  EXPECT_EQ(inv.page(), 1);
  EXPECT_EQ(shown(inv), (std::vector<std::string>{"i06", "i07", "i08", "i09", "i10", ""}));

  fill(20);
  // An item id opens the page that holds it: 19 / 6 is 3 with remainder 1, hence slot 1 below.
  inv.scrollTo("i19");
  EXPECT_EQ(inv.page(), 3);
  EXPECT_EQ(inv.lastPage(), 3);
  EXPECT_EQ(shown(inv)[1], "i19");
  // A page number reads as far as it parses and is clamped to the last page.
  inv.scrollTo("9 pages");
  EXPECT_EQ(inv.page(), 3);
  inv.scrollTo("1");
  EXPECT_EQ(inv.page(), 1);
  // Text that is neither a held item's id nor starts with a number leaves the page as it was.
  inv.scrollTo("nothing here");
  EXPECT_EQ(inv.page(), 1);
  // Removing items past the page clamps it.
  fill(3);
  EXPECT_EQ(inv.page(), 0);
  EXPECT_FALSE(inv.prevShown());
  EXPECT_EQ(shown(inv), (std::vector<std::string>{"i00", "i01", "i02", "", "", ""}));
}

TEST(Inventory, APartWithoutSlotPlacesHasNoSlotsAndNoPages) {
  PointerRig r;
  auto bare = std::make_shared<Inventory>(platform::Sprite::create());
  r.rig().run(R"(<script><game actor="Corbisk"/></script>)");
  EXPECT_EQ(bare->numSlots(), 0);
  // With no slots there is no page size to divide by, so each of these calls has to leave the page
  // at 0.
  bare->scrollTo("_blank");
  bare->scrollTo("cuerda");
  bare->pageNext();
  EXPECT_EQ(bare->page(), 0);
  EXPECT_EQ(bare->lastPage(), 0);
  // The test made this inventory itself, apart from the rig's own, so it also tears it down.
  bare->destroy();
}

TEST(Inventory, APressWithAHeldItemCombinesAtThePress) {
  PointerRig r;
  Cursor& c = r.cursor();
  auto* subtitle = dynamic_cast<Subtitle*>(r.rig().registry().subtitle());
  ASSERT_NE(subtitle, nullptr);
  struct Case {
    const char* held;
    int slot;
    const char* ran;  // after the "item" line
  };
  r.run(R"(<script><inventory add="caja"/></script>)");
  // Both directions of the combination; the held item's default; neither (only the line).
  for (const Case& k : {Case{"cuerda", 1, "combo"}, Case{"gancho", 0, "combo"}, Case{"gancho", 2, "gancho:default"},
                        Case{"caja", 0, "none"}}) {
    // Resetting the variable separates the cases: "none" afterwards means no script wrote to it,
    // and not that an earlier result was left over.
    r.run(R"(<script><cache field="Ran" value="none"/></script>)");
    c.loadItem(k.held);
    const platform::Point at = r.slotCentre(k.slot);
    r.press(at.x, at.y);
    r.frames(1);
    // Every combination gets a line of the response "item", played first.
    EXPECT_EQ(subtitle->text()->text(), "That does not go there.") << k.held << " on " << k.slot;
    r.release(at.x, at.y);
    // The script's result is read only after the line has had its time: 10000 ms is 400 frames of
    // 25 ms.
    r.ms(10000);
    EXPECT_EQ(r.var("Ran"), k.ran) << k.held << " on " << k.slot;
    c.clearItem();
  }
  // The same item as held: nothing.
  r.run(R"(<script><cache field="Ran" value="none"/></script>)");
  // The hook lies in slot 1, so the press below lands on the very item that is held.
  c.loadItem("gancho");
  const platform::Point hook = r.slotCentre(1);
  r.press(hook.x, hook.y);
  r.ms(10000);
  EXPECT_EQ(r.var("Ran"), "none");
}

TEST(Inventory, DragOntoAnotherSlotCombinesButNotOntoItsOwn) {
  PointerRig r;  // the disc: slots drag
  Cursor& c = r.cursor();
  const platform::Point rope = r.slotCentre(0), hook = r.slotCentre(1);
  r.move(rope.x, rope.y);
  r.press(rope.x, rope.y);
  // The press alone puts the item on the pointer; no movement is needed first.
  EXPECT_EQ(c.itemId(), "cuerda");
  EXPECT_TRUE(r.inventory().slots()[0]->dragging());
  r.move(hook.x, hook.y);
  r.release(hook.x, hook.y);
  r.ms(10000);
  EXPECT_EQ(r.var("Ran"), "combo");
  EXPECT_FALSE(c.hasItemTooltip());

  // Out and back into its own slot, released there: nothing.
  r.run(R"(<script><cache field="Ran" value="none"/></script>)");
  r.move(rope.x, rope.y);
  r.press(rope.x, rope.y);
  // This point is off the slot, so the next move is a real return to it.
  r.move(640, 100);
  r.move(rope.x, rope.y);
  r.release(rope.x, rope.y);
  EXPECT_EQ(r.var("Ran"), "none");
  EXPECT_FALSE(c.hasItemTooltip());
}

TEST(Inventory, WithTheBarAVerbRunsOnTheItemAtThePress) {
  PointerRig r("<actionMode>static</actionMode><invenMode>static</invenMode>");
  auto* bar = dynamic_cast<ActionSelectStatic*>(&r.selector());
  ASSERT_NE(bar, nullptr);
  bar->select("action_0");
  EXPECT_EQ(r.context().staticVerb(), "Look at");
  const platform::Point rope = r.slotCentre(0);
  r.click(rope.x, rope.y);
  // No frames run between the click and this check, so the verb's script has to act within the
  // click itself.
  EXPECT_EQ(r.var("Ran"), "cuerda:act0");
  // A verb serves one press. Index -1 means none is chosen, which is why the next press picks the
  // item up.
  EXPECT_EQ(bar->staticActionIndex(), -1);
  EXPECT_EQ(r.context().staticVerb(), "");
  EXPECT_FALSE(r.cursor().hasItemTooltip());
  // No verb: the press picks the item up.
  r.press(rope.x, rope.y);
  EXPECT_EQ(r.cursor().itemId(), "cuerda");
}

TEST(Inventory, SlotContextNamesTheHoveredItem) {
  PointerRig r;
  const platform::Point rope = r.slotCentre(0);
  r.move(rope.x, rope.y);
  // The line shows the item's title, "rope", and not its id, "cuerda".
  EXPECT_EQ(r.context().text(), "rope");
  EXPECT_TRUE(r.cursor().hover());
  r.move(640, 100);
  EXPECT_EQ(r.context().text(), "");
  EXPECT_FALSE(r.cursor().hover());
}

TEST(Inventory, OverAndOutScriptsAndTheDynamicDisplay) {
  PointerRig r("<invenMode>dynamic</invenMode>");
  Inventory& inv = r.inventory();
  EXPECT_TRUE(inv.dynamicDisplay());
  // With dynamic display the bar starts hidden, so the script below has to show it before the
  // pointer can leave it.
  EXPECT_FALSE(inv.active());
  r.run(R"(<script><inventory mouseAction="over"><cache field="Over" add="o"/></inventory>
                   <inventory mouseAction="out"><cache field="Out" add="x"/></inventory>
                   <inventory display="show" tween="0"/></script>)");
  EXPECT_TRUE(inv.active());
  const platform::Point rope = r.slotCentre(0);
  r.move(rope.x, rope.y);  // shown: no over script
  EXPECT_EQ(r.var("Over"), "");
  r.move(rope.x, 100);  // off the bar's shape: the out script, and it hides
  EXPECT_EQ(r.var("Out"), "x");
  EXPECT_FALSE(inv.active());
  r.move(rope.x, rope.y);  // the hide tween still runs: over runs and it shows again
  EXPECT_EQ(r.var("Over"), "o");
  EXPECT_TRUE(inv.active());
}

TEST(Inventory, WithDynamicItemLeavingKeepsItOpenUnlessAnItemIsDragged) {
  PointerRig r("<invenMode>dynamicItem</invenMode>");
  Inventory& inv = r.inventory();
  EXPECT_TRUE(inv.dynamicItem());
  inv.show(false);
  const platform::Point rope = r.slotCentre(0);
  r.move(rope.x, rope.y);
  // Leaving with nothing held keeps the bar open.
  r.move(rope.x, 100);
  EXPECT_TRUE(inv.active());
  r.move(rope.x, rope.y);
  // The press takes the item, so the same move off the bar now hides it.
  r.press(rope.x, rope.y);
  r.move(rope.x, 100);
  EXPECT_FALSE(inv.active());
  r.release(rope.x, 100);
}

}  // namespace
}  // namespace vintrel::ui::testing

namespace vintrel::ui::testing {
namespace {

TEST(Inventory, WithDynamicDisplayAPressInTheRoomHidesItAndOneOnTheBarDoesNot) {
  PointerRig r("<invenMode>dynamic</invenMode>");
  r.run(R"(<script><game room="Sala:Centro"/></script>)");
  // The room is looked up only after a few frames, which give the change of room time to finish.
  r.frames(5);
  ASSERT_NE(r.rig().registry().room(), nullptr);
  Inventory& inv = r.inventory();
  inv.show(false);
  const platform::Point rope = r.slotCentre(0);
  r.press(rope.x, rope.y);
  r.release(rope.x, rope.y);
  // Emptying the pointer makes the next press a plain one in the room, with no held item involved.
  r.cursor().clearItem();
  EXPECT_TRUE(inv.active());
  r.press(900, 200);  // the floor
  // Checked before the release, because the press itself hides the bar.
  EXPECT_FALSE(inv.active());
  r.release(900, 200);
  // Without dynamic display the watch is gone.
  r.run(R"(<script><inventory dynamicDisplay="0"/></script>)");
  r.click(900, 200);
  EXPECT_TRUE(inv.active());
}

}  // namespace
}  // namespace vintrel::ui::testing

namespace vintrel::ui::testing {
namespace {

TEST(Inventory, WithDiaOverItemTheLinesStandAboveTheSlot) {
  PointerRig r;
  r.run(R"(<script><game actor="Otro"/></script>)");  // "glowInv" has diaOverItem
  r.cursor().loadItem("caja");
  const platform::Point rope = r.slotCentre(0);
  r.press(rope.x, rope.y);
  r.frames(20);
  auto* subtitle = dynamic_cast<Subtitle*>(r.rig().registry().subtitle());
  ASSERT_NE(subtitle, nullptr);
  ASSERT_EQ(subtitle->text()->text(), "That does not go there.");
  auto* root = dynamic_cast<platform::DisplayObject*>(r.rig().registry().display());
  // Both boxes are measured in the display root's coordinates, so they can be compared directly.
  const platform::Rect slot = r.inventory().slots()[0]->getBounds(root);
  const platform::Rect line = subtitle->text()->getBounds(root);
  EXPECT_NEAR(line.x + line.width / 2, slot.x + slot.width / 2, 1);
  // The bottom of the text sits 10 units above the slot's top edge: a slot at y 600 would put it
  // at 590, give or take 1.
  EXPECT_NEAR(line.y + line.height, slot.y - 10, 1);
}

}  // namespace
}  // namespace vintrel::ui::testing
