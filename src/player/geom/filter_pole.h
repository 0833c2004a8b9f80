#pragma once
// A point carrying depth values: the scale, walking rate, colour and blur that a depth filter,
// a grid node or a room position gives at its point, each with a flag saying whether the data
// set it.
#include <pugixml.hpp>
#include <string>

#include "player/geom/color.h"
#include "player/geom/point.h"

namespace vintrel::geom {

struct FilterPole {
  double x = 0;
  double y = 0;
  double scale = 1;
  double rate = 1;
  double blur = 0;
  ColorTransform color;
  bool scaleEnabled = false;
  bool rateEnabled = false;
  bool blurEnabled = false;
  bool colorEnabled = false;

  FilterPole() = default;
  // A pole at (x, y), each cut to a whole number, with default values; with an element, each of
  // the attributes scale, rate, blur and color (with tint) that is present sets its value and
  // flag. An empty attribute reads 0. A value that is no finite number counts as the cleared
  // value (scale and rate 1, blur 0) with a trace line; a colour outside 0..0xFFFFFF leaves the
  // identity colour with the colour flag off.
  FilterPole(double x, double y, const pugi::xml_node& element = pugi::xml_node());

  Point point() const { return Point{x, y}; }
  FilterPole copy() const { return *this; }
  std::string toString() const;  // "[FilterPole] x: 10, y: 20"

  // Reads the value attributes of an element into this pole (the point stays).
  void readValues(const pugi::xml_node& element);
};

}  // namespace vintrel::geom
