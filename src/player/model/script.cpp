/*
 * Fills "@name" placeholders in script markup by way of text. An element's attributes become a
 * table of pairs, the target element is written out as a string, one pass from left to right
 * builds the replaced string, and that string is parsed into a new element. Script holds on to its
 * source element and sends both forms of getParamScript through this same path, so one stored
 * script can serve many calls with different arguments.
 */
#include "player/model/script.h"

#include <algorithm>

#include "platform/trace.h"

namespace vintrel::model {

void addParams(ParamTable& table, pugi::xml_node element) {
  for (pugi::xml_attribute a : element.attributes()) table.emplace_back(a.name(), a.value());
}

platform::XmlRef parseParams(pugi::xml_node element, const ParamTable& table) {
  if (!element) return {};
  // The last value of each name, longest names first so that "@ab" is never read as "@a" + "b".
  std::vector<std::pair<std::string, std::string>> params;
  for (const auto& entry : table) {
    // An empty name would match after any "@" and replace even a lone one.
    if (entry.first.empty()) continue;
    auto it = std::find_if(params.begin(), params.end(), [&](const auto& p) { return p.first == entry.first; });
    if (it != params.end()) it->second = entry.second;
    else params.emplace_back(entry.first, entry.second);
  }
  std::stable_sort(params.begin(), params.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (auto& p : params) p.second = platform::escapeXml(p.second);

  const std::string text = platform::toCompactXmlString(element);
  std::string out;
  out.reserve(text.size());
  // With a=1 and ab=2, "@abc @x" becomes "2c @x": an "@" that no name follows is copied as it
  // stands.
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '@') {
      const std::pair<std::string, std::string>* hit = nullptr;
      // At a final "@", i + 1 equals text.size(), which compare accepts as an empty rest, so no
      // name matches there.
      for (const auto& p : params)
        if (text.compare(i + 1, p.first.size(), p.first) == 0) {
          hit = &p;
          break;
        }
      if (hit) {
        out += hit->second;
        i += 1 + hit->first.size();
        continue;
      }
    }
    out += text[i++];
  }
  platform::XmlRef result = platform::parseMarkupRoot(out);
  if (!result)
    platform::Trace::warning(std::string("[Script] the parameters of <") + element.name() +
                             "> give markup that cannot be read.");
  return result;
}

Script::Script(std::string id) : DataModel(std::move(id)) {}

std::shared_ptr<Script> Script::create(std::string id) { return std::make_shared<Script>(std::move(id)); }

void Script::parse(const platform::XmlRef& element) {
  _script = element;
  DataModel::parse(element);
}

platform::XmlRef Script::getParamScript(pugi::xml_node args) const {
  ParamTable table;
  addParams(table, args);
  return getParamScript(table);
}

platform::XmlRef Script::getParamScript(const ParamTable& args) const {
  if (!_script) return {};
  return parseParams(_script.node, args);
}

}  // namespace vintrel::model
