// Asset libraries: opening a library file and registering it, against reading the same archive;
// a clip lookup by address, against building the same parsed symbol directly.
//
// The library holds 200 clip symbols (each a shape, a shared image and a nested clip, with
// labels) and 100 short WAV sounds, all registered. BM_LibraryLoad opens it from its bytes into a
// fresh name space: archive directory, manifest parse, symbol timelines, registration list
// (images and sounds are decoded on first use). BM_LibraryReadBaseline opens the same bytes with
// the archive reader and reads (inflates and checks) every entry.
//
// BM_ClipLookup asks the library service for "lib/Bench.alb:Clip17"; BM_ClipBuild builds the
// symbol behind that address directly from its parsed form.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/archive.h"
#include "platform/bitmap_data.h"
#include "platform/sound.h"
#include "platform/trace.h"
#include "player/events/library_event.h"
#include "player/media/file_symbols.h"
#include "player/media/game_library.h"
#include "player/media/library_file.h"
#include "player/media/library_pack.h"

using namespace vintrel;

namespace {

const std::string& benchLibrary() {
  static const std::string bytes = [] {
    std::string reg, defs;
    for (int i = 0; i < 200; ++i) {
      std::string c = "Clip" + std::to_string(i);
      reg += "<clip class=\"" + c + "\"/>";
      defs += "<clip class=\"" + c + "\" frames=\"12\"><label name=\"rest1\" frame=\"1\"/><label name=\"move1\" frame=\"4\"/>"
              "<shape to=\"last\"><fill color=\"#336699\"/><line thickness=\"2\" color=\"#000000\"/>"
              "<roundRect x=\"0\" y=\"0\" width=\"80\" height=\"160\" ellipse=\"10\"/></shape>"
              "<bitmap file=\"img/shared.png\" x=\"10\" y=\"10\" to=\"last\"/>"
              "<symbol class=\"Part\" name=\"part\" x=\"20\" y=\"40\" to=\"last\"/>"
              "<action frame=\"12\" do=\"gotoAndPlay\" target=\"move1\"/></clip>";
    }
    defs += "<clip class=\"Part\"><shape><fill color=\"#FFCC00\"/><circle x=\"0\" y=\"0\" r=\"8\"/></shape></clip>";
    media::LibraryEntries entries;
    platform::BitmapData bmp(32, 32, 0xFF884422);
    auto png = bmp.toPng();
    entries.emplace_back("img/shared.png", std::string(png.begin(), png.end()));
    for (int i = 0; i < 100; ++i) {
      std::string s = "Sound" + std::to_string(i);
      reg += "<sound class=\"" + s + "\"/>";
      defs += "<sound class=\"" + s + "\" file=\"snd/" + s + ".wav\"/>";
      auto wav = platform::encodeSound(*platform::SoundBuffer::tone(300 + i * 5, 150, 11025), platform::SoundFileFormat::Wav);
      entries.emplace_back("snd/" + s + ".wav", std::string(wav.begin(), wav.end()));
    }
    std::string manifest = "<library format=\"1\" root=\"library\" class=\"LibraryBench\" trace=\"A\"><register>" + reg +
                           "</register>" + defs + "</library>";
    return *media::packLibrary(manifest, entries);
  }();
  return bytes;
}

void BM_LibraryLoad(benchmark::State& state) {
  platform::TraceCapture quiet(platform::TraceLevel::Warning);
  const std::string& bytes = benchLibrary();
  for (auto _ : state) {
    auto space = media::SymbolSpace::create();
    auto opened = media::openLibrary(bytes, "lib/Bench.alb", space);
    if (!opened.library || opened.library->clipContents().size() != 200) state.SkipWithError("library did not load");
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_LibraryLoad);

void BM_LibraryReadBaseline(benchmark::State& state) {
  const std::string& bytes = benchLibrary();
  for (auto _ : state) {
    auto ar = platform::Archive::open(bytes);
    if (!ar) state.SkipWithError("archive did not open");
    std::size_t total = 0;
    for (const auto& e : ar->entries()) total += ar->read(e.name)->size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_LibraryReadBaseline);

// The service with the bench library loaded.
std::shared_ptr<media::GameLibrary> loadedService() {
  media::GameLibrary::resetInstance();
  media::GameLibrary::setBaseURL("");
  auto lib = media::GameLibrary::getInstance();
  lib->setFrameLoop(nullptr);
  lib->setEventRoot([] { return nullptr; });
  lib->setReader([](const std::string&, std::string*) { return std::optional<std::string>(benchLibrary()); });
  lib->load(lib->getUniqueLoaderName(), "lib/Bench.alb");
  return lib;
}

void BM_ClipLookup(benchmark::State& state) {
  platform::TraceCapture quiet(platform::TraceLevel::Warning);
  auto lib = loadedService();
  const std::string address = "lib/Bench.alb:Clip17";
  if (!lib->getClipByAddress(address)) state.SkipWithError("no clip");
  for (auto _ : state) {
    auto clip = lib->getClipByAddress(address);
    benchmark::DoNotOptimize(clip);
  }
  media::GameLibrary::resetInstance();
}
BENCHMARK(BM_ClipLookup);

void BM_ClipBuild(benchmark::State& state) {
  platform::TraceCapture quiet(platform::TraceLevel::Warning);
  auto lib = loadedService();
  auto symbol = std::dynamic_pointer_cast<const media::ClipSymbol>(lib->symbols()->find("Clip17"));
  if (!symbol || !symbol->build()) state.SkipWithError("no symbol");
  for (auto _ : state) {
    auto clip = symbol->build();
    benchmark::DoNotOptimize(clip);
  }
  media::GameLibrary::resetInstance();
}
BENCHMARK(BM_ClipBuild);

}  // namespace
