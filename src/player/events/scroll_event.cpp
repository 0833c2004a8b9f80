/*
 * Works out the scroll geometry in the initialiser list. The members' declaration order matters:
 * sizes come before ranges, and ranges and offsets before percents.
 */
#include "player/events/scroll_event.h"

#include "utils/convert.h"

namespace vintrel::events {

namespace {
// Wraps like a 32-bit subtraction would.
std::int32_t minus32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
// A view larger than the room gives a negative range, which still divides.
double percent(std::int32_t offset, std::int32_t range) {
  return range == 0 ? 0.0 : static_cast<double>(offset) / static_cast<double>(range);
}
}  // namespace

// A room 1600 wide under a view 1024 wide at x = 288 has range 576 and percent 0.5.
ScrollEvent::ScrollEvent(const platform::Rect& roomBounds, const platform::Rect& viewBounds, bool crop)
    : platform::Event(SCROLL, false, false),
      room_(roomBounds),
      view_(viewBounds),
      totalWidth_(utils::toInt32(roomBounds.width)),
      totalHeight_(utils::toInt32(roomBounds.height)),
      viewWidth_(utils::toInt32(viewBounds.width)),
      viewHeight_(utils::toInt32(viewBounds.height)),
      rangeX_(minus32(totalWidth_, viewWidth_)),
      rangeY_(minus32(totalHeight_, viewHeight_)),
      offsetX_(utils::toInt32(viewBounds.x)),
      offsetY_(utils::toInt32(viewBounds.y)),
      percentX_(percent(offsetX_, rangeX_)),
      percentY_(percent(offsetY_, rangeY_)),
      cropEnabled_(crop) {}

}  // namespace vintrel::events
