#include "player/geom/filter_pole.h"

#include <cmath>

#include "platform/trace.h"
#include "player/geom/rgb.h"
#include "utils/convert.h"

namespace vintrel::geom {

using platform::Trace;

namespace {

// The number of a present attribute, or the fallback (with a trace line) when it is no finite
// number, so that no NaN reaches a puppet or a saved game.
double readPoleNumber(const pugi::xml_attribute& attribute, double fallback) {
  const double value = utils::readNumber(std::string_view(attribute.value()));
  if (std::isfinite(value)) return value;
  Trace::warning(std::string("[FilterPole] could not parse \"") + attribute.name() + "\": \"" + attribute.value() +
                 "\"");
  return fallback;
}

}  // namespace

FilterPole::FilterPole(double px, double py, const pugi::xml_node& element)
    : x(utils::toInt32(px)), y(utils::toInt32(py)) {
  if (element) readValues(element);
}

void FilterPole::readValues(const pugi::xml_node& element) {
  if (auto a = element.attribute("scale")) {
    scale = readPoleNumber(a, 1);
    scaleEnabled = true;
  }
  if (auto a = element.attribute("rate")) {
    rate = readPoleNumber(a, 1);
    rateEnabled = true;
  }
  if (auto a = element.attribute("blur")) {
    blur = readPoleNumber(a, 0);
    blurEnabled = true;
  }
  if (auto a = element.attribute("color")) {
    double tint = 0;
    if (auto t = element.attribute("tint")) tint = readPoleNumber(t, 0);
    const auto rgb = RGB::parseNumber(utils::readNumber(std::string_view(a.value())));
    if (rgb) {
      color = rgb->getTransform(tint);
      colorEnabled = true;
    } else {
      // RGB::parseNumber has written its trace line; the pole keeps the identity colour.
      color = ColorTransform{};
      colorEnabled = false;
    }
  }
}

std::string FilterPole::toString() const {
  return "[FilterPole] x: " + utils::numberToText(x) + ", y: " + utils::numberToText(y);
}

}  // namespace vintrel::geom
