#pragma once
// The three display modes of the game screen, as stored in the settings record ("fsmode").
#include <string_view>

namespace vintrel::external {

class VPFullScreenMode final {
 public:
  VPFullScreenMode() = delete;

  static constexpr const char* OFF = "off";        // windowed, no full screen
  static constexpr const char* CENTER = "center";  // full screen, the display fitted uniformly and centred
  static constexpr const char* FULL = "full";      // full screen, the stage scaled to show all

  // True exactly for the three texts above (case-sensitive).
  static bool validate(std::string_view mode);
};

}  // namespace vintrel::external
