#pragma once
// The record of one walk or turn of a puppet, read from and written as a puppetTween element.
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "player/geom/point.h"

namespace vintrel::geom {

class PuppetTween {
 public:
  static constexpr const char* MOVE = "move";
  static constexpr const char* TURN = "turn";
  static constexpr const char* MOVE_THEN_TURN = "moveThenTurn";
  static constexpr const char* POINT_TARGET = "point";
  static constexpr const char* POSITION_TARGET = "position";
  static constexpr const char* LAYER_TARGET = "layer";
  static constexpr const char* VIEW_TARGET = "view";

  explicit PuppetTween(std::string type, std::optional<Point> point = std::nullopt,
                       std::optional<std::string> positionId = std::nullopt,
                       std::optional<std::string> layerId = std::nullopt, bool followGrid = true,
                       bool confineToWalkarea = false);

  // The record for a puppetTween element. An element without a `to` attribute cannot be parsed:
  // the result is none (and `error`, when given, says why), and the command factory reports it.
  // Nothing else fails: an unreadable point gives (0, 0) with the trace line
  // [PuppetTween] could not parse "targetPoint".
  static std::optional<PuppetTween> parseXML(const pugi::xml_node& element, std::string* error = nullptr);

  // New standalone documents whose element is
  //   <puppetTween target=ID type=TYPE to=... followGrid="1|0" confineToWalkarea="1|0"/>
  static std::shared_ptr<pugi::xml_document> getPointXML(const Point& point, const std::string& puppetId,
                                                         const std::string& type, bool grid = true,
                                                         bool confine = false);
  static std::shared_ptr<pugi::xml_document> getLayerXML(const std::string& layerId, const std::string& puppetId,
                                                         const std::string& type, bool grid = true,
                                                         bool confine = false);
  static std::shared_ptr<pugi::xml_document> getPositionXML(const std::string& positionId,
                                                            const std::string& puppetId, const std::string& type,
                                                            bool grid = true, bool confine = false);
  // The same element appended to `parent` (for building a script in place).
  static pugi::xml_node appendXML(pugi::xml_node parent, const std::string& to, const std::string& puppetId,
                                  const std::string& type, bool grid = true, bool confine = false);

  // The type is one of the three and a target point, a non-empty position id or a non-empty
  // layer id is set.
  bool valid() const;

  const std::string& type() const { return _type; }
  const std::optional<Point>& targetPoint() const { return _targetPoint; }
  const std::optional<std::string>& targetPosition() const { return _targetPosition; }
  const std::optional<std::string>& targetLayer() const { return _targetLayer; }
  void setTargetPoint(std::optional<Point> point) { _targetPoint = point; }
  void setTargetPosition(std::optional<std::string> id) { _targetPosition = std::move(id); }
  void setTargetLayer(std::optional<std::string> id) { _targetLayer = std::move(id); }

  bool followGrid = true;
  bool animateMoves = true;
  bool confineToWalkarea = false;
  // The goal view 1..8, 0 when none was given.
  int goalTurnView = 0;
  // Written by the walker when it queues the record.
  std::optional<Point> goalMovePoint;
  std::optional<Point> goalTurnPoint;

 private:
  std::string _type;
  std::optional<Point> _targetPoint;
  std::optional<std::string> _targetPosition;
  std::optional<std::string> _targetLayer;
};

}  // namespace vintrel::geom
