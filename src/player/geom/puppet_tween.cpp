/*
 * Translates between puppetTween XML elements and tween objects. parseXML splits the "to"
 * attribute at its colon into a target kind and a value, and fills in the matching target; the
 * flags come from their own attributes. It fails only when "to" is missing, so callers use valid()
 * to learn whether the type and target make a usable tween. The get...XML functions go the other
 * way: each builds a "to" text in the same form and wraps the element in a new document.
 */
#include "player/geom/puppet_tween.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "platform/trace.h"
#include "utils/convert.h"

namespace vintrel::geom {

using platform::Trace;

namespace {

// Gives one piece more than there are separators, so an empty text yields a single empty piece.
// The pieces are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Keeps an absent attribute (nullopt) apart from one that is present but empty.
std::optional<std::string_view> attributeText(const pugi::xml_node& element, const char* name) {
  if (auto a = element.attribute(name)) return std::string_view(a.value());
  return std::nullopt;
}

}  // namespace

PuppetTween::PuppetTween(std::string type, std::optional<Point> point, std::optional<std::string> positionId,
                         std::optional<std::string> layerId, bool grid, bool confine)
    : followGrid(grid),
      confineToWalkarea(confine),
      _type(std::move(type)),
      _targetPoint(point),
      _targetPosition(std::move(positionId)),
      _targetLayer(std::move(layerId)) {}

std::optional<PuppetTween> PuppetTween::parseXML(const pugi::xml_node& element, std::string* error) {
  const pugi::xml_attribute to = element.attribute("to");
  if (!to) {
    if (error) *error = "puppetTween has no \"to\" attribute";
    return std::nullopt;
  }
  PuppetTween tween(element.attribute("type").value());

  // NaN stands for "no view given": it fails both range comparisons further down, so goalTurnView
  // then keeps its initial value.
  double viewCandidate = std::nan("");
  if (auto toView = element.attribute("toView")) viewCandidate = utils::readLeadingInt(toView.value());

  const std::vector<std::string_view> parts = split(to.value(), ':');
  // A "to" without a colon sets no target at all; parsing still succeeds, but valid() then returns
  // false.
  if (parts.size() >= 2) {
    const std::string_view kind = parts[0];
    const std::string_view value = parts[1];
    if (kind == POINT_TARGET) {
      const std::vector<std::string_view> xy = split(value, ',');
      double x = std::nan("");
      double y = std::nan("");
      // With "120,80" the pieces are "120" and "80". With fewer than two pieces both coordinates
      // stay NaN and the fallback below applies.
      if (xy.size() >= 2) {
        x = utils::readLeadingInt(xy[0]);
        y = utils::readLeadingInt(xy[1]);
      }
      if (std::isfinite(x) && std::isfinite(y)) {
        tween._targetPoint = Point{x, y};
      } else {
        // The fallback point still counts as a target, so valid() can accept the tween; the
        // warning is the only sign that the text was not understood.
        tween._targetPoint = Point{0, 0};
        Trace::warning("[PuppetTween] could not parse \"targetPoint\"");
      }
    } else if (kind == POSITION_TARGET) {
      tween._targetPosition = std::string(value);
    } else if (kind == LAYER_TARGET) {
      tween._targetLayer = std::string(value);
    } else if (kind == VIEW_TARGET && tween._type == TURN) {
      // Turning to a view needs no place to look at, but valid() asks for a target, so a
      // placeholder point is set. The view given here replaces the one from toView. For any other
      // type this kind is ignored and leaves the tween without a target.
      tween._targetPoint = Point{0, 0};
      viewCandidate = utils::readLeadingInt(value);
    }
  }

  // Only views 1 to 8 are taken. With toView 3 and a view target of 9, the candidate is 9, so
  // goalTurnView is left alone rather than falling back to 3.
  if (viewCandidate >= 1 && viewCandidate <= 8) tween.goalTurnView = static_cast<int>(viewCandidate);

  tween.followGrid = utils::readFlag(attributeText(element, "followGrid"), true);
  tween.animateMoves = utils::readFlag(attributeText(element, "animateMoves"), true);
  tween.confineToWalkarea = utils::readFlag(attributeText(element, "confineToWalkarea"), false);
  return tween;
}

// Needs one of the three known types and at least one target. Ids must not be empty because
// parseXML stores an empty string when nothing follows the colon.
bool PuppetTween::valid() const {
  if (_type != MOVE && _type != TURN && _type != MOVE_THEN_TURN) return false;
  return _targetPoint.has_value() || (_targetPosition && !_targetPosition->empty()) ||
         (_targetLayer && !_targetLayer->empty());
}

// Writes both flags out in full because their defaults in parseXML differ: followGrid is on and
// confineToWalkarea is off when absent. The returned handle belongs to the parent's document and
// is usable only while that document lives.
pugi::xml_node PuppetTween::appendXML(pugi::xml_node parent, const std::string& to, const std::string& puppetId,
                                      const std::string& type, bool grid, bool confine) {
  pugi::xml_node node = parent.append_child("puppetTween");
  node.append_attribute("target") = puppetId.c_str();
  node.append_attribute("type") = type.c_str();
  node.append_attribute("to") = to.c_str();
  node.append_attribute("followGrid") = grid ? "1" : "0";
  node.append_attribute("confineToWalkarea") = confine ? "1" : "0";
  return node;
}

namespace {
std::shared_ptr<pugi::xml_document> buildDocument(const std::string& to, const std::string& puppetId,
                                                  const std::string& type, bool grid, bool confine) {
  auto doc = std::make_shared<pugi::xml_document>();
  // A document is itself a node in pugixml, so it can serve as the parent, and the new element
  // becomes its root. Returning the document rather than the element keeps the tree alive for the
  // caller.
  PuppetTween::appendXML(*doc, to, puppetId, type, grid, confine);
  return doc;
}
}  // namespace

std::shared_ptr<pugi::xml_document> PuppetTween::getPointXML(const Point& point, const std::string& puppetId,
                                                             const std::string& type, bool grid, bool confine) {
  // Joins the coordinates with a comma after the colon, the form parseXML splits: a point at 120
  // and 80 ends in ":120,80".
  const std::string to =
      std::string(POINT_TARGET) + ":" + utils::numberToText(point.x) + "," + utils::numberToText(point.y);
  return buildDocument(to, puppetId, type, grid, confine);
}

std::shared_ptr<pugi::xml_document> PuppetTween::getLayerXML(const std::string& layerId, const std::string& puppetId,
                                                             const std::string& type, bool grid, bool confine) {
  return buildDocument(std::string(LAYER_TARGET) + ":" + layerId, puppetId, type, grid, confine);
}

std::shared_ptr<pugi::xml_document> PuppetTween::getPositionXML(const std::string& positionId,
                                                                const std::string& puppetId, const std::string& type,
                                                                bool grid, bool confine) {
  return buildDocument(std::string(POSITION_TARGET) + ":" + positionId, puppetId, type, grid, confine);
}

}  // namespace vintrel::geom
