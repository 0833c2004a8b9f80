#pragma once
// `data`: unloads room models and deletes saved room state and script variables. Each when
// present and in this order: `unloadRooms` (comma list: each room model other than the current
// one is unloaded; its saved state stays), `deleteRooms` (each room model is unloaded as above
// and its namespace rooms.<id> is deleted from the game state, the current room's included),
// `deleteVars` (each script variable that exists is deleted), `deleteVarPrefix` (every script
// variable whose name begins with the text; an empty text deletes them all, the auto-save
// position "__position" included). Ids and names are taken as written. Completes at once;
// skipped, it does the same.
#include <string>

#include "player/control/command.h"

namespace vintrel::control {

class DataControl final : public ProcessCommand {
 public:
  void skip() override { _steps(); }
  std::string toString() const override { return "[DataControl]"; }

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
};

}  // namespace vintrel::control
