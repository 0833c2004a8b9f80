/*
 * Encodes generated sounds to WAV, FLAC and Ogg in memory, or builds WAV bytes by hand, then
 * decodes them and compares shape, samples and lengths with the source or with a separate
 * libsndfile decode. Bad input is expected to give an empty buffer and trace output, so those
 * tests open a TraceCapture before the call they watch. Several tests depend on when decoding
 * happens: fullyDecoded() and byteSize() are checked before sample() or int16Samples(), because
 * asking for samples makes a long stream decode. longSweep() supplies a sound long enough for
 * that, and decoderSamples() supplies the reference samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include <sndfile.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/trace.h"
#include "sound_fixtures.h"

using namespace vintrel::platform;
using vintrel::test::makeWav;

TEST(SoundBuffer, DecodesHandBuiltWav) {
  // 800 stereo frames at 8000 Hz: 100 ms, left a ramp, right its negation.
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 800; ++i) {
    // The largest value is 799 * 40 = 31960, so neither channel overflows 16 bits.
    samples.push_back(static_cast<std::int16_t>(i * 40));
    samples.push_back(static_cast<std::int16_t>(-i * 40));
  }
  auto bytes = makeWav(samples, 2, 8000);
  auto buf = SoundBuffer::decode(bytes, "ramp.wav");
  ASSERT_FALSE(buf->empty());
  EXPECT_EQ(buf->channels(), 2);
  EXPECT_EQ(buf->sampleRate(), 8000);
  EXPECT_EQ(buf->frames(), 800);
  EXPECT_DOUBLE_EQ(buf->lengthMs(), 100.0);
  ASSERT_EQ(buf->format(), SampleFormat::Int16);
  EXPECT_EQ(buf->int16Samples(), samples);
  // Arguments are frame, then channel: frame 10 on the right is -10 * 40 = -400, scaled by 32768
  // to a float.
  EXPECT_FLOAT_EQ(buf->sample(10, 1), -400.0f / 32768.0f);
  EXPECT_EQ(buf->sample(800, 0), 0.0f);  // outside
}

TEST(SoundBuffer, HeaderClaimingMoreDataThanPresentDecodesWhatIsThere) {
  std::vector<std::int16_t> samples(100, 1000);
  auto bytes = makeWav(samples, 1, 8000);
  // RIFF and data sizes far beyond the bytes that follow.
  std::uint32_t huge = 0xFFFFFFF0u;
  // In this plain WAV header the RIFF size sits at byte 4 and the data chunk size at byte 40. Both
  // now claim nearly 4 GiB while only 200 bytes of samples follow, so the frame count has to come
  // from the bytes present.
  std::memcpy(bytes.data() + 4, &huge, 4);
  std::memcpy(bytes.data() + 40, &huge, 4);
  auto buf = SoundBuffer::decode(bytes, "liar.wav");
  ASSERT_FALSE(buf->empty());
  EXPECT_EQ(buf->frames(), 100);
}

TEST(SoundBuffer, EncodeAndDecodeRoundTrip) {
  struct Case {
    SoundFileFormat format;
    const char* name;
    bool lossless;
  };
  const Case cases[] = {{SoundFileFormat::Wav, "wav", true},
                        {SoundFileFormat::Flac, "flac", true},
                        {SoundFileFormat::Ogg, "ogg", false}};
  auto tone = SoundBuffer::tone(440, 250, 22050, 0.5, 2);
  // 22050 * 0.25 is 5512.5, so this also pins that a half frame rounds up.
  ASSERT_EQ(tone->frames(), 5513);  // 250 ms at 22050 Hz, rounded
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = encodeSound(*tone, c.format);
    ASSERT_FALSE(bytes.empty());
    auto back = SoundBuffer::decode(bytes, c.name);
    ASSERT_FALSE(back->empty());
    EXPECT_EQ(back->channels(), 2);
    EXPECT_EQ(back->sampleRate(), 22050);
    // Lossless formats must return the very same frame count, hence zero tolerance; Ogg may differ
    // by up to 1 ms.
    EXPECT_NEAR(back->lengthMs(), tone->lengthMs(), c.lossless ? 0.0 : 1.0);
    if (c.lossless) {
      EXPECT_EQ(back->int16Samples(), tone->int16Samples());
    } else {
      // Lossy, but the tone's energy survives.
      double err = 0, energy = 0;
      // The loop stops at the shorter of the two, since a lossy round trip isn't required to keep
      // the exact frame count.
      for (std::int64_t f = 0; f < std::min(back->frames(), tone->frames()); ++f) {
        double d = back->sample(f, 0) - tone->sample(f, 0);
        err += d * d;
        energy += tone->sample(f, 0) * tone->sample(f, 0);
      }
      // The squared error is measured against the tone's own energy, so the 5% limit doesn't
      // depend on amplitude or length.
      EXPECT_LT(err, 0.05 * energy);
    }
  }
}

TEST(SoundBuffer, FloatSamplesAreCleanedWhenEncoded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto buf = SoundBuffer::fromSamples(std::vector<float>{0.5f, 2.0f, -3.0f, nan}, 1, 8000);
  ASSERT_EQ(buf->format(), SampleFormat::Float32);
  ASSERT_EQ(buf->frames(), 4);
  auto back = SoundBuffer::decode(encodeSound(*buf, SoundFileFormat::Wav), "clean.wav");
  ASSERT_EQ(back->frames(), 4);
  // The 1e-3 tolerance leaves room for 16-bit steps: full scale may come back as 32767/32768,
  // about 0.00003 short of 1.0.
  EXPECT_NEAR(back->sample(0, 0), 0.5, 1e-3);
  EXPECT_NEAR(back->sample(1, 0), 1.0, 1e-3);   // clipped, not wrapped
  EXPECT_NEAR(back->sample(2, 0), -1.0, 1e-3);
  EXPECT_EQ(back->sample(3, 0), 0.0f);           // NaN became silence
}

TEST(SoundBuffer, UndecodableBytesGiveEmptySilentBuffer) {
  auto valid = makeWav(std::vector<std::int16_t>(64, 500), 1, 8000);
  auto zeroChannels = valid;
  // The count is a little-endian 16-bit field at bytes 22 and 23. It was 1, so the high byte is
  // already zero and clearing the low byte makes the whole count zero.
  zeroChannels[22] = 0;  // fmt channel count
  auto noFrames = makeWav({}, 1, 8000);
  std::vector<std::uint8_t> oggJunk = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 1, 2, 3, 4};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // Formats outside the library's: an MPEG stream (the decoder would read it), AIFF, raw PCM.
  std::ifstream mp3In(std::string(VINTREL_FIXTURES) + "/sound/tone.mp3", std::ios::binary);
  std::vector<std::uint8_t> mp3((std::istreambuf_iterator<char>(mp3In)), {});
  // A fixture that failed to open would leave this vector empty, and the mpeg case would then pass
  // merely by repeating the empty one.
  ASSERT_GT(mp3.size(), 1000u);
  std::vector<std::uint8_t> aiff = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'};
  const Case cases[] = {
      {"mpeg", mp3},
      {"aiff", aiff},
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 's', 'o', 'u', 'n', 'd', '\n'}},
      {"truncated header", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 20)},
      {"zero channels", zeroChannels},
      {"no frames", noFrames},
      {"ogg junk", oggJunk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps the count below to the lines of one decode.
    TraceCapture capture;
    auto buf = SoundBuffer::decode(c.bytes, c.name);
    ASSERT_TRUE(buf);
    EXPECT_TRUE(buf->empty());
    EXPECT_EQ(buf->lengthMs(), 0.0);
    EXPECT_TRUE(capture.containsSubstring(std::string("Sound could not be decoded (") + c.name + ")"));
    EXPECT_EQ(capture.lines().size(), 1u);
  }
}

TEST(SoundBuffer, InvalidGeneratedSamplesGiveEmptyBuffer) {
  struct Case {
    const char* name;
    std::size_t samples;
    int channels, rate;
  };
  // Each case breaks one condition: the partial frame has 3 samples for 2 channels, which is one
  // and a half frames. The sample data itself is valid throughout.
  const Case cases[] = {{"no channels", 4, 0, 8000}, {"no rate", 4, 1, 0}, {"partial frame", 3, 2, 8000},
                        {"absurd rate", 4, 1, 10'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture capture;
    auto buf = SoundBuffer::fromSamples(std::vector<std::int16_t>(c.samples, 1), c.channels, c.rate);
    EXPECT_TRUE(buf->empty());
    EXPECT_TRUE(capture.containsSubstring("Sound buffer not made"));
  }
  TraceCapture capture;
  // A negative duration yields an empty buffer rather than a failure, and an empty buffer in turn
  // encodes to no bytes.
  EXPECT_TRUE(SoundBuffer::tone(440, -5)->empty());
  EXPECT_TRUE(encodeSound(*SoundBuffer::silent(), SoundFileFormat::Wav).empty());
  EXPECT_TRUE(capture.containsSubstring("Sound not encoded as WAV"));
}

TEST(SoundBuffer, EveryBufferHasItsOwnId) {
  // Both calls have identical arguments and both buffers stay alive, so equal content must not
  // lead to a shared id.
  auto a = SoundBuffer::tone(440, 10);
  auto b = SoundBuffer::tone(440, 10);
  EXPECT_NE(a->id(), b->id());
}

namespace {

// Three seconds of a stereo sweep: many decode chunks long, different on each channel.
SoundBuffer::Ptr longSweep() {
  // This makes 66150 frames, a little over 16 chunks of 4096.
  constexpr int kRate = 22050, kFrames = 3 * kRate;
  std::vector<std::int16_t> s(static_cast<std::size_t>(kFrames) * 2);
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The phase is (200 + 300t)t, whose rate of change is 200 + 600t: the pitch climbs from 200 Hz
    // to 2000 Hz over the three seconds, well under half the sample rate.
    s[2 * i] = static_cast<std::int16_t>(9000 * std::sin(2 * 3.14159265 * (200 + 300 * t) * t));
    s[2 * i + 1] = static_cast<std::int16_t>(7000 * std::sin(2 * 3.14159265 * 660 * t));
  }
  return SoundBuffer::fromSamples(std::move(s), 2, kRate);
}

// Every sample libsndfile decodes from the bytes, interleaved; its channels in `channels`.
std::vector<float> decoderSamples(const std::vector<std::uint8_t>& bytes, int* channels = nullptr) {
  // A read cursor over the caller's bytes, which are borrowed and not copied. Both the vector and
  // this view must outlive the open SNDFILE, as the callbacks reach them through the user pointer.
  struct View {
    const std::vector<std::uint8_t>* b;
    sf_count_t pos = 0;
  } view{&bytes};
  // The callbacks are positional: length, seek, read, write, tell. Write accepts nothing because
  // the stream is opened for reading only.
  SF_VIRTUAL_IO io{
      [](void* u) -> sf_count_t { return static_cast<sf_count_t>(static_cast<View*>(u)->b->size()); },
      [](sf_count_t off, int whence, void* u) -> sf_count_t {
        auto* v = static_cast<View*>(u);
        const auto size = static_cast<sf_count_t>(v->b->size());
        // Clamping keeps pos within 0..size, so the read callback's remaining count can't go
        // negative. Seeking 10 past the end of 500 bytes, for example, lands on 500.
        v->pos = std::clamp<sf_count_t>((whence == SEEK_CUR ? v->pos : whence == SEEK_END ? size : 0) + off, 0, size);
        return v->pos;
      },
      [](void* out, sf_count_t n, void* u) -> sf_count_t {
        auto* v = static_cast<View*>(u);
        // At the end of the data this becomes 0, which libsndfile takes as end of file.
        n = std::min<sf_count_t>(n, static_cast<sf_count_t>(v->b->size()) - v->pos);
        std::memcpy(out, v->b->data() + v->pos, static_cast<std::size_t>(n));
        v->pos += n;
        return n;
      },
      [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
      [](void* u) -> sf_count_t { return static_cast<View*>(u)->pos; }};
  SF_INFO info{};
  SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &view);
  if (!f) return {};
  if (channels) *channels = info.channels;
  // Room for 100000 frames beyond the header's count lets a decoder that delivers more than it
  // announced show up as a longer result instead of being cut off.
  std::vector<float> whole(static_cast<std::size_t>(info.frames + 100000) * info.channels);
  // The read runs first, as the argument of resize, and returns frames rather than samples; the
  // vector is then trimmed to what was really delivered.
  whole.resize(static_cast<std::size_t>(sf_readf_float(f, whole.data(), info.frames + 100000)) * info.channels);
  sf_close(f);
  return whole;
}

}  // namespace

TEST(SoundBuffer, LongStreamsDecodeOnDemandToTheSamplesOfAFullDecode) {
  auto sweep = longSweep();
  // Lossless: the samples on demand are the source's, across every chunk boundary.
  auto flac = SoundBuffer::decode(encodeSound(*sweep, SoundFileFormat::Flac), "sweep.flac");
  EXPECT_EQ(flac->frames(), sweep->frames());
  // This and the size check have to come before int16Samples(), which decodes the rest and turns
  // fullyDecoded() true.
  EXPECT_FALSE(flac->fullyDecoded());
  EXPECT_LT(flac->byteSize(), sweep->byteSize() / 4);
  EXPECT_EQ(flac->int16Samples(), sweep->int16Samples());
  EXPECT_TRUE(flac->fullyDecoded());

  // Lossy: the length from the header is the decoded length, and every sample is the decoder's.
  auto bytes = encodeSound(*sweep, SoundFileFormat::Ogg);
  auto ogg = SoundBuffer::decode(bytes, "sweep.ogg");
  ASSERT_FALSE(ogg->fullyDecoded());
  const double lengthBefore = ogg->lengthMs();
  const std::vector<float> whole = decoderSamples(bytes);
  // Asked across the first chunk boundary first, then everywhere.
  EXPECT_NEAR(ogg->sample(4096, 1), whole[4096 * 2 + 1], 1.0 / 32768);
  ASSERT_EQ(ogg->frames() * 2, static_cast<std::int64_t>(whole.size()));
  EXPECT_EQ(ogg->lengthMs(), lengthBefore);
  // The buffer holds 16-bit values while the reference is float, so rounding alone can differ by
  // half a step; 0.6 adds a little slack. ASSERT stops at the first mismatch instead of reporting
  // up to 132300 of them.
  for (std::int64_t f = 0; f < ogg->frames(); ++f)
    for (int c = 0; c < 2; ++c)
      ASSERT_NEAR(ogg->sample(f, c), whole[static_cast<std::size_t>(f * 2 + c)], 0.6 / 32768) << f;

  // Short sounds are decoded whole at once.
  EXPECT_TRUE(SoundBuffer::decode(encodeSound(*SoundBuffer::tone(440, 50), SoundFileFormat::Ogg))->fullyDecoded());
}

TEST(SoundBuffer, OnDemandSoundLoopsAndEndsOnItsHeaderLength) {
  ManualClock clock;
  VirtualSoundBackend backend(clock);
  auto ogg = SoundBuffer::decode(encodeSound(*longSweep(), SoundFileFormat::Ogg), "loop.ogg");
  ASSERT_FALSE(ogg->fullyDecoded());
  const double len = ogg->lengthMs();
  auto ch = backend.play(ogg, 0, 1.0, 2);
  int ends = 0;
  auto sub = ch->onEnd([&] { ++ends; });
  // The sound plays twice. With a length of 3000 ms, 4500 ms puts it halfway through the second
  // pass, at position 1500 with no end reported; the next step reaches 6001 ms, just past the
  // finish.
  clock.advance(len * 1.5);
  backend.poll();
  EXPECT_NEAR(ch->position(), len * 0.5, 1.0);
  EXPECT_EQ(ends, 0);
  clock.advance(len * 0.5 + 1);
  backend.poll();
  EXPECT_EQ(ends, 1);
  // Playing on the virtual back end needs no samples.
  EXPECT_FALSE(ogg->fullyDecoded());
  EXPECT_EQ(ogg->int16Samples().size(), static_cast<std::size_t>(ogg->frames() * 2));
}

TEST(SoundBuffer, DamageMidStreamEndsQuietlyInSilence) {
  const auto bytes = encodeSound(*longSweep(), SoundFileFormat::Ogg);
  struct Case {
    const char* name;
    std::size_t from, to;  // bytes overwritten (to the end: cut there)
  };
  // The first case overwrites 200 bytes two thirds of the way in and leaves the rest intact; the
  // second keeps only the first third. An end equal to the full size is what selects cutting over
  // overwriting.
  const Case cases[] = {{"scrambled.ogg", bytes.size() * 2 / 3, bytes.size() * 2 / 3 + 200},
                        {"cut.ogg", bytes.size() / 3, bytes.size()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto damaged = bytes;
    if (c.to == bytes.size()) damaged.resize(c.from);
    else
      for (std::size_t i = c.from; i < c.to; ++i) damaged[i] = static_cast<std::uint8_t>(i * 7);
    // The capture spans both the decode and the later int16Samples(), so damage met at either
    // point shares the one-line limit.
    TraceCapture capture;
    auto buf = SoundBuffer::decode(damaged, c.name);
    // No sound at all, or one that keeps its length and falls silent: never more than one line.
    const auto frames = buf->frames();
    // Taking the samples forces decoding through the damage. The frame count was read beforehand
    // to show that it doesn't shrink when the decoder gives up early.
    const auto& s = buf->int16Samples();
    EXPECT_EQ(buf->frames(), frames);
    EXPECT_EQ(s.size(), static_cast<std::size_t>(frames * 2));
    EXPECT_LE(capture.lines().size(), 1u);
  }
}

TEST(SoundBuffer, AnOggStreamsPagesGiveItsShapeUntilItsSamplesAreNeeded) {
  // Mono and stereo, lengths just past one chunk and odd ones: the pages' length is the
  // decoder's, and nothing is decoded before a sample is asked for.
  for (int channels : {1, 2})
    for (double ms : {190.0, 1234.5, 4000.0}) {
      // At 22050 Hz, 190 ms is about 4190 frames, only some 94 past a 4096-frame chunk.
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(ms) + " ms");
      const auto bytes = encodeSound(*SoundBuffer::tone(330, ms, 22050, 0.5, channels), SoundFileFormat::Ogg);
      auto buf = SoundBuffer::decode(bytes, "tone.ogg");
      ASSERT_FALSE(buf->fullyDecoded());
      // No sample memory is held yet, so the channel count, rate and length checked next come
      // without decoding. The sample() call further down is the first to need the decoder.
      EXPECT_EQ(buf->byteSize(), 0u);
      EXPECT_EQ(buf->channels(), channels);
      EXPECT_EQ(buf->sampleRate(), 22050);
      int decoderChannels = 0;
      const auto whole = decoderSamples(bytes, &decoderChannels);
      EXPECT_EQ(buf->frames() * decoderChannels, static_cast<std::int64_t>(whole.size()));
      // The middle frame of the last channel is compared. For 4000 ms in stereo that is frame
      // 44100, interleaved index 88201.
      EXPECT_NEAR(buf->sample(buf->frames() / 2, channels - 1),
                  whole[static_cast<std::size_t>(buf->frames() / 2 * channels + channels - 1)], 0.6 / 32768);
    }

  // Pages that cannot be trusted leave the stream to the decoder, which opens it at once.
  const auto bytes = encodeSound(*longSweep(), SoundFileFormat::Ogg);
  const auto decoded = static_cast<std::int64_t>(decoderSamples(bytes).size() / 2);
  auto lastPageDamaged = bytes;
  // An Ogg page carries a checksum over its whole content, so flipping bits in one byte near the
  // end invalidates the last page, the one that gives the stream's final position.
  lastPageDamaged[lastPageDamaged.size() - 3] ^= 0x5A;
  auto trailing = bytes;
  // The pages stay intact here, but the data no longer ends where the last page does.
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  for (const auto* b : {&lastPageDamaged, &trailing}) {
    TraceCapture capture;
    auto buf = SoundBuffer::decode(*b, "odd.ogg");
    // A non-zero size shows that samples were decoded on opening, unlike the zero seen for intact
    // pages. The frame count only has an upper bound, since losing the last page may cost some
    // frames.
    EXPECT_GT(buf->byteSize(), 0u);
    EXPECT_GT(buf->frames(), 0);
    EXPECT_LE(buf->frames(), decoded);
  }
}
