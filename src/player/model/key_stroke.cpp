/*
 * Keeps one key's settings in the game state: refresh() points _cache at the namespace of the key,
 * and the getters and setters pull and push there. Each pair shares one default, so a getter gives
 * the value its setter treats as unset.
 */
#include "player/model/key_stroke.h"

#include "player/model/model_util.h"
#include "utils/convert.h"

namespace vintrel::model {

KeyStroke::KeyStroke(std::string key) : DataModel(std::move(key)) {}

std::shared_ptr<KeyStroke> KeyStroke::create(std::string key) {
  auto k = std::make_shared<KeyStroke>(std::move(key));
  k->setCacheEnabled(true);
  return k;
}

void KeyStroke::refresh() { _cache = _sessionNamespace("keyboard." + _id); }

bool KeyStroke::enabled() const { return valueFlag(_cache.pull(ENABLED, true), true); }
void KeyStroke::setEnabled(bool value) { _cache.push(ENABLED, value, true); }
bool KeyStroke::branch() const { return valueFlag(_cache.pull(BRANCH, false), false); }
void KeyStroke::setBranch(bool value) { _cache.push(BRANCH, value, false); }

std::string KeyStroke::scriptText() const { return utils::percentUnescape(valueText(_cache.pull(SCRIPT, ""))); }
void KeyStroke::setScriptText(const std::string& text) { _cache.push(SCRIPT, utils::percentEscape(text), ""); }

platform::XmlRef KeyStroke::script() const {
  std::string text = scriptText();
  // Empty text skips the parser, and text that does not parse falls through as well, so callers
  // get an element in either case.
  if (!text.empty())
    if (platform::XmlRef parsed = platform::parseMarkupRoot(text)) return parsed;
  return newElement("script");
}

// A null element stores "", after which hasScript() is false.
void KeyStroke::setScript(pugi::xml_node element) { setScriptText(element ? platform::toCompactXmlString(element) : ""); }

}  // namespace vintrel::model
