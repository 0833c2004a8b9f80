// vintrel-alb: the author's tool for asset library files.
//
//   vintrel-alb pack DIR OUT.alb   packs a folder holding library.xml and the files it names
//   vintrel-alb list FILE          root, registration list, symbols with frame counts and
//                                  labels, sounds with durations
//   vintrel-alb check FILE         one line per problem; exit status 1 when there is any
//   vintrel-alb play [--game DIR] [--load LIST] FILE SYMBOL [--frame F] [--ticks N]
//                    [--screenshot OUT.png] [--size WxH] [--at X,Y] [--tree]
//                    [--seed S]      builds a symbol on a headless stage and shows it, with a
//                                  log of the events its clips send
//   vintrel-alb programs FILE...   counts the frame programs of library files
//
// Exit status: 0 success, 1 failure or problems found, 2 wrong usage.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/tool_main.h"
#include "play.h"
#include "programs.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "player/media/library_check.h"
#include "player/media/library_pack.h"
#include "player/media/manifest.h"

namespace {

int usage() {
  std::cerr << "usage: vintrel-alb pack DIR OUT.alb\n"
               "       vintrel-alb list FILE\n"
               "       vintrel-alb check FILE\n"
               "       vintrel-alb play [--game DIR] [--load LIST] FILE SYMBOL [--frame F] [--ticks N]\n"
               "                        [--screenshot OUT.png] [--size WxH] [--at X,Y] [--tree] [--seed S]\n"
               "       vintrel-alb programs FILE...\n";
  return 2;
}

// A library file, read as the player reads one: a regular file only, so a folder or a device
// is refused before anything is read.
std::optional<std::string> readLibrary(const std::string& path) {
  vintrel::platform::FileReadError why;
  auto bytes = vintrel::platform::readRegularFile(path, 0, &why);
  if (!bytes)
    std::cerr << "vintrel-alb: " << path << ": " << why.text << "\n";
  return bytes;
}

}  // namespace

int run(int argc, char** argv) {
  using namespace vintrel;
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "pack") {
    if (argc != 4) return usage();
    std::string error;
    auto bytes = media::packFolder(argv[2], &error);
    if (!bytes) {
      std::cerr << "vintrel-alb: " << error << "\n";
      return 1;
    }
    std::string out = argv[3];
    if (out.size() < 4 || out.substr(out.size() - 4) != ".alb")
      std::cerr << "vintrel-alb: warning: " << out << " does not end in \".alb\"; library lists ignore such paths\n";
    std::filesystem::path target(out);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream f(target, std::ios::binary | std::ios::trunc);
    f.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    f.flush();
    if (!f) {
      std::cerr << "vintrel-alb: cannot write " << out << "\n";
      return 1;
    }
    auto problems = media::checkLibrary(*bytes, target.filename().string());
    for (const auto& p : problems) std::cerr << "vintrel-alb: warning: " << p << "\n";
    return 0;
  }
  if (cmd == "list" || cmd == "check") {
    if (argc != 3) return usage();
    std::string path = argv[2];
    auto bytes = readLibrary(path);
    if (!bytes) return 1;
    if (cmd == "list") {
      bool ok = false;
      std::cout << media::listLibrary(*bytes, path, &ok);
      return ok ? 0 : 1;
    }
    auto problems = media::checkLibrary(*bytes, path);
    for (const auto& p : problems) std::cout << p << "\n";
    return problems.empty() ? 0 : 1;
  }
  if (cmd == "play") return alb::play(std::vector<std::string>(argv + 2, argv + argc));
  if (cmd == "programs") return alb::programs(std::vector<std::string>(argv + 2, argv + argc));
  return usage();
}

int main(int argc, char** argv) {
  return vintrel::app::runTool("vintrel-alb", [&] { return run(argc, argv); });
}
