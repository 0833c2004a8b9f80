#pragma once
// The rules of the settings file "xml/system.xml" and of the values it and the loader parameters
// carry. These are the settings file's own rules, not the attribute rules of the data files
// (XmlUtil): a flag is true only for exactly "1" and an absent flag is false whatever the field
// started as; numbers are read from the front of the text and an unreadable number leaves its
// field alone.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vintrel::system {

// The parameter table: setting names to values.
using ParamTable = std::map<std::string, std::string, std::less<>>;

class SettingsFile final {
 public:
  SettingsFile() = delete;

  enum class Result { Read, Empty, Malformed };

  // Adds the settings of a settings file's text to the table. The root element's name is not
  // checked; each child element is one setting, its name the key and its text the value (its
  // markup when it has child elements), white space removed at both ends. A key already in the
  // table is left as it is, so loader parameters beat the file and the first of two elements of
  // one name wins. Empty (or white-space-only) text adds nothing and gives Empty; text that is
  // not one well-formed document (or nests deeper than the markup limit) adds nothing and gives
  // Malformed; the reason goes to `why` when given, otherwise the parser writes it as a trace
  // line. `added`, when given, receives the number of keys added.
  static Result addSettings(std::string_view text, ParamTable& table, std::size_t* added = nullptr,
                            std::string* why = nullptr);

  // Flag: true only for exactly "1"; "true", "" and any other text are false.
  static bool parseFlag(std::string_view value);
  // Seconds: the leading decimal number after leading white space ("0.35s" is 0.35). Gives
  // nullopt (the field keeps its value) when no finite number can be read.
  static std::optional<double> parseSeconds(std::string_view value);
  // Integer: the leading integer, decimal or "0x" hexadecimal ("12.7" is 12). nullopt when no
  // digit can be read; a number beyond 32 bits wraps.
  static std::optional<std::int32_t> parseInteger(std::string_view value);
  // Colour: as an integer, stored unsigned ("0xFF3300" is 16724736; "#FF3300" does not parse).
  static std::optional<std::uint32_t> parseColor(std::string_view value);

  // A base address for files of `folder` ("lib" for library files, "xml" for data files).
  // Empty: nullopt (nothing changes). A value that ends in the folder's name, as a whole path
  // segment, with or without a closing "/", names that folder itself and gives its parent;
  // otherwise the value names the parent. The result is a folder inside the game folder,
  // normalised, "" for the game folder itself and otherwise ending in "/". A value that is not a
  // folder inside the game folder (a URL, an absolute path, one that climbs out) is refused with
  // a trace line naming `key`: nullopt.
  static std::optional<std::string> parseBaseAddress(std::string_view value, std::string_view folder,
                                                     std::string_view key);
};

}  // namespace vintrel::system
