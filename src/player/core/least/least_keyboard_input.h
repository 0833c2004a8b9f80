#pragma once
// Keyboard input until the interface layer's own lands: key bindings kept here (not in the game
// state), key presses on the stage matched against the key table, and the bound scripts run
// through the controller's processXML.
#include <map>
#include <memory>
#include <string>

#include "platform/stage.h"
#include "player/core/ikeyboard_input.h"
#include "player/core/key_table.h"

namespace vintrel::core {

class LeastKeyboardInput : public IKeyboardInput {
 public:
  // Listens for key presses on the stage and gives the stage the keyboard focus.
  static std::shared_ptr<LeastKeyboardInput> create(platform::Stage& stage);

  static bool hasKeyValue(std::string_view value) { return KeyTable::hasKeyValue(value); }
  static unsigned getKeyCode(std::string_view value) { return KeyTable::getKeyCode(value); }

  void addKeyScript(const std::string& keyValue, const platform::XmlRef& script, bool branch = false) override;
  void removeKeyScript(const std::string& keyValue) override { bindings_.erase(keyValue); }
  void setKeyEnabled(const std::string& keyValue, bool enable) override;
  bool getKeyEnabled(const std::string& keyValue) const override;
  bool enabled() const override { return enabled_ && systemEnabled_; }
  void setEnabled(bool value) override { enabled_ = value; }
  bool systemEnabled() const override { return systemEnabled_; }
  void setSystemEnabled(bool value) override { systemEnabled_ = value; }

 private:
  void onKeyDown(platform::Event& e);

  struct Binding {
    platform::XmlRef script;
    bool branch = false;
    bool enabled = true;
  };
  std::map<std::string, Binding> bindings_;
  bool enabled_ = true, systemEnabled_ = true;
};

}  // namespace vintrel::core
