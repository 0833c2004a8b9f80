/*
 * Reads flat settings markup into a parameter table and turns single setting texts into typed
 * values. Entries already in the table are kept, which gives the caller's parameters precedence
 * over the file. The number, colour and address parsers return no value for text they cannot use,
 * so a caller can leave its present setting alone; parseFlag() answers false instead.
 */
#include "player/system/settings_file.h"

#include <cmath>

#include "platform/files.h"
#include "platform/markup.h"
#include "platform/trace.h"
#include "utils/convert.h"

namespace vintrel::system {

namespace {

bool hasElementChild(pugi::xml_node node) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return true;
  }
  return false;
}

// Matches whole path segments only: "assets/lib" ends with "lib", but "mylib" does not, because
// "y" and not a slash stands before the match.
bool endsWithSegment(std::string_view value, std::string_view segment) {
  if (value.size() < segment.size() || value.substr(value.size() - segment.size()) != segment) return false;
  return value.size() == segment.size() || value[value.size() - segment.size() - 1] == '/';
}

}  // namespace

SettingsFile::Result SettingsFile::addSettings(std::string_view text, ParamTable& table, std::size_t* added,
                                              std::string* why) {
  if (added) *added = 0;
  // Tested before parsing, so blank text is reported as Empty and why stays untouched.
  if (utils::trim(text).empty()) return Result::Empty;
  platform::XmlRef root = platform::parseMarkupRoot(text, pugi::parse_default, why);
  if (!root) return Result::Malformed;
  std::size_t count = 0;
  for (pugi::xml_node child = root.node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    std::string name = child.name();
    // This also settles duplicates inside the file: a second element of the same name finds the
    // first one's entry and is neither stored nor counted.
    if (table.find(name) != table.end()) continue;
    // An element with child elements keeps its markup, so formatted text survives; a plain one
    // gives its text.
    std::string value = hasElementChild(child) ? platform::toXmlString(child) : platform::textOf(child);
    table.emplace(std::move(name), utils::trim(value));
    ++count;
  }
  if (added) *added = count;
  return Result::Read;
}

bool SettingsFile::parseFlag(std::string_view value) { return value == "1"; }

std::optional<double> SettingsFile::parseSeconds(std::string_view value) {
  double v = utils::readLeadingFloat(value);
  // A non-finite reading counts as no number.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::int32_t> SettingsFile::parseInteger(std::string_view value) {
  double v = utils::readLeadingInt(value);
  if (!std::isfinite(v)) return std::nullopt;
  return utils::toInt32(v);
}

std::optional<std::uint32_t> SettingsFile::parseColor(std::string_view value) {
  double v = utils::readLeadingInt(value);
  if (!std::isfinite(v)) return std::nullopt;
  return utils::toUint32(v);
}

std::optional<std::string> SettingsFile::parseBaseAddress(std::string_view value, std::string_view folder,
                                                          std::string_view key) {
  if (value.empty()) return std::nullopt;
  std::string_view base = value;
  std::string folderSlash = std::string(folder) + "/";
  // The folder name is cut with or without its closing slash: "media/lib" and "media/lib/" both
  // leave "media/" to resolve.
  if (!folder.empty() && endsWithSegment(base, folder)) {
    base.remove_suffix(folder.size());
  } else if (!folder.empty() && endsWithSegment(base, folderSlash)) {
    base.remove_suffix(folderSlash.size());
  }
  std::optional<std::string> resolved = platform::resolveGamePath("", base);
  if (!resolved) {
    std::string line = "[GameSystem] The setting ";
    line.append(key);
    line += " \"";
    line.append(value);
    line += "\" is not a folder inside the game folder and is not used.";
    platform::Trace::warning(line);
    return std::nullopt;
  }
  // The game folder itself stays "", since an added slash would make it "/".
  if (resolved->empty()) return std::string();
  return *resolved + "/";
}

}  // namespace vintrel::system
