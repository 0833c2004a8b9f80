/*
 * Supplies the model classes with element reading, value conversion, list splitting and access to
 * the run's random source and clock. The parse context is the one part with shared state that
 * callers steer: its objects save and restore a single current file name, so they must end in the
 * reverse order of their making. The value readers test for null first and convert only after
 * that.
 */
#include "player/model/model_util.h"

#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "platform/runtime.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::model {

platform::XmlRef newElement(std::string_view name) {
  // A node is only a handle into memory that its document owns, so the two are returned together.
  auto doc = std::make_shared<pugi::xml_document>();
  // The view need not end in a null character, which append_child() needs; hence the copy.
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
  // An element without children stays text only and gives its own empty text. One child of another
  // kind, such as `b` in `a<b>c</b>`, switches to markup for the whole content.
  bool textOnly = true;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) {
      textOnly = false;
      break;
    }
  if (textOnly) return platform::textOf(node);
  // Mixed content: the children as compact markup.
  std::string out;
  // Text nodes are escaped again here, because their values are joined with real markup and a
  // plain "<" would read as a tag. Children of other kinds, such as comments, are left out.
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element || c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      out += c.type() == pugi::node_element ? platform::toCompactXmlString(c) : platform::escapeXml(c.value());
  return out;
}

// ------------------------------------------------------------------ parse context

namespace {
// One name for the whole process, not one per thread; null means that no parse is under way.
FileName& currentFile() {
  static FileName file;
  return file;
}
}  // namespace

ParseContext::ParseContext(std::string file) : ParseContext(std::make_shared<const std::string>(std::move(file))) {}
// The old name is moved out before the new one goes in, so contexts nest: inside A, a context for
// B reports B, and its destructor brings A back.
ParseContext::ParseContext(FileName file) : previous_(std::move(currentFile())) { currentFile() = std::move(file); }
ParseContext::~ParseContext() { currentFile() = std::move(previous_); }
const FileName& ParseContext::sharedFile() { return currentFile(); }
// The reference points into the current name, so copy it if it has to outlast the context.
const std::string& ParseContext::file() {
  static const std::string none;
  return currentFile() ? *currentFile() : none;
}

std::string ParseContext::describe(pugi::xml_node element) {
  std::string out;
  if (!file().empty()) out = file() + ": ";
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

// The text must not be null, and out is written only on success. A sign before a hex number is
// refused: in "-0x10" the "x" fails the decimal loop.
bool readPlainNumber(const char* text, double& out) {
  const char* p = text;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    std::uint64_t v = 0;
    int digits = 0;
    for (; *p; ++p, ++digits) {
      int d;
      if (*p >= '0' && *p <= '9') d = *p - '0';
      else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
      else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
      else return false;
      // Twelve hex digits are 48 bits, which a double holds exactly; a thirteenth is refused,
      // leading zeros included.
      if (digits >= 12) return false;
      v = v * 16 + static_cast<std::uint64_t>(d);
    }
    if (digits == 0) return false;
    out = static_cast<double>(v);
    return true;
  }
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  // Up to 15 digits and at most 15 after the point: the mantissa and the power of ten are both
  // exact, so one division gives the correctly rounded value.
  std::uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (++digits > 15) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
      if (point) ++fraction;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Refuses "", "-", "." and "5.", but takes ".5".
  if (digits == 0 || (point && fraction == 0)) return false;
  static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // The fraction count cannot exceed the 15 digits allowed, so it stays inside the table. "-0.25"
  // gives mantissa 25 and fraction 2, so 25 / 100, and the sign is applied last.
  double value = static_cast<double>(mantissa) / kPowers[fraction];
  out = negative ? -value : value;
  return true;
}

// ------------------------------------------------------------------ values

std::string valueText(const utils::Value& v, const std::string& fallback) {
  if (v.isNull()) return fallback;
  if (v.isText()) return v.asText();
  return v.toText();
}

// The fallback is for null alone; text is parsed with false as its own default, whatever the
// fallback is.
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

// The double in between holds every 32-bit value exactly, so a colour loses no bits on the way.
std::uint32_t valueColor(const utils::Value& v, std::uint32_t fallback) {
  if (v.isNull()) return fallback;
  return utils::toUint32(valueNumber(v));
}

// ------------------------------------------------------------------ lists

std::vector<std::string> splitText(std::string_view text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and "a," ends with an empty text.
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Spaces inside an id go too: "a b, c" gives "ab" and "c". Other white space stays, and so do
// empty ids between two commas.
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
  // The run is looked up on each call, so the fallback serves only while there is none.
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
