// Library reader: any bytes as an asset library file (.alb), or, when they are no zip archive,
// as its library.xml packed with a small image, a sound and a document. Every file is opened
// into a fresh name space, whole and as the player opens it, and every symbol it registers or
// defines is looked up and built.
// Nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/bitmap_data.h"
#include "platform/sound.h"
#include "platform/trace.h"
#include "player/media/library_file.h"
#include "player/media/library_pack.h"

using namespace vintrel;

namespace {

const media::LibraryEntries& entries() {
  static const media::LibraryEntries e = [] {
    platform::BitmapData bmp(3, 2, 0xFF102030);
    auto png = bmp.toPng();
    auto wav = platform::encodeSound(*platform::SoundBuffer::tone(440, 20, 8000), platform::SoundFileFormat::Wav);
    return media::LibraryEntries{{"img/a.png", std::string(png.begin(), png.end())},
                                 {"snd/a.wav", std::string(wav.begin(), wav.end())},
                                 {"data/a.xml", "<a><b/></a>"},
                                 {"img/bad.png", "\x89PNG\r\n\x1a\nnope"}};
  }();
  return e;
}

void exercise(const std::string& bytes, media::LibraryReading reading) {
  auto space = media::SymbolSpace::create();
  auto opened = media::openLibrary(bytes, "lib/Fuzz.alb", space, reading);
  if (!opened.ok) return;
  if (opened.movieClass) opened.movieClass->instantiate();
  if (opened.library) {
    for (const auto& name : opened.library->clipContents()) opened.library->getElement(name);
    for (const auto& name : opened.library->soundContents()) opened.library->getSound(name);
    for (const auto& id : opened.library->xmlContents()) opened.library->getXML(id);
  }
  if (opened.manifest) {
    for (const auto& c : opened.manifest->clips) {
      auto clip = space->newClip(c.className);
      if (clip && clip->totalFrames() > 1) clip->gotoAndStop(clip->totalFrames());
    }
  }
}

}  // namespace

// Font matching (text placements) allocates caches inside fontconfig and pango that those
// libraries never free; they are theirs, not the reader's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n"
         "leak:libcairo.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::TraceCapture quiet;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> bytes;
  if (size >= 2 && data[0] == 'P' && data[1] == 'K') bytes = input;
  else bytes = media::packLibrary(input, entries());
  if (!bytes) return 0;
  // As the author tools read a file, and as the player does (clip bodies when first built).
  exercise(*bytes, media::LibraryReading::Whole);
  exercise(*bytes, media::LibraryReading::OnDemand);
  return 0;
}
