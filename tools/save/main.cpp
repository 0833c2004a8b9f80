// vintrel-save: looks into the player's saved games.
//
//   vintrel-save show FILE   prints the JSON of one record (a settings record or a saved game)
//   vintrel-save list DIR    lists each game in a save folder with its slots and their names
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/json.h"
#include "utils/value.h"
#include "platform/trace.h"
#include "player/fileio/app_file.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/local_store_file.h"
#include "player/fileio/record_codec.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {

int usage() {
  std::cerr << "usage: vintrel-save show FILE\n"
               "       vintrel-save list DIR\n";
  return 2;
}

std::optional<std::string> readWhole(const fs::path& file, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    why = "no such file";
    return std::nullopt;
  }
  if (fs::file_size(file, ec) > fileio::kMaxRecordFileBytes) {
    why = "the file is too large to be a record";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "cannot be read";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// JSON text checked as the player reads it, then kept in the order it was written.
std::optional<nlohmann::ordered_json> parseChecked(std::string_view text, std::string& why) {
  if (!utils::fromJsonText(text, platform::kDefaultJsonDepth, &why)) return std::nullopt;
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const std::exception& e) {
    why = e.what();
    return std::nullopt;
  }
}

// The record's JSON: a counted record file, or a local store (whose "cache" is the record).
std::optional<nlohmann::ordered_json> readRecord(const fs::path& file, std::string& why) {
  auto bytes = readWhole(file, why);
  if (!bytes) return std::nullopt;
  if (file.extension() == fileio::LocalStoreFile::EXTENSION) {
    auto store = parseChecked(*bytes, why);
    if (!store) return std::nullopt;
    if (!store->is_object()) {
      why = "the store does not hold a JSON object";
      return std::nullopt;
    }
    auto it = store->find(fileio::LocalStoreFile::CACHE_KEY);
    return it == store->end() ? nlohmann::ordered_json::object() : *it;
  }
  auto text = fileio::decodeRecordText(*bytes, &why);
  if (!text) return std::nullopt;
  return parseChecked(*text, why);
}

int show(const fs::path& file) {
  std::string why;
  auto json = readRecord(file, why);
  if (!json) {
    std::cerr << "vintrel-save: " << file.string() << ": " << why << "\n";
    return 1;
  }
  std::cout << json->dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return 0;
}

struct Game {
  bool hasSettings = false;
  std::string settingsProblem;
  std::vector<std::string> names;
  std::map<int, std::string> slotFiles;  // slot number -> file name
};

// "vintrel-<id>.txt" is a settings record, "vintrel-<id>-save<N>.txt" a saved game.
bool parseRecordName(const std::string& file, std::string& id, int& slot) {
  const std::string prefix = fileio::GameCache::RECORD_PREFIX;
  const std::string ext = fileio::AppFile::EXTENSION;
  if (file.size() <= prefix.size() + ext.size() || file.compare(0, prefix.size(), prefix) != 0 ||
      file.compare(file.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  std::string stem = file.substr(prefix.size(), file.size() - prefix.size() - ext.size());
  slot = -1;
  const std::string suffix = fileio::GameCache::SLOT_SUFFIX;
  auto at = stem.rfind(suffix);
  if (at != std::string::npos && at + suffix.size() < stem.size()) {
    std::string digits = stem.substr(at + suffix.size());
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
    std::cerr << "vintrel-save: " << dir.string() << ": not a folder\n";
    return 1;
  }
  std::map<std::string, Game> games;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    std::string id;
    int slot;
    const std::string file = it->path().filename().string();
    if (!parseRecordName(file, id, slot)) continue;
    Game& g = games[id];
    if (slot >= 0) {
      g.slotFiles[slot] = file;
      continue;
    }
    std::string why;
    auto json = readRecord(it->path(), why);
    g.hasSettings = true;
    if (!json || !json->is_object()) {
      g.settingsProblem = json ? "not a JSON object" : why;
      continue;
    }
    auto names = json->find(fileio::GameCache::GAMES);
    if (names != json->end() && names->is_array())
      for (const auto& n : *names) g.names.push_back(n.is_string() ? n.get<std::string>() : "");
  }
  if (games.empty()) {
    std::cout << "no saved games in " << dir.string() << "\n";
    return 0;
  }
  for (const auto& [id, g] : games) {
    std::cout << id;
    if (!g.hasSettings) std::cout << " (no settings record)";
    else if (!g.settingsProblem.empty()) std::cout << " (settings record unreadable: " << g.settingsProblem << ")";
    std::cout << "\n";
    for (int slot = 0; slot <= fileio::GameCache::AUTO_SAVE_INDEX; ++slot) {
      bool hasFile = g.slotFiles.count(slot) > 0;
      std::string name = slot < static_cast<int>(g.names.size()) ? g.names[static_cast<std::size_t>(slot)] : "";
      if (!hasFile && name.empty()) continue;
      std::cout << "  " << slot << "\t";
      if (slot == fileio::GameCache::AUTO_SAVE_INDEX) std::cout << "(auto-save)";
      else std::cout << (name.empty() ? "(no name)" : name);
      if (!hasFile) std::cout << "\t(no saved game)";
      std::cout << "\n";
    }
    for (const auto& [slot, file] : g.slotFiles)
      if (slot > fileio::GameCache::AUTO_SAVE_INDEX) std::cout << "  " << slot << "\t(outside the slots)\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::Trace::setLevel(platform::TraceLevel::Error);
  if (argc != 3) return usage();
  const std::string command = argv[1];
  if (command == "show") return show(argv[2]);
  if (command == "list") return list(argv[2]);
  return usage();
}
