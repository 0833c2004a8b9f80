/*
 * Filters trace lines by level and hands each kept one to the innermost live capture, the
 * installed sink or stderr. Captures form a stack through their previous pointers, with a global
 * pointer to the top one, so they must be destroyed in reverse order of creation. The level, sink
 * and pointer are plain globals with no locking.
 */
#include "platform/trace.h"

#include <cstdio>

namespace vintrel::platform {
namespace {
TraceLevel g_level = TraceLevel::Info;
std::function<void(const TraceLine&)> g_sink;
TraceCapture* g_capture = nullptr;
}  // namespace

const char* traceLevelName(TraceLevel level) {
  switch (level) {
    case TraceLevel::Debug: return "debug";
    case TraceLevel::Info: return "info";
    case TraceLevel::Warning: return "warning";
    case TraceLevel::Error: return "error";
    case TraceLevel::Off: return "off";
  }
  return "info";
}

// Matching is case-sensitive, and out keeps its value when false is returned.
bool parseTraceLevel(std::string_view text, TraceLevel& out) {
  if (text == "debug") out = TraceLevel::Debug;
  else if (text == "info") out = TraceLevel::Info;
  else if (text == "warning" || text == "warn") out = TraceLevel::Warning;
  else if (text == "error") out = TraceLevel::Error;
  else if (text == "off" || text == "none") out = TraceLevel::Off;
  else return false;
  return true;
}

void Trace::setLevel(TraceLevel level) { g_level = level; }
TraceLevel Trace::level() { return g_level; }

void Trace::setSink(std::function<void(const TraceLine&)> sink) { g_sink = std::move(sink); }

bool Trace::enabled(TraceLevel level) {
  if (level == TraceLevel::Off) return false;
  // A capture's threshold replaces the global level: with the level at Warning, a Debug capture
  // still receives debug lines.
  return g_capture ? level >= g_capture->threshold_ : level >= g_level;
}

void Trace::write(TraceLevel level, std::string_view text) {
  // A line nobody receives is not copied.
  if (level == TraceLevel::Off || level < (g_capture ? g_capture->threshold_ : g_level)) return;
  TraceLine line{level, std::string(text)};
  if (g_capture) {
    g_capture->lines_.push_back(line);
    // With echo set, the line goes on to the sink or stderr even if it is below the global level.
    if (!g_capture->echo_) return;
  }
  if (g_sink) {
    g_sink(line);
  } else {
    std::fprintf(stderr, "[%s] %s\n", traceLevelName(level), line.text.c_str());
  }
}

TraceCapture::TraceCapture(TraceLevel threshold, bool echo)
    : threshold_(threshold), savedLevel_(g_level), echo_(echo), previous_(g_capture) {
  g_capture = this;
}

TraceCapture::~TraceCapture() {
  g_capture = previous_;
  // A setLevel() call made during the capture is undone here.
  g_level = savedLevel_;
}

std::vector<std::string> TraceCapture::texts() const {
  std::vector<std::string> out;
  out.reserve(lines_.size());
  for (const auto& l : lines_) out.push_back(l.text);
  return out;
}

bool TraceCapture::contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.text == text) return true;
  return false;
}

bool TraceCapture::containsSubstring(std::string_view part) const {
  for (const auto& l : lines_)
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace vintrel::platform
