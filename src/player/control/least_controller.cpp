/*
 * Starts processes from scripts: those carried by script events on the stage, and the start-up
 * script run by load(). Both ways meet in processXML(), which wraps the element in a fresh action,
 * and process() hands that to Process::create, so the process manager takes over from there.
 */
#include "player/control/least_controller.h"

#include "platform/stage.h"
#include "player/control/command_name.h"
#include "player/control/logic_bridge.h"
#include "player/control/process.h"
#include "events/vintrel_event.h"
#include "player/model/action.h"
#include "player/model/game_model.h"
#include "player/model/script.h"

namespace vintrel::control {

// The flag is set before anything else, so a second call, even one made while the start-up script
// runs, neither subscribes again nor starts the script twice.
void LeastController::load() {
  if (_loaded) return;
  _loaded = true;
  if (platform::Stage* s = stage()) {
    platform::ListenerOptions options;
    options.owner = weak_from_this();
    options.hasOwner = true;
    _scriptListener = s->subscribe(
        events::VintrelEvent::SCRIPT,
        [this](platform::Event& e) {
          auto* ve = e.as<events::VintrelEvent>();
          if (ve && ve->hasScript()) processXML(ve->script(), ve->branchProcess());
        },
        options);
  }
  // Comes after the subscription, so a script event sent during start-up already finds its
  // listener.
  runReservedScript(KeyValues::STARTUP_SCRIPT, defaultStartUpScript());
}

platform::XmlRef LeastController::defaultStartUpScript() {
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = doc->append_child(CommandName::GENERIC);
  pugi::xml_node menu = root.append_child(CommandName::MENU);
  menu.append_attribute("display").set_value(KeyValues::SHOW);
  return platform::XmlRef{doc, root};
}

// An id whose script has no element gives way to the fallback, as an undefined one does. The false
// passed on makes a trunk, which ends the trunk before it.
bool LeastController::runReservedScript(const std::string& id, const platform::XmlRef& fallback) {
  platform::XmlRef script;
  if (model::GameModel* game = model::GameModel::getInstance(); game && game->hasScript(id)) {
    std::shared_ptr<model::Script> s = game->getScript(id);
    if (s && s->hasElement()) script = platform::copyToDocument(s->script());
  }
  if (!script) script = fallback;
  if (!script) return false;
  processXML(script, false);
  return true;
}

void LeastController::process(const std::shared_ptr<model::Action>& action, bool processAsBranch) {
  if (action) Process::create(action, processAsBranch, false);
}

void LeastController::processXML(const platform::XmlRef& xml, bool processAsBranch) {
  if (!xml) return;
  std::shared_ptr<model::Action> action = model::Action::create();
  action->addScript(xml);
  process(action, processAsBranch);
}

bool LeastController::logicEval(const std::string& expression) { return control::logicEval(expression); }

std::string LeastController::logicParse(const std::string& expression) { return control::logicParse(expression); }

}  // namespace vintrel::control
