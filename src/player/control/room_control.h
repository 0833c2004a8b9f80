#pragma once
// `room`: changes a room model's walk grids, soundtracks and library lists. `target` names the
// room ("_current", "" or absent: the current room; a room the model lacks is created on
// demand); then, each when present and in this order: `grid`, `soundtrack1`, `soundtrack2`,
// `addCoreLibs`, `removeCoreLibs`, `addVoiceLibs`, `removeVoiceLibs`. Every value goes to the
// room model's setter. Completes at once; skipped, it does nothing.
#include <string>
#include <string_view>

#include "player/control/command.h"

namespace vintrel::control {

class RoomControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[RoomControl]"; }

  // Comma lists, entries compared exactly as written. Adding appends each given entry that is
  // not empty and not in the list yet; removing takes out the first occurrence of each given
  // entry. Empty entries of the list are not kept.
  static std::string addEntries(std::string_view list, std::string_view entries);
  static std::string removeEntries(std::string_view list, std::string_view entries);

 protected:
  void _run() override;
};

}  // namespace vintrel::control
