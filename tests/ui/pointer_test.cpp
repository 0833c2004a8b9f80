// The pointer and the context line on the real display root.
#include <gtest/gtest.h>

#include "platform/trace.h"
#include "pointer_rig.h"

namespace vintrel::ui::testing {
namespace {

std::string artLabel(Cursor& c) { return c.art()->currentLabel(); }

platform::MovieClip* itemClip(Cursor& c) { return dynamic_cast<platform::MovieClip*>(c.itemDisplay().get()); }

TEST(Cursor, FrameTable) {
  PointerRig r;
  Cursor& c = r.cursor();
  EXPECT_EQ(artLabel(c), "off");
  c.setHover(true);
  EXPECT_EQ(artLabel(c), "on");
  c.setTooltip("talk");
  EXPECT_EQ(artLabel(c), "talk");
  EXPECT_TRUE(c.hasCustomTooltip());
  c.setSystemWait(true);
  EXPECT_EQ(artLabel(c), "talk");  // the custom frame comes first
  // Clearing hover forgets the custom frame; a later hover shows "on".
  c.setHover(false);
  EXPECT_FALSE(c.hasCustomTooltip());
  EXPECT_EQ(artLabel(c), "wait");
  c.setSystemWait(false);
  c.setHover(true);
  EXPECT_EQ(artLabel(c), "on");
  // wait sets systemWait; systemWait false does not end it; wait false does.
  c.setWait(true);
  EXPECT_TRUE(c.systemWait());
  c.setSystemWait(false);
  EXPECT_TRUE(c.systemWait());
  EXPECT_EQ(artLabel(c), "wait");
  c.setWait(false);
  EXPECT_FALSE(c.systemWait());
  EXPECT_EQ(artLabel(c), "on");
  // A frame the art lacks leaves the frame as it was.
  c.setTooltip("nowhere");
  EXPECT_EQ(artLabel(c), "on");
}

TEST(Cursor, TintGreyAndCustomFrameOnTheHeldItem) {
  PointerRig r;  // inventory "inv": tint in 0xFF0000
  Cursor& c = r.cursor();
  c.loadItem("gancho");
  ASSERT_TRUE(c.hasItemTooltip());
  ASSERT_NE(c.itemDisplay(), nullptr);
  EXPECT_FALSE(c.art()->visible());
  EXPECT_TRUE(c.itemDisplay()->colorTransform().isIdentity());
  c.setHover(true);
  const platform::ColorTransform tint = c.itemDisplay()->colorTransform();
  EXPECT_EQ(tint.redMultiplier, 0.5);
  EXPECT_EQ(tint.greenMultiplier, 0.5);
  EXPECT_EQ(tint.blueMultiplier, 0.5);
  EXPECT_EQ(tint.alphaMultiplier, 1);
  EXPECT_EQ(tint.redOffset, 255);
  EXPECT_EQ(tint.greenOffset, 0);
  EXPECT_EQ(tint.blueOffset, 0);
  EXPECT_EQ(tint.alphaOffset, 0);
  c.setSystemWait(true);
  const platform::ColorTransform grey = c.itemDisplay()->colorTransform();
  EXPECT_EQ(grey.redMultiplier, 0.5);
  EXPECT_EQ(grey.redOffset, 0);
  c.setSystemWait(false);
  // A custom frame shows on the art in place of the item; dropping it shows the item again.
  c.setTooltip("talk");
  EXPECT_FALSE(c.itemDisplay()->visible());
  EXPECT_TRUE(c.art()->visible());
  EXPECT_EQ(artLabel(c), "talk");
  c.setHover(false);
  EXPECT_TRUE(c.itemDisplay()->visible());
  EXPECT_FALSE(c.art()->visible());
  c.clearItem();
  EXPECT_FALSE(c.hasItemTooltip());
  EXPECT_TRUE(c.art()->visible());
}

TEST(Cursor, GlowForOtherStylesAndHoverFramesWhereTheItemHasThem) {
  PointerRig r;
  r.run(R"(<script><game actor="Otro"/></script>)");  // inventory "glowInv": outline in 0x00FF00
  Cursor& c = r.cursor();
  c.loadItem("gancho");
  c.setHover(true);
  ASSERT_EQ(c.itemDisplay()->filters().size(), 1u);
  const auto* glow = std::get_if<platform::GlowFilter>(&c.itemDisplay()->filters()[0]);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->color, 0x00FF00u);
  EXPECT_EQ(glow->blurX, 5);
  EXPECT_EQ(glow->blurY, 5);
  EXPECT_EQ(glow->strength, 10);
  EXPECT_TRUE(c.itemDisplay()->colorTransform().isIdentity());
  c.setHover(false);
  EXPECT_TRUE(c.itemDisplay()->filters().empty());
  // The rope has hover frames: no glow, its labels instead.
  c.loadItem("cuerda");
  ASSERT_NE(itemClip(c), nullptr);
  EXPECT_EQ(itemClip(c)->currentFrame(), 1);
  c.setHover(true);
  EXPECT_EQ(itemClip(c)->currentLabel(), "sobre");
  EXPECT_TRUE(c.itemDisplay()->filters().empty());
  c.setHover(false);
  EXPECT_EQ(itemClip(c)->currentLabel(), "normal");
  c.setItemFrame("sobre");
  EXPECT_EQ(itemClip(c)->currentLabel(), "sobre");
}

TEST(Cursor, TwoReleasesWithin300MsDropTheItem) {
  PointerRig r;
  Cursor& c = r.cursor();
  c.loadItem("gancho");
  r.click(10, 10);
  r.ms(250);
  r.click(10, 10);
  EXPECT_FALSE(c.hasItemTooltip());
  EXPECT_TRUE(r.items()->contains("gancho"));  // only off the pointer

  c.loadItem("gancho");
  r.click(10, 10);
  r.ms(350);
  r.click(10, 10);  // opens a new window
  EXPECT_TRUE(c.hasItemTooltip());
  r.ms(100);
  r.click(10, 10);
  EXPECT_FALSE(c.hasItemTooltip());

  // A pick-up inherits no window: the release that follows it only opens one.
  c.loadItem("gancho");
  r.click(10, 10);
  r.ms(100);
  c.loadItem("cuerda");
  EXPECT_FALSE(c.clickWindowOpen());
  r.click(10, 10);
  EXPECT_EQ(c.itemId(), "cuerda");
}

TEST(Cursor, WithTheTouchInventoryTheFirstReleaseAfterThePickUpDrops) {
  PointerRig r("<invenTouch>1</invenTouch>");
  Cursor& c = r.cursor();
  r.press(10, 10);
  c.loadItem("gancho");  // held without a clip
  EXPECT_TRUE(c.hasItemTooltip());
  EXPECT_EQ(c.itemDisplay(), nullptr);
  EXPECT_EQ(c.itemTitle(), "hook");
  r.release(10, 10);  // ends the picking press
  EXPECT_TRUE(c.hasItemTooltip());
  r.ms(2000);
  r.click(500, 300);
  EXPECT_FALSE(c.hasItemTooltip());
}

TEST(Cursor, AnItemWithoutArtIsNotHeld) {
  PointerRig r;
  Cursor& c = r.cursor();
  platform::TraceCapture trace(platform::TraceLevel::Warning);
  c.loadItem("sinArte");
  c.loadItem("nadie");
  EXPECT_FALSE(c.hasItemTooltip());
  EXPECT_TRUE(c.art()->visible());
  EXPECT_TRUE(trace.contains("[Cursor] could not load item \"sinArte\"."));
  EXPECT_TRUE(trace.contains("[Cursor] could not load item \"nadie\"."));
  c.setItemFrame("sobre");  // nothing held: nothing happens
}

TEST(Cursor, FollowsThePointerWithinTheDesignArea) {
  PointerRig r;
  r.move(300, 200);
  EXPECT_EQ(r.cursor().x(), 300);
  EXPECT_EQ(r.cursor().y(), 200);
  r.move(5000, -40);
  EXPECT_EQ(r.cursor().x(), 1280);
  EXPECT_EQ(r.cursor().y(), 0);
  EXPECT_FALSE(r.stage().cursorVisible());
}

// ------------------------------------------------------------------ context line

TEST(Context, SummaryCases) {
  PointerRig r;
  Context& ctx = r.context();
  Cursor& c = r.cursor();
  struct Case {
    const char* noun;
    const char* verb;
    const char* staticVerb;
    const char* held;
    const char* dialect;
    const char* text;
  };
  for (const Case& k : {Case{"door", "Look at", "", "", "", "Look at door"}, Case{"", "Look at", "", "", "", ""},
                        Case{"door", "", "", "", "", "door"}, Case{"", "", "Use", "", "", "Use"},
                        Case{"door", "", "Use", "", "", "Use door"}, Case{"door", "", "", "gancho", "", "Use hook with door"},
                        Case{"", "", "", "gancho", "", "hook"},
                        Case{"door", "", "", "gancho", "Hang #item on #noun", "Hang hook on door"}}) {
    ctx.clear();
    if (*k.held) c.loadItem(k.held);
    else c.clearItem();
    ctx.setStaticVerb(k.staticVerb);
    ctx.setSummary(k.noun, k.verb, k.dialect);
    EXPECT_EQ(ctx.text(), k.text) << k.noun << "/" << k.verb << "/" << k.staticVerb << "/" << k.held;
  }
  // The static verb is stored as the verb.
  c.clearItem();
  ctx.clear();
  ctx.setStaticVerb("Use");
  ctx.setSummary("door");
  EXPECT_EQ(ctx.verb(), "Use");
  // A puppet's own item phrase serves one summary; refresh takes the game's.
  ctx.clear();
  c.loadItem("gancho");
  ctx.setSummary("door", "", "Hang #item on #noun");
  ctx.refresh();
  EXPECT_EQ(ctx.text(), "Use hook with door");
}

TEST(Context, WithTheTouchInventoryAnEmptyNounStillGivesThePhrase) {
  PointerRig r("<invenTouch>1</invenTouch>");
  r.cursor().loadItem("gancho");
  r.context().setSummary("");
  EXPECT_EQ(r.context().text(), "Use hook with ");
}

TEST(Context, AHighlightFreezesTheLineFor500Ms) {
  PointerRig r;
  Context& ctx = r.context();
  EXPECT_EQ(ctx.textColor(), 0x00FF00u);  // the field's own colour until a highlight ends
  ctx.setSummary("door");
  EXPECT_EQ(ctx.textColor(), 0x00FF00u);
  ctx.execute();
  EXPECT_EQ(ctx.textColor(), 0xFF3300u);
  r.ms(200);
  ctx.setSummary("window");
  EXPECT_EQ(ctx.text(), "door");
  EXPECT_EQ(ctx.noun(), "window");
  ctx.execute();  // does not lengthen the highlight
  r.ms(275);
  EXPECT_TRUE(ctx.highlighted());
  r.ms(50);
  EXPECT_FALSE(ctx.highlighted());
  EXPECT_EQ(ctx.text(), "window");
  EXPECT_EQ(ctx.textColor(), 0xFFFFFFu);
}

TEST(Context, LetterCase) {
  PointerRig r;
  Context& ctx = r.context();
  ctx.setFormat("upper");
  ctx.setSummary("cañón", "Mirar");
  EXPECT_EQ(ctx.text(), "MIRAR CAÑÓN");
  ctx.setFormat("lower");
  EXPECT_EQ(ctx.text(), "MIRAR CAÑÓN");  // not redrawn until the next summary
  ctx.refresh();
  EXPECT_EQ(ctx.text(), "mirar cañón");
  ctx.setFormat("Upper");
  EXPECT_EQ(ctx.format(), "");
  ctx.setSummary("Cañón");
  EXPECT_EQ(ctx.text(), "Cañón");
}

}  // namespace
}  // namespace vintrel::ui::testing
