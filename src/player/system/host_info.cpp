#include "player/system/host_info.h"

#include <system_error>

#include "platform/trace.h"

namespace vintrel::system {

namespace {
std::string& playerTypeSlot() {
  static std::string type = PlayerType::DESKTOP;
  return type;
}
HostInfo::CommandSink& sinkSlot() {
  static HostInfo::CommandSink sink;
  return sink;
}
}  // namespace

StartInfo StartInfo::fromPairs(const std::vector<std::pair<std::string, std::string>>& pairs,
                               std::string loaderURL) {
  StartInfo info;
  for (const auto& [name, value] : pairs) info.parameters[name] = value;
  info.loaderURL = std::move(loaderURL);
  return info;
}

StartInfo StartInfo::forGameFolder(const std::vector<std::pair<std::string, std::string>>& pairs,
                                   const std::filesystem::path& gameDir) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(gameDir, ec);
  if (ec) dir = gameDir;
  std::string url = "file://" + dir.lexically_normal().generic_string();
  if (url.back() != '/') url += '/';
  return fromPairs(pairs, url);
}

const std::string& HostInfo::playerType() { return playerTypeSlot(); }
void HostInfo::setPlayerType(std::string type) { playerTypeSlot() = std::move(type); }

void HostInfo::setCommandSink(CommandSink sink) { sinkSlot() = std::move(sink); }

void HostInfo::sendCommand(std::string_view command, std::string_view args) {
  if (const CommandSink& sink = sinkSlot()) {
    sink(command, args);
    return;
  }
  std::string line = "[HostInfo] No host receives the command \"";
  line.append(command);
  line += "\".";
  platform::Trace::debug(line);
}

void HostInfo::reset() {
  playerTypeSlot() = PlayerType::DESKTOP;
  sinkSlot() = nullptr;
}

}  // namespace vintrel::system
