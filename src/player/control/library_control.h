#pragma once
// `library`: loads and unloads asset libraries. `retain` (comma list) is read first; then, when
// present, `unloadRoom` (a room id, "_current" or "" for the current room): the room's core
// library list, then its voice library list, each without the retained entries, go to the
// library service's unload; then `unload`: the list without the retained entries is unloaded;
// then `load`: the list is loaded under a new loader name and the command completes when that
// load completes (at once when there is nothing to load; a load whose files fail completes all
// the same, with the library service's trace lines). Without `load` it completes at once.
// Skipped, queued or while it waits, it does nothing.
#include <string>

#include "platform/events.h"
#include "player/control/command.h"

namespace vintrel::control {

class LibraryControl final : public ProcessCommand {
 public:
  void skip() override {}
  void destroy() override;
  std::string toString() const override { return "[LibraryControl]"; }

  // Whether the command waits for its load right now.
  bool waiting() const { return _listener != 0; }

 protected:
  void _run() override;

 private:
  void _onLoaded();
  void _dropListener();

  std::string _loaderName;
  platform::ListenerId _listener = 0;
};

}  // namespace vintrel::control
