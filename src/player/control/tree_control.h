#pragma once
// `tree`: opens the dialogue-tree menu and switches topics on or off. A non-empty `load` opens
// the menu on that tree of the current room (at the tier with the key "r"); otherwise a
// non-empty `populate` shows that tier of the tree already open. Then a non-empty `enableTopic`
// sets a topic's enabled flag and a non-empty `omitTopic` its omit flag. A topic target is
// "room:tree:topic[:flag]" (missing fields empty; "_current" is the current room's id; the flag
// is a boolean, true when absent or empty); the room, the tree and the topic are created on
// demand, so a topic of a room that was never shown can be set. A failure while setting a flag
// is ignored without a message. Completes at once; skipped, it does the same.
#include <string>
#include <string_view>

#include "player/control/command.h"

namespace vintrel::control {

class TreeControl final : public ProcessCommand {
 public:
  void skip() override { _steps(); }
  std::string toString() const override { return "[TreeControl]"; }

  // Sets the enabled (or, with omit, the omit) flag of the topic the target names.
  static void setTopicFlag(std::string_view target, bool omit);

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
};

}  // namespace vintrel::control
