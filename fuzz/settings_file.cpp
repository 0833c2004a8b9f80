// Fuzzes the settings file: any file text must load without a crash, send the ready event once,
// and leave the settings in a consistent state.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/events.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "player/core/igame_system.h"
#include "player/events/system_event.h"
#include "player/system/game_system.h"
#include "player/system/settings_file.h"
#include "player/system/system_params.h"

using vintrel::system::GameSystem;
using vintrel::system::ParamTable;
using vintrel::system::SettingsFile;
using vintrel::system::SystemParams;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vintrel::platform::Trace::setLevel(vintrel::platform::TraceLevel::Off);
  return 0;
}

namespace {

// A base folder is "" or a folder inside the game folder, ending in "/".
void checkBase(const std::string& base) {
  if (base.empty()) return;
  if (base.back() != '/') std::abort();
  auto again = vintrel::platform::resolveGamePath("", base);
  if (!again || *again + "/" != base) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  GameSystem::resetInstance();
  auto sys = GameSystem::getInstance();
  sys->setTextReader([&text](std::string_view) { return std::optional<std::string>(text); });
  int ready = 0;
  auto sub = sys->subscribe(vintrel::events::SystemEvent::SYSTEM_READY, [&](vintrel::platform::Event&) { ++ready; });
  vintrel::core::StartInfo info;
  info.url = "file:///game/";
  sys->load(info);
  if (ready != 1) std::abort();

  // Reading the same text again adds nothing: every key it holds is taken already.
  ParamTable table = sys->params();
  std::size_t added = 0;
  SettingsFile::addSettings(text, table, &added);
  if (added != 0 || table != sys->params()) std::abort();

  // Every value goes through every rule.
  for (const auto& [key, value] : sys->params()) {
    SettingsFile::parseFlag(value);
    if (auto s = SettingsFile::parseSeconds(value); s && !std::isfinite(*s)) std::abort();
    SettingsFile::parseInteger(value);
    SettingsFile::parseColor(value);
    if (auto b = SettingsFile::parseBaseAddress(value, "lib", "mediaBaseURL")) checkBase(*b);
  }
  checkBase(SystemParams::mediaBaseURL);
  checkBase(SystemParams::xmlBaseURL);
  if (!std::isfinite(SystemParams::inventoryShowSeconds) || !std::isfinite(SystemParams::subtitleShowSeconds)) {
    std::abort();
  }
  if (SystemParams::actionSelectMode != "dynamic" && SystemParams::actionSelectMode != "static") std::abort();
  if (sys->diaMouseSkip() && sys->diaSkipKeyCode() != sys->skipKeyCode()) std::abort();
  return 0;
}
