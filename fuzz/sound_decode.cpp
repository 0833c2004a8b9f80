// Sound decoding never crashes, whatever the bytes.
#include <cstdint>
#include <span>

#include "platform/sound.h"
#include "platform/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vintrel::platform::Trace::setLevel(vintrel::platform::TraceLevel::Off);
  auto buf = vintrel::platform::SoundBuffer::decode(std::span<const std::uint8_t>(data, size), "fuzz");
  // Reads the last sample of the last channel; without the empty check, the frame index could fall
  // below zero.
  if (buf && !buf->empty()) (void)buf->sample(buf->frames() - 1, buf->channels() - 1);
  return 0;
}
