#pragma once
// An entry position of a room: where the avatar is placed, the view it faces, the depth-filter
// values there, and the script run when the room is entered at it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/geometry.h"
#include "player/geom/filter_pole.h"
#include "player/model/data_model.h"

namespace vintrel::model {

class Position : public DataModel {
 public:
  explicit Position(std::string id = "");
  static std::shared_ptr<Position> create(std::string id = "");

  void parse(const platform::XmlRef& element) override;

  std::int32_t x() const { return _x; }
  std::int32_t y() const { return _y; }
  std::int32_t turnView() const { return _turnView; }
  // A new point on each call.
  platform::Point point() const { return platform::Point{static_cast<double>(_x), static_cast<double>(_y)}; }
  const geom::FilterPole& filter() const { return _filter; }
  // The `script` child, or an empty `script` element.
  platform::XmlRef script();
  // The script has at least one child element.
  bool hasScript() const;

 private:
  std::int32_t _x = 0;
  std::int32_t _y = 0;
  std::int32_t _turnView = 0;
  geom::FilterPole _filter;
  platform::XmlRef _script;
};

}  // namespace vintrel::model
