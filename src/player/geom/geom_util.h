#pragma once
// Class-wide operations on points, angles and colour transforms. Angles are in degrees from +x
// growing clockwise on the screen (90 points down); views are numbered clockwise from up:
// 1 up, 2 up-right, 3 right, 4 down-right, 5 down, 6 down-left, 7 left, 8 up-left.
#include "player/geom/color.h"
#include "player/geom/point.h"

namespace vintrel::geom {

class GeomUtil {
 public:
  static double distance(const Point& start, const Point& end);
  static double degreesToRadians(double degrees);
  static double radiansToDegrees(double radians);
  // atan2(end.y - start.y, end.x - start.x), in (-pi, pi].
  static double angleRadians(const Point& start, const Point& end);
  // angleRadians in degrees, in [0, 360).
  static double angleDegrees(const Point& start, const Point& end);
  // The view 1..8 of an angle; each sector opens just above its lower bound and includes its
  // upper bound (293 -> 1, 23 -> 3, 248 -> 8). Angles outside [0, 360) are taken modulo 360;
  // a value that is not a number gives the view of angle 0 (3).
  static int turnView(double degrees);
  // base moved by the unit step of the view; a view outside 1..8 leaves the point where it is.
  static Point turnOffset(const Point& base, int turnView);
  // (rate cos t, rate sin t) with t = angleRadians(start, end); equal points give (rate, 0).
  static Point angleIncrement(const Point& start, const Point& end, double rate);
  // The point turned about the center; positive angles turn clockwise on the screen.
  static Point orbit(const Point& point, const Point& center, double degrees);
  static Point scalePoint(const Point& point, double percent);
  // min + (max - min) * percent, not clamped.
  static double interpolate(double min, double max, double percent);
  static ColorTransform interpolateColor(const ColorTransform& start, const ColorTransform& end, double percent);
  static ColorTransform copyColorTransform(const ColorTransform& transform);
};

}  // namespace vintrel::geom
