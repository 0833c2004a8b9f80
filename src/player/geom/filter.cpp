/*
 * Blends the values of two poles according to where a point lies between them. Each getter first
 * checks the enabled flag, then asks _plotMatrixPoint for the share of the way and interpolates
 * its own field with it. Results that are not finite fall back to cleared values, so callers get
 * usable numbers even from badly set poles.
 */
#include "player/geom/filter.h"

#include <cmath>

#include "player/geom/geom_util.h"
#include "utils/convert.h"

namespace vintrel::geom {

namespace {

FilterPole readPole(const pugi::xml_node& pole) {
  if (!pole) return FilterPole();
  const double x = utils::readNumber(std::string_view(pole.attribute("x").value()));
  const double y = utils::readNumber(std::string_view(pole.attribute("y").value()));
  return FilterPole(x, y, pole);
}

// Interpolated values are finite whenever the poles are; a pole whose fields were set to a
// non-finite value gives the cleared value rather than pass NaN on to a puppet.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

Filter::Filter(std::string id, std::string_view axis)
    : _id(std::move(id)), _axis(FilterAxis::validate(axis) ? std::string(axis) : std::string(FilterAxis::Y)) {}

// An absent enabled attribute leaves the filter on. The second pole is looked up as a sibling of
// the first, so document order decides which is alpha.
Filter Filter::parseXML(const pugi::xml_node& element) {
  Filter filter(element.attribute("id").value(), element.attribute("axis").value());
  if (auto enabled = element.attribute("enabled")) filter._enabled = utils::readFlag(std::string_view(enabled.value()), true);
  pugi::xml_node first = element.child("pole");
  pugi::xml_node second = first ? first.next_sibling("pole") : pugi::xml_node();
  filter._alpha = readPole(first);
  filter._omega = readPole(second);
  return filter;
}

// On the y axis with alpha at 100, omega at 300 and the point at 150, total is -200, actual is -50
// and the share is 0.25. The signs cancel, so the poles may lie either way round.
double Filter::_plotMatrixPoint(const Point& point) const {
  double total;
  double actual;
  if (_axis == FilterAxis::RADIAL) {
    total = GeomUtil::distance(_alpha.point(), _omega.point());
    actual = GeomUtil::distance(_alpha.point(), point);
  } else if (_axis == FilterAxis::X) {
    total = _alpha.x - _omega.x;
    actual = _alpha.x - point.x;
  } else {
    total = _alpha.y - _omega.y;
    actual = _alpha.y - point.y;
  }
  // Poles level on the axis divide by zero: the infinity that results is clamped to 0 or 1 by its
  // sign. NaN needs its own test, as it would pass both comparisons unchanged.
  double p = actual / total;
  if (std::isnan(p)) p = 1;
  if (p < 0) p = 0;
  if (p > 1) p = 1;
  return p;
}

// With scales 0.5 and 1 and a share of 0.25 the result is 0.625.
double Filter::getScale(const Point& point) const {
  if (!_enabled) return clearScale();
  return finiteOr(GeomUtil::interpolate(_alpha.scale, _omega.scale, _plotMatrixPoint(point)), clearScale());
}

double Filter::getRate(const Point& point) const {
  if (!_enabled) return clearRate();
  return finiteOr(GeomUtil::interpolate(_alpha.rate, _omega.rate, _plotMatrixPoint(point)), clearRate());
}

ColorTransform Filter::getColor(const Point& point) const {
  if (!_enabled) return clearColor();
  ColorTransform c = GeomUtil::interpolateColor(_alpha.color, _omega.color, _plotMatrixPoint(point));
  const double fields[] = {c.redMultiplier, c.greenMultiplier, c.blueMultiplier, c.alphaMultiplier,
                           c.redOffset,     c.greenOffset,     c.blueOffset,     c.alphaOffset};
  // One bad field discards the whole transform, not just that field.
  for (double f : fields)
    if (!std::isfinite(f)) return clearColor();
  return c;
}

std::optional<BlurFilter> Filter::getBlur(const Point& point) const {
  if (!_enabled) return clearBlur();
  const double b = finiteOr(GeomUtil::interpolate(_alpha.blur, _omega.blur, _plotMatrixPoint(point)), 0);
  return BlurFilter{b, b, 2};
}

// The id, axis and enabled flag stay; with two default poles an enabled filter gives scale 1, rate
// 1 and a blur of 0.
void Filter::destroy() {
  _alpha = FilterPole();
  _omega = FilterPole();
}

std::string Filter::toString() const {
  return "[Filter] id: " + _id + ", alpha: " + _alpha.toString() + ", omega: " + _omega.toString();
}

}  // namespace vintrel::geom
