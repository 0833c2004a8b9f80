#pragma once
// Small asset libraries packed through the library code, and the pieces they hold.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/bitmap_data.h"
#include "platform/sound.h"
#include "platform_io/temp_dir.h"
#include "player/media/library_pack.h"
#include "player/media/manifest.h"

namespace vintrel::testing {

inline std::string wavBytes(double ms = 60, double hz = 440) {
  auto buf = platform::SoundBuffer::tone(hz, ms, 8000);
  auto bytes = platform::encodeSound(*buf, platform::SoundFileFormat::Wav);
  return std::string(bytes.begin(), bytes.end());
}

// A file of the test fixtures, whole.
inline std::string fixtureFile(const std::string& path) {
  std::ifstream in(std::string(VINTREL_FIXTURES) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string pngBytes(int w = 4, int h = 3, std::uint32_t argb = 0xFF336699) {
  platform::BitmapData bmp(w, h, argb);
  auto bytes = bmp.toPng();
  return std::string(bytes.begin(), bytes.end());
}

// A library file from a manifest (the text inside <library ...>...</library> is given whole).
inline std::string packed(const std::string& manifest, const media::LibraryEntries& entries = {}) {
  std::string error;
  auto bytes = media::packLibrary(manifest, entries, &error);
  EXPECT_TRUE(bytes.has_value()) << error;
  return bytes.value_or(std::string());
}

// A library root with the given registration list and definitions.
inline std::string libraryXml(const std::string& rootClass, const std::string& registerBody,
                              const std::string& definitions, const std::string& extra = "") {
  return "<library format=\"1\" root=\"library\" class=\"" + rootClass + "\" trace=\"A\"" + extra + ">\n<register>" +
         registerBody + "</register>\n" + definitions + "\n</library>\n";
}

// The manifest text of every library file the build generated (under its game folder), by path:
// none when the game is not generated.
inline std::vector<std::pair<std::filesystem::path, std::string>> generatedManifests() {
  std::vector<std::pair<std::filesystem::path, std::string>> out;
  const std::filesystem::path game = std::filesystem::path(VINTREL_BINARY_DIR) / "game";
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(game, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".alb") continue;
    auto archive = platform::Archive::open(readFile(it->path()));
    auto text = archive ? archive->read(media::kManifestName) : std::nullopt;
    EXPECT_TRUE(text) << it->path();
    out.emplace_back(it->path(), text.value_or(""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct MediaTempDir : TempDir {
  MediaTempDir() : TempDir("media") {}
};

// Runs one of the built programs (vintrel-alb, vintrel-gen-libs) with the arguments; its exit
// status and what it printed on both streams.
inline std::pair<int, std::string> runBuiltTool(const std::string& tool, const std::string& args) {
  std::string cmd = std::string(VINTREL_BINARY_DIR) + "/" + tool + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return {-1, ""};
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace vintrel::testing
