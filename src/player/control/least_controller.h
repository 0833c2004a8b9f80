#pragma once
// The script controller's least form: the least controller of the player core with scripts
// running. load() listens on the stage for "vintrelScript" (a script event runs its script, as
// a branch unless the event says otherwise) and runs the global script "_onStartUp" as a new
// trunk (a copy of it), or the default start-up script (`<menu display="show"/>`) when the game
// defines none. process() and processXML() start processes; logicEval() and logicParse() use the
// logic language. The rest of the player interface answers as the core's least controller does.
// The full controller replaces this class in the registry's factory table.
#include <memory>

#include "platform/events.h"
#include "player/core/least/least_services.h"

namespace vintrel::control {

class LeastController : public core::LeastGameController {
 public:
  void load() override;
  void process(const std::shared_ptr<model::Action>& action, bool processAsBranch = false) override;
  void processXML(const platform::XmlRef& xml, bool processAsBranch = false) override;
  bool logicEval(const std::string& expression) override;
  std::string logicParse(const std::string& expression) override;

  bool started() const { return _loaded; }

  // Runs the game's global script of that id (a copy) as a new trunk; else the fallback (as it
  // is), when given. False when nothing ran.
  bool runReservedScript(const std::string& id, const platform::XmlRef& fallback = {});
  // `<script><menu display="show"/></script>`.
  static platform::XmlRef defaultStartUpScript();

 private:
  bool _loaded = false;
  platform::Subscription _scriptListener;
};

}  // namespace vintrel::control
