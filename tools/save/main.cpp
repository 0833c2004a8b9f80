// vintrel-save: looks into the player's saved games.
//
//   vintrel-save show FILE   prints the JSON of one record (a settings record or a saved game)
//   vintrel-save list DIR    lists each game in a save folder with its slots and their names
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/tool_main.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "player/fileio/app_file.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/local_store_file.h"
#include "player/fileio/record_codec.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {

// Returns 2 for a wrong command line, which callers can tell from the 1 given for a file or folder
// that cannot be read.
int usage() {
  std::cerr << "usage: vintrel-save show FILE\n"
               "       vintrel-save list DIR\n";
  return 2;
}

// Names and paths as they can be shown on a terminal: control characters escaped.
std::string printable(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // escaped. As it is they pass unchanged, so UTF-8 names stay legible.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F && c != '\\') {
      out += ch;
      continue;
    }
    static const char* hex = "0123456789ABCDEF";
    switch (c) {
      // A backslash is doubled so that a real one in a name cannot be mistaken for the start of an
      // escape.
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        // Two hex digits, high half first: the escape character 0x1B becomes \x1B.
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  return out;
}

// JSON text checked as the player reads it (the player's own reader and its messages), then kept
// in the order it was written.
std::optional<nlohmann::ordered_json> parseChecked(std::string_view text, std::string& why) {
  // This first parse serves only as a check, and its object is dropped. The text is parsed again
  // below because ordered_json keeps the keys in written order.
  auto object = fileio::parseRecordJson(text, &why);
  if (!object) return std::nullopt;
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const std::exception& e) {
    why = e.what();
    return std::nullopt;
  }
}

// The record's JSON: a counted record file, or a local store (whose "cache" is the record), read
// with the player's size cap and refused where the player refuses it.
std::optional<nlohmann::ordered_json> readRecord(const fs::path& file, std::string& why) {
  platform::FileReadError error;
  auto bytes = platform::readRegularFile(file, fileio::kMaxRecordFileBytes, &error);
  if (!bytes) {
    why = error.text;
    return std::nullopt;
  }
  if (file.extension() == fileio::LocalStoreFile::EXTENSION) {
    auto store = parseChecked(*bytes, why);
    if (!store) return std::nullopt;
    auto it = store->find(fileio::LocalStoreFile::CACHE_KEY);
    // A store with no cache, or a null one, reads as an empty record and not as an error.
    if (it == store->end() || it->is_null()) return nlohmann::ordered_json::object();
    if (!it->is_object()) {
      why = "the store's \"cache\" is not an object";
      return std::nullopt;
    }
    return *it;
  }
  auto text = fileio::decodeRecordText(*bytes, &why);
  if (!text) return std::nullopt;
  return parseChecked(*text, why);
}

// Only the JSON goes to standard output; problems go to standard error with exit code 1, so the
// output can be piped.
int show(const fs::path& file) {
  std::string why;
  auto json = readRecord(file, why);
  if (!json) {
    std::cerr << "vintrel-save: " << printable(file.string()) << ": " << printable(why) << "\n";
    return 1;
  }
  // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
  // would throw on it.
  std::cout << json->dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return 0;
}

// Collects what list() learns from separate files: names come from the settings record and are
// indexed by slot, while slotFiles comes from the saved games found. Either may be missing for a
// slot.
struct Game {
  bool hasSettings = false;
  std::string settingsProblem;
  std::vector<std::string> names;
  std::map<int, std::string> slotFiles;  // slot number -> why the file cannot be read ("" when it can)
};

