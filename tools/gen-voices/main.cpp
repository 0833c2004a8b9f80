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
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/sound.h"
#include "player/media/library_check.h"
#include "player/media/library_pack.h"
#include "registry.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace vintrel;
using voices::Registry;
using voices::SpokenLine;

namespace {

constexpr const char* kTool = "vintrel-gen-voices";
constexpr auto kSynthesisTimeout = std::chrono::seconds(10);
constexpr int kMurmurRate = 11025;
// Names the murmur's making in its cache name; change it with murmur().
constexpr const char* kMurmurVersion = "1";
// Lengths of the lines the data gives no text for, chosen by the key.
constexpr int kPlainLengths[] = {900, 1300, 1700, 2100};

std::uint64_t fnv1a(std::string_view s, std::uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string hex64(std::uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::size_t codePoints(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::optional<std::string> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ------------------------------------------------------------------ murmurs

// Syllables of a voice-like tone (a fundamental between 110 and 210 Hz gliding through each
// syllable, three overtones, a soft envelope), with short pauses between words.
std::string murmur(int ms) {
  const auto total = static_cast<std::int64_t>(std::llround(ms * kMurmurRate / 1000.0));
  std::vector<float> samples(static_cast<std::size_t>(std::max<std::int64_t>(total, 1)), 0.0f);
  std::uint64_t seed = fnv1a(std::to_string(ms));
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
  };
  std::int64_t at = 0;
  int syllable = 0;
  double phase = 0;
  while (at < total) {
    auto len = static_cast<std::int64_t>((0.11 + 0.08 * next()) * kMurmurRate);
    len = std::min(len, total - at);
    double f0 = 110 + 100 * next(), f1 = f0 * (0.85 + 0.3 * next());
    for (std::int64_t i = 0; i < len; ++i) {
      double t = static_cast<double>(i) / static_cast<double>(std::max<std::int64_t>(len, 1));
      double f = f0 + (f1 - f0) * t;
      phase += 2 * M_PI * f / kMurmurRate;
      double env = std::sin(M_PI * t);
      double v = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase) + 0.15 * std::sin(4 * phase);
      samples[static_cast<std::size_t>(at + i)] = static_cast<float>(0.16 * env * env * v);
    }
    at += len;
    if (++syllable % 3 == 0) at += static_cast<std::int64_t>(0.06 * kMurmurRate);
  }
  auto buf = platform::SoundBuffer::fromSamples(std::move(samples), 1, kMurmurRate);
  auto bytes = platform::encodeSound(*buf, platform::SoundFileFormat::Ogg, 0.0);
  return std::string(bytes.begin(), bytes.end());
}

// ------------------------------------------------------------------ espeak-ng

std::optional<std::string> findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// Starts a program without a shell, its input from /dev/null and its output to `outPath`
// ("" for /dev/null). -1 when it cannot be started.
pid_t spawn(const std::vector<std::string>& argv, const std::string& outPath = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.empty() ? "/dev/null" : outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

struct Running {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
};

// Waits for the processes, killing each that runs over the timeout. Whether each exited with 0.
std::vector<bool> waitAll(std::vector<Running>& procs) {
  std::vector<bool> ok(procs.size(), false);
  std::vector<bool> done(procs.size(), false);
  std::size_t left = procs.size();
  for (std::size_t i = 0; i < procs.size(); ++i)
    if (procs[i].pid < 0) done[i] = true, --left;
  while (left > 0) {
    for (std::size_t i = 0; i < procs.size(); ++i) {
      if (done[i]) continue;
      int status = 0;
      pid_t r = ::waitpid(procs[i].pid, &status, WNOHANG);
      if (r == procs[i].pid || r < 0) {
        ok[i] = r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        done[i] = true;
        --left;
      } else if (std::chrono::steady_clock::now() - procs[i].started > kSynthesisTimeout) {
        ::kill(procs[i].pid, SIGKILL);
        ::waitpid(procs[i].pid, &status, 0);
        done[i] = true;
        --left;
      }
    }
    if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ok;
}

struct Espeak {
  std::string exe, version;
};

std::optional<Espeak> findEspeak(const fs::path& cacheDir) {
  auto exe = findOnPath("espeak-ng");
  if (!exe) return std::nullopt;
  fs::path out = cacheDir / "espeak-version.txt";
  std::vector<Running> procs{{spawn({*exe, "--version"}, out.string()), std::chrono::steady_clock::now()}};
  if (!waitAll(procs)[0]) return std::nullopt;
  auto text = readFile(out);
  if (!text || text->empty()) return std::nullopt;
  std::string version = text->substr(0, text->find('\n'));
  return Espeak{*exe, version};
}

struct Synthesis {
  const SpokenLine* line;
  fs::path ogg;  // the cached result
};

// Synthesises what the cache lacks, several at a time. The names of the lines that failed.
std::vector<std::string> synthesise(const Espeak& espeak, std::vector<Synthesis>& jobs, const fs::path& cacheDir) {
  std::vector<std::string> failed;
  const std::size_t parallel = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  std::vector<Synthesis*> todo;
  for (auto& j : jobs)
    if (!fs::exists(j.ogg)) todo.push_back(&j);
  for (std::size_t first = 0; first < todo.size(); first += parallel) {
    std::size_t last = std::min(todo.size(), first + parallel);
    std::vector<Running> procs;
    for (std::size_t i = first; i < last; ++i) {
      Synthesis& j = *todo[i];
      fs::path txt = j.ogg, wav = j.ogg;
      txt.replace_extension(".txt");
      wav.replace_extension(".wav");
      bool written = platform::replaceFile(txt, j.line->text + "\n");
      std::string voice = j.line->language == "en" ? "en" : "es";
      pid_t pid = written ? spawn({espeak.exe, "-v", voice, "-w", wav.string(), "-f", txt.string()}) : -1;
      procs.push_back({pid, std::chrono::steady_clock::now()});
    }
    auto ok = waitAll(procs);
    for (std::size_t i = first; i < last; ++i) {
      Synthesis& j = *todo[i];
      fs::path txt = j.ogg, wav = j.ogg;
      txt.replace_extension(".txt");
      wav.replace_extension(".wav");
      bool done = false;
      if (ok[i - first]) {
        if (auto bytes = readFile(wav)) {
          auto buf = platform::SoundBuffer::decode(bytes->data(), bytes->size(), j.line->key);
          if (buf && !buf->empty()) {
            auto ogg = platform::encodeSound(*buf, platform::SoundFileFormat::Ogg, 0.1);
            done = !ogg.empty() && platform::replaceFile(j.ogg, std::string(ogg.begin(), ogg.end()));
          }
        }
      }
      std::error_code ec;
      fs::remove(txt, ec);
      fs::remove(wav, ec);
      if (!done) failed.push_back(j.line->key);
    }
  }
  (void)cacheDir;
  return failed;
}

// ------------------------------------------------------------------ libraries

int murmurLength(const std::string& key, const std::map<std::string, SpokenLine>& spoken) {
  if (auto it = spoken.find(key); it != spoken.end())
    return 400 + 50 * static_cast<int>(codePoints(it->second.text));
  return kPlainLengths[fnv1a(key) % std::size(kPlainLengths)];
}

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

  // Syntheses, by the cache name of their text, voice and espeak-ng version.
  std::map<std::string, fs::path> synthesised;  // key -> cached ogg
  if (!scan.spoken.empty()) {
    std::optional<Espeak> espeak = useEspeak ? findEspeak(cacheDir) : std::nullopt;
    if (!espeak) {
      std::cerr << kTool << ": warning: " << (useEspeak ? "espeak-ng cannot be run" : "espeak-ng is not used")
                << "; every voice line is a murmur\n";
    } else {
      std::vector<Synthesis> jobs;
      std::map<std::string, std::size_t> byName;
      for (const auto& [key, line] : scan.spoken) {
        std::string id = line.language + '\n' + line.text + '\n' + espeak->version;
        std::string name = hex64(fnv1a(id)) + hex64(fnv1a(id, 0x84222325cbf29ce4ull));
        jobs.push_back({&line, cacheDir / (name + ".ogg")});
      }
      auto failed = synthesise(*espeak, jobs, cacheDir);
      for (const auto& key : failed)
        std::cerr << kTool << ": warning: espeak-ng gave nothing for " << key << " in time; it is a murmur\n";
      for (const auto& j : jobs)
        if (std::find(failed.begin(), failed.end(), j.line->key) == failed.end()) synthesised[j.line->key] = j.ogg;
    }
  }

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
        if (auto bytes = readFile(s->second)) {
          file = "snd/" + key + ".ogg";
          entries.emplace_back(file, std::move(*bytes));
        }
      }
      if (file.empty()) {
        int ms = murmurLength(key, scan.spoken);
        file = "snd/murmur-" + std::to_string(ms) + ".ogg";
        if (!used[ms]) {
          used[ms] = true;
          auto& bytes = murmurs[ms];
          if (bytes.empty()) {
            // Kept in the cache too: the encoder numbers its streams at random, and a library
            // whose bytes did not change is not written again.
            fs::path cached = cacheDir / ("murmur-" + std::to_string(ms) + "-" + kMurmurVersion + ".ogg");
            if (auto old = readFile(cached); old && !old->empty()) bytes = std::move(*old);
            else if (bytes = murmur(ms); !bytes.empty()) platform::replaceFile(cached, bytes);
          }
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
    if (auto old = readFile(target); old && *old == *bytes) continue;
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
