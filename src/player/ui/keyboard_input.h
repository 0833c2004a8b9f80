#pragma once
// The keyboard service: scripts bound to key names, run when the key goes down.
//
// Key names are those of the class-wide key table (53 names: "enter", "space", "shift", the four
// arrows, "f1" to "f10", "0" to "9", "a" to "z"; lower case only), which the settings service
// also uses for the skip keys. A binding's name is not checked against the table: a name outside
// it is stored and never runs. Two switches gate every key script: the user switch (`enabled`,
// which reads false while the engine switch is off) and the engine switch (`systemEnabled`).
// Each key-down with both on and an enabled binding runs the binding's script through the
// controller's processXML, as a branch when the binding says so, else as the trunk. Bindings are
// kept for the run, not in the game state.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/stage.h"
#include "player/core/ikeyboard_input.h"
#include "player/core/key_table.h"

namespace vintrel::ui {

struct KeyScript {
  bool enabled = true;
  platform::XmlRef script;
  bool processAsBranch = false;
};

class KeyboardInput final : public core::IKeyboardInput {
 public:
  // Listens for key-downs on the stage and gives the stage the keyboard focus.
  static std::shared_ptr<KeyboardInput> create(platform::Stage& stage);

  static bool hasKeyValue(std::string_view name) { return core::KeyTable::hasKeyValue(name); }
  static bool hasKeyCode(unsigned code) { return !core::KeyTable::getKeyValue(code).empty(); }
  static unsigned getKeyCode(std::string_view name) { return core::KeyTable::getKeyCode(name); }
  static std::string getKeyValue(unsigned code) { return std::string(core::KeyTable::getKeyValue(code)); }

  void addKeyScript(const std::string& keyValue, const platform::XmlRef& script, bool branch = false) override;
  void removeKeyScript(const std::string& keyValue) override { _scripts.erase(keyValue); }
  void setKeyEnabled(const std::string& keyValue, bool enable) override;
  bool getKeyEnabled(const std::string& keyValue) const override;
  bool enabled() const override { return _systemEnabled && _enabled; }
  void setEnabled(bool value) override { _enabled = value; }
  bool systemEnabled() const override { return _systemEnabled; }
  void setSystemEnabled(bool value) override { _systemEnabled = value; }

  bool hasKeyScript(const std::string& keyValue) const { return _scripts.count(keyValue) != 0; }
  const KeyScript* getKeyScript(const std::string& keyValue) const;
  // Stops listening and drops the stage and every binding.
  void destroy();

 private:
  void _onKeyDown(platform::Event& e);

  platform::Stage* _stage = nullptr;
  platform::ListenerId _keyListener = 0;
  std::map<std::string, KeyScript> _scripts;
  bool _enabled = true, _systemEnabled = true;
};

}  // namespace vintrel::ui
