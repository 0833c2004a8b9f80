#pragma once
// The player's command line.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vintrel::app {

struct Options {
  std::string gameDir;
  std::vector<std::pair<std::string, std::string>> params;  // --param KEY=VALUE, in order
  bool headless = false;
  int width = 1280, height = 752;
  bool sizeGiven = false;
  long frames = -1;  // -1: run until quit
  std::string screenshot;
  std::string inputFile;
  std::string saveDir;
  std::string logLevel;
  std::optional<bool> fullscreen;  // --fullscreen / --windowed
  bool help = false, version = false;
};

// Parses argv; on a usage error returns nullopt and fills `error`.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usageText();

}  // namespace vintrel::app
