#pragma once
// A per-key record of the game state (namespace "keyboard" and then the key name): whether the
// key is enabled, whether its script runs as a branch, and the script as percent-escaped markup.
// The keyboard input keeps its own bindings and does not use these records.
#include <memory>
#include <string>

#include "player/model/data_model.h"

namespace vintrel::model {

class KeyStroke : public DataModel {
 public:
  static constexpr const char* ENABLED = "enabled";
  static constexpr const char* BRANCH = "branch";
  static constexpr const char* SCRIPT = "script";

  explicit KeyStroke(std::string key);
  // Made bound to the game state.
  static std::shared_ptr<KeyStroke> create(std::string key);

  bool enabled() const;
  void setEnabled(bool value);
  bool branch() const;
  void setBranch(bool value);
  // The script's markup ("" when there is none); stored percent-escaped.
  std::string scriptText() const;
  void setScriptText(const std::string& text);
  // The element parsed from the script text; an empty `script` element when there is none.
  platform::XmlRef script() const;
  // Stores the element's markup.
  void setScript(pugi::xml_node element);
  bool hasScript() const { return !scriptText().empty(); }

  void refresh() override;
  void destroy() override { setCacheEnabled(false); }
};

}  // namespace vintrel::model
