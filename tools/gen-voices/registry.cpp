/*
 * Turns the registry's text rows into libraries and their keys, then matches the dialogue elements
 * of the XML data against those keys. The registry has to be complete before the data is scanned,
 * because an address counts as known only when its key is already mapped to the library it names.
 * Problems are collected as text rather than thrown, so one run reports as many as it can. Both
 * scans of the data share one reading step, which loads all documents before any dialogue element
 * is looked at, so the default language is settled wherever the global file sorts.
 */
#include "registry.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace vintrel::voices {

namespace {

bool isDigits(const std::string& s, std::size_t n) {
  return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isWord(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// Drops inner blanks as well as outer ones, so a list or an address may be wrapped over several
// lines in an attribute.
std::string withoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

std::vector<std::string> splitList(const std::string& csv) {
  std::vector<std::string> out;
  std::string text = withoutBlanks(csv);
  std::size_t start = 0;
  // Empty items vanish: "a,,b," gives a and b. At the last item start becomes size + 1, which ends
  // the loop; an empty text passes once and adds nothing.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The text of a language child, blanks at both ends dropped and runs of blanks made one.
std::string textOf(const pugi::xml_node& dia, const std::string& lang) {
  std::string raw;
  for (auto n : dia.child(lang.c_str()).select_nodes(".//text()")) raw += n.node().value();
  std::string out;
  // A blank is only remembered here and written just before the next other character, so trailing
  // blanks never reach the result; leading ones are ignored because out is still empty. " Hola \n
  // mundo " becomes "Hola mundo".
  bool blank = false;
  for (char c : raw) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

int lineAt(const std::string& text, std::ptrdiff_t offset) {
  if (offset < 0) return 0;
  auto end = text.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text.size()));
  return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

}  // namespace

void readRegistry(const std::string& path, Registry& reg, std::vector<std::string>& errors) {
  std::ifstream in(path);
  const std::string name = fs::path(path).filename().string();
  if (!in) {
    errors.push_back(name + ": cannot be read");
    return;
  }
  // Seeded from the rows already held, so a prefix conflict with an earlier registry file is found
  // like one within this file.
  std::map<std::string, std::string> prefixFile;
  for (const auto& earlier : reg.rows) prefixFile.emplace(earlier.prefix, earlier.file);
  std::string text;
  for (int lineNo = 1; std::getline(in, text); ++lineNo) {
    auto at = [&](const std::string& what) { errors.push_back(name + ":" + std::to_string(lineNo) + ": " + what); };
    std::istringstream fields(text);
    Row row;
    row.line = lineNo;
    std::string countText, extra;
    // Blank lines and lines whose first field starts with # are skipped, but lineNo still counts
    // them.
    if (!(fields >> row.file) || row.file.front() == '#') continue;
    if (!(fields >> row.rootClass >> row.prefix >> row.ranges >> countText) || (fields >> extra)) {
      at("a row has five fields: library file, root class, prefix, line numbers, line count");
      continue;
    }
    if (row.file.rfind("voice/", 0) != 0 || row.file.size() <= 10 ||
        row.file.compare(row.file.size() - 9, 9, "Voice.alb") != 0)
      at("the library file \"" + row.file + "\" is not voice/<Stem>Voice.alb");
    if (!isWord(row.rootClass) || row.rootClass.rfind("Library", 0) != 0)
      at("the root class \"" + row.rootClass + "\" is not Library and a name");
    if (!isWord(row.prefix)) at("the prefix \"" + row.prefix + "\" is not a name of letters and digits");
    // Six digits at most keep the value within what stoi can return; a longer count would make it
    // throw.
    if (countText.empty() || !std::all_of(countText.begin(), countText.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        countText.size() > 6) {
      at("the line count \"" + countText + "\" is not a number");
      continue;
    }
    row.count = std::stoi(countText);

    // A prefix may stand in several rows as long as they name the same library; emplace keeps the
    // first library for the comparison.
    auto [pf, freshPrefix] = prefixFile.emplace(row.prefix, row.file);
    if (!freshPrefix && pf->second != row.file)
      at("the prefix " + row.prefix + " lies in " + pf->second + " and in " + row.file);
    // The index is taken before the push_back below, so it is the position the new library gets. A
    // file seen before keeps its old index, and its further rows append to the same key list.
    auto [bf, freshFile] = reg.byFile.emplace(row.file, reg.libraries.size());
    if (freshFile) reg.libraries.push_back(VoiceLibrary{row.file, row.rootClass, {}});
    // Taken only after the push_back, which may move the vector's elements.
    VoiceLibrary& lib = reg.libraries[bf->second];
    if (lib.rootClass != row.rootClass)
      at(row.file + " has the root class " + lib.rootClass + " and " + row.rootClass);

    int lines = 0;
    bool rangesOk = true;
    for (const auto& range : splitList(row.ranges)) {
      std::string a = range, b = range;
      if (auto dash = range.find('-'); dash != std::string::npos) {
        a = range.substr(0, dash);
        b = range.substr(dash + 1);
      }
      // The digit checks come first, so stoi sees exactly four digits. "0005-0003" is refused, and
      // so is "1-5".
      if (!isDigits(a, 4) || !isDigits(b, 4) || std::stoi(a) > std::stoi(b)) {
        at("the numbers \"" + range + "\" are neither NNNN nor NNNN-NNNN in ascending order");
        rangesOk = false;
        continue;
      }
      // Prefix P with "0007-0009" gives P0007, P0008 and P0009; the padding keeps the keys at the
      // four digits the registry writes.
      for (int n = std::stoi(a); n <= std::stoi(b); ++n) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", n);
        std::string key = row.prefix + digits;
        // Counted before the duplicate check, so a repeated key is reported once as a duplicate
        // and does not also upset the row's total.
        ++lines;
        auto [kf, freshKey] = reg.keyFile.emplace(key, row.file);
        if (!freshKey) {
          at("the key " + key + " stands twice (also in " + kf->second + ")");
          continue;
        }
        lib.keys.push_back(key);
      }
    }
    // "0001-0003,0007" must declare 4. After an unreadable range the total would be short anyway,
    // so the comparison is left out.
    if (rangesOk && lines != row.count)
      at("the numbers of " + row.prefix + " give " + std::to_string(lines) + " lines, not " + countText);
    reg.rows.push_back(std::move(row));
  }
}

namespace {

// The raw text stays beside the parsed document because the parser gives byte offsets, which
// lineAt turns into line numbers.
struct DataDoc {
  std::string name, text;
  pugi::xml_document doc;
};

// The data folder's XML files in name order, each read once; the global file's default language
// and voice libraries go into `scan`.
std::vector<std::unique_ptr<DataDoc>> readData(const std::string& dataDir, DataScan& scan, std::vector<std::string>& globalLibs) {
  std::vector<std::unique_ptr<DataDoc>> docs;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".xml") files.push_back(it->path());
  // A failed listing yields no documents at all, not the part read so far.
  if (ec) {
    scan.warnings.push_back(dataDir + ": cannot be listed (" + ec.message() + ")");
    return docs;
  }
  // Directory order is unspecified. Sorting makes results repeatable and decides which element
  // wins when several name the same line.
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    auto d = std::make_unique<DataDoc>();
    d->name = "xml/" + p.filename().string();
    std::ifstream in(p, std::ios::binary);
    d->text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!d->doc.load_buffer(d->text.data(), d->text.size())) {
      scan.warnings.push_back(d->name + ": no well-formed XML; its dialogue lines are not read");
      continue;
    }
    auto root = d->doc.document_element();
    if (std::string_view(root.name()) == "global") {
      globalLibs = splitList(root.attribute("voiceLibs").value());
      if (auto lang = root.child("config").attribute("language"); lang && *lang.value())
        scan.defaultLanguage = lang.value();
    }
    docs.push_back(std::move(d));
  }
  return docs;
}

// A line with its text in the default language, else in the other one.
SpokenLine spokenLine(const pugi::xml_node& dia, std::string key, std::string file, const std::string& defaultLanguage) {
  SpokenLine line{std::move(key), std::move(file), textOf(dia, defaultLanguage), defaultLanguage};
  if (line.text.empty()) {
    // Any default other than "en" falls back to "en". The text can still be empty afterwards, and
    // both callers then drop the line.
    line.language = defaultLanguage == "en" ? "es" : "en";
    line.text = textOf(dia, line.language);
  }
  return line;
}

}  // namespace

