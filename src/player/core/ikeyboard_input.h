#pragma once
// Key scripts. Key names are those of the key table (KeyTable): "enter", "space", "shift", "up",
// "down", "left", "right", "f1" to "f10", "0" to "9" and "a" to "z"; other keys are not seen. A
// key press with input enabled and an enabled binding runs the bound script through the
// controller's processXML, as a branch when the binding says so, else as a new trunk.
#include <string>

#include "platform/markup.h"
#include "player/core/vp_dispatcher.h"

namespace vintrel::core {

class IKeyboardInput : public VPDispatcher {
 public:
  ~IKeyboardInput() override = default;

  // Binds the script to the key name, replacing an earlier binding; the binding starts enabled.
  virtual void addKeyScript(const std::string& keyValue, const platform::XmlRef& script, bool branch = false) = 0;
  virtual void removeKeyScript(const std::string& keyValue) = 0;
  // "*" acts on every bound key; an unbound key is left alone.
  virtual void setKeyEnabled(const std::string& keyValue, bool enable) = 0;
  // False for an unbound key.
  virtual bool getKeyEnabled(const std::string& keyValue) const = 0;
  // Read: the own flag and the system flag together; write: the own flag (default true).
  virtual bool enabled() const = 0;
  virtual void setEnabled(bool value) = 0;
  // Off while a room loads and while a dialogue tree is open (default true).
  virtual bool systemEnabled() const = 0;
  virtual void setSystemEnabled(bool value) = 0;
};

}  // namespace vintrel::core
