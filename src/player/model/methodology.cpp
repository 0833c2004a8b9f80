/*
 * Stores run-time methods as escaped markup in the game state and turns them back into elements on
 * request. Each getMethod() call parses the text anew, so filling in the parameters does not alter
 * what is stored.
 */
#include "player/model/methodology.h"

#include "player/model/model_util.h"
#include "utils/convert.h"

namespace vintrel::model {

Methodology::Methodology() : DataModel(ID) {}

std::shared_ptr<Methodology> Methodology::create() {
  auto m = std::make_shared<Methodology>();
  m->setCacheEnabled(true);
  return m;
}

void Methodology::refresh() { _cache = _sessionNamespace(NAMESPACE); }

void Methodology::setMethod(const std::string& id, pugi::xml_node element) {
  if (!element) return;
  // Renaming comes before the markup is written, so the stored root is `script`; the caller's own
  // element stays renamed.
  platform::renameElement(element, "script");
  _cache.setValue(id, utils::Value(utils::percentEscape(platform::toCompactXmlString(element))));
}

void Methodology::clearMethod(const std::string& id) { _cache.clearValue(id); }

bool Methodology::hasMethod(const std::string& id) const { return _cache.hasValue(id); }

platform::XmlRef Methodology::getMethod(const std::string& id, pugi::xml_node args) const {
  std::string stored = valueText(_cache.getValue(id));
  // A missing id reads as null, which valueText() turns into "".
  if (stored.empty()) return {};
  platform::XmlRef method = platform::parseMarkupRoot(utils::percentUnescape(stored));
  if (!method) return {};
  ParamTable table;
  addParams(table, method.node);
  addParams(table, args);
  return parseParams(method.node, table);
}

}  // namespace vintrel::model
