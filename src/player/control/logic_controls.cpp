#include "player/control/logic_controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "player/control/logic_bridge.h"
#include "player/control/process.h"
#include "player/fileio/cache.h"
#include "player/fileio/igame_cache.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using utils::XmlUtil;

// --- logic

void LogicControl::_steps() {
  pugi::xml_node node = _sourceXML.node;
  if (auto expression = XmlUtil::attribute(node, "parse")) logicParse(std::string(*expression));

  pugi::xml_node block;
  if (auto condition = XmlUtil::attribute(node, "eval")) {
    if (logicEval(std::string(*condition))) block = node;
  } else if (pugi::xml_node first = node.child("if")) {
    if (logicEval(XmlUtil::attributeText(first, "eval"))) {
      block = first;
    } else {
      for (pugi::xml_node branch = node.child("elseif"); branch; branch = branch.next_sibling("elseif")) {
        if (logicEval(XmlUtil::attributeText(branch, "eval"))) {
          block = branch;
          break;
        }
      }
      if (!block) block = node.child("else");
    }
  }

  if (block && block.first_child()) {
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_node root = doc->append_child("script");
    for (pugi::xml_node c = block.first_child(); c; c = c.next_sibling()) root.append_copy(c);
    if (auto p = parentProcess()) p->addScript(platform::XmlRef{doc, root}, true);
  }
  _complete();
}

// --- cache

namespace {

std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

template <class Pieces>
std::string joinCommas(const Pieces& pieces) {
  std::string out;
  bool first = true;
  for (const auto& p : pieces) {
    if (!first) out += ',';
    out += p;
    first = false;
  }
  return out;
}

}  // namespace

std::string CacheControl::math(std::string_view text, std::string_view operation) {
  double base = utils::readLeadingInt(text);
  if (std::isnan(base)) base = 0;
  if (operation.empty()) return std::string(text);
  const char op = operation.front();
  const double modifier = utils::readLeadingInt(operation.substr(1));
  if (std::isnan(modifier)) return std::string(text);
  double result;
  switch (op) {
    case '+': result = base + modifier; break;
    case '-': result = base - modifier; break;
    case '*': result = base * modifier; break;
    case '/': result = base / modifier; break;
    default: return std::string(text);
  }
  return utils::numberToText(result);
}

std::string CacheControl::add(std::string_view text, std::string_view item) {
  if (text.empty()) return std::string(item);
  std::string out(text);
  out += ',';
  out += item;
  return out;
}

std::string CacheControl::sort(std::string_view text, std::string_view item) {
  std::string list;
  if (text.empty()) list = std::string(item);
  else if (item.empty()) list = std::string(text);
  else list = add(text, item);
  std::vector<std::string_view> pieces = splitCommas(list);
  std::sort(pieces.begin(), pieces.end());
  return joinCommas(pieces);
}

std::string CacheControl::remove(std::string_view text, std::string_view item) {
  std::vector<std::string_view> kept;
  for (std::string_view piece : splitCommas(text))
    if (!piece.empty() && piece != item) kept.push_back(piece);
  return joinCommas(kept);
}

void CacheControl::_steps() {
  // One pass over the attributes (the first of each name counts).
  const char *field = nullptr, *value = nullptr, *mathOp = nullptr, *tail = nullptr, *addItem = nullptr,
             *sortItem = nullptr, *removeItem = nullptr;
  for (pugi::xml_attribute a = _sourceXML.node.first_attribute(); a; a = a.next_attribute()) {
    const char* n = a.name();
    const char** slot = nullptr;
    switch (n[0]) {
      case 'f': slot = std::strcmp(n, "field") == 0 ? &field : nullptr; break;
      case 'v': slot = std::strcmp(n, "value") == 0 ? &value : nullptr; break;
      case 'm': slot = std::strcmp(n, "math") == 0 ? &mathOp : nullptr; break;
      case 'a':
        slot = std::strcmp(n, "append") == 0 ? &tail : std::strcmp(n, "add") == 0 ? &addItem : nullptr;
        break;
      case 's': slot = std::strcmp(n, "sort") == 0 ? &sortItem : nullptr; break;
      case 'r': slot = std::strcmp(n, "remove") == 0 ? &removeItem : nullptr; break;
      default: break;
    }
    if (slot && !*slot) *slot = a.value();
  }
  fileio::IGameCache* store = field && *field ? gameCache() : nullptr;
  if (!store) {
    _complete();
    return;
  }
  const std::string_view name(field);
  fileio::Cache vars = store->getSessionVars();
  if (value) {
    if (*value) vars.setValue(name, utils::Value(std::string_view(value)));
    else if (vars.hasValue(name)) vars.clearValue(name);
  }
  if (mathOp || tail || addItem || sortItem || removeItem) {
    utils::Value stored = vars.getValue(name);
    const std::string text = stored.isNull() ? std::string() : stored.toText();
    if (mathOp) vars.setValue(name, utils::Value(math(text, mathOp)));
    if (tail) vars.setValue(name, utils::Value(text + tail));
    if (addItem) vars.setValue(name, utils::Value(add(text, addItem)));
    if (sortItem) vars.setValue(name, utils::Value(sort(text, sortItem)));
    if (removeItem) vars.setValue(name, utils::Value(remove(text, removeItem)));
  }
  _complete();
}

}  // namespace vintrel::control
