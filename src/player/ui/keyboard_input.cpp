/*
 * Runs the script bound to a key when that key goes down on the stage. create() registers the
 * listener, addKeyScript() fills the table, and each key press is turned into a key value and
 * looked up there.
 */
#include "player/ui/keyboard_input.h"

#include "platform/input_events.h"
#include "player/core/igame_controller.h"

namespace vintrel::ui {

std::shared_ptr<KeyboardInput> KeyboardInput::create(platform::Stage& stage) {
  auto input = std::make_shared<KeyboardInput>();
  // The listener captures a plain pointer, so it does not keep the input object alive.
  KeyboardInput* self = input.get();
  self->_stage = &stage;
  self->_keyListener =
      input->listenOn(stage, platform::KeyboardEvent::KEY_DOWN, [self](platform::Event& e) { self->_onKeyDown(e); });
  stage.setFocus(nullptr);
  return input;
}

void KeyboardInput::addKeyScript(const std::string& keyValue, const platform::XmlRef& script, bool branch) {
  // Replaces an earlier binding completely and starts enabled, even if the key had been disabled.
  _scripts[keyValue] = KeyScript{true, script, branch};
}

void KeyboardInput::setKeyEnabled(const std::string& keyValue, bool enable) {
  // The star reaches only bindings that exist now; keys added later start enabled.
  if (keyValue == "*") {
    for (auto& [name, binding] : _scripts) binding.enabled = enable;
    return;
  }
  if (auto it = _scripts.find(keyValue); it != _scripts.end()) it->second.enabled = enable;
}

bool KeyboardInput::getKeyEnabled(const std::string& keyValue) const {
  const KeyScript* binding = getKeyScript(keyValue);
  return binding && binding->enabled;
}

const KeyScript* KeyboardInput::getKeyScript(const std::string& keyValue) const {
  auto it = _scripts.find(keyValue);
  return it == _scripts.end() ? nullptr : &it->second;
}

void KeyboardInput::_onKeyDown(platform::Event& e) {
  auto* key = e.as<platform::KeyboardEvent>();
  if (!key || !enabled() || !hasKeyCode(key->keyCode)) return;
  const KeyScript* binding = getKeyScript(getKeyValue(key->keyCode));
  if (!binding || !binding->enabled) return;
  KeyScript run = *binding;  // the script may rebind the key
  if (core::IGameController* controller = gameController()) controller->processXML(run.script, run.processAsBranch);
}

void KeyboardInput::destroy() {
  // Clearing _stage afterwards makes a second call skip the removal.
  if (_stage) _stage->removeEventListener(_keyListener);
  _keyListener = 0;
  _stage = nullptr;
  _scripts.clear();
}

}  // namespace vintrel::ui
