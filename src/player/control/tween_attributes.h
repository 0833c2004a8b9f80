#pragma once
// The attribute readings that the timed commands (layerTween, layerBlend, scroll) share.
#include <cmath>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "player/tween/tween_core.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control::tween_attributes {

// "x,y": each part's leading integer, none where a part is missing or unreadable.
inline std::pair<std::optional<double>, std::optional<double>> readPair(std::string_view text) {
  std::vector<std::string> parts = utils::splitAt(text, ',');
  auto part = [&](std::size_t i) -> std::optional<double> {
    if (i >= parts.size()) return std::nullopt;
    const double v = utils::readLeadingInt(parts[i]);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  };
  return {part(0), part(1)};
}

// Absent: 0; not a number: 2.
inline double readSeconds(pugi::xml_node node) {
  auto text = utils::XmlUtil::attribute(node, "seconds");
  if (!text) return 0;
  const double s = utils::readNumber(*text);
  return std::isnan(s) ? 2 : s;
}

inline bool readWait(pugi::xml_node node) { return utils::XmlUtil::readFlag(node, "waitForComplete", true); }

// The easing of `ease` when the tween layer knows it; else the default stays.
inline void applyEase(tween::TweenParams& params, pugi::xml_node node) {
  if (auto ease = utils::XmlUtil::attribute(node, "ease"))
    if (tween::EaseFunction f = tween::TweenCore::parseEase(*ease)) params.ease = f;
}

}  // namespace vintrel::control::tween_attributes
