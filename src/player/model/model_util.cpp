#include "player/model/model_util.h"

#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "platform/runtime.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::model {

platform::XmlRef newElement(std::string_view name) {
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_node node = doc->append_child(std::string(name).c_str());
  return platform::XmlRef{doc, node};
}

pugi::xml_node firstChildNamed(pugi::xml_node parent, const char* name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (isElement(c, name)) return c;
  return {};
}

int countChildrenNamed(pugi::xml_node parent, const char* name) {
  int n = 0;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (isElement(c, name)) ++n;
  return n;
}

bool hasChildElements(pugi::xml_node node) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return true;
  return false;
}

std::string contentText(pugi::xml_node node) {
  if (!node) return "";
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return node.value();
  bool textOnly = true;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) {
      textOnly = false;
      break;
    }
  if (textOnly) return platform::textOf(node);
  // Mixed content: the children as compact markup.
  bool indent = platform::markupIndent();
  platform::setMarkupIndent(false);
  std::string out;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element || c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      out += c.type() == pugi::node_element ? platform::toXmlString(c) : platform::escapeXml(c.value());
  platform::setMarkupIndent(indent);
  return out;
}

// ------------------------------------------------------------------ parse context

namespace {
std::string& currentFile() {
  static std::string file;
  return file;
}
}  // namespace

ParseContext::ParseContext(std::string file) : previous_(std::move(currentFile())) { currentFile() = std::move(file); }
ParseContext::~ParseContext() { currentFile() = std::move(previous_); }
const std::string& ParseContext::file() { return currentFile(); }

std::string ParseContext::describe(pugi::xml_node element) {
  std::string out;
  if (!currentFile().empty()) out = currentFile() + ": ";
  out += '<';
  out += element ? element.name() : "";
  if (auto id = utils::XmlUtil::attribute(element, "id")) {
    out += " id=\"";
    out += *id;
    out += '"';
  }
  out += '>';
  return out;
}

// ------------------------------------------------------------------ values

std::string valueText(const utils::Value& v, const std::string& fallback) {
  if (v.isNull()) return fallback;
  if (v.isText()) return v.asText();
  return v.toText();
}

bool valueFlag(const utils::Value& v, bool fallback) {
  switch (v.kind()) {
    case utils::ValueKind::Null: return fallback;
    case utils::ValueKind::Boolean: return v.asBool();
    case utils::ValueKind::Text: return utils::XmlUtil::parseBoolean(v.asText(), false);
    default: return v.toBool();
  }
}

double valueNumber(const utils::Value& v, double fallback) {
  if (v.isNull()) return fallback;
  if (v.isNumber()) return v.asNumber();
  if (v.isText()) return utils::readNumber(v.asText());
  return v.toNumber();
}

std::int32_t valueInt(const utils::Value& v, std::int32_t fallback) {
  if (v.isNull()) return fallback;
  return utils::toInt32(valueNumber(v));
}

std::uint32_t valueColor(const utils::Value& v, std::uint32_t fallback) {
  if (v.isNull()) return fallback;
  return utils::toUint32(valueNumber(v));
}

// ------------------------------------------------------------------ lists

std::vector<std::string> splitText(std::string_view text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::vector<std::string> splitIds(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text)
    if (c != ' ') compact += c;
  if (compact.empty()) return {};
  return splitText(compact, ',');
}

std::vector<std::string> splitList(std::string_view text) {
  if (text.empty()) return {};
  return splitText(text, ',');
}

// ------------------------------------------------------------------ run services

double randomUnit() {
  if (platform::Runtime* rt = platform::Runtime::current()) return rt->random().next();
  static platform::RandomSource fallback;
  return fallback.next();
}

std::int64_t unixMs() {
  if (platform::Runtime* rt = platform::Runtime::current()) return rt->wallClock().unixMs();
  static platform::WallClock fallback;
  return fallback.unixMs();
}

}  // namespace vintrel::model
