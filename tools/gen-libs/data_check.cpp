/*
 * Walks a data folder, pulls the address-shaped pieces of text out of its .xml files and looks
 * each one up in the map of registered keys. The files are searched as plain text, so an address
 * counts wherever it stands, in an XML comment as much as in an attribute. Faults are gathered
 * rather than thrown, and an empty result means that none were found.
 */
#include "data_check.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace vintrel::genlibs {

const std::set<std::string>& knownMissingAddresses() {
  static const std::set<std::string> missing = {"lib/Barra.alb:Barra", "lib/Encrucijada.alb:PiedraFondo",
                                                "lib/Porkir.alb:TablaPinchos"};
  return missing;
}

std::vector<std::string> checkDataAddresses(const std::filesystem::path& dataDir, const RegisteredKeys& registered) {
  namespace fs = std::filesystem;
  std::vector<std::string> faults;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".xml") files.push_back(it->path());
  // An iteration error also ends the loop above, so ec has to be read here; otherwise a
  // half-listed folder would pass as a complete one.
  if (ec) {
    faults.push_back(dataDir.string() + ": cannot be listed (" + ec.message() + ")");
    return faults;
  }
  std::sort(files.begin(), files.end());
  // A library path (letters, digits, _ - . and /, ending in ".alb"), a colon and a symbol name.
  static const std::regex address(R"(([A-Za-z0-9_./-]+\.alb):([A-Za-z0-9_]+))");
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = fs::relative(path, dataDir, ec).generic_string();
    for (std::sregex_iterator it(text.begin(), text.end(), address), end; it != end; ++it) {
      const std::string whole = (*it)[0], file = (*it)[1], symbol = (*it)[2];
      if (knownMissingAddresses().count(whole)) continue;
      const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + it->position(), '\n'));
      auto where = name + ":" + std::to_string(line) + ": " + whole;
      auto lib = registered.find(file);
      if (lib == registered.end()) {
        if (file.rfind("voice/", 0) != 0) faults.push_back(where + " names a library that no catalogue makes");
      } else if (!lib->second.count(symbol)) {
        faults.push_back(where + " names a symbol that " + file + " does not register");
      }
    }
  }
  return faults;
}

}  // namespace vintrel::genlibs
