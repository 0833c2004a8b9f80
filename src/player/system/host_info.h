#pragma once
// What the host tells the player about itself: the kind of host, the loader parameters and the
// address of the file that loaded the player, and a channel for commands to the host.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vintrel::system {

// The kinds of host that can run the player.
class PlayerType final {
 public:
  PlayerType() = delete;
  static constexpr const char* STAND_ALONE = "StandAlone";
  static constexpr const char* DESKTOP = "Desktop";  // the installed application (this build)
  static constexpr const char* EXTERNAL = "External";  // the authoring tool's test host
  static constexpr const char* PLUG_IN = "PlugIn";
  static constexpr const char* BROWSER_CONTROL = "BrowserControl";
};

using ParamTable = std::map<std::string, std::string, std::less<>>;

// What the host hands a loaded file: its loader parameters and the address it was loaded from.
struct StartInfo {
  ParamTable parameters;
  std::string loaderURL;

  // Parameters from (name, value) pairs in order; a later pair of the same name wins.
  static StartInfo fromPairs(const std::vector<std::pair<std::string, std::string>>& pairs,
                             std::string loaderURL = "");
  // The desktop application's own start information: the command-line parameters, loaded from
  // a "file:" address in the game folder.
  static StartInfo forGameFolder(const std::vector<std::pair<std::string, std::string>>& pairs,
                                 const std::filesystem::path& gameDir);
};

class HostInfo final {
 public:
  HostInfo() = delete;

  // The kind of host running the player; PlayerType::DESKTOP unless set (tests set others).
  static const std::string& playerType();
  static void setPlayerType(std::string type);

  // Commands to the host ("quit"). Without a receiver a command is only traced.
  using CommandSink = std::function<void(std::string_view command, std::string_view args)>;
  static void setCommandSink(CommandSink sink);
  static void sendCommand(std::string_view command, std::string_view args = {});

  // The desktop kind and no command receiver.
  static void reset();
};

}  // namespace vintrel::system
