// PNG decoding never crashes, whatever the bytes.
#include <cstdint>
#include <string_view>

#include "platform/bitmap_data.h"
#include "platform/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vintrel::platform::Trace::setLevel(vintrel::platform::TraceLevel::Off);
  auto bmp = vintrel::platform::BitmapData::fromPng(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  // Reads the bottom right pixel, (2, 1) in a 3 by 2 image; an empty one has no such pixel and is
  // skipped.
  if (bmp && !bmp->empty()) (void)bmp->getPixel32(bmp->width() - 1, bmp->height() - 1);
  return 0;
}
