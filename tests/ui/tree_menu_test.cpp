// The dialogue-tree menu and the screen layouts, on the real player in the fixture game
// tests/fixtures/tree (the tavern with its tree "charla", a death room, the layout "panel").
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/controller_rig.h"
#include "events/vintrel_event.h"
#include "platform/input_events.h"
#include "platform/trace.h"
#include "player/core/ikeyboard_input.h"
#include "player/model/dialogue_tree.h"
#include "player/room/room_display.h"
#include "player/ui/layout_manager.h"
#include "player/ui/tree_menu.h"

namespace vintrel::ui {
namespace {

using controller::testing::Rig;
using platform::TraceCapture;
using V = std::vector<std::string>;

Rig::Options treeGame() {
  Rig::Options o;
  o.gameDir = std::filesystem::path(VINTREL_FIXTURES) / "tree" / "game";
  return o;
}

// The player in the tavern after a new game, listening on the stage for what the menu sends.
struct Tavern : Rig {
  std::vector<std::string> heard;
  platform::SubscriptionSet subs;

  explicit Tavern(bool enter = true) : Rig(treeGame()) {
    platform::Stage& s = runtime().stage();
    for (const char* t : {events::VintrelEvent::TREE_ENTER, events::VintrelEvent::TREE_EXIT})
      subs += s.subscribe(t, [this](platform::Event& e) { heard.push_back(e.type()); });
    subs += s.subscribe(events::VintrelEvent::SCRIPT, [this](platform::Event& e) {
      auto* ve = e.as<events::VintrelEvent>();
      if (ve && ve->hasScript() && ve->script().node.first_child())
        heard.push_back(platform::toCompactXmlString(ve->script().node.first_child()));
    });
    if (enter) {
      controller().newGame();
      frames(2);
    }
  }
  TreeMenu& menu() { return *dynamic_cast<TreeMenu*>(registry().treeMenu()); }
  LayoutManager& layouts() { return *dynamic_cast<LayoutManager*>(registry().layouts()); }
  bool roomInput() { return registry().room() && registry().room()->mouseChildren(); }
  bool keys() { return registry().keyboard()->systemEnabled(); }
  // The option texts on show, "" for each when the layer is not active.
  V shown() {
    V texts;
    if (!menu().active()) return texts;
    for (const auto& option : menu().menuList().options()) texts.push_back(option->getTextField()->text());
    return texts;
  }
  // Press on the option at that place and release moved by (dx, dy).
  void tap(std::size_t index, double dx = 0, double dy = 0) {
    auto options = menu().menuList().options();
    ASSERT_LT(index, options.size());
    auto option = options[index];
    platform::MouseEvent down(platform::MouseEvent::MOUSE_DOWN);
    down.stageX = 200;
    down.stageY = 600;
    option->dispatchEvent(down);
    platform::MouseEvent up(platform::MouseEvent::MOUSE_UP);
    up.stageX = 200 + dx;
    up.stageY = 600 + dy;
    option->dispatchEvent(up);
  }
  std::shared_ptr<model::DialogueTree> charla() { return game().currentRoomModel()->getTree("charla"); }
};

TEST(TreeMenu, WalksTheTiersByTheirGoRulesAndLeaves) {
  Tavern rig;
  ASSERT_EQ(rig.roomShown(), "Taberna");
  rig.run("<script><cache field=\"Nombre\" value=\"Corbisk\"/><tree load=\"charla\"/></script>");
  EXPECT_EQ(rig.heard, (V{"<ui display=\"hide\" hideSeconds=\"0\" target=\"customUI\"/>", "vintrelTreeEnter"}));
  rig.heard.clear();
  EXPECT_EQ(rig.shown(), (V{"\u2022 Uno Corbisk", "\u2022 Adi\u00f3s", "\u2022 Abajo"}));
  EXPECT_FALSE(rig.roomInput());
  EXPECT_FALSE(rig.keys());

  // A slide of 10 units selects nothing; 9 is a tap. "uno": go 1, hold 0, no waiting command, so
  // the tier below is on show again at once.
  rig.tap(0, 10, 0);
  rig.tap(0, 0, -10);
  EXPECT_EQ(rig.var("Log"), "");
  rig.tap(0, 9, -9);
  EXPECT_EQ(rig.var("Log"), "uno");
  EXPECT_EQ(rig.menu().currentTierKey(), "r_1");
  EXPECT_EQ(rig.shown(), (V{"\u2022 Volver", "\u2022 Espera", "\u2022 Quieto"}));
  EXPECT_FALSE(rig.charla()->getTopicById("uno", false)->enabled());

  // go 5: the same tier. go -1 with expose "oculto,extra,nadie": back to r, two topics enabled,
  // none made for the unknown id; "uno" stays used up.
  rig.tap(2);
  EXPECT_EQ(rig.menu().currentTierKey(), "r_1");
  rig.tap(0);
  EXPECT_EQ(rig.menu().currentTierKey(), "r");
  EXPECT_EQ(rig.shown(), (V{"\u2022 Adi\u00f3s", "\u2022 Abajo", "\u2022 Oculto"}));
  EXPECT_FALSE(rig.charla()->containsTopicId("nadie"));

  // A tier id: "abajo" goes to the tier "sub", where "extra" now shows; go 1 from there names a
  // tier that does not exist, so r_1 shows again.
  rig.tap(1);
  EXPECT_EQ(rig.menu().currentTierKey(), "r_1");
  EXPECT_EQ(rig.shown(), (V{"\u2022 Volver", "\u2022 Espera", "\u2022 Extra", "\u2022 Quieto"}));
  rig.tap(2);
  EXPECT_EQ(rig.menu().currentTierKey(), "r_1");

  // go absent: the root, after the topic's script, which waits; the menu is off meanwhile.
  rig.tap(1);
  EXPECT_FALSE(rig.menu().active());
  rig.frames(45);
  EXPECT_EQ(rig.menu().currentTierKey(), "r");
  EXPECT_TRUE(rig.menu().active());
  EXPECT_EQ(rig.heard, V{});

  // go -2: out of the tree before the topic runs.
  rig.tap(0);
  EXPECT_EQ(rig.heard, (V{"<ui display=\"show\" showSeconds=\"2\" target=\"customUI\"/>", "vintrelTreeExit"}));
  EXPECT_EQ(rig.menu().tree(), nullptr);
  EXPECT_TRUE(rig.roomInput());
  EXPECT_TRUE(rig.keys());
  EXPECT_FALSE(rig.menu().active());
  EXPECT_EQ(rig.var("Log"), "uno,quieto,volver,abajo,extra,espera,adios");
  // The topics' state is the game's, so a save keeps it.
  EXPECT_TRUE(rig.store().getSession().hasNamespace("rooms.Taberna"));
  EXPECT_TRUE(rig.charla()->getTopicById("oculto", false)->enabled());
}

TEST(TreeMenu, AFailedLoadChangesNothing) {
  Tavern rig(false);
  TraceCapture trace;
  rig.menu().load("charla");
  EXPECT_TRUE(trace.contains("[TreeMenu] error loading room data."));
  EXPECT_TRUE(rig.keys());
  EXPECT_TRUE(rig.heard.empty());

  rig.controller().newGame();
  rig.frames(2);
  EXPECT_TRUE(rig.roomInput());
  trace.clear();
  // A tree the room file lacks (the room makes an empty one for it) counts as missing.
  for (const char* id : {"nada", "", "charla2"}) {
    rig.menu().load(id);
    EXPECT_TRUE(trace.contains("[TreeMenu] error loading tree data.")) << id;
  }
  EXPECT_TRUE(rig.heard.empty());
  EXPECT_TRUE(rig.roomInput());
  EXPECT_TRUE(rig.keys());
  EXPECT_EQ(rig.menu().tree(), nullptr);
  EXPECT_FALSE(rig.menu().active());

  rig.menu().populate("r");
  EXPECT_TRUE(trace.contains("[TreeMenu] cannot populate menu without first loading a tree."));
  EXPECT_FALSE(rig.menu().active());
}

TEST(TreeMenu, AStartTierAndATierWithoutEnabledTopics) {
  Tavern rig;
  TraceCapture trace;
  rig.menu().load("charla", "sub");
  EXPECT_EQ(rig.menu().currentTierKey(), "r_1");
  rig.menu().populate("r_9");
  EXPECT_TRUE(trace.contains("[TreeMenu] tier \"r_9\" of tree \"charla\" has no enabled topic."));
  EXPECT_TRUE(rig.menu().active());
  EXPECT_TRUE(rig.shown().empty());
  // A tier key that names no tier: an empty list as well.
  rig.menu().populate("r_7");
  EXPECT_TRUE(rig.shown().empty());
  rig.menu().load("charla", "nadie");
  EXPECT_EQ(rig.menu().currentTierKey(), "r");
}

TEST(TreeMenu, OptionsStartWhiteAndTakeTheSettingsColoursUnderThePointer) {
  Tavern rig;
  rig.menu().load("charla");
  auto option = rig.menu().menuList().options().at(0);
  auto field = option->getTextField();
  EXPECT_EQ(field->defaultTextFormat().color, 0xFFFFFFu);
  EXPECT_EQ(field->defaultTextFormat().font, "Verdana");
  EXPECT_DOUBLE_EQ(*field->defaultTextFormat().size, 1280 / 26.0);
  EXPECT_DOUBLE_EQ(field->width(), 1280);
  platform::MouseEvent over(platform::MouseEvent::MOUSE_OVER);
  field->dispatchEvent(over);
  EXPECT_EQ(field->getTextFormat(0, 1).color, 0xCCCC00u);
  platform::MouseEvent out(platform::MouseEvent::MOUSE_OUT);
  field->dispatchEvent(out);
  EXPECT_EQ(field->getTextFormat(0, 1).color, 0xFFFFFFu);
}

// ------------------------------------------------------------------ layouts

TEST(Layouts, OneLayerAndOneReadForTwoAdds) {
  Tavern rig;
  TraceCapture trace;
  auto first = rig.layouts().addLayout("panel");
  EXPECT_EQ(rig.layouts().addLayout("panel", 5), first);
  EXPECT_EQ(rig.layouts().numChildren(), 1);
  const auto texts = trace.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(),
                       "[RoomDisplay] room \"panel\" read; prerender script \"_prerender\"."),
            1);
  room::RoomDisplay* room = rig.layouts().layoutRoom("panel");
  ASSERT_TRUE(room);
  EXPECT_TRUE(room->isOverlay());
  EXPECT_TRUE(room->loaded());
  EXPECT_TRUE(room->layerDisplay("boton"));
  EXPECT_TRUE(rig.layouts().hasLayout("panel"));
  EXPECT_FALSE(rig.layouts().hasLayout("toString"));
  EXPECT_EQ(rig.layouts().getLayout("toString"), nullptr);
  rig.layouts().removeLayout("toString");
  EXPECT_EQ(rig.layouts().numChildren(), 1);
}

