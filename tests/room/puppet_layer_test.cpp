// Puppet and avatar layers through the real room display: frames by view with mirroring, the
// depth filter's scale after redraw and move, the avatar at the entry position.
#include <gtest/gtest.h>

#include <string>

#include "platform/movie_clip.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "player/room/puppet_layer.h"
#include "room/room_rig.h"

namespace vintrel::room {
namespace {
using testing::RoomRig;

TEST(PuppetLayer, FramesByViewMirrorTheMissingViewsAndFallBack) {
  RoomRig r;
  r.enter("Paseo:Entrada");
  auto* puppet = dynamic_cast<PuppetLayer*>(r.layer("figura"));
  ASSERT_NE(puppet, nullptr);
  auto image = puppet->image();
  ASSERT_NE(image, nullptr);
  // The state's "rest" in view 5.
  EXPECT_EQ(image->currentFrame(), 2);
  EXPECT_EQ(puppet->turnView(), 5);

  struct Case {
    std::string label;
    int view;
    bool invert;
    int frame;
    double scaleX;
  } cases[] = {
      {"rest", 3, false, 1, 1},   // its own view
      {"rest", 7, false, 1, -1},  // 7 is 3 mirrored
      {"rest", 1, true, 2, 1},    // invert turn: 1 shows 5
      {"move", 6, false, 3, -1},  // no 6 nor 4: the bare label, still mirrored
      {"nada", 2, false, 1, 1},   // unknown: the state's frame label, else frame 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + std::to_string(c.view));
    puppet->setInvertTurn(c.invert);
    puppet->setImageFrame(c.label, c.view);
    EXPECT_EQ(image->currentFrame(), c.frame);
    EXPECT_EQ(image->scaleX(), c.scaleX);
    EXPECT_EQ(puppet->frameLabel(), c.label);
    EXPECT_EQ(puppet->turnView(), c.view);
  }
  // A view of -1 keeps the view.
  puppet->setInvertTurn(false);
  puppet->setRestState(-1);
  EXPECT_EQ(puppet->turnView(), 2);
}

TEST(PuppetLayer, TheDepthFilterScalesAfterRedrawAndMoveAndResetsOnceWhenItGoes) {
  RoomRig r;
  r.enter("Paseo:Entrada");
  auto* puppet = dynamic_cast<PuppetLayer*>(r.layer("figura"));
  ASSERT_NE(puppet, nullptr);
  EXPECT_DOUBLE_EQ(puppet->scaleX(), 0.75);  // y 500 between 0.5 at 300 and 1 at 700
  puppet->moveTo({800, 300});
  EXPECT_DOUBLE_EQ(puppet->scaleX(), 0.5);
  EXPECT_DOUBLE_EQ(puppet->scaleY(), 0.5);
  EXPECT_DOUBLE_EQ(puppet->rateFilterMatrix(), 1);
  // The filter goes: scale 1 once, then the scale is the layer's own.
  puppet->model()->layerState()->setScaleFilter("");
  EXPECT_DOUBLE_EQ(puppet->scaleX(), 1);
  puppet->setScaleX(2);
  puppet->moveTo({800, 600});
  EXPECT_DOUBLE_EQ(puppet->scaleX(), 2);
  // An unknown filter id gives no filter.
  puppet->model()->layerState()->setScaleFilter("nadie");
  EXPECT_DOUBLE_EQ(puppet->scaleX(), 2);
  // The own grid filter is laid flat at the redraw with the values before it.
  puppet->model()->layerState()->setScaleFilter(PuppetLayer::GRID);
  EXPECT_DOUBLE_EQ(puppet->scaleX(), 2);
  geom::FilterPole pole(0, 0);
  pole.scale = 0.8;
  pole.scaleEnabled = true;
  puppet->applyGridFilter(pole);
  EXPECT_DOUBLE_EQ(puppet->scaleX(), 0.8);
}

TEST(AvatarLayer, StandsAtTheEntryPosition) {
  RoomRig r;
  r.enter("Paseo:Entrada");
  AvatarLayer* avatar = r.room()->avatar();
  ASSERT_NE(avatar, nullptr);
  EXPECT_TRUE(r.room()->hasAvatar());
  EXPECT_EQ(avatar->x(), 400);
  EXPECT_EQ(avatar->y(), 500);
  EXPECT_EQ(avatar->image(), nullptr);  // the actor of this game has no clip
  EXPECT_EQ(avatar->model()->layerState()->x(), 400);
  EXPECT_FALSE(avatar->mouseEnabled());
}

}  // namespace
}  // namespace vintrel::room
