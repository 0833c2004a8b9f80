/*
 * Checks the point and angle helpers: directions between points, the eight numbered views, steps
 * on the grid, orbiting and blending. Angles are in degrees from 0 at the right, and since y grows
 * downwards on the screen they run clockwise, with 90 below and 270 above. Several tests chain the
 * helpers, passing an angle from angleDegrees() to turnView(), so that both have to agree on this
 * direction.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "player/geom/geom_util.h"

using vintrel::geom::ColorTransform;
using vintrel::geom::GeomUtil;
using vintrel::geom::Point;

TEST(GeomUtilTest, TurnViewSectorBounds) {
  // Each sector opens just above its lower bound and includes its upper bound.
  const struct {
    // View 3 is the sector that wraps past 0: it runs from just above 338 through 0 up to 23.
    double degrees;
    int view;
  } cases[] = {
      {0, 3},     {23, 3},    {23.01, 4}, {68, 4},     {68.01, 5}, {90, 5},     {113, 5},   {113.01, 6},
      {158, 6},   {158.01, 7}, {180, 7},  {203, 7},    {203.01, 8}, {248, 8},   {248.01, 1}, {270, 1},
      {293, 1},   {293.01, 2}, {338, 2},  {338.01, 3}, {359.99, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(GeomUtil::turnView(c.degrees), c.view) << c.degrees;
}

TEST(GeomUtilTest, TurnViewOutsideTheCircleStaysAView) {
  EXPECT_EQ(GeomUtil::turnView(360), 3);
  // Angles are folded into one circle first: -90 becomes 270, which is view 1, and 900 becomes
  // 180, which is view 7. NaN falls back to view 3, like angle 0.
  EXPECT_EQ(GeomUtil::turnView(-90), 1);
  EXPECT_EQ(GeomUtil::turnView(720 + 180), 7);
  EXPECT_EQ(GeomUtil::turnView(std::nan("")), 3);
}

TEST(GeomUtilTest, AnglesBetweenPoints) {
  const Point origin{0, 0};
  EXPECT_DOUBLE_EQ(GeomUtil::angleDegrees(origin, {0, -1}), 270);
  EXPECT_EQ(GeomUtil::turnView(GeomUtil::angleDegrees(origin, {0, -1})), 1);
  EXPECT_DOUBLE_EQ(GeomUtil::angleDegrees(origin, {1, 0}), 0);
  EXPECT_DOUBLE_EQ(GeomUtil::angleDegrees(origin, {-1, 0}), 180);
  EXPECT_EQ(GeomUtil::turnView(180), 7);
  EXPECT_DOUBLE_EQ(GeomUtil::angleDegrees(origin, {0, 1}), 90);
  // Equal points: angle 0, view 3; the per-frame step is (rate, 0).
  EXPECT_DOUBLE_EQ(GeomUtil::angleDegrees({5, 5}, {5, 5}), 0);
  const Point step = GeomUtil::angleIncrement({5, 5}, {5, 5}, 3);
  EXPECT_DOUBLE_EQ(step.x, 3);
  EXPECT_DOUBLE_EQ(step.y, 0);
  // Never -pi: a negative zero difference still points left at +pi.
  EXPECT_DOUBLE_EQ(GeomUtil::angleRadians({1, 0.0}, {0, -0.0}), M_PI);
}

TEST(GeomUtilTest, TurnOffsetStepsMapBackToTheirViews) {
  // Indexed by view - 1: view 1 points up, and each further view turns 45 degrees clockwise.
  const double angles[] = {270, 315, 0, 45, 90, 135, 180, 225};
  const Point base{10, 20};
  for (int v = 1; v <= 8; ++v) {
    const Point p = GeomUtil::turnOffset(base, v);
    EXPECT_DOUBLE_EQ(GeomUtil::angleDegrees(base, p), angles[v - 1]) << v;
    EXPECT_EQ(GeomUtil::turnView(GeomUtil::angleDegrees(base, p)), v);
    // Diagonal steps are not shortened.
    EXPECT_EQ(std::abs(p.x - base.x) <= 1 && std::abs(p.y - base.y) <= 1, true);
  }
  EXPECT_EQ(GeomUtil::turnOffset(base, 4), (Point{11, 21}));
  // Numbers outside 1 to 8 name no view, so the point comes back unmoved.
  EXPECT_EQ(GeomUtil::turnOffset(base, 0), base);
  EXPECT_EQ(GeomUtil::turnOffset(base, 9), base);
}

TEST(GeomUtilTest, IncrementOrbitScaleAndDistance) {
  // The direction (3, 4) has length 5, so a step of 10 is twice as long: (6, 8).
  const Point step = GeomUtil::angleIncrement({0, 0}, {3, 4}, 10);
  EXPECT_NEAR(step.x, 6, 1e-12);
  EXPECT_NEAR(step.y, 8, 1e-12);
  // Positive angles turn clockwise on the screen: right becomes down.
  const Point turned = GeomUtil::orbit({11, 5}, {10, 5}, 90);
  EXPECT_NEAR(turned.x, 10, 1e-12);
  EXPECT_NEAR(turned.y, 6, 1e-12);
  EXPECT_EQ(GeomUtil::scalePoint({2, -3}, 0.5), (Point{1, -1.5}));
  EXPECT_DOUBLE_EQ(GeomUtil::distance({0, 0}, {3, 4}), 5);
  EXPECT_DOUBLE_EQ(GeomUtil::radiansToDegrees(GeomUtil::degreesToRadians(45)), 45);
}

TEST(GeomUtilTest, InterpolationIsNotClamped) {
  // A factor beyond 0 to 1 carries on along the line: 1 + 1.5 * (2 - 1) = 2.5.
  EXPECT_DOUBLE_EQ(GeomUtil::interpolate(1, 2, 1.5), 2.5);
  EXPECT_DOUBLE_EQ(GeomUtil::interpolate(1, 2, -1), 0);
  ColorTransform end;
  end.redMultiplier = 0;
  end.blueOffset = 200;
  end.alphaOffset = -10;
  const ColorTransform mid = GeomUtil::interpolateColor(ColorTransform{}, end, 0.25);
  // 1 + 0.25 * (0 - 1) = 0.75. Offsets blend the same way and may be negative, as alphaOffset
  // shows.
  EXPECT_DOUBLE_EQ(mid.redMultiplier, 0.75);
  EXPECT_DOUBLE_EQ(mid.greenMultiplier, 1);
  EXPECT_DOUBLE_EQ(mid.blueOffset, 50);
  EXPECT_DOUBLE_EQ(mid.alphaOffset, -2.5);
  EXPECT_EQ(GeomUtil::copyColorTransform(end), end);
}