// "vintrel-<id>.txt" is a settings record, "vintrel-<id>-save<N>.txt" a saved game.
bool parseRecordName(const std::string& file, std::string& id, int& slot) {
  const std::string prefix = fileio::GameCache::RECORD_PREFIX;
  const std::string ext = fileio::AppFile::EXTENSION;
  // The size test comes first, so that prefix and extension cannot overlap and at least one
  // character is left between them.
  if (file.size() <= prefix.size() + ext.size() || file.compare(0, prefix.size(), prefix) != 0 ||
      file.compare(file.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  std::string stem = file.substr(prefix.size(), file.size() - prefix.size() - ext.size());
  // Stays -1 for a settings record, which is how list() tells the two kinds apart.
  slot = -1;
  const std::string suffix = fileio::GameCache::SLOT_SUFFIX;
  // The last suffix counts, so "a-save1-save2" is slot 2 of the game "a-save1".
  auto at = stem.rfind(suffix);
  if (at != std::string::npos && at + suffix.size() < stem.size()) {
    std::string digits = stem.substr(at + suffix.size());
    // Three digits at most keep stoi in range. Leading zeros are refused, so "-save07" does not
    // claim slot 7; it stays part of the id and the file is taken as a settings record.
    bool numeric = digits.size() <= 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                   (digits == "0" || digits[0] != '0');
    if (numeric) {
      slot = std::stoi(digits);
      stem.erase(at);
    }
  }
  id = stem;
  return true;
}

int list(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::cerr << "vintrel-save: " << printable(dir.string()) << ": not a folder\n";
    return 1;
  }
  std::map<std::string, Game> games;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, which the loop condition tests: a failure on one entry skips that entry
    // and does not end the walk.
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    std::string id;
    int slot;
    const std::string file = it->path().filename().string();
    if (!parseRecordName(file, id, slot)) continue;
    // The entry is made before the record is read, so a game whose files are all unreadable is
    // still listed, with the reasons.
    Game& g = games[id];
    std::string why;
    auto json = readRecord(it->path(), why);
    if (slot >= 0) {
      g.slotFiles[slot] = json ? "" : printable(why);
      continue;
    }
    g.hasSettings = true;
    if (!json) {
      g.settingsProblem = printable(why);
      continue;
    }
    auto names = json->find(fileio::GameCache::GAMES);
    // A name that is not a string is stored as "" instead of being dropped, because a name's
    // position is its slot number; dropping one would shift all later names.
    if (names != json->end() && names->is_array())
      for (const auto& n : *names) g.names.push_back(n.is_string() ? n.get<std::string>() : "");
  }
  if (games.empty()) {
    std::cout << "no saved games in " << printable(dir.string()) << "\n";
    return 0;
  }
  for (const auto& [id, g] : games) {
    std::cout << printable(id);
    if (!g.hasSettings) std::cout << " (no settings record)";
    else if (!g.settingsProblem.empty()) std::cout << " (settings record unreadable: " << g.settingsProblem << ")";
    std::cout << "\n";
    // Runs up to and including the auto-save slot, which is labelled as such whatever its stored
    // name.
    for (int slot = 0; slot <= fileio::GameCache::AUTO_SAVE_INDEX; ++slot) {
      bool hasFile = g.slotFiles.count(slot) > 0;
      std::string name = slot < static_cast<int>(g.names.size()) ? g.names[static_cast<std::size_t>(slot)] : "";
      // Passes over slots with neither a file nor a name. A name alone is still shown, marked as
      // having no saved game.
      if (!hasFile && name.empty()) continue;
      std::cout << "  " << slot << "\t";
      if (slot == fileio::GameCache::AUTO_SAVE_INDEX) std::cout << "(auto-save)";
      else std::cout << (name.empty() ? "(no name)" : printable(name));
      if (!hasFile) std::cout << "\t(no saved game)";
      else if (!g.slotFiles.at(slot).empty()) std::cout << "\t(unreadable: " << g.slotFiles.at(slot) << ")";
      std::cout << "\n";
    }
    // File names allow slot numbers up to 999, so those above the auto-save slot are listed here,
    // where the loop above does not reach.
    for (const auto& [slot, file] : g.slotFiles)
      if (slot > fileio::GameCache::AUTO_SAVE_INDEX) std::cout << "  " << slot << "\t(outside the slots)\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before any record is read, so that it applies to the readers used by both commands.
  platform::Trace::setLevel(platform::TraceLevel::Error);
  // Both commands take exactly one argument, so argv[1] and argv[2] exist from here on.
  if (argc != 3) return usage();
  const std::string command = argv[1];
  return app::runTool("vintrel-save", [&] {
    if (command == "show") return show(argv[2]);
    if (command == "list") return list(argv[2]);
    return usage();
  });
}
