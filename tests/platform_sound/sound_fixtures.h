#pragma once
// Sound fixtures made in memory, independent of the encoder under test.
#include <cstdint>
#include <vector>

#include "platform/sound.h"

namespace vintrel::test {

// A canonical 44-byte-header PCM16 WAV file.
inline std::vector<std::uint8_t> makeWav(const std::vector<std::int16_t>& samples, int channels, int rate) {
  std::vector<std::uint8_t> out;
  out.reserve(44 + samples.size() * 2);
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  tag("RIFF");
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(static_cast<std::uint16_t>(channels));
  put32(static_cast<std::uint32_t>(rate));
  put32(static_cast<std::uint32_t>(rate * channels * 2));
  put16(static_cast<std::uint16_t>(channels * 2));
  put16(16);
  tag("data");
  put32(dataBytes);
  for (auto s : samples) put16(static_cast<std::uint16_t>(s));
  return out;
}

// A silent mono buffer of exactly `frames` frames at `rate` Hz, decoded from WAV bytes.
inline platform::SoundBuffer::Ptr silentWavBuffer(int frames, int rate) {
  return platform::SoundBuffer::decode(makeWav(std::vector<std::int16_t>(static_cast<std::size_t>(frames), 0), 1, rate),
                                       "fixture.wav");
}

}  // namespace vintrel::test
