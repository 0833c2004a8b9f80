#pragma once
// A named script of the global file or of a room file, and the parameter substitution that
// methods and parameter scripts share.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "player/model/data_model.h"

namespace vintrel::model {

// Parameter names and values; a later entry replaces an earlier one of the same name.
using ParamTable = std::vector<std::pair<std::string, std::string>>;

// Adds every attribute of the element to the table (name and value), in document order.
void addParams(ParamTable& table, pugi::xml_node element);

// The element's markup with every "@" + name of the table replaced by its value, parsed back
// into a new element. Values are escaped for markup, so a value can never add or change
// elements or attributes; at each "@" the longest name that matches is taken, and substituted
// values are not scanned again. None, with a trace line, when there is no element or the result
// does not parse.
platform::XmlRef parseParams(pugi::xml_node element, const ParamTable& table);

class Script : public DataModel {
 public:
  explicit Script(std::string id = "");
  static std::shared_ptr<Script> create(std::string id = "");

  // Keeps the element itself.
  void parse(const platform::XmlRef& element) override;
  // The stored element itself (not a copy); none for a script the data do not define.
  const platform::XmlRef& script() const { return _script; }
  bool hasElement() const { return static_cast<bool>(_script); }
  // The stored element with the attributes of args substituted, as a new element; none without
  // a stored element.
  platform::XmlRef getParamScript(pugi::xml_node args) const;
  platform::XmlRef getParamScript(const ParamTable& args) const;
  void destroy() override { _script = {}; }

 private:
  platform::XmlRef _script;
};

}  // namespace vintrel::model
