/*
 * Turns the command line into an Options value in one pass from left to right. A repeated setting
 * overwrites the earlier one, while parameters accumulate. The first bad argument ends the pass
 * with a message and no options at all. Help and version only set flags, so a bad argument after
 * them still fails.
 */
#include "app/options.h"

#include <cstdlib>
#include <cstring>

namespace vintrel::app {

const char* usageText() {
  return "usage: vintrel [--game DIR] [--param KEY=VALUE]... [--headless] [--size WxH] [--frames N]\n"
         "               [--screenshot FILE] [--input FILE] [--save-dir DIR] [--log LEVEL]\n"
         "               [--fullscreen|--windowed] [--help] [--version]\n"
         "\n"
         "  --game DIR         the game folder (holds xml/, lib/, voice/); default: the bundled game\n"
         "  --param KEY=VALUE  a loader parameter (\"systemXML\" overrides the settings path)\n"
         "  --headless         no window and no audio device; frames run as fast as they can, 25 ms each\n"
         "  --size WxH         stage size (headless default 1280x752)\n"
         "  --frames N         exit with status 0 after N frames\n"
         "  --screenshot FILE  write the last frame as PNG\n"
         "  --input FILE       replay events: 'FRAME press|release|move X Y' or 'FRAME key NAME'\n"
         "                     per line, frames counted from 1, stage coordinates\n"
         "  --save-dir DIR     where settings and saved games go (default $XDG_DATA_HOME/vintrel)\n"
         "  --log LEVEL        debug, info, warning, error or off\n";
}

namespace {
// Writes w and h only on success, so a rejected size leaves the caller's values as they were.
bool parseSize(const std::string& s, int& w, int& h) {
  auto x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  char* end = nullptr;
  long a = std::strtol(s.c_str(), &end, 10);
  // The first number must end right at the separator, so "12a0x752" fails here.
  if (end != s.c_str() + x) return false;
  long b = std::strtol(s.c_str() + x + 1, &end, 10);
  if (*end != '\0') return false;
  // A missing number reads as 0 and an overflowing one as the largest or smallest long, so this
  // range check rejects both and keeps the casts to int lossless.
  if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}
}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Accepts "--game=DIR" and "--game DIR". The first form is cut at the first "=", so
    // "--param=a=b" yields "a=b". The second advances i, so the main loop does not read the value
    // as an option; call this only once per option.
    auto value = [&](const char* what) -> std::optional<std::string> {
      auto eq = a.find('=');
      if (a.rfind("--", 0) == 0 && eq != std::string::npos && a.substr(0, eq) == what) return a.substr(eq + 1);
      if (i + 1 >= argc) {
        error = std::string(what) + " needs a value";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    // The "=" is part of the prefix, so "--gamepad" does not match "--game".
    auto is = [&](const char* name) { return a == name || a.rfind(std::string(name) + "=", 0) == 0; };
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--windowed") o.fullscreen = false;
    else if (is("--game")) {
      auto v = value("--game");
      if (!v) return std::nullopt;
      o.gameDir = *v;
    } else if (is("--param")) {
      auto v = value("--param");
      if (!v) return std::nullopt;
      // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c". An empty value is
      // accepted, an empty key is not.
      auto eq = v->find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--param needs KEY=VALUE";
        return std::nullopt;
      }
      o.params.emplace_back(v->substr(0, eq), v->substr(eq + 1));
    } else if (is("--size")) {
      auto v = value("--size");
      if (!v) return std::nullopt;
      if (!parseSize(*v, o.width, o.height)) {
        error = "--size needs WxH";
        return std::nullopt;
      }
      // Tells an explicit 1280x752 from the same default.
      o.sizeGiven = true;
    } else if (is("--frames")) {
      auto v = value("--frames");
      if (!v) return std::nullopt;
      char* end = nullptr;
      long n = std::strtol(v->c_str(), &end, 10);
      // Negative counts are refused, which leaves -1 to mean only that no limit was given.
      if (*end != '\0' || n < 0) {
        error = "--frames needs a number";
        return std::nullopt;
      }
      o.frames = n;
    } else if (is("--screenshot")) {
      auto v = value("--screenshot");
      if (!v) return std::nullopt;
      o.screenshot = *v;
    } else if (is("--input")) {
      auto v = value("--input");
      if (!v) return std::nullopt;
      o.inputFile = *v;
    } else if (is("--save-dir")) {
      auto v = value("--save-dir");
      if (!v) return std::nullopt;
      o.saveDir = *v;
    } else if (is("--log")) {
      auto v = value("--log");
      if (!v) return std::nullopt;
      o.logLevel = *v;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace vintrel::app
