/*
 * Stateless arithmetic on points, angles and colours. The angle functions build on angleRadians,
 * which works in screen coordinates where y grows downward. turnView turns an angle into one of
 * eight views, and turnOffset turns a view into a step to the neighbouring point.
 */
#include "player/geom/geom_util.h"

#include <cmath>
#include <numbers>

namespace vintrel::geom {

double GeomUtil::distance(const Point& start, const Point& end) {
  const double dx = end.x - start.x;
  const double dy = end.y - start.y;
  return std::sqrt(dx * dx + dy * dy);
}

double GeomUtil::degreesToRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }

double GeomUtil::radiansToDegrees(double radians) { return radians * 180.0 / std::numbers::pi; }

double GeomUtil::angleRadians(const Point& start, const Point& end) {
  // Adding 0.0 turns a negative zero into +0, so the result never is -pi.
  return std::atan2((end.y - start.y) + 0.0, end.x - start.x);
}

// A point straight above gives -90 from atan2 and so 270 here.
double GeomUtil::angleDegrees(const Point& start, const Point& end) {
  double degrees = radiansToDegrees(angleRadians(start, end));
  if (degrees < 0) {
    degrees += 360.0;
    // A tiny negative angle rounds to 360, which is the same direction as 0.
    if (degrees >= 360.0) degrees = 0.0;
  }
  return degrees;
}

// The angle is measured from 248, the lower bound of view 1, and divided into eighths rounded up.
// 293 gives 45, exactly one eighth, so view 1; 0 gives 112, about 2.49 eighths, so view 3.
int GeomUtil::turnView(double degrees) {
  if (!std::isfinite(degrees)) degrees = 0.0;
  if (degrees < 0.0 || degrees >= 360.0) {
    degrees = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here.
    if (degrees < 0.0) degrees += 360.0;
  }
  double x = degrees - 248.0;
  // Zero is moved up as well, so that 248 counts as 360 and closes view 8 instead of rounding up
  // to 0.
  if (x <= 0.0) x += 360.0;
  const int view = static_cast<int>(std::ceil(x / 360.0 * 8.0));
  return view < 1 ? 1 : (view > 8 ? 8 : view);
}

// The row is the view less one, and a negative second number is up: view 2 takes (5, 5) to (6, 4).
Point GeomUtil::turnOffset(const Point& base, int turnView) {
  static constexpr int kSteps[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  if (turnView < 1 || turnView > 8) return base;
  return Point{base.x + kSteps[turnView - 1][0], base.y + kSteps[turnView - 1][1]};
}

Point GeomUtil::angleIncrement(const Point& start, const Point& end, double rate) {
  const double theta = angleRadians(start, end);
  return Point{rate * std::cos(theta), rate * std::sin(theta)};
}

// Shifts the center to the origin, rotates and shifts back. Turning (1, 0) about (0, 0) by 90
// gives (0, 1) up to rounding, which is below the center.
Point GeomUtil::orbit(const Point& point, const Point& center, double degrees) {
  const double r = degreesToRadians(degrees);
  const double bx = point.x - center.x;
  const double by = point.y - center.y;
  return Point{std::cos(r) * bx - std::sin(r) * by + center.x, std::sin(r) * bx + std::cos(r) * by + center.y};
}

Point GeomUtil::scalePoint(const Point& point, double percent) { return Point{point.x * percent, point.y * percent}; }

double GeomUtil::interpolate(double min, double max, double percent) { return min + (max - min) * percent; }

// The share is not clamped here, so one outside 0 to 1 runs past the end colours.
ColorTransform GeomUtil::interpolateColor(const ColorTransform& start, const ColorTransform& end, double percent) {
  ColorTransform out;
  out.redMultiplier = interpolate(start.redMultiplier, end.redMultiplier, percent);
  out.greenMultiplier = interpolate(start.greenMultiplier, end.greenMultiplier, percent);
  out.blueMultiplier = interpolate(start.blueMultiplier, end.blueMultiplier, percent);
  out.alphaMultiplier = interpolate(start.alphaMultiplier, end.alphaMultiplier, percent);
  out.redOffset = interpolate(start.redOffset, end.redOffset, percent);
  out.greenOffset = interpolate(start.greenOffset, end.greenOffset, percent);
  out.blueOffset = interpolate(start.blueOffset, end.blueOffset, percent);
  out.alphaOffset = interpolate(start.alphaOffset, end.alphaOffset, percent);
  return out;
}

ColorTransform GeomUtil::copyColorTransform(const ColorTransform& transform) { return transform; }

}  // namespace vintrel::geom
