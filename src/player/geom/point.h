#pragma once
// A 2D point in room pixels (x grows to the right, y downward): the display tree's own point.
#include "platform/geometry.h"

namespace vintrel::geom {

using Point = platform::Point;

}  // namespace vintrel::geom
