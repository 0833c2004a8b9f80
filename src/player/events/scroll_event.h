#pragma once
// The scroll notice of a room's background layer: the room and view geometry of the moment.
//
// Every field is computed once, in the constructor. Widths, heights and offsets are truncated
// toward zero into 32-bit integers; range = total - view per axis. A percent is offset / range
// for an axis whose range is not 0, and 0 for an axis whose range is 0 (so nothing that reads it
// moves); readers use a percent only where the range is above 0.
#include <cstdint>
#include <memory>

#include "platform/events.h"
#include "platform/geometry.h"

namespace vintrel::events {

class ScrollEvent final : public platform::Event {
 public:
  static constexpr const char* SCROLL = "roomScroll";

  // roomBounds: origin (0, 0) and the room size; viewBounds: the scroll offset and the view size.
  ScrollEvent(const platform::Rect& roomBounds, const platform::Rect& viewBounds, bool crop = false);

  std::int32_t totalWidth() const { return totalWidth_; }
  std::int32_t totalHeight() const { return totalHeight_; }
  std::int32_t viewWidth() const { return viewWidth_; }
  std::int32_t viewHeight() const { return viewHeight_; }
  std::int32_t rangeX() const { return rangeX_; }
  std::int32_t rangeY() const { return rangeY_; }
  std::int32_t offsetX() const { return offsetX_; }
  std::int32_t offsetY() const { return offsetY_; }
  double percentX() const { return percentX_; }
  double percentY() const { return percentY_; }
  bool cropEnabled() const { return cropEnabled_; }
  // A new rectangle (offsetX, offsetY, viewWidth, viewHeight) at every read.
  platform::Rect scrollRect() const {
    return {static_cast<double>(offsetX_), static_cast<double>(offsetY_), static_cast<double>(viewWidth_),
            static_cast<double>(viewHeight_)};
  }

  std::unique_ptr<platform::Event> clone() const override { return std::make_unique<ScrollEvent>(room_, view_, cropEnabled_); }

 private:
  platform::Rect room_, view_;
  std::int32_t totalWidth_, totalHeight_, viewWidth_, viewHeight_;
  std::int32_t rangeX_, rangeY_, offsetX_, offsetY_;
  double percentX_, percentY_;
  bool cropEnabled_;
};

}  // namespace vintrel::events
