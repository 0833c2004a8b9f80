#pragma once
// The kind of host running the player, which decides what the game may do: quit, go full screen,
// scale the game to show all of it.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "player/core/igame_system.h"

namespace vintrel::system {

// The kinds of host that can run the player.
class PlayerType final {
 public:
  PlayerType() = delete;
  static constexpr const char* STAND_ALONE = "StandAlone";
  static constexpr const char* DESKTOP = "Desktop";    // the installed application (this build)
  static constexpr const char* EXTERNAL = "External";  // the authoring tool's test host
  static constexpr const char* PLUG_IN = "PlugIn";
  static constexpr const char* BROWSER_CONTROL = "BrowserControl";
};

class HostInfo final {
 public:
  HostInfo() = delete;

  // The kind of host running the player: PlayerType::DESKTOP unless set (tests set others).
  static const std::string& playerType();
  static void setPlayerType(std::string type);
  // Back to the desktop kind.
  static void reset();

  // The desktop application's own start information: the command-line parameters in order (a
  // later one of the same name wins) and a "file:" address in the game folder, so the system
  // service reports a local host and data reads carry no cache-busting query.
  static core::StartInfo desktopStartInfo(const std::vector<std::pair<std::string, std::string>>& params,
                                          const std::filesystem::path& gameDir);
};

}  // namespace vintrel::system
