/*
 * Compares the mode by its characters, so any equal text passes, whatever its address.
 */
#include "external/vp_full_screen_mode.h"

namespace vintrel::external {

bool VPFullScreenMode::validate(std::string_view mode) { return mode == OFF || mode == CENTER || mode == FULL; }

}  // namespace vintrel::external
