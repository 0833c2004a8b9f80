// Manifest reader: any bytes as library.xml. A text the scanner takes must be well-formed to
// pugixml and give the tree pugixml gives, with clip bodies read at once or put off and read
// later; the manifest parser reads it whole and with bodies put off. A text that the quick
// reading of sound libraries takes gives the manifest the general parser gives.
// Nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/trace.h"
#include "player/media/manifest.h"
#include "player/media/manifest_xml.h"

using namespace vintrel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Trace::setLevel(platform::TraceLevel::Off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  media::ManifestXml pugi;
  std::string error;
  const bool wellFormed = pugi.readWithPugi(text, &error);
  for (auto bodies : {media::ManifestXml::Bodies::Now, media::ManifestXml::Bodies::Later}) {
    media::ManifestXml scanned;
    if (!scanned.scan(text, bodies)) continue;
    if (!wellFormed) __builtin_trap();
    scanned.readAllBodies();
    if (scanned.dump() != pugi.dump()) __builtin_trap();
  }

  auto whole = media::parseManifest(text);
  auto deferred = media::parseManifestDeferred(text, nullptr, media::SoundManifests::General);
  std::string copy = text;
  if (auto quick = media::parseSoundManifest(copy)) {
    if (!deferred || quick->dump() != deferred->dump()) __builtin_trap();
  } else if (copy != text) {
    __builtin_trap();
  }
  if (!whole != !deferred) __builtin_trap();
  if (deferred) {
    for (std::size_t i = 0; i < deferred->clips.size(); ++i) deferred->readClipBody(i);
    if (deferred->clips.size() != whole->clips.size()) __builtin_trap();
  }
  return 0;
}
