// vintrel-gen-libs [--check-data DATA_DIR] [--voice-cache CACHE_DIR [--no-espeak]] CATALOGUE_DIR OUT_DIR
//
// Turns the library catalogues of the bundled game (one XML file per library, see
// docs/alb-format.md, "Catalogues") into .alb files with placeholder art: room backgrounds and
// backdrops, puppets with a span per state and view, item icons, labelled boxes for props,
// generated tunes and tones. Elements of the library format inside a catalogue's clip are copied
// as they are, so movies with named parts (the interface and menu files) are written out in full.
//
// Voice lines that a room library keeps (sounds of kind="voice", the confession's) are spoken as
// the voice libraries' lines are: with --voice-cache, the text of the data's dia that names the
// line (DATA_DIR) goes to espeak-ng, cached in CACHE_DIR; without espeak-ng (or with
// --no-espeak), or without a text, the line is a murmur, after one warning.
//
// Each library is checked after packing; any problem fails the run (exit status 1), with a line
// naming the catalogue and its line. With --check-data, every asset address that the data files
// under DATA_DIR name must be a symbol that a generated library registers. A file whose bytes
// did not change is not rewritten.
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "catalogue.h"
#include "data_check.h"
#include "gen-voices/speech.h"
#include "platform/files.h"
#include "player/media/library_check.h"
#include "player/media/library_pack.h"

namespace fs = std::filesystem;
using namespace vintrel;
using namespace vintrel::genlibs;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  fs::path dataDir;
  RoomVoices roomVoices;
  bool speak = false, useEspeak = true;
  for (bool more = true; more;) {
    more = false;
    if (args.size() >= 2 && args[0] == "--check-data") {
      dataDir = args[1];
      args.erase(args.begin(), args.begin() + 2);
      more = true;
    } else if (args.size() >= 2 && args[0] == "--voice-cache") {
      roomVoices.cacheDir = args[1];
      speak = true;
      args.erase(args.begin(), args.begin() + 2);
      more = true;
    } else if (!args.empty() && args[0] == "--no-espeak") {
      useEspeak = false;
      args.erase(args.begin());
      more = true;
    }
  }
  if (args.size() != 2) {
    std::cerr << "usage: vintrel-gen-libs [--check-data DATA_DIR] [--voice-cache CACHE_DIR [--no-espeak]] CATALOGUE_DIR "
                 "OUT_DIR\n";
    return 2;
  }
  if (speak && !dataDir.empty()) {
    roomVoices.lines = voices::roomLibraryLines(dataDir.string());
    roomVoices.spoken = voices::speakLines("vintrel-gen-libs", roomVoices.lines, roomVoices.cacheDir, useEspeak);
  }
  fs::path catalogueDir = args[0], outDir = args[1];
  std::error_code ec;
  std::vector<fs::path> catalogues;
  for (fs::directory_iterator it(catalogueDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".xml") catalogues.push_back(it->path());
  if (ec) {
    std::cerr << "vintrel-gen-libs: cannot list " << catalogueDir << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(catalogues.begin(), catalogues.end());
  int failures = 0, written = 0;
  std::map<std::string, fs::path> files;
  RegisteredKeys registered;
  RunCounters counters;
  for (const auto& path : catalogues) {
    const std::string name = path.filename().string();
    try {
      const std::string source = readFile(path);
      pugi::xml_document doc;
      auto res = doc.load_buffer(source.data(), source.size());
      if (!res) {
        throw Failure{std::string("no well-formed XML (") + res.description() + ")",
                      1 + static_cast<int>(std::count(source.begin(), source.begin() + std::min<std::ptrdiff_t>(res.offset, source.size()), '\n'))};
      }
      auto cat = doc.document_element();
      if (std::string_view(cat.name()) != "catalogue") throw Failure{"the root element is not <catalogue>", 0};
      Generator g(cat, source, counters, roomVoices);
      g.run();
      if (auto [it, fresh] = files.emplace(g.file, path); !fresh)
        throw Failure{g.file + " is also made by " + it->second.filename().string(), 0};
      auto& keys = registered[g.file];
      for (const auto& [kind, names] : g.registered) keys.insert(names.begin(), names.end());
      std::string error;
      auto bytes = media::packLibrary(g.manifestText, g.entries, &error);
      if (!bytes) throw Failure{error, 0};
      auto problems = media::checkLibrary(*bytes, g.file);
      if (!problems.empty()) {
        std::string all;
        for (const auto& p : problems) all += "\n  " + p;
        throw Failure{"the generated library has problems:" + all, 0};
      }
      fs::path target = outDir / g.file;
      if (fs::exists(target, ec) && readFile(target) == *bytes) continue;
      if (!platform::replaceFile(target, *bytes)) throw Failure{"cannot write " + target.string(), 0};
      ++written;
    } catch (const Failure& f) {
      std::cerr << "vintrel-gen-libs: " << name << (f.line > 0 ? ":" + std::to_string(f.line) : std::string()) << ": "
                << f.text << "\n";
      ++failures;
    } catch (const std::exception& ex) {
      std::cerr << "vintrel-gen-libs: " << name << ": " << ex.what() << "\n";
      ++failures;
    }
  }
  if (!failures && !dataDir.empty()) {
    for (const auto& fault : checkDataAddresses(dataDir, registered)) {
      std::cerr << "vintrel-gen-libs: " << fault << "\n";
      ++failures;
    }
  }
  std::cout << "vintrel-gen-libs: " << catalogues.size() << " catalogues, " << written << " libraries written\n";
  return failures ? 1 : 0;
}
