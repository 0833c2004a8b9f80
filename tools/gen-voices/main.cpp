// vintrel-gen-voices REGISTRY DATA_DIR OUT_DIR CACHE_DIR [--no-espeak]
// vintrel-gen-voices --check REGISTRY DATA_DIR
//
// Builds the bundled game's voice libraries ("voice/<Stem>Voice.alb") from the voice line
// registry: each library registers only sounds, one per line, in the registry's row order, with
// placeholder recordings in Ogg Vorbis.
//   - A line that a dia element of the data names, and gives a text, is spoken by espeak-ng: the
//     text in the game's default language with that language's voice, else the other text and
//     voice. It is an entry of its own, snd/<key>.ogg. espeak-ng runs without a shell, reads the
//     text from a file and has 10 s; syntheses run in parallel and are kept in CACHE_DIR by text,
//     voice and espeak-ng version, so a later build synthesises nothing it already has.
//   - Every other line is a murmur of speech-pitched tones: 400 ms and 50 ms a character where
//     the data gives a text, else one of a few lengths chosen by the key. Lines of one length
//     share one entry of their file, snd/murmur-<ms>.ogg.
// Without espeak-ng (or with --no-espeak) every line is a murmur, after one warning; a synthesis
// that fails or runs too long gives the murmur and one warning. Neither fails the run.
//
// A registry that does not add up fails the run (exit status 1) with one line per problem. Each
// dialogue line of the data whose address names no registered line, or a library that its file
// does not list, gets a warning. --check reads the registry and the data and prints only that.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "player/media/library_check.h"
#include "player/media/library_pack.h"
#include "registry.h"
#include "speech.h"

namespace fs = std::filesystem;
using namespace vintrel;
using voices::Registry;
using voices::SpokenLine;

namespace {

constexpr const char* kTool = "vintrel-gen-voices";

int usage() {
  std::cerr << "usage: " << kTool << " REGISTRY[,REGISTRY...] DATA_DIR OUT_DIR CACHE_DIR [--no-espeak]\n"
            << "       " << kTool << " --check REGISTRY[,REGISTRY...] DATA_DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool check = !args.empty() && args[0] == "--check";
  if (check) args.erase(args.begin());
  bool useEspeak = true;
  if (!check && !args.empty() && args.back() == "--no-espeak") {
    useEspeak = false;
    args.pop_back();
  }
  if (args.size() != (check ? 2u : 4u)) return usage();

  // Several registry files make one registry: the transcribed one and the game's own additions.
  std::vector<std::string> errors;
  Registry reg;
  std::vector<std::string> summaries;
  std::size_t start = 0;
  while (start <= args[0].size()) {
    std::size_t end = std::min(args[0].find(',', start), args[0].size());
    const std::string path = args[0].substr(start, end - start);
    start = end + 1;
    if (path.empty()) continue;
    const std::size_t files = reg.libraries.size(), rows = reg.rows.size(), keys = reg.keyCount();
    voices::readRegistry(path, reg, errors);
    summaries.push_back(fs::path(path).filename().string() + ": " + std::to_string(reg.libraries.size() - files) +
                        " libraries, " + std::to_string(reg.rows.size() - rows) + " prefixes, " +
                        std::to_string(reg.keyCount() - keys) + " lines");
  }
  for (const auto& e : errors) std::cerr << kTool << ": " << e << "\n";
  if (!errors.empty()) return 1;
  voices::DataScan scan = voices::scanData(args[1], reg);
  for (const auto& w : scan.warnings) (check ? std::cout : std::cerr) << kTool << ": warning: " << w << "\n";
  if (check) {
    for (const auto& line : summaries) std::cout << kTool << ": " << line << "\n";
    std::cout << kTool << ": " << scan.spoken.size() << " lines spoken by the data, " << scan.warnings.size()
              << (scan.warnings.size() == 1 ? " warning\n" : " warnings\n");
    return 0;
  }

  const fs::path outDir = args[2], cacheDir = args[3];
  std::error_code ec;
  fs::create_directories(cacheDir, ec);

  const std::map<std::string, fs::path> synthesised = voices::speakLines(kTool, scan.spoken, cacheDir, useEspeak);

  std::map<int, std::string> murmurs;  // ms -> encoded
  int failures = 0, written = 0;
  std::uintmax_t total = 0;
  for (const auto& lib : reg.libraries) {
    std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<library format=\"1\" root=\"library\" class=\"" +
                           lib.rootClass + "\" trace=\"B\">\n  <register>\n";
    for (const auto& key : lib.keys) manifest += "    <sound class=\"" + key + "\"/>\n";
    manifest += "  </register>\n";
    media::LibraryEntries entries;
    std::map<int, bool> used;
    for (const auto& key : lib.keys) {
      std::string file;
      if (auto s = synthesised.find(key); s != synthesised.end()) {
        if (auto bytes = voices::readFile(s->second)) {
          file = "snd/" + key + ".ogg";
          entries.emplace_back(file, std::move(*bytes));
        }
      }
      if (file.empty()) {
        auto line = scan.spoken.find(key);
        int ms = voices::murmurLength(key, line == scan.spoken.end() ? nullptr : &line->second);
        file = "snd/murmur-" + std::to_string(ms) + ".ogg";
        if (!used[ms]) {
          used[ms] = true;
          auto& bytes = murmurs[ms];
          if (bytes.empty()) bytes = voices::murmur(ms, cacheDir);
          entries.emplace_back(file, bytes);
        }
      }
      manifest += "  <sound class=\"" + key + "\" file=\"" + file + "\"/>\n";
    }
    manifest += "</library>\n";

    std::string error;
    auto bytes = media::packLibrary(manifest, entries, &error);
    std::vector<std::string> problems;
    if (!bytes) problems.push_back(error);
    else problems = media::checkLibrary(*bytes, lib.file);
    if (!problems.empty()) {
      for (const auto& p : problems) std::cerr << kTool << ": " << lib.file << ": " << p << "\n";
      ++failures;
      continue;
    }
    total += bytes->size();
    fs::path target = outDir / lib.file;
    if (auto old = voices::readFile(target); old && *old == *bytes) continue;
    if (!platform::replaceFile(target, *bytes)) {
      std::cerr << kTool << ": cannot write " << target.string() << "\n";
      ++failures;
      continue;
    }
    ++written;
  }
  std::cout << kTool << ": " << reg.libraries.size() << " voice libraries (" << reg.keyCount() << " lines, "
            << synthesised.size() << " spoken, " << total / 1024 << " KiB), " << written << " written\n";
  return failures ? 1 : 0;
}
