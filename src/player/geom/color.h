#pragma once
// Colour adjustment of a display object, four multipliers and four offsets: the display tree's
// own colour transform.
#include "platform/geometry.h"

namespace vintrel::geom {

using ColorTransform = platform::ColorTransform;

}  // namespace vintrel::geom
