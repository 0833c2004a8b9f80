#pragma once
// Small helpers shared by the model classes: reading children of data elements, typed reads of
// game-state values, the file named in trace lines while a data file is parsed, and the random
// source and wall clock of the run.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/markup.h"
#include "utils/value.h"

namespace vintrel::model {

// A new standalone document whose root is an empty element of that name.
platform::XmlRef newElement(std::string_view name);

// The node is an element of that name.
inline bool isElement(pugi::xml_node node, const char* name) {
  return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}
// The first child element of that name (null when none) and how many there are.
pugi::xml_node firstChildNamed(pugi::xml_node parent, const char* name);
int countChildrenNamed(pugi::xml_node parent, const char* name);
// True when the element has at least one child element.
bool hasChildElements(pugi::xml_node node);

// The content of an element as text: its text when it holds only text, otherwise its children
// written as markup (compact), so a subtitle may carry simple HTML.
std::string contentText(pugi::xml_node node);

// The file that is being parsed, for trace lines: set for the duration of a parse. Parts that
// are read later (on first use) keep the file's name and set it again while they are read.
using FileName = std::shared_ptr<const std::string>;

class ParseContext {
 public:
  explicit ParseContext(std::string file);
  explicit ParseContext(FileName file);
  ~ParseContext();
  ParseContext(const ParseContext&) = delete;
  ParseContext& operator=(const ParseContext&) = delete;

  // "xml/global.xml" while a parse is under way, "" otherwise.
  static const std::string& file();
  static const FileName& sharedFile();
  // The element's start tag with its id (`<action id="act0">`), preceded by the file being
  // parsed ("xml/global.xml: <action id="act0">").
  static std::string describe(pugi::xml_node element);

 private:
  FileName previous_;
};

// Reads a number attribute quickly when it is a plain decimal ("-12", "0.25") or "0x" hex
// number, giving what the conversions module gives for it; false for any other text.
bool readPlainNumber(const char* text, double& out);

// Typed reads of a game-state value (a stored value of another kind is converted; null gives
// the fallback).
std::string valueText(const utils::Value& v, const std::string& fallback = "");
bool valueFlag(const utils::Value& v, bool fallback = false);
double valueNumber(const utils::Value& v, double fallback = 0);
std::int32_t valueInt(const utils::Value& v, std::int32_t fallback = 0);
std::uint32_t valueColor(const utils::Value& v, std::uint32_t fallback = 0);

// Splits at every occurrence of the separator; an empty text gives one empty text.
std::vector<std::string> splitText(std::string_view text, char separator);
// Splits at commas with every space removed first; an empty text gives no ids.
std::vector<std::string> splitIds(std::string_view text);
// Splits at commas keeping spaces; an empty text gives an empty list.
std::vector<std::string> splitList(std::string_view text);

// A uniform number in [0, 1) from the run's random source (a process-wide one without a run).
double randomUnit();
// The Unix time in milliseconds from the run's wall clock.
std::int64_t unixMs();

}  // namespace vintrel::model