TEST(Layouts, StackByTheClampedIndex) {
  Tavern rig;
  auto a = rig.layouts().addLayout("a", 0);
  auto b = rig.layouts().addLayout("b", 0);
  auto c = rig.layouts().addLayout("c", -3);
  auto d = rig.layouts().addLayout("d", 99);
  auto e = rig.layouts().addLayout("e", 1);
  V order;
  for (const auto& child : rig.layouts().children())
    for (const char* id : {"a", "b", "c", "d", "e"})
      if (dynamic_cast<core::IUILayer*>(child.get()) == rig.layouts().getLayout(id).get()) order.push_back(id);
  EXPECT_EQ(order, (V{"c", "e", "b", "a", "d"}));
}

TEST(Layouts, RemovingDestroysTheOverlayAndSavesButNotOverADeathRoom) {
  Tavern rig;
  auto first = rig.layouts().addLayout("panel");
  auto firstRoom = std::dynamic_pointer_cast<room::RoomDisplay>(first->display());
  ASSERT_TRUE(firstRoom);
  std::filesystem::remove(rig.recordFile(0));
  rig.layouts().removeLayout("panel");
  EXPECT_TRUE(firstRoom->destroyed());
  EXPECT_FALSE(rig.layouts().hasLayout("panel"));
  EXPECT_EQ(rig.layouts().numChildren(), 0);
  EXPECT_TRUE(std::filesystem::exists(rig.recordFile(0)));
  EXPECT_NE(rig.var("Log").find("panel:cleanup"), std::string::npos);
  auto second = rig.layouts().addLayout("panel");
  EXPECT_NE(second, first);
  EXPECT_NE(rig.layouts().layoutRoom("panel"), firstRoom.get());

  rig.run("<script><game room=\"MuerteSotano\"/></script>");
  rig.frames(2);
  ASSERT_EQ(rig.roomShown(), "MuerteSotano");
  std::filesystem::remove(rig.recordFile(0));
  rig.layouts().removeLayout("panel");
  EXPECT_FALSE(std::filesystem::exists(rig.recordFile(0)));
}

TEST(Layouts, ALayoutWhoseFileFailsEndsItsLoadingAndStaysEmpty) {
  Tavern rig;
  TraceCapture trace;
  auto layer = rig.layouts().addLayout("sinArchivo");
  ASSERT_TRUE(layer);
  EXPECT_TRUE(trace.containsSubstring("xml/sinArchivo.xml"));
  EXPECT_TRUE(rig.keys());
  EXPECT_FALSE(rig.registry().cursor()->systemWait());
  room::RoomDisplay* room = rig.layouts().layoutRoom("sinArchivo");
  ASSERT_TRUE(room);
  EXPECT_TRUE(room->loaded());
  for (const auto& [id, layer] : room->layers()) EXPECT_EQ(id, "_bg");  // not drawn in an overlay
}

}  // namespace
}  // namespace vintrel::ui
