// The pointer, context, menu, ui, inventory and keyboard commands on the real interface layers.
#include <gtest/gtest.h>

#include "platform/trace.h"
#include "player/control/process.h"
#include "player/core/ikeyboard_input.h"
#include "player/core/ilayout_manager.h"
#include "pointer_rig.h"
#include "player/room/room_display.h"

namespace vintrel::ui::testing {
namespace {

// The order counts in the checks below, and a repeated id stands for a second copy of the item.
std::vector<std::string> contents(PointerRig& r) { return r.items()->contents(); }

// The game's pointer input is read off the display root: gameMouse sets its mouseChildren, so with
// "0" nothing under the root gets the mouse. Three scripts run on one rig, and what one sets stays
// for the next.
TEST(CursorCommand, PrecedenceAndItems) {
  PointerRig r;
  auto* root = dynamic_cast<platform::DisplayObjectContainer*>(r.rig().registry().display());
  ASSERT_NE(root, nullptr);
  r.run(R"(<script><cursor gameMouse="0" roomMouse="1" wait="1" hover="1" item="gancho"/></script>)");
  EXPECT_FALSE(root->mouseChildren());
  EXPECT_TRUE(r.cursor().wait());
  EXPECT_FALSE(r.cursor().hover());  // wait beats hover
  EXPECT_EQ(r.cursor().itemId(), "gancho");
  r.run(R"(<script><cursor gameMouse="" wait="0" hover="1" visible="0" item=""/></script>)");
  EXPECT_FALSE(root->mouseChildren());  // empty: the default, off
  EXPECT_FALSE(r.cursor().wait());
  EXPECT_FALSE(r.cursor().systemWait());
  EXPECT_FALSE(r.cursor().visible());
  EXPECT_FALSE(r.cursor().hasItemTooltip());
  // No item has the id "nadie", so the cursor shows no tooltip for it, just as with the empty id
  // before.
  r.run(R"(<script><cursor gameMouse="1" visible="1" item="nadie"/></script>)");
  EXPECT_TRUE(root->mouseChildren());
  EXPECT_TRUE(r.cursor().visible());
  EXPECT_FALSE(r.cursor().hasItemTooltip());
}

// Each script works on the state the last one left. The first replaces only the verb of the
// summary, so "Open" gives way to "Look at" and the noun "door" stays.
TEST(ContextCommand, Table) {
  PointerRig r;
  Context& ctx = r.context();
  ctx.setSummary("door", "Open");
  r.run(R"(<script><context verb="Look at"/></script>)");
  EXPECT_EQ(ctx.text(), "Look at door");
  // The clear acts after the noun is set, whatever the order suggests: "box" is gone too, not left
  // as the new noun.
  r.run(R"(<script><context noun="box" action="clear"/></script>)");
  EXPECT_EQ(ctx.text(), "");
  EXPECT_EQ(ctx.noun(), "");
  // Only the 0x form is read as a colour here; "#00FF00" comes out as 0. The verb is still empty
  // from the clear, so the upper-cased text is the noun alone.
  r.run(R"(<script><context normalColor="0xFF0000" highlightColor="#00FF00" format="upper" noun="box"/></script>)");
  EXPECT_EQ(ctx.normalColor(), 0xFF0000u);
  EXPECT_EQ(ctx.highlightColor(), 0u);
  EXPECT_EQ(ctx.textColor(), 0xFF0000u);
  EXPECT_EQ(ctx.text(), "BOX");
  r.run(R"(<script><context action="highlight"/></script>)");
  EXPECT_TRUE(ctx.highlighted());
}

TEST(MenuCommand, NeverCompletesAndASkipRunsItAgain) {
  PointerRig r;
  core::IGameMenu* menu = r.rig().registry().gameMenu();
  ASSERT_NE(menu, nullptr);
  // The state is noted, not assumed: the toggle must flip it, and the skip, which runs the command
  // a second time, must flip it back.
  const bool before = dynamic_cast<UILayer*>(menu)->active();
  r.run(R"(<script><menu display="toggle"/><cache field="After" value="1"/></script>)");
  EXPECT_EQ(r.var("After"), "");
  EXPECT_NE(dynamic_cast<UILayer*>(menu)->active(), before);
  control::Process::skipAll();
  EXPECT_EQ(dynamic_cast<UILayer*>(menu)->active(), before);
  platform::TraceCapture trace(platform::TraceLevel::Info);
  r.run(R"(<script><menu resetSavedGames="1"/></script>)");
  EXPECT_TRUE(trace.contains("[MenuControl] the settings record and its saved-game names are reset."));
}

TEST(UICommand, TargetsTimesAndDisplay) {
  PointerRig r;
  Inventory& inv = r.inventory();
  // An empty time reads as 0, while a word that is no number gives 0.25. An empty enabled counts
  // as on.
  r.run(R"(<script><ui target="_inventory" showSeconds="" hideSeconds="soon" enabled="" display="hide" tween="0"/></script>)");
  EXPECT_EQ(inv.showSeconds(), 0);
  EXPECT_EQ(inv.hideSeconds(), 0.25);
  EXPECT_TRUE(inv.enabled());
  EXPECT_FALSE(inv.active());
  r.run(R"(<script><ui target="_inventory" display="show"/><cache field="After" value="1"/></script>)");
  EXPECT_TRUE(inv.active());
  EXPECT_EQ(r.var("After"), "1");
  // A target that names no layer must not hold up the script: the command after it still runs.
  r.run(R"(<script><ui target="nadie" display="show"/><cache field="After" value="2"/></script>)");
  EXPECT_EQ(r.var("After"), "2");
  r.run(R"(<script><ui target="_cursor" showSeconds="2.5"/></script>)");
  EXPECT_EQ(r.cursor().showSeconds(), 2.5);
}

TEST(UICommand, LoadPutsTheLayoutAtTheLeadingDepth) {
  PointerRig r;
  core::ILayoutManager* layouts = r.rig().registry().layouts();
  platform::TraceCapture quiet;
  // "c:2px:x" asks for depth 2, read from the leading digits of "2px". The index is clamped to the
  // children present, so "a" and "b" have to be loaded first for 2 to be reachable. With no target
  // given, hideSeconds goes to the layout just loaded.
  r.run(R"(<script><ui load="a"/><ui load="b"/><ui load="c:2px:x" hideSeconds="3"/></script>)");
  auto* box = dynamic_cast<platform::DisplayObjectContainer*>(&layouts->dispatcher());
  ASSERT_NE(box, nullptr);
  auto c = layouts->getLayout("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(box->getChildIndex(dynamic_cast<platform::DisplayObject*>(c.get())), 2);
  EXPECT_EQ(c->hideSeconds(), 3);
  // A stored script loads again after an unload.
  platform::XmlRef stored = platform::parseMarkupRoot(R"(<script><ui unload="a"/><ui load="a:x"/></script>)");
  // The first pass unloads the "a" from above and loads a new one; the second must do both again
  // from the same nodes. If running the script used up its attributes, `first` would still be the
  // layout on show.
  r.rig().controller().processXML(stored);
  auto first = layouts->getLayout("a");
  r.rig().controller().processXML(stored);
  ASSERT_TRUE(layouts->hasLayout("a"));
  EXPECT_NE(layouts->getLayout("a"), first);
}

TEST(UICommand, ASkippedQueuedUiDoesNothing) {
  PointerRig r;
  // The wait keeps both later commands queued, so the skip meets them before they have started.
  // With tween 0 a hide would take effect at once, so an inventory still active shows that the ui
  // command did not act.
  r.run(R"(<script><wait seconds="5"/><ui target="_inventory" display="hide" tween="0"/><cursor wait="1"/></script>)");
  control::Process::skipAll();
  EXPECT_TRUE(r.inventory().active());
  EXPECT_TRUE(r.cursor().wait());  // a skipped cursor still acts
}

// A layout whose room file asks for a library file of its own, which the library service reads
// on later frames; `library` empty: a copy of the items' library.
void writeLateLayout(PointerRig& r, const std::string& id, const std::string& library = "") {
  // The file name and the coreLibs entry both come from the id, so each layout asks for a library
  // no other layout has loaded.
  const std::filesystem::path lib = r.gameDir() / "lib" / (id + ".alb");
  // copy_file fails if the target exists, so an id can be used only once per rig this way.
  if (library.empty()) std::filesystem::copy_file(r.gameDir() / "lib" / "Objetos.alb", lib);
  else std::ofstream(lib, std::ios::binary) << library;
  // The stream is a temporary: it is closed, and the file complete, at the end of this statement,
  // before a script can load the layout.
  std::ofstream(r.gameDir() / "xml" / (id + ".xml"))
      << "<room coreLibs=\"lib/" << id << ".alb\"><layers><layer id=\"_bg\" type=\"background\" depth=\"0\"><states>"
         "<state id=\"base\"><title/><actions/><items/><vars/></state></states></layer></layers></room>";
}

TEST(UICommand, LoadWaitsUntilTheLayoutIsBuilt) {
  PointerRig r;
  core::ILayoutManager* layouts = r.rig().registry().layouts();
  platform::TraceCapture trace(platform::TraceLevel::Warning);
  writeLateLayout(r, "Tarde");
  r.run(R"(<script><ui load="Tarde" hideSeconds="3"/><cache field="After" value="1"/></script>)");
  auto late = layouts->getLayout("Tarde");
  ASSERT_NE(late, nullptr);
  // The layout must still be loading here, or the checks on waiting would prove nothing.
  ASSERT_FALSE(dynamic_cast<room::RoomDisplay&>(*late->display()).loaded());
  EXPECT_EQ(r.var("After"), "");
  // The command's other attributes wait as well: hideSeconds is applied only once the layout is
  // built.
  EXPECT_NE(late->hideSeconds(), 3);
  r.frames(3);
  EXPECT_EQ(r.var("After"), "1");
  EXPECT_EQ(late->hideSeconds(), 3);
  // A layout whose library file is broken completes once its room display gives up on it.
  writeLateLayout(r, "Roto", "not a library");
  r.run(R"(<script><ui load="Roto" hideSeconds="3"/><cache field="After" value="2"/></script>)");
  EXPECT_EQ(r.var("After"), "1");
  r.frames(3);
  EXPECT_EQ(r.var("After"), "2");
  EXPECT_TRUE(trace.containsSubstring("lib/Roto.alb"));
  // A waiting command whose process goes does nothing more once the layout is built.
  writeLateLayout(r, "Luego");
  r.run(R"(<script><ui load="Luego" hideSeconds="3"/><cache field="After" value="3"/></script>)");
  // This second script takes the place of the one waiting on "Luego". The layout itself still gets
  // built, but neither hideSeconds nor the "After" command follows.
  r.run(R"(<script><cache field="Other" value="1"/></script>)");
  r.frames(3);
  ASSERT_TRUE(dynamic_cast<room::RoomDisplay&>(*layouts->getLayout("Luego")->display()).loaded());
  EXPECT_EQ(r.var("After"), "2");
  EXPECT_NE(layouts->getLayout("Luego")->hideSeconds(), 3);
}

TEST(InventoryCommand, OrderAndForms) {
  PointerRig r;
  using V = std::vector<std::string>;
  // Within one command the add comes before the remove, so "caja" goes in and straight out again.
  r.run(R"(<script><inventory remove="*"/><inventory add="caja" remove="caja"/></script>)");
  EXPECT_EQ(contents(r), V{});
  // remove takes out one copy, the first: cuerda, caja, cuerda becomes caja, cuerda.
  r.run(R"(<script><inventory add="cuerda,caja,cuerda" remove="cuerda"/></script>)");
  EXPECT_EQ(contents(r), (V{"caja", "cuerda"}));
  r.run(R"(<script><inventory replace="gancho:i00,i01"/></script>)");  // no hook: the replacements come anyway
  EXPECT_EQ(contents(r), (V{"caja", "cuerda", "i00", "i01"}));
  // The trailing 0 turns off the unconditional replacement: without a "gancho" to give up, "i02"
  // is not added. A replace with no replacements just removes the item.
  r.run(R"(<script><inventory replace="gancho:i02:0"/><inventory replace="caja"/></script>)");
  EXPECT_EQ(contents(r), (V{"cuerda", "i00", "i01"}));
  r.run(R"(<script><inventory add="nadie,i03" removeEach="i00"/></script>)");
  EXPECT_EQ(contents(r), (V{"cuerda", "i01", "i03"}));
  // The limit counts copies of the item, not the whole list: three items are held already, yet the
  // first add brings "i01" to two copies, and the second add is refused.
  r.run(R"(<script><inventory add="i01" contentLimit="2"/><inventory add="i01" contentLimit="2"/></script>)");
  EXPECT_EQ(contents(r), (V{"cuerda", "i01", "i03", "i01"}));
  // Another inventory, and an undefined one that starts empty.
  r.run(R"(<script><inventory target="glowInv" remove="gancho"/><inventory target="nada" add="caja"/></script>)");
  EXPECT_EQ(r.rig().game().getInventory("glowInv")->contents(), V{"cuerda"});
  EXPECT_EQ(r.rig().game().getInventory("nada")->contents(), V{"caja"});
  // display: other words are ignored.
  r.run(R"(<script><inventory display="vanish"/><inventory dynamicDisplay="true"/></script>)");
  EXPECT_TRUE(r.inventory().dynamicDisplay());
  EXPECT_FALSE(r.inventory().active());
  r.run(R"(<script><inventory dynamicDisplay="" display="toggle" tween=""/></script>)");
  EXPECT_FALSE(r.inventory().dynamicDisplay());
  EXPECT_FALSE(r.inventory().active());  // shown by the setter, toggled back
}

TEST(KeyboardCommand, OrderStarAndEmptyValues) {
  PointerRig r;
  core::IKeyboardInput* keys = r.rig().registry().keyboard();
  ASSERT_NE(keys, nullptr);
  // The binding is made before the disable, so "i" ends up bound but off.
  r.run(R"(<script><keyboard addKeyScript="i" disableKey="i"><cache field="K" add="i"/></keyboard>
                   <keyboard addKeyScript="j"/></script>)");
  EXPECT_FALSE(keys->getKeyEnabled("i"));
  EXPECT_FALSE(keys->getKeyEnabled("j"));  // no children: not bound
  // The star is applied before enableKey, whatever else is bound: "i" comes back on and "k" stays
  // off.
  r.run(R"(<script><keyboard addKeyScript="k" branch="1"><cache field="K" add="k"/></keyboard>
                   <keyboard disableKey="*" enableKey="i"/></script>)");
  EXPECT_TRUE(keys->getKeyEnabled("i"));
  EXPECT_FALSE(keys->getKeyEnabled("k"));
  r.run(R"(<script><keyboard enabled="0"/></script>)");
  EXPECT_FALSE(keys->enabled());
  // Empty means on, as with the ui command's enabled, not off as with gameMouse.
  r.run(R"(<script><keyboard enabled=""/></script>)");
  EXPECT_TRUE(keys->enabled());
  // The script bound to "i" at the start still runs, so turning keys or the whole keyboard off and
  // on keeps the bindings.
  r.stage().keyDown(73, 'i', "I");
  EXPECT_EQ(r.var("K"), "i");
}

}  // namespace
}  // namespace vintrel::ui::testing

