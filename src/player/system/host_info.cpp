/*
 * Keeps the host kind in one process-wide string, which starts as the desktop kind, and builds the
 * desktop application's start information from its parameters and game folder.
 */
#include "player/system/host_info.h"

#include <system_error>
#include <utility>

namespace vintrel::system {

namespace {
std::string& playerTypeSlot() {
  static std::string type = PlayerType::DESKTOP;
  return type;
}
}  // namespace

const std::string& HostInfo::playerType() { return playerTypeSlot(); }
void HostInfo::setPlayerType(std::string type) { playerTypeSlot() = std::move(type); }
void HostInfo::reset() { playerTypeSlot() = PlayerType::DESKTOP; }

core::StartInfo HostInfo::desktopStartInfo(const std::vector<std::pair<std::string, std::string>>& params,
                                           const std::filesystem::path& gameDir) {
  core::StartInfo info;
  for (const auto& [name, value] : params) info.parameters[name] = value;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(gameDir, ec);
  // If no absolute path can be formed, the folder is used as given instead of failing.
  if (ec) dir = gameDir;
  std::string path = dir.lexically_normal().generic_string();
  if (path.empty() || path.back() != '/') path += '/';
  info.url = "file://" + path;
  return info;
}

}  // namespace vintrel::system
