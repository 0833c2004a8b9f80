// The room display through the running player: build, scroll, planes, stacking and the life of a
// room, on the fixture game with a packed library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/vintrel_event.h"
#include "platform/trace.h"
#include "player/events/display_event.h"
#include "player/events/scroll_event.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "room/room_rig.h"

namespace vintrel::room::testing {
namespace {

constexpr std::uint32_t RED = 0xFF0000, BLUE = 0x0000FF, GREEN = 0x00FF00, GREY = 0x808080;
constexpr std::uint32_t CAJA = 0xFFAA00, BARRIL = 0xAA00FF;

TEST(RoomDisplay, AWideRoomEnteredFarRightShowsItsBackdropThroughTheOpenTop) {
  RoomRig r;
  r.enter("Torre:Lejos");
  RoomDisplay* room = r.room();
  ASSERT_TRUE(room && room->loaded());
  BackgroundLayer* bg = room->background();
  EXPECT_EQ(bg->roomWidth(), 1700);
  EXPECT_EQ(bg->roomHeight(), 752);
  EXPECT_EQ(bg->scrollRangeX(), 420);
  EXPECT_EQ(bg->scrollRangeY(), 0);
  EXPECT_TRUE(bg->scrollEnabled());
  // Entered at x 1500 without an avatar: centred on the point as far as the range allows.
  EXPECT_EQ(bg->scrollX(), 420);
  EXPECT_EQ(bg->x(), -420);
  EXPECT_EQ(room->floats()->x(), -420);
  EXPECT_EQ(room->scroll(), static_cast<core::IRoomScroll*>(bg));

  // Children: the backdrop, the background, the float container.
  ASSERT_EQ(room->numChildren(), 3);
  EXPECT_EQ(room->getChildAt(0).get(), room->layerDisplay("cielo"));
  EXPECT_EQ(room->getChildAt(1).get(), bg);
  EXPECT_EQ(room->getChildAt(2).get(), room->floats());

  // The sky's window starts at 320 (its 1600 crossed while the room scrolls 420), not at 420.
  auto* sky = dynamic_cast<PlaneLayer*>(room->layerDisplay("cielo"));
  ASSERT_TRUE(sky && sky->scrollRect());
  EXPECT_EQ(sky->scrollRect()->x, 320);
  EXPECT_EQ(r.pixel(10, 100), RED);    // sky x 330
  EXPECT_EQ(r.pixel(60, 100), BLUE);   // sky x 380
  EXPECT_EQ(r.pixel(10, 400), GREY);   // the wall below the open top
  EXPECT_EQ(r.pixel(1085, 400), GREEN);  // the upright at room x 1500

  // The foreground plane 2000 wide with parallax "x" stands at -300 in the float container.
  EXPECT_EQ(room->layerDisplay("frente")->x(), -300);

  // Floating: caja (depth 2) stands lower than barril (depth 3), so it is drawn in front.
  EXPECT_EQ(room->layerDisplay("caja")->layeringScore, 2000);
  EXPECT_EQ(room->layerDisplay("barril")->layeringScore, 1999);
  EXPECT_EQ(r.pixel(1090, 585), CAJA);
  EXPECT_EQ(r.pixel(1090, 540), BARRIL);
}

TEST(RoomDisplay, ScrollNoticesCentringAndPlanesFollow) {
  RoomRig r;
  r.enter("Torre:Izq");
  BackgroundLayer* bg = r.room()->background();
  EXPECT_EQ(bg->scrollX(), 0);
  std::vector<int> heard;
  auto sub = bg->subscribe(events::ScrollEvent::SCROLL, [&](platform::Event& e) {
    heard.push_back(e.as<events::ScrollEvent>()->offsetX());
  });
  bg->centerOnPoint({1000, 300});
  bg->centerOnPoint({1600, 300});
  bg->scrollAt({420, 0});  // where it is: no notice
  bg->centerOnPoint({100, 300});
  bg->scrollAt({-50, 90});
  bg->updateScroll();  // always one
  EXPECT_EQ(heard, (std::vector<int>{360, 420, 0, 0}));

  // A change of the background's state while scrolled to 420 keeps the layer in line.
  bg->scrollAt({420, 0});
  r.room()->model()->backgroundLayer()->layerState()->setHitX(5);
  EXPECT_EQ(bg->x(), -420);
  EXPECT_EQ(r.room()->floats()->x(), -420);
  EXPECT_EQ(dynamic_cast<PlaneLayer*>(r.room()->layerDisplay("cielo"))->scrollRect()->x, 320);

  // Crop mode is for displays above 2880 pixels.
  auto model = r.room()->model()->backgroundLayer();
  EXPECT_FALSE(BackgroundLayer(model, nullptr, 2880, 752).cropEnabled());
  EXPECT_TRUE(BackgroundLayer(model, nullptr, 2881, 752).cropEnabled());
}

TEST(RoomDisplay, BackgroundAtDepthTwoMakesBackdropsOfTheLayersBelowIt) {
  RoomRig r;
  r.enter("Profundo");
  RoomDisplay* room = r.room();
  ASSERT_TRUE(room && room->loaded());
  // "lejano" (a puppet) is a backdrop plane; the omitted "oculto" is not built.
  EXPECT_TRUE(dynamic_cast<PlaneLayer*>(room->layerDisplay("lejano")));
  EXPECT_TRUE(dynamic_cast<PlaneLayer*>(room->layerDisplay("lejano"))->backdrop());
  EXPECT_EQ(room->layerDisplay("oculto"), nullptr);
  EXPECT_EQ(room->getChildAt(0).get(), room->layerDisplay("lejano"));
  ASSERT_EQ(room->floats()->layers().size(), 2u);
  EXPECT_EQ(room->layerDisplay("cerca")->parent(), room->floats());
  // A foreground plane 1200 high with parallax "y", room 1000 high: -200 at the full scroll.
  room->background()->scrollAt({0, 248});
  EXPECT_EQ(room->background()->scrollY(), 248);
  EXPECT_EQ(room->layerDisplay("vigas")->y(), -200);
  // Without a library or art the layers still stand where their states say.
  EXPECT_EQ(room->layerDisplay("cerca")->x(), 10);
  EXPECT_EQ(room->layerDisplay("cerca")->image(), nullptr);
}

TEST(RoomDisplay, ABrokenRoomIsStillBuiltAndAnnounced) {
  RoomRig r;
  platform::TraceCapture trace;
  r.rig().run("<script><cache field=\"Log\" value=\"\"/><game room=\"Roto:Puerta\"/></script>");
  r.rig().frames(2);
  RoomDisplay* room = r.room();
  ASSERT_TRUE(room && room->loaded());
  EXPECT_EQ(room->background()->roomWidth(), 1280);
  EXPECT_EQ(room->background()->roomHeight(), 752);
  EXPECT_TRUE(trace.containsSubstring("has no background layer \"_bg\""));
  EXPECT_EQ(r.rig().var("Log"), "Roto:position,Roto:enter");
  EXPECT_NE(room->layerDisplay("cosa"), nullptr);
}

TEST(RoomDisplay, ASecondVisitIsBuiltAndAnnouncedInsideLoad) {
  RoomRig r;
  r.enter("Torre:Lejos");
  r.enter("Profundo");
  model::GameModel& game = r.rig().game();
  std::shared_ptr<model::Room> torre = game.getRoom("Torre");
  ASSERT_TRUE(torre->isLoaded());
  // The model is read and the library loaded: everything happens inside load().
  std::vector<std::string> order;
  auto display = std::make_shared<RoomDisplay>(torre, "Centro", true);
  auto ready = display->subscribe(events::DisplayEvent::ROOM_DISPLAY_READY, [&](platform::Event&) {
    order.push_back(display->loaded() ? "ready-loaded" : "ready");
  });
  display->load();
  order.push_back(display->loaded() ? "loaded" : "loading");
  EXPECT_EQ(order, (std::vector<std::string>{"ready", "loaded"}));
  // An overlay: the background is not shown and nothing restacks on model updates.
  EXPECT_EQ(display->background()->parent(), nullptr);
  int reorders = display->floats()->reorders();
  torre->update();
  EXPECT_EQ(display->floats()->reorders(), reorders);
  display->load();  // a second load does nothing
  display->destroy();
}

}  // namespace
}  // namespace vintrel::room::testing
