/*
 * Checks the static fields that tell running code which grid or position call it belongs to.
 * Creating a GridCall or PositionCall sets them, and the end of its scope puts back what was there
 * before, so nested calls have to end in reverse order. The fields outlive a test, which is why
 * both tests begin with reset().
 */
#include <gtest/gtest.h>

#include "player/room/grid_activity.h"

using vintrel::room::GridActivity;

namespace {

// -1 means no turn. startPosition is not checked here because the end of a call doesn't clear it.
void expectDefaults() {
  EXPECT_FALSE(GridActivity::callingPosition);
  EXPECT_FALSE(GridActivity::callingGrid);
  EXPECT_EQ(GridActivity::inboundTurn, -1);
  EXPECT_EQ(GridActivity::outboundTurn, -1);
  EXPECT_EQ(GridActivity::atNodeName, "");
  EXPECT_EQ(GridActivity::fromNodeName, "");
  EXPECT_EQ(GridActivity::toNodeName, "");
}

}  // namespace

TEST(GridActivityTest, CallsSetTheContextOnlyWhileTheyLast) {
  GridActivity::reset();
  GridActivity::startPosition = "entry";
  {
    // The arguments are the inbound and outbound turns, then the names of the at, from and to
    // nodes.
    GridActivity::GridCall call(-1, 5, "Door", "", "Hall");
    EXPECT_TRUE(GridActivity::callingGrid);
    EXPECT_FALSE(GridActivity::callingPosition);
    EXPECT_EQ(GridActivity::outboundTurn, 5);
    EXPECT_EQ(GridActivity::atNodeName, "Door");
    EXPECT_EQ(GridActivity::toNodeName, "Hall");
  }
  expectDefaults();
  {
    GridActivity::PositionCall call("entry");
    EXPECT_TRUE(GridActivity::callingPosition);
    EXPECT_EQ(GridActivity::atNodeName, "entry");
  }
  expectDefaults();
  EXPECT_EQ(GridActivity::startPosition, "entry");  // lasts until the next room display
  GridActivity::reset();
  EXPECT_EQ(GridActivity::startPosition, "");
}

TEST(GridActivityTest, NestedStartsPutBackTheOuterContext) {
  GridActivity::reset();
  {
    GridActivity::GridCall outer(3, 7, "A", "Z", "B");
    {
      // A script started from the first commands of the outer one.
      GridActivity::GridCall inner(1, -1, "X", "", "");
      EXPECT_EQ(GridActivity::atNodeName, "X");
      // Ends before inner does, so each puts back exactly the context it found.
      GridActivity::PositionCall position("p");
      EXPECT_TRUE(GridActivity::callingPosition);
    }
    EXPECT_TRUE(GridActivity::callingGrid);
    EXPECT_FALSE(GridActivity::callingPosition);
    EXPECT_EQ(GridActivity::inboundTurn, 3);
    EXPECT_EQ(GridActivity::outboundTurn, 7);
    EXPECT_EQ(GridActivity::atNodeName, "A");
    EXPECT_EQ(GridActivity::fromNodeName, "Z");
    EXPECT_EQ(GridActivity::toNodeName, "B");
  }
  expectDefaults();
}
