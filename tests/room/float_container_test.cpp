// Stacking in the float container: scores, the cap, layers behind others, unchanged orders.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "player/events/room_event.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "room/room_rig.h"

namespace vintrel::room::testing {
namespace {

struct Pila {
  RoomRig r;
  std::shared_ptr<FloatContainer> floats = FloatContainer::create(nullptr);
  std::map<std::string, std::shared_ptr<RoomLayerDisplay>> layers;

  Pila() {
    std::shared_ptr<model::Room> room = r.rig().game().getRoom("Pila");
    room->load();
    for (const auto& layer : room->layers()) {
      auto display = RoomLayerDisplay::create(layer, nullptr);
      display->redraw();
      layers[layer->fileData().id] = display;
      floats->addLayer(display);
    }
  }
  ~Pila() { floats->destroy(); }
  void at(const std::string& id, double y) { layers[id]->setY(y); }
  std::string order() const {
    std::string out;
    for (const auto& child : floats->children()) out += (out.empty() ? "" : ",") + dynamic_cast<RoomLayerDisplay&>(*child).id();
    return out;
  }
  int score(const std::string& id) { return layers[id]->layeringScore; }
};

TEST(FloatContainer, FloatingLayersStackByHeightUnderTheCap) {
  Pila p;
  p.at("p3", 300);
  p.at("p5", 500);
  p.floats->restack();
  EXPECT_EQ(p.score("p5"), 5000);
  EXPECT_EQ(p.score("p3"), 3000);
  EXPECT_EQ(p.order(), "d0,d1,d2,p3,f4,p5");
  p.at("p3", 600);
  p.floats->restack();
  EXPECT_EQ(p.score("p3"), 3000);
  EXPECT_EQ(p.score("p5"), 2999);
  EXPECT_EQ(p.order(), "d0,d1,d2,p5,p3,f4");
  // The same order again moves no child.
  const int reorders = p.floats->reorders();
  p.floats->restack();
  EXPECT_EQ(p.floats->reorders(), reorders);
}

TEST(FloatContainer, LayersBehindOthersAndRestackRequests) {
  Pila p;
  auto parent = platform::Sprite::create();
  parent->addChild(p.floats);
  int heardAbove = 0;
  auto sub = parent->subscribe(events::RoomEvent::RESTACK_LAYERS, [&](platform::Event&) { ++heardAbove; });
  p.floats->restack();
  // Two layers behind the same one: the later in the sorted order ends up between. p5 floats in
  // front of f4, p3 behind it.
  p.at("d0", 10);
  p.at("d1", 5);
  p.layers["d0"]->setFloatBehind("f4");
  p.layers["d1"]->setFloatBehind("f4");
  p.floats->restack();
  EXPECT_EQ(p.order(), "d2,p3,d0,d1,f4,p5");
  // Behind a layer the container lacks: on top. A floating layer asks for the restack itself.
  p.layers["p3"]->setFloatBehind("nadie");
  EXPECT_EQ(p.order(), "d2,d0,d1,f4,p5,p3");
  EXPECT_EQ(heardAbove, 0);
  // Cleared again: a fixed layer asks for nothing and keeps its place until the next restack.
  p.layers["d1"]->setFloatBehind("");
  EXPECT_EQ(p.order(), "d2,d0,d1,f4,p5,p3");
  p.layers["p3"]->setFloatBehind("");
  EXPECT_EQ(p.order(), "d1,d2,p3,d0,f4,p5");
  parent->removeChild(p.floats.get());
}

}  // namespace
}  // namespace vintrel::room::testing
