#pragma once
// The voice line registry (game/catalogue/voices.txt) and the dialogue lines of a data folder
// that address its lines.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vintrel::voices {

struct Row {
  int line = 0;  // in the registry file
  std::string file, rootClass, prefix, ranges;
  int count = 0;
};

struct VoiceLibrary {
  std::string file, rootClass;
  std::vector<std::string> keys;  // in row order
};

struct Registry {
  std::vector<Row> rows;
  std::vector<VoiceLibrary> libraries;        // in the order of their first row
  std::map<std::string, std::size_t> byFile;  // library file -> index in libraries
  std::map<std::string, std::string> keyFile;  // key -> library file
  std::size_t keyCount() const { return keyFile.size(); }
};

// Reads and checks a registry file into `reg`, which may already hold the rows of other registry
// files: a key or prefix of an earlier file counts as taken. Every problem is one line of *errors
// ("voices.txt:12: ...").
void readRegistry(const std::string& path, Registry& reg, std::vector<std::string>& errors);

// One `dia` element of the data that names a line of the registry.
struct SpokenLine {
  std::string key, file;  // the line and its library
  std::string text;       // in the game's default language, else in the other one
  std::string language;   // of the text: "es" or "en"
};

struct DataScan {
  std::string defaultLanguage = "es";
  std::map<std::string, SpokenLine> spoken;  // by key: the first dia that gives a text
  std::vector<std::string> warnings;
};

// Reads every .xml file of the data folder: the global file's language and voice libraries, each
// room's voice libraries and every dia element's address and texts. A warning for each address
// that names no registered line, or a library that neither its file nor the global file lists.
DataScan scanData(const std::string& dataDir, const Registry& registry);

// The dia lines of the data whose voice a room library keeps ("lib/AltarIglesia.alb:
// DialogoConfesion0"), by address: the first of each address that gives a text, chosen as for
// the voice libraries' lines.
std::map<std::string, SpokenLine> roomLibraryLines(const std::string& dataDir);

}  // namespace vintrel::voices
