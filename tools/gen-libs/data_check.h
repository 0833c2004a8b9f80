#pragma once
// The check of the bundled game's data against the generated libraries: every asset address
// ("lib/Barra.alb:FondoBarra") that a data file of the game names must be a symbol that the
// library made from a catalogue registers. Three layer assets of the original rooms name symbols
// their libraries never registered; they stay missing. Addresses into files no catalogue makes
// are faults too, except voice files, which the voice generator makes.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vintrel::genlibs {

// Library path -> the keys its registration list stores (clips and sounds together).
using RegisteredKeys = std::map<std::string, std::set<std::string>>;

// The addresses that name no registered symbol, as "file.xml:LINE: ADDRESS ..." lines, for every
// .xml file under dataDir.
std::vector<std::string> checkDataAddresses(const std::filesystem::path& dataDir, const RegisteredKeys& registered);

// The three addresses of the original rooms that name no registered symbol.
const std::set<std::string>& knownMissingAddresses();

}  // namespace vintrel::genlibs
