// vintrel-path ROOMFILE [GRID] X1 Y1 X2 Y2 [--confine]
// Finds the walk path between two points of a room file's walk grid and prints the path's text,
// or the trace line when there is none. Without GRID the room's own grid list is walked: the
// first listed grid that exists is copied and every further one is joined into it.
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/tool_main.h"
#include "platform/files.h"
#include "platform/markup.h"
#include "platform/trace.h"
#include "player/geom/grid.h"
#include "utils/convert.h"

using vintrel::geom::Grid;
using vintrel::geom::Point;
namespace platform = vintrel::platform;

namespace {

int usage() {
  std::fprintf(stderr, "usage: vintrel-path ROOMFILE [GRID] X1 Y1 X2 Y2 [--confine]\n");
  return 2;
}

bool readCoordinate(const std::string& text, double& out) {
  out = vintrel::utils::readNumber(std::string_view(text));
  return !text.empty() && std::isfinite(out);
}

}  // namespace

int run(int argc, char** argv) {
  std::vector<std::string> args;
  bool confine = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--confine") confine = true;
    else if (arg == "-h" || arg == "--help") return usage();
    else args.push_back(arg);
  }
  if (args.size() != 5 && args.size() != 6) return usage();
  const std::string roomFile = args[0];
  const bool named = args.size() == 6;
  const std::string gridId = named ? args[1] : "";
  double coords[4];
  for (int i = 0; i < 4; ++i)
    if (!readCoordinate(args[(named ? 2 : 1) + i], coords[i])) {
      std::fprintf(stderr, "vintrel-path: not a number: %s\n", args[(named ? 2 : 1) + i].c_str());
      return 2;
    }

  // Read as the player reads a room file: a regular file only, markup within the nesting limit.
  platform::FileReadError why;
  const auto text = platform::readRegularFile(roomFile, 0, &why);
  if (!text) {
    std::fprintf(stderr, "vintrel-path: cannot read %s: %s\n", roomFile.c_str(), why.text.c_str());
    return 1;
  }
  std::string parseError;
  const platform::XmlRef parsed = platform::parseMarkupRoot(*text, pugi::parse_default, &parseError);
  if (!parsed) {
    std::fprintf(stderr, "vintrel-path: %s is not well-formed markup: %s\n", roomFile.c_str(), parseError.c_str());
    return 1;
  }
  const pugi::xml_node room = parsed.node;

  // Every grid of the room's grids, by id; a later grid with the same id replaces the earlier.
  std::map<std::string, std::unique_ptr<Grid>> grids;
  for (pugi::xml_node grids_ = room.child("grids"); grids_; grids_ = grids_.next_sibling("grids"))
    for (pugi::xml_node grid = grids_.child("grid"); grid; grid = grid.next_sibling("grid"))
      grids[grid.attribute("id").value()] = Grid::parseXML(grid);

  std::unique_ptr<Grid> joined;
  const Grid* walk = nullptr;
  if (named) {
    auto found = grids.find(gridId);
    if (found == grids.end()) {
      std::fprintf(stderr, "vintrel-path: %s has no grid \"%s\"\n", roomFile.c_str(), gridId.c_str());
      return 2;
    }
    walk = found->second.get();
  } else {
    const std::string list = room.attribute("grid").value();
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      auto found = grids.find(list.substr(start, comma - start));
      if (found != grids.end()) joined = joined ? joined->join(*found->second) : found->second->copy();
      start = comma + 1;
    }
    walk = joined.get();
    if (!walk) {
      std::fprintf(stderr, "vintrel-path: the room's grid list \"%s\" names no grid of %s\n", list.c_str(),
                   roomFile.c_str());
      return 2;
    }
  }

  std::optional<vintrel::geom::Path> path;
  std::vector<platform::TraceLine> lines;
  {
    platform::TraceCapture capture;
    path = walk->getPath(Point{coords[0], coords[1]}, Point{coords[2], coords[3]}, confine);
    lines = capture.lines();
  }
  if (path) {
    for (const auto& line : lines) std::fprintf(stderr, "%s\n", line.text.c_str());
    std::printf("%s\n", path->toString().c_str());
    return 0;
  }
  for (const auto& line : lines) std::printf("%s\n", line.text.c_str());
  return 1;
}

int main(int argc, char** argv) {
  return vintrel::app::runTool("vintrel-path", [&] { return run(argc, argv); });
}
