/*
 * Turns text lines into cached Ogg files by running espeak-ng as child processes, and builds
 * murmurs from computed tones without any outside program. speakLines creates the cache folder,
 * has findEspeak ask the program for its version, names each result by a hash, and passes the jobs
 * to synthesise. That function starts a batch with spawn, collects it with waitAll, and converts
 * each WAV to Ogg. The state kept between runs is the cache folder, where a result that exists is
 * taken as finished. murmurLength and murmur stand apart from this path and work without
 * espeak-ng.
 */
#include "speech.h"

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
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/sound.h"

// POSIX leaves this declaration to the program; spawn passes it on so that children inherit this
// process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace vintrel::voices {

namespace {

// Counted for each process from its own start; the version query in findEspeak is held to it as
// well.
constexpr auto kSynthesisTimeout = std::chrono::seconds(10);
// Samples per second, used both to compute the tones and to label the buffer; if the two differed,
// pitch and length would shift.
constexpr int kMurmurRate = 11025;
// Names the murmur's making in its cache name; change it with makeMurmur().
constexpr const char* kMurmurVersion = "1";
// Lengths of the lines the data gives no text for, chosen by the key.
constexpr int kPlainLengths[] = {900, 1300, 1700, 2100};

// The start value is a parameter so that speakLines can hash one id twice and get two different
// results.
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

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "¡Sí!" is 6 bytes but 4
// characters.
std::size_t codePoints(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Syllables of a voice-like tone (a fundamental between 110 and 210 Hz gliding through each
// syllable, three overtones, a soft envelope), with short pauses between words.
std::string makeMurmur(int ms) {
  // 900 ms gives 900 * 11025 / 1000 = 9922.5, rounded to 9923 samples. The buffer below holds at
  // least one sample even when ms is 0.
  const auto total = static_cast<std::int64_t>(std::llround(ms * kMurmurRate / 1000.0));
  std::vector<float> samples(static_cast<std::size_t>(std::max<std::int64_t>(total, 1)), 0.0f);
  // Seeded from the length alone, so the same ms yields the same samples on each call.
  std::uint64_t seed = fnv1a(std::to_string(ms));
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The upper 53 bits fill a double's precision exactly, giving a value from 0 up to but not
    // including 1.
    return static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
  };
  std::int64_t at = 0;
  int syllable = 0;
  double phase = 0;
  while (at < total) {
    // A syllable lasts 0.11 to 0.19 s, 1212 to 2094 samples. The last one is cut to what remains,
    // which keeps the writes below inside the buffer.
    auto len = static_cast<std::int64_t>((0.11 + 0.08 * next()) * kMurmurRate);
    len = std::min(len, total - at);
    double f0 = 110 + 100 * next(), f1 = f0 * (0.85 + 0.3 * next());
    for (std::int64_t i = 0; i < len; ++i) {
      double t = static_cast<double>(i) / static_cast<double>(std::max<std::int64_t>(len, 1));
      double f = f0 + (f1 - f0) * t;
      // Phase is accumulated rather than computed from t, because the frequency changes with every
      // sample; a direct product would distort the glide.
      phase += 2 * M_PI * f / kMurmurRate;
      double env = std::sin(M_PI * t);
      double v = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase) + 0.15 * std::sin(4 * phase);
      // The squared sine starts at zero and falls back towards it, so syllables join without
      // clicks. The four partials sum to at most 1.95, so the peak stays below 0.16 * 1.95 =
      // 0.312, far from clipping.
      samples[static_cast<std::size_t>(at + i)] = static_cast<float>(0.16 * env * env * v);
    }
    at += len;
    // After every third syllable 661 samples are skipped and stay at their initial zero. This may
    // carry the position past the end, which simply ends the loop.
    if (++syllable % 3 == 0) at += static_cast<std::int64_t>(0.06 * kMurmurRate);
  }
  auto buf = platform::SoundBuffer::fromSamples(std::move(samples), 1, kMurmurRate);
  auto bytes = platform::encodeSound(*buf, platform::SoundFileFormat::Ogg, 0.0);
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    // An empty PATH entry is passed over instead of meaning the current folder. The first match
    // wins, as in a shell.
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
  // The pointers borrow the strings of argv, which outlive the call. posix_spawn does not search
  // PATH, so argv[0] has to be a full path such as findOnPath returns.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// A pid of -1 marks a process that never started; waitAll reports it as failed without waiting.
struct Running {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
};

// Waits for the processes, killing each that runs over the timeout. Whether each exited with 0.
std::vector<bool> waitAll(std::vector<Running>& procs) {
  // Results keep the order of procs, and an entry turns true only on a normal exit with status 0.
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
      // waitpid gives 0 while the child still runs. A negative result means there is nothing left
      // to wait for, so it ends the polling as a failure.
      if (r == procs[i].pid || r < 0) {
        ok[i] = r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        done[i] = true;
        --left;
      } else if (std::chrono::steady_clock::now() - procs[i].started > kSynthesisTimeout) {
        ::kill(procs[i].pid, SIGKILL);
        ::waitpid(procs[i].pid, &status, 0);
        // The blocking wait after the kill reaps the child, so no zombie remains; its result stays
        // false.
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

// Needs cacheDir to exist, since the program's output goes to a file there. The first line of that
// output becomes the version, which enters every cache name, so a changed version leads to new
// syntheses.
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

// Borrows the line from the caller's map, whose elements keep their addresses.
struct Synthesis {
  const SpokenLine* line;
  fs::path ogg;  // the cached result
};

// Synthesises what the cache lacks, several at a time. The lines that failed.
std::vector<const SpokenLine*> synthesise(const Espeak& espeak, std::vector<Synthesis>& jobs) {
  std::vector<const SpokenLine*> failed;
  // hardware_concurrency may return 0 when unknown; the clamp then gives 2.
  const std::size_t parallel = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  std::vector<Synthesis*> todo;
  for (auto& j : jobs)
    if (!fs::exists(j.ogg)) todo.push_back(&j);
  // A batch is collected completely before the next begins: with 10 jobs and 8 at a time, jobs 0
  // to 7 run first, then 8 and 9.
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
      // Exit status 0 is not enough: the WAV must decode to a non-empty sound and encode to
      // non-empty bytes before the Ogg is stored, since later runs check only that it exists.
      if (ok[i - first]) {
        if (auto bytes = readFile(wav)) {
          auto buf = platform::SoundBuffer::decode(bytes->data(), bytes->size(), j.line->key);
          if (buf && !buf->empty()) {
            auto ogg = platform::encodeSound(*buf, platform::SoundFileFormat::Ogg, 0.1);
            done = !ogg.empty() && platform::replaceFile(j.ogg, std::string(ogg.begin(), ogg.end()));
          }
        }
      }
      // The error code form keeps a file that was never made from throwing here.
      std::error_code ec;
      fs::remove(txt, ec);
      fs::remove(wav, ec);
      if (!done) failed.push_back(j.line);
    }
  }
  return failed;
}

}  // namespace

// An empty file gives an empty string, not nullopt, so callers that need content check for both.
std::optional<std::string> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::string, fs::path> speakLines(const char* tool, const std::map<std::string, SpokenLine>& lines,
                                           const fs::path& cacheDir, bool useEspeak) {
  std::map<std::string, fs::path> spoken;
  // Returns before the folder is made or a warning is printed.
  if (lines.empty()) return spoken;
  std::error_code ec;
  fs::create_directories(cacheDir, ec);
  std::optional<Espeak> espeak = useEspeak ? findEspeak(cacheDir) : std::nullopt;
  if (!espeak) {
    std::cerr << tool << ": warning: " << (useEspeak ? "espeak-ng cannot be run" : "espeak-ng is not used")
              << "; every voice line is a murmur\n";
    return spoken;
  }
  // Syntheses, by the cache name of their text, voice and espeak-ng version.
  std::vector<Synthesis> jobs;
  // Leads from a job's line back to its key, for the warnings and the returned map.
  std::map<const SpokenLine*, std::string> keyOf;
  for (const auto& [key, line] : lines) {
    std::string id = line.language + '\n' + line.text + '\n' + espeak->version;
    // Two 64-bit hashes of the same id form a 32-digit name, making a clash between different
    // lines far less likely than with one.
    std::string name = hex64(fnv1a(id)) + hex64(fnv1a(id, 0x84222325cbf29ce4ull));
    jobs.push_back({&line, cacheDir / (name + ".ogg")});
    keyOf[&line] = key;
  }
  auto failed = synthesise(*espeak, jobs);
  for (const auto* line : failed)
    std::cerr << tool << ": warning: espeak-ng gave nothing for " << keyOf[line] << " in time; it is a murmur\n";
  for (const auto& j : jobs)
    if (std::find(failed.begin(), failed.end(), j.line) == failed.end()) spoken[keyOf[j.line]] = j.ogg;
  return spoken;
}

// "¡Sí!" has 4 characters and so gets 400 + 50 * 4 = 600 ms. Without text, the key's hash picks
// the entry, so a key keeps its length between builds.
int murmurLength(const std::string& key, const SpokenLine* line) {
  if (line && !line->text.empty()) return 400 + 50 * static_cast<int>(codePoints(line->text));
  return kPlainLengths[fnv1a(key) % std::size(kPlainLengths)];
}

std::string murmur(int ms, const fs::path& cacheDir) {
  if (cacheDir.empty()) return makeMurmur(ms);
  fs::path cached = cacheDir / ("murmur-" + std::to_string(ms) + "-" + kMurmurVersion + ".ogg");
  // An empty cached file counts as absent and is made again.
  if (auto old = readFile(cached); old && !old->empty()) return *old;
  std::string bytes = makeMurmur(ms);
  // The outcome of the write is not checked: the caller gets the bytes even when they could not be
  // cached.
  if (!bytes.empty()) platform::replaceFile(cached, bytes);
  return bytes;
}

}  // namespace vintrel::voices
