#pragma once
// One sink for trace lines. Many behaviours of the player are defined by the exact text of the
// lines they write, so tests capture the sink and compare lines.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::platform {

enum class TraceLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

const char* traceLevelName(TraceLevel level);
// "debug", "info", "warning"/"warn", "error", "off"; false when unknown.
bool parseTraceLevel(std::string_view text, TraceLevel& out);

struct TraceLine {
  TraceLevel level;
  std::string text;
};

class Trace {
 public:
  // Lines below the threshold are dropped (also from captures).
  static void setLevel(TraceLevel level);
  static TraceLevel level();
  // Whether a line of this level would be kept (by the current capture, else by the level), so a
  // caller can skip building a line nobody keeps.
  static bool enabled(TraceLevel level);
  static void write(TraceLevel level, std::string_view text);
  static void debug(std::string_view text) { write(TraceLevel::Debug, text); }
  static void info(std::string_view text) { write(TraceLevel::Info, text); }
  static void warning(std::string_view text) { write(TraceLevel::Warning, text); }
  static void error(std::string_view text) { write(TraceLevel::Error, text); }
  // Where lines go when nobody captures them; stderr by default. Passing nullptr restores stderr.
  static void setSink(std::function<void(const TraceLine&)> sink);
};

// Collects every line written while it lives (nested captures stack; the innermost receives).
// While a capture is active, lines are not written to stderr unless echo is set.
class TraceCapture {
 public:
  explicit TraceCapture(TraceLevel threshold = TraceLevel::Debug, bool echo = false);
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  const std::vector<TraceLine>& lines() const { return lines_; }
  std::vector<std::string> texts() const;
  bool contains(std::string_view text) const;  // any line equal to text
  bool containsSubstring(std::string_view part) const;
  void clear() { lines_.clear(); }

 private:
  friend class Trace;
  TraceLevel threshold_;
  TraceLevel savedLevel_;
  bool echo_;
  std::vector<TraceLine> lines_;
  TraceCapture* previous_;
};

}  // namespace vintrel::platform