DataScan scanData(const std::string& dataDir, const Registry& registry) {
  DataScan scan;
  std::vector<std::string> globalLibs;
  const auto docs = readData(dataDir, scan, globalLibs);

  for (const auto& d : docs) {
    auto root = d->doc.document_element();
    std::vector<std::string> listed = splitList(root.attribute("voiceLibs").value());
    // A library listed globally counts as listed for every document.
    listed.insert(listed.end(), globalLibs.begin(), globalLibs.end());
    for (auto x : root.select_nodes("//dia")) {
      pugi::xml_node dia = x.node();
      std::string address = withoutBlanks(dia.attribute("sound").value());
      if (address.empty()) continue;
      const std::string where = d->name + ":" + std::to_string(lineAt(d->text, dia.offset_debug())) + ": ";
      std::size_t colon = address.find(':');
      std::string file = colon == std::string::npos ? std::string() : address.substr(0, colon);
      std::string key = colon == std::string::npos ? std::string() : address.substr(colon + 1);
      // A voice kept in a room library (the confession cutscene's, in "lib/AltarIglesia.alb") is
      // that library's, made with it; only the voice folder's lines are this registry's.
      if (colon != std::string::npos && file.rfind("lib/", 0) == 0) continue;
      auto kf = registry.keyFile.find(key);
      // The end test has to precede kf->second. A key registered under another library than the
      // one addressed is refused like an unknown key.
      if (colon == std::string::npos || key.find(':') != std::string::npos || kf == registry.keyFile.end() ||
          kf->second != file) {
        scan.warnings.push_back(where + "\"" + address + "\" names no registered line");
        continue;
      }
      if (std::find(listed.begin(), listed.end(), file) == listed.end()) {
        scan.warnings.push_back(where + "\"" + address + "\" names " + file +
                                ", which neither its file nor the global file lists in voiceLibs");
        continue;
      }
      // Placed after the checks, so a repeated address still gets its warnings. An element without
      // text does not claim the key, and a later one may supply it.
      if (scan.spoken.count(key)) continue;
      SpokenLine line = spokenLine(dia, key, file, scan.defaultLanguage);
      if (!line.text.empty()) scan.spoken.emplace(key, std::move(line));
    }
  }
  return scan;
}

// Keyed by the whole address, since these keys are not checked against the registry and two
// libraries could use the same one. Warnings from reading the data are discarded here.
std::map<std::string, SpokenLine> roomLibraryLines(const std::string& dataDir) {
  DataScan scan;
  std::vector<std::string> globalLibs;
  const auto docs = readData(dataDir, scan, globalLibs);
  std::map<std::string, SpokenLine> lines;
  for (const auto& d : docs) {
    for (auto x : d->doc.document_element().select_nodes("//dia")) {
      pugi::xml_node dia = x.node();
      std::string address = withoutBlanks(dia.attribute("sound").value());
      std::size_t colon = address.find(':');
      // Accepts only addresses with exactly one colon, so the split below is unambiguous.
      if (address.rfind("lib/", 0) != 0 || colon == std::string::npos || address.find(':', colon + 1) != std::string::npos ||
          lines.count(address))
        continue;
      SpokenLine line = spokenLine(dia, address.substr(colon + 1), address.substr(0, colon), scan.defaultLanguage);
      if (!line.text.empty()) lines.emplace(address, std::move(line));
    }
  }
  return lines;
}

}  // namespace vintrel::voices
