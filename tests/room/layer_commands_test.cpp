// The layer commands and the curtain command through the running player, on the wide fixture
// room scrolled to 420.
#include <gtest/gtest.h>

#include <string>

#include "player/control/layer_tween_controls.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "player/model/script.h"
#include "room/room_rig.h"

namespace vintrel::room::testing {
namespace {

constexpr std::uint32_t RED = 0xFF0000, GREEN = 0x00FF00;

struct Torre : RoomRig {
  Torre() { enter("Torre:Lejos"); }
  std::shared_ptr<model::Room> model() { return rig().game().getRoom("Torre"); }
  void run(const std::string& commands) { rig().run("<script>" + commands + "</script>"); }
};

TEST(LayerCommands, AStoredLayerStateStepsOnceAndTheOtherAttributesEveryTime) {
  Torre t;
  EXPECT_EQ(t.pixel(690, 110), RED);  // the mark at room x 1100, in state "a"
  std::shared_ptr<model::Script> again = t.model()->getScript("_again");
  ASSERT_TRUE(again);
  t.rig().controller().processXML(again->script(), true);
  EXPECT_EQ(t.model()->getLayer("marca")->state(), "b");
  EXPECT_EQ(t.pixel(690, 110), GREEN);
  t.run("<layer target=\"_current:marca\" state=\"a\" visible=\"0\"/>");
  EXPECT_FALSE(t.layer("marca")->visible());
  // The stored element has lost its `state`: the second run steps nothing.
  pugi::xml_node stored = again->script().node.first_child();
  stored.append_attribute("visible") = "1";
  t.rig().controller().processXML(again->script(), true);
  EXPECT_EQ(t.model()->getLayer("marca")->state(), "a");
  EXPECT_TRUE(t.layer("marca")->visible());
}

TEST(LayerCommands, LayerStateEditsAnyStateAndShowsItWhenCurrent) {
  Torre t;
  t.run("<layerState target=\"_current:marca:b\" x=\"1200\" mapTurnTo=\"3\" framePrefix=\"p\"/>");
  EXPECT_EQ(t.layer("marca")->x(), 1100);
  std::shared_ptr<model::RoomLayerState> b = t.model()->getLayer("marca")->getState("b");
  EXPECT_EQ(b->x(), 1200);
  EXPECT_EQ(b->mapTurnTo(), 5);
  EXPECT_EQ(b->framePrefix(), "");
  t.run("<layer target=\"_current:marca\" state=\"b\"/>");
  EXPECT_EQ(t.layer("marca")->x(), 1200);
}

TEST(LayerCommands, LayerSpriteMovesAndWaitsForTheEndOfTheAnimation) {
  Torre t;
  t.run("<layerSprite target=\"marca\" to=\"point:1300\"/>");
  EXPECT_EQ(t.layer("marca")->x(), 1300);
  EXPECT_EQ(t.layer("marca")->y(), 100);
  t.run("<layerSprite target=\"marca\" to=\"layer:nadie\"/><layerSprite target=\"marca\" to=\"position:Centro\"/>");
  EXPECT_EQ(t.layer("marca")->position(), (platform::Point{1000, 300}));
  t.run("<layerSprite target=\"marca\" visible=\"\" register=\"1\"/>");
  EXPECT_EQ(t.model()->getLayer("marca")->layerState()->x(), 1000);

  t.run("<cache field=\"Log\" value=\"\"/><layerSprite target=\"anima\" animFrame=\"start\" waitForComplete=\"1\"/>"
        "<cache field=\"Log\" add=\"done\"/>");
  EXPECT_EQ(t.rig().var("Log"), "");
  t.rig().frames(6);
  EXPECT_EQ(t.rig().var("Log"), "done");
  // No room layer of that id: it completes at once.
  t.run("<layerSprite target=\"nadie\" animFrame=\"1\" waitForComplete=\"1\"/><cache field=\"Log\" add=\"next\"/>");
  EXPECT_EQ(t.rig().var("Log"), "done,next");
}

TEST(LayerCommands, LayerTweenPlacesTheGroupInTheViewAndOutlivesItsProcess) {
  Torre t;
  // The group's corner (1460, 520) goes to the view's top left at scroll 420.
  t.run("<layerTween targets=\"caja,nadie,barril\" to=\"0,0\"/>");
  EXPECT_EQ(t.layer("caja")->position(), (platform::Point{460, 130}));
  EXPECT_EQ(t.layer("barril")->position(), (platform::Point{480, 80}));
  t.run("<layerTween targets=\"caja\" by=\"40\"/>");
  EXPECT_EQ(t.layer("caja")->position(), (platform::Point{500, 130}));

  // Not waiting: the script goes on and a new trunk does not stop the tween.
  t.run("<layerTween targets=\"caja\" by=\"100,0\" seconds=\"1\" waitForComplete=\"0\"/>"
        "<cache field=\"Log\" value=\"on\"/><wait seconds=\"10\"/>");
  EXPECT_EQ(t.rig().var("Log"), "on");
  t.rig().frames(10);
  t.run("<cache field=\"Log\" value=\"other\"/>");
  const double part = t.layer("caja")->x();
  EXPECT_GT(part, 500);
  EXPECT_LT(part, 600);
  t.rig().frames(60);
  EXPECT_EQ(t.layer("caja")->x(), 600);

  // Skipped before it runs, it puts the layers at their goals.
  t.run("<skip><wait seconds=\"5\"/><layerTween targets=\"caja\" by=\"-100,0\" seconds=\"3\"/></skip>");
  control::Process::skipAll();
  EXPECT_EQ(t.layer("caja")->x(), 500);
}

TEST(LayerCommands, LayerBlendSetsAtOnceOrTweens) {
  Torre t;
  t.run("<layerBlend target=\"marca\" to=\"alpha:0,scaleX:0\"/>");
  EXPECT_EQ(t.layer("marca")->alpha(), 0);
  EXPECT_EQ(t.layer("marca")->scaleX(), 0);
  t.run("<cache field=\"Log\" value=\"\"/><layerBlend target=\"marca\" at=\"scaleX:1\" to=\"alpha:1\" seconds=\"1\"/>"
        "<cache field=\"Log\" value=\"faded\"/>");
  EXPECT_EQ(t.layer("marca")->scaleX(), 1);
  EXPECT_EQ(t.rig().var("Log"), "");
  t.rig().frames(20);
  EXPECT_GT(t.layer("marca")->alpha(), 0);
  EXPECT_LT(t.layer("marca")->alpha(), 1);
  t.rig().frames(30);
  EXPECT_EQ(t.layer("marca")->alpha(), 1);
  EXPECT_EQ(t.rig().var("Log"), "faded");
  // Skipped before it runs: both lists at once.
  t.run("<skip><wait seconds=\"5\"/><layerBlend target=\"marca\" at=\"x:5\" to=\"alpha:0.5\" seconds=\"3\"/></skip>");
  control::Process::skipAll();
  EXPECT_EQ(t.layer("marca")->x(), 5);
  EXPECT_EQ(t.layer("marca")->alpha(), 0.5);
}

TEST(LayerCommands, BlendPairsAndRoomlessCommands) {
  using P = std::vector<std::pair<std::string, double>>;
  EXPECT_EQ(control::LayerBlendControl::parsePairs("alpha:0.5, x:3,y,rotation:abc,x:7,scaleY:2px"),
            (P{{"alpha", 0.5}, {"x", 7}, {"scaleY", 2}}));
  // Without a room on screen the display commands complete at once; `layer` creates what it names.
  controller::testing::Rig rig;
  rig.run("<script><cache field=\"Log\" value=\"\"/><layerSprite target=\"a\" animFrame=\"1\" waitForComplete=\"1\"/>"
          "<layerTween targets=\"a\" by=\"1,1\" seconds=\"1\"/><layerBlend target=\"a\" to=\"alpha:0\" seconds=\"1\"/>"
          "<layer target=\"Nueva:capa\" visible=\"0\"/><cache field=\"Log\" add=\"end\"/></script>");
  EXPECT_EQ(rig.var("Log"), "end");
  EXPECT_FALSE(rig.game().getRoom("Nueva")->getLayer("capa")->visible());
}

}  // namespace
}  // namespace vintrel::room::testing
