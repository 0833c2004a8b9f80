// Target texts: splitting with padding, "_current" and the empty room field, and the traces of
// a missing room or layer.
#include <gtest/gtest.h>

#include "control/control_fixture.h"
#include "player/control/targeting.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"

namespace vintrel::control::testing {
namespace {

using V = std::vector<std::string>;

TEST(TargetingList, SplitsPadsAndNeverTruncates) {
  struct Case {
    const char* list;
    const char* delimiter;
    std::size_t min;
    V fields;
  };
  const Case cases[] = {
      {"Sala:Puerta", ":", 3, {"Sala", "Puerta", ""}},
      {"a:b:c:d", ":", 2, {"a", "b", "c", "d"}},
      {"", ":", 1, {""}},
      {"", ":", 3, {"", "", ""}},
      {"::", ":", 1, {"", "", ""}},
      {"a", ":", 0, {"a"}},
      {"m,1,2", ",", 2, {"m", "1", "2"}},
      {"a::b", "::", 1, {"a", "b"}},
      {"a:b", "", 2, {"a:b", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Targeting::parseTargetList(c.list, c.delimiter, c.min), c.fields) << c.list << " / " << c.min;
}

TEST_F(ControlTest, TargetsResolveCurrentIds) {
  game().setCurrentActor("hero");
  auto sala = enterRoom();
  EXPECT_EQ(Targeting::getRoom(""), sala);
  EXPECT_EQ(Targeting::getRoom("_current"), sala);
  EXPECT_EQ(Targeting::getRoomId("_current"), "Sala");
  EXPECT_EQ(Targeting::getRoomId(""), "");
  EXPECT_EQ(Targeting::getRoomId("Otra"), "Otra");
  EXPECT_NE(Targeting::getRoom("Otra"), sala);
  EXPECT_EQ(Targeting::getActorId("_current"), "hero");
  EXPECT_EQ(Targeting::getInventoryId("_current"), "heroInv");
  EXPECT_EQ(Targeting::getResponseId("_current"), game().currentResponse());
  EXPECT_EQ(Targeting::getInventory("_current"), game().getInventory("heroInv"));
  EXPECT_EQ(Targeting::getActorId("other"), "other");

  auto layer = Targeting::resolveLayer(":Puerta");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer, sala->getLayer("Puerta"));
  auto state = Targeting::resolveLayerState("_current:Puerta:abierta");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state, sala->getLayer("Puerta")->getState("abierta"));
}

TEST_F(ControlTest, MissingRoomOrLayerTraces) {
  platform::TraceCapture trace;
  EXPECT_EQ(Targeting::getLayer("Puerta", nullptr), nullptr);
  EXPECT_TRUE(trace.contains("Layer Puerta could not be found."));
  EXPECT_EQ(Targeting::getLayerState("abierta", nullptr), nullptr);
  EXPECT_TRUE(trace.contains("Layer state abierta could not be found."));
}

TEST(TargetingWithoutModel, GivesNullAndTheStepTraces) {
  platform::TraceCapture trace;
  EXPECT_EQ(Targeting::getRoom("Sala"), nullptr);
  EXPECT_EQ(Targeting::resolveLayerState("Sala:Puerta:abierta"), nullptr);
  EXPECT_TRUE(trace.contains("Layer Puerta could not be found."));
  EXPECT_TRUE(trace.contains("Layer state abierta could not be found."));
  EXPECT_EQ(Targeting::getRoomId("_current"), "");
}

}  // namespace
}  // namespace vintrel::control::testing
