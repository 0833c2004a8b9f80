/*
 * Runs scripts bound to keys. A key press on the stage is turned into a key name, looked up among
 * the bindings and passed to the controller, provided that both input flags and the binding's own
 * flag are on.
 */
#include "player/core/least/least_keyboard_input.h"

#include "platform/input_events.h"
#include "platform/trace.h"
#include "player/core/igame_controller.h"

namespace vintrel::core {

// The handler holds a plain pointer, so it does not itself keep the input alive.
std::shared_ptr<LeastKeyboardInput> LeastKeyboardInput::create(platform::Stage& stage) {
  auto input = std::make_shared<LeastKeyboardInput>();
  LeastKeyboardInput* self = input.get();
  input->listenOn(stage, platform::KeyboardEvent::KEY_DOWN, [self](platform::Event& e) { self->onKeyDown(e); });
  stage.setFocus(nullptr);
  return input;
}

// An unknown name such as "F1" in capitals is refused, and existing bindings stay untouched.
void LeastKeyboardInput::addKeyScript(const std::string& keyValue, const platform::XmlRef& script, bool branch) {
  if (!KeyTable::hasKeyValue(keyValue)) {
    platform::Trace::warning("[KeyboardInput] \"" + keyValue + "\" is not a key name; no script bound.");
    return;
  }
  bindings_[keyValue] = Binding{script, branch, true};
}

void LeastKeyboardInput::setKeyEnabled(const std::string& keyValue, bool enable) {
  // Only bindings present now are changed; a key bound later starts enabled.
  if (keyValue == "*") {
    for (auto& [k, b] : bindings_) b.enabled = enable;
    return;
  }
  if (auto it = bindings_.find(keyValue); it != bindings_.end()) it->second.enabled = enable;
}

// Reports the binding's own flag, even while input as a whole is off.
bool LeastKeyboardInput::getKeyEnabled(const std::string& keyValue) const {
  auto it = bindings_.find(keyValue);
  return it != bindings_.end() && it->second.enabled;
}

void LeastKeyboardInput::onKeyDown(platform::Event& e) {
  auto* ke = e.as<platform::KeyboardEvent>();
  if (!ke || !enabled()) return;
  std::string_view name = KeyTable::getKeyValue(ke->keyCode);
  if (name.empty()) return;
  auto it = bindings_.find(std::string(name));
  if (it == bindings_.end() || !it->second.enabled) return;
  // Without the copy, a script that removes its own key would destroy the entry while it is still
  // in use.
  Binding b = it->second;  // the script may rebind the key
  if (IGameController* c = gameController()) c->processXML(b.script, b.branch);
}

}  // namespace vintrel::core
