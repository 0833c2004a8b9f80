// vintrel-alb programs: what the frame programs of library files hold, counted per frame that
// carries steps: clips, frames, cues, agains, ends, halts (stops on frames without an end) and
// clips that draw.
//
//   Barra: 8 clips, 20 frames, 3 cues, 0 agains, 0 ends, 2 halts, 6 picks
//   total: 8 clips, 20 frames, 3 cues, 0 agains, 0 ends, 2 halts, 6 picks
#include "programs.h"

#include <filesystem>
#include <iostream>

#include "platform/files.h"
#include "platform/trace.h"
#include "player/media/library_file.h"
#include "player/media/symbol_space.h"

namespace vintrel::alb {

namespace {

std::string line(const media::ProgramCounts& c) {
  return std::to_string(c.clips) + " clips, " + std::to_string(c.frames) + " frames, " + std::to_string(c.cues) +
         " cues, " + std::to_string(c.agains) + " agains, " + std::to_string(c.ends) + " ends, " +
         std::to_string(c.halts) + " halts, " + std::to_string(c.picks) + " picks";
}

}  // namespace

int programs(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::cerr << "vintrel-alb: programs takes one or more FILEs\n";
    return 2;
  }
  platform::TraceCapture quiet;
  media::ProgramCounts total;
  int failures = 0;
  for (const auto& path : files) {
    platform::FileReadError why;
    auto bytes = platform::readRegularFile(path, 0, &why);
    if (!bytes) {
      std::cerr << "vintrel-alb: " << path << ": " << why.text << "\n";
      ++failures;
      continue;
    }
    auto opened = media::openLibrary(*bytes, path, media::SymbolSpace::create());
    if (!opened.ok) {
      std::cerr << "vintrel-alb: " << path << ": cannot be opened (" << opened.error << ")\n";
      ++failures;
      continue;
    }
    media::ProgramCounts movie;
    for (const auto& c : opened.manifest->clips)
      if (c.program) movie += media::countProgram(*c.program);
    if (movie.clips == 0) continue;
    std::cout << std::filesystem::path(path).stem().string() << ": " << line(movie) << "\n";
    total += movie;
  }
  std::cout << "total: " << line(total) << "\n";
  return failures ? 1 : 0;
}

}  // namespace vintrel::alb
