#pragma once
// The methods that scripts define at run time, kept in the game state (namespace
// "methodology"): one key per method id holding the method's script as percent-escaped markup.
#include <memory>
#include <string>

#include "player/model/data_model.h"
#include "player/model/script.h"

namespace vintrel::model {

class Methodology : public DataModel {
 public:
  static constexpr const char* ID = "methodology";
  static constexpr const char* NAMESPACE = "methodology";

  Methodology();
  // Made bound to the game state.
  static std::shared_ptr<Methodology> create();

  // Renames the element itself to `script` and stores its markup under the id.
  void setMethod(const std::string& id, pugi::xml_node element);
  void clearMethod(const std::string& id);
  bool hasMethod(const std::string& id) const;
  // None when nothing (or an empty text) is stored; else the stored element with its own
  // attributes and then those of args as parameters (parseParams).
  platform::XmlRef getMethod(const std::string& id, pugi::xml_node args = {}) const;

  void refresh() override;
  void destroy() override { setCacheEnabled(false); }
};

}  // namespace vintrel::model
