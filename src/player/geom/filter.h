#pragma once
// A depth filter: between an alpha and an omega pole it gives, for any point of the room, a
// scale, a walking rate, a colour transform and a blur, interpolated by where the point lies
// along the filter's axis ("x", "y", or "r": the distance from the alpha pole).
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "player/geom/color.h"
#include "player/geom/filter_pole.h"
#include "player/geom/point.h"

namespace vintrel::geom {

struct FilterAxis {
  static constexpr const char* X = "x";
  static constexpr const char* Y = "y";
  static constexpr const char* RADIAL = "r";
  static bool validate(std::string_view value) { return value == X || value == Y || value == RADIAL; }
};

// A blur of blurX by blurY pixels in `quality` passes (the fields of the display tree's blur).
struct BlurFilter {
  double blurX = 0;
  double blurY = 0;
  int quality = 2;
  friend bool operator==(const BlurFilter&, const BlurFilter&) = default;
};

class Filter {
 public:
  // An axis that FilterAxis::validate refuses keeps "y".
  explicit Filter(std::string id = "", std::string_view axis = FilterAxis::Y);

  // id, axis and enabled (on unless the text is other than "1"/"true"), the first pole child as
  // the alpha pole and the second as the omega pole; a missing pole is a default pole at (0, 0).
  static Filter parseXML(const pugi::xml_node& element);

  const std::string& id() const { return _id; }
  const std::string& axis() const { return _axis; }
  bool enabled() const { return _enabled; }
  void setEnabled(bool enabled) { _enabled = enabled; }

  FilterPole& alphaPole() { return _alpha; }
  const FilterPole& alphaPole() const { return _alpha; }
  FilterPole& omegaPole() { return _omega; }
  const FilterPole& omegaPole() const { return _omega; }
  void setAlphaPole(const FilterPole& pole) { _alpha = pole; }
  void setOmegaPole(const FilterPole& pole) { _omega = pole; }

  // The share p of the way from the alpha pole (0) to the omega pole (1), clamped to [0, 1];
  // 0 / 0 gives 1.
  double _plotMatrixPoint(const Point& point) const;

  double getScale(const Point& point) const;
  double getRate(const Point& point) const;
  ColorTransform getColor(const Point& point) const;
  // A blur of the interpolated amount at quality 2, or none when the filter is disabled.
  std::optional<BlurFilter> getBlur(const Point& point) const;

  // The values of a disabled filter.
  static double clearScale() { return 1; }
  static double clearRate() { return 1; }
  static ColorTransform clearColor() { return ColorTransform{}; }
  static std::optional<BlurFilter> clearBlur() { return std::nullopt; }

  void destroy();
  std::string toString() const;  // "[Filter] id: _main, alpha: [FilterPole] ..., omega: ..."

 private:
  std::string _id;
  std::string _axis;
  bool _enabled = true;
  FilterPole _alpha;
  FilterPole _omega;
};

}  // namespace vintrel::geom
