// Decoding and encoding of sound buffers through libsndfile, from and to memory.
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <utility>

#include "platform/sound.h"
#include "platform/trace.h"

namespace vintrel::platform {

namespace {

std::atomic<std::uint64_t> g_nextBufferId{1};

constexpr int kMaxSampleRate = 768000;
constexpr int kMaxChannels = 64;

// A channel count and rate that buffers are made with.
bool supportedShape(int channels, int sampleRate) {
  return channels >= 1 && channels <= kMaxChannels && sampleRate >= 1 && sampleRate <= kMaxSampleRate;
}

// Read-only view of bytes for sf_open_virtual.
struct MemoryReader {
  const std::uint8_t* data;
  sf_count_t size;
  sf_count_t pos = 0;
};

sf_count_t readerLength(void* user) { return static_cast<MemoryReader*>(user)->size; }

sf_count_t readerSeek(sf_count_t offset, int whence, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  sf_count_t base = whence == SEEK_CUR ? r->pos : whence == SEEK_END ? r->size : 0;
  sf_count_t target = base + offset;
  if (target < 0) target = 0;
  if (target > r->size) target = r->size;
  r->pos = target;
  return r->pos;
}

sf_count_t readerRead(void* out, sf_count_t count, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  if (count <= 0 || r->pos >= r->size) return 0;
  sf_count_t n = std::min(count, r->size - r->pos);
  std::memcpy(out, r->data + r->pos, static_cast<std::size_t>(n));
  r->pos += n;
  return n;
}

sf_count_t readerWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t readerTell(void* user) { return static_cast<MemoryReader*>(user)->pos; }

// Growable bytes for encoding.
struct MemoryWriter {
  std::vector<std::uint8_t> data;
  sf_count_t pos = 0;
};

sf_count_t writerLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryWriter*>(user)->data.size()); }

sf_count_t writerSeek(sf_count_t offset, int whence, void* user) {
  auto* w = static_cast<MemoryWriter*>(user);
  auto size = static_cast<sf_count_t>(w->data.size());
  sf_count_t base = whence == SEEK_CUR ? w->pos : whence == SEEK_END ? size : 0;
  w->pos = std::max<sf_count_t>(0, base + offset);
  return w->pos;
}

sf_count_t writerRead(void* out, sf_count_t count, void* user) {
  auto* w = static_cast<MemoryWriter*>(user);
  auto size = static_cast<sf_count_t>(w->data.size());
  if (count <= 0 || w->pos >= size) return 0;
  sf_count_t n = std::min(count, size - w->pos);
  std::memcpy(out, w->data.data() + w->pos, static_cast<std::size_t>(n));
  w->pos += n;
  return n;
}

sf_count_t writerWrite(const void* in, sf_count_t count, void* user) {
  auto* w = static_cast<MemoryWriter*>(user);
  if (count <= 0) return 0;
  auto end = static_cast<std::size_t>(w->pos + count);
  if (end > w->data.size()) w->data.resize(end);
  std::memcpy(w->data.data() + w->pos, in, static_cast<std::size_t>(count));
  w->pos += count;
  return count;
}

sf_count_t writerTell(void* user) { return static_cast<MemoryWriter*>(user)->pos; }

std::string describe(std::string_view name) { return name.empty() ? std::string("<memory>") : std::string(name); }

// Where the reason of a failed decode goes: the trace log, or the caller's text.
thread_local std::string* t_decodeWhy = nullptr;

SoundBuffer::Ptr failDecode(std::string_view name, std::string_view reason) {
  if (t_decodeWhy) *t_decodeWhy = std::string(reason);
  else Trace::warning("Sound could not be decoded (" + describe(name) + "): " + std::string(reason));
  return SoundBuffer::silent();
}

bool validShape(std::size_t samples, int channels, int sampleRate, const char* what) {
  if (!supportedShape(channels, sampleRate) || samples % static_cast<std::size_t>(channels) != 0) {
    Trace::warning(std::string("Sound buffer not made from ") + what + ": " + std::to_string(samples) +
                   " samples, " + std::to_string(channels) + " channels, " + std::to_string(sampleRate) + " Hz");
    return false;
  }
  return true;
}

// The inverse of libsndfile's 16-bit to float scaling (1 / 32768), so 16-bit data reads back
// exactly; NaN becomes silence and the range is clipped, never wrapped.
std::int16_t toInt16(float v) {
  if (!(v == v)) return 0;
  // Rounded half away from zero, as std::lround does but without its call: the product, and the
  // half added to it, are exact in a double for every float in range.
  const double x = static_cast<double>(std::clamp(v, -1.0f, 1.0f)) * 32768.0;
  const long s = static_cast<long>(x < 0 ? x - 0.5 : x + 0.5);
  return static_cast<std::int16_t>(std::clamp<long>(s, -32768, 32767));
}

}  // namespace

SoundBuffer::SoundBuffer(Token, SampleFormat format, int channels, int sampleRate, std::vector<std::int16_t> i16,
                         std::vector<float> f32)
    : format_(format),
      channels_(channels),
      sampleRate_(sampleRate),
      frames_(0),
      int16_(std::move(i16)),
      float_(std::move(f32)),
      id_(g_nextBufferId.fetch_add(1)) {
  std::size_t samples = format_ == SampleFormat::Int16 ? int16_.size() : float_.size();
  if (channels_ > 0) frames_ = static_cast<std::int64_t>(samples / static_cast<std::size_t>(channels_));
}

float SoundBuffer::sample(std::int64_t frame, int channel) const {
  complete();
  if (frame < 0 || frame >= frames_ || channel < 0 || channel >= channels_) return 0.0f;
  std::size_t i = static_cast<std::size_t>(frame) * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channel);
  if (format_ == SampleFormat::Int16) return static_cast<float>(int16_[i]) / 32768.0f;
  return float_[i];
}

SoundBuffer::Ptr SoundBuffer::silent() {
  static const Ptr empty = std::make_shared<const SoundBuffer>(Token{}, SampleFormat::Int16, 1, 44100,
                                                               std::vector<std::int16_t>{}, std::vector<float>{});
  return empty;
}

SoundBuffer::Ptr SoundBuffer::fromSamples(std::vector<float> interleaved, int channels, int sampleRate) {
  if (!validShape(interleaved.size(), channels, sampleRate, "float samples")) return silent();
  return std::make_shared<const SoundBuffer>(Token{}, SampleFormat::Float32, channels, sampleRate,
                                             std::vector<std::int16_t>{}, std::move(interleaved));
}

SoundBuffer::Ptr SoundBuffer::fromSamples(std::vector<std::int16_t> interleaved, int channels, int sampleRate) {
  if (!validShape(interleaved.size(), channels, sampleRate, "16-bit samples")) return silent();
  return std::make_shared<const SoundBuffer>(Token{}, SampleFormat::Int16, channels, sampleRate,
                                             std::move(interleaved), std::vector<float>{});
}

SoundBuffer::Ptr SoundBuffer::tone(double frequencyHz, double durationMs, int sampleRate, double amplitude,
                                   int channels) {
  if (!(durationMs > 0) || !supportedShape(channels, sampleRate) || !std::isfinite(frequencyHz) ||
      !std::isfinite(amplitude)) {
    Trace::warning("Sound tone not made: " + std::to_string(frequencyHz) + " Hz, " + std::to_string(durationMs) +
                   " ms");
    return silent();
  }
  double framesD = std::round(durationMs * sampleRate / 1000.0);
  if (framesD * channels > static_cast<double>(kMaxDecodedSamples)) framesD = std::floor(static_cast<double>(kMaxDecodedSamples) / channels);
  auto frames = static_cast<std::int64_t>(framesD);
  amplitude = std::clamp(amplitude, 0.0, 1.0);
  // Ramps of 5 ms (at most a quarter of the tone) keep the ends free of clicks.
  std::int64_t ramp = std::min<std::int64_t>(sampleRate / 200, frames / 4);
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames * channels));
  for (std::int64_t i = 0; i < frames; ++i) {
    double env = 1.0;
    if (ramp > 0 && i < ramp) env = static_cast<double>(i) / ramp;
    if (ramp > 0 && frames - 1 - i < ramp) env = std::min(env, static_cast<double>(frames - 1 - i) / ramp);
    double v = amplitude * env * std::sin(2.0 * std::numbers::pi * frequencyHz * static_cast<double>(i) / sampleRate);
    auto s = toInt16(static_cast<float>(v));
    for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(i * channels + c)] = s;
  }
  return fromSamples(std::move(out), channels, sampleRate);
}

SoundBuffer::Ptr SoundBuffer::decodeOrExplain(const void* data, std::size_t size, std::string& why) {
  struct Scope {
    std::string* saved = t_decodeWhy;
    explicit Scope(std::string& w) { t_decodeWhy = &w; }
    ~Scope() { t_decodeWhy = saved; }
  } scope(why);
  auto buf = decode(data, size);
  return buf && !buf->empty() ? buf : nullptr;
}

SoundBuffer::Ptr SoundBuffer::decode(const void* data, std::size_t size, std::string_view name) {
  return decode(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size), name);
}

namespace {

// The containers of the library format, told by their first bytes, so that no other decoder of
// the sound library ever sees the data.
bool knownContainer(std::span<const std::uint8_t> b) {
  auto starts = [&](std::size_t at, std::string_view magic) {
    return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
  };
  return (starts(0, "RIFF") && starts(8, "WAVE")) || starts(0, "OggS") || starts(0, "fLaC");
}

// Ogg Vorbis, WAV and FLAC as the decoder reports them (WAV holding MPEG audio is not WAV here).
bool knownFormat(int format) {
  const int major = format & SF_FORMAT_TYPEMASK, sub = format & SF_FORMAT_SUBMASK;
  if (major == SF_FORMAT_OGG) return sub == SF_FORMAT_VORBIS;
  if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX)
    return sub != SF_FORMAT_MPEG_LAYER_I && sub != SF_FORMAT_MPEG_LAYER_II && sub != SF_FORMAT_MPEG_LAYER_III;
  return major == SF_FORMAT_FLAC;
}

// What the pages of an Ogg Vorbis stream tell without decoding it: channels and rate from the
// identification header on the first page, and the length from the granule position of the
// page that ends the file. Opening the stream with the decoder sets up its codebooks, which costs
// far more than a whole short sound; a long one known this way opens when its samples are needed.
struct OggShape {
  int channels = 0;
  int sampleRate = 0;
  std::int64_t frames = 0;
};

std::uint32_t readLe32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The page checksum: CRC-32 with polynomial 0x04C11DB7, most significant bit first, from zero,
// over the page with its checksum field read as zero.
std::uint32_t oggPageCrc(const std::uint8_t* page, std::size_t size) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

// The size of the whole, checked page at `at`, or 0.
std::size_t oggPageAt(std::span<const std::uint8_t> b, std::size_t at) {
  constexpr std::size_t kHeader = 27;
  if (at + kHeader > b.size() || std::memcmp(b.data() + at, "OggS", 4) != 0 || b[at + 4] != 0) return 0;
  const std::size_t segments = b[at + 26];
  if (at + kHeader + segments > b.size()) return 0;
  std::size_t size = kHeader + segments;
  for (std::size_t i = 0; i < segments; ++i) size += b[at + kHeader + i];
  if (at + size > b.size() || oggPageCrc(b.data() + at, size) != readLe32(b.data() + at + 22)) return 0;
  return size;
}

std::optional<OggShape> oggVorbisShape(std::span<const std::uint8_t> b) {
  // The first page begins the stream and holds the identification header whole.
  const std::size_t first = oggPageAt(b, 0);
  if (first == 0 || !(b[5] & 0x02)) return std::nullopt;
  const std::size_t body = 27 + b[26];
  if (b[26] == 0 || b[27] < 16 || body + 16 > first) return std::nullopt;
  const std::uint8_t* id = b.data() + body;
  if (id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0 || readLe32(id + 7) != 0) return std::nullopt;
  OggShape shape;
  shape.channels = id[11];
  shape.sampleRate = static_cast<int>(std::min<std::uint32_t>(readLe32(id + 12), 0x7FFFFFFF));
  const std::uint32_t serial = readLe32(b.data() + 14);
  // The last page ends the file exactly; no page is longer than 65,307 bytes.
  constexpr std::size_t kLongestPage = 27 + 255 + 255 * 255;
  const std::size_t lowest = b.size() > kLongestPage ? b.size() - kLongestPage : 0;
  for (std::size_t at = b.size() >= 27 ? b.size() - 27 : 0;; --at) {
    if (b[at] == 'O' && oggPageAt(b, at) == b.size() - at) {
      if (at == 0 || readLe32(b.data() + at + 14) != serial) return std::nullopt;
      std::int64_t granule = 0;
      for (int i = 7; i >= 0; --i) granule = granule << 8 | b[at + 6 + static_cast<std::size_t>(i)];
      if (granule <= 0) return std::nullopt;
      shape.frames = granule;
      return shape;
    }
    if (at == lowest) return std::nullopt;
  }
}

}  // namespace

// The decoder of a buffer decoded on demand: its own copy of the file's bytes and the open file.
struct SoundBuffer::Stream {
  std::vector<std::uint8_t> bytes;
  MemoryReader reader{nullptr, 0};
  SNDFILE* file = nullptr;
  std::string name;
  ~Stream() {
    if (file) sf_close(file);
  }
};

SoundBuffer::~SoundBuffer() = default;

namespace {

constexpr sf_count_t kDecodeChunk = 4096;

// Reads up to `maxFrames` more frames from `file` onto `samples` (16 bits, interleaved), in
// chunks. Read as normalised floats (every format decodes to [-1, 1] that way, where 16-bit reads
// of float sources would be scaled by the file's peak) and kept as 16 bits. Returns the frames read.
std::int64_t readFrames(SNDFILE* file, int channels, std::int64_t maxFrames, std::vector<std::int16_t>& samples) {
  std::vector<float> chunk(static_cast<std::size_t>(kDecodeChunk * channels));
  std::int64_t frames = 0;
  while (frames < maxFrames) {
    sf_count_t want = std::min<sf_count_t>(kDecodeChunk, maxFrames - frames);
    sf_count_t got = sf_readf_float(file, chunk.data(), want);
    if (got <= 0) break;
    const std::size_t at = samples.size(), n = static_cast<std::size_t>(got * channels);
    samples.resize(at + n);
    std::int16_t* out = samples.data() + at;
    for (std::size_t i = 0; i < n; ++i) out[i] = toInt16(chunk[i]);
    frames += got;
  }
  return frames;
}

}  // namespace

std::size_t SoundBuffer::byteSize() const {
  std::lock_guard lock(decodeMutex_);
  return int16_.size() * sizeof(std::int16_t) + float_.size() * sizeof(float);
}

void SoundBuffer::decodeRest() const {
  std::lock_guard lock(decodeMutex_);
  if (!stream_) return;
  if (!stream_->file) {
    // Known from its pages so far: opened now.
    SF_VIRTUAL_IO io{readerLength, readerSeek, readerRead, readerWrite, readerTell};
    SF_INFO info{};
    stream_->file = sf_open_virtual(&io, SFM_READ, &info, &stream_->reader);
    std::string why;
    if (!stream_->file) why = sf_strerror(nullptr);
    else if (!knownFormat(info.format)) why = "not Ogg Vorbis, WAV or FLAC";
    else if (info.channels != channels_ || info.samplerate != sampleRate_)
      why = "its pages give another shape than its decoder";
    if (!why.empty()) {
      // The length stays, as for a stream that ends early: the sound is silent.
      Trace::warning("Sound could not be decoded (" + describe(stream_->name) + "): " + why + "; it is silent");
      int16_.assign(static_cast<std::size_t>(frames_ * channels_), 0);
      stream_.reset();
      pending_.store(false, std::memory_order_release);
      return;
    }
  }
  const std::int64_t have = static_cast<std::int64_t>(int16_.size()) / channels_;
  int16_.reserve(static_cast<std::size_t>(frames_ * channels_));
  const std::int64_t got = have + readFrames(stream_->file, channels_, frames_ - have, int16_);
  if (got < frames_) {
    // The header promised more than the stream holds: the rest is silence, the length stays.
    Trace::warning("Sound ends early at frame " + std::to_string(got) + " of " + std::to_string(frames_) + " (" +
                   describe(stream_->name) + "): the rest is silent");
    int16_.resize(static_cast<std::size_t>(frames_ * channels_), 0);
  }
  stream_.reset();
  pending_.store(false, std::memory_order_release);
}

SoundBuffer::Ptr SoundBuffer::onDemand(std::span<const std::uint8_t> bytes, std::string_view name, int channels,
                                       int sampleRate, std::int64_t frames, std::vector<std::int16_t> first,
                                       std::unique_ptr<Stream> open) {
  auto stream = open ? std::move(open) : std::make_unique<Stream>();
  stream->name = std::string(name);
  stream->bytes.assign(bytes.begin(), bytes.end());
  stream->reader = MemoryReader{stream->bytes.data(), static_cast<sf_count_t>(stream->bytes.size()), stream->reader.pos};
  auto buf = std::make_shared<SoundBuffer>(Token{}, SampleFormat::Int16, channels, sampleRate, std::move(first),
                                           std::vector<float>{});
  buf->frames_ = frames;
  buf->stream_ = std::move(stream);
  buf->pending_.store(true, std::memory_order_release);
  return buf;
}

SoundBuffer::Ptr SoundBuffer::decode(std::span<const std::uint8_t> bytes, std::string_view name) {
  if (bytes.empty()) return failDecode(name, "no data");
  if (!knownContainer(bytes)) return failDecode(name, "not Ogg Vorbis, WAV or FLAC");
  // A long Ogg Vorbis stream whose pages give its shape is opened only when its samples are needed.
  if (bytes[0] == 'O') {
    if (auto shape = oggVorbisShape(bytes)) {
      if (supportedShape(shape->channels, shape->sampleRate) && shape->frames > kDecodeChunk &&
          shape->frames <= kMaxDecodedSamples / shape->channels)
        return onDemand(bytes, name, shape->channels, shape->sampleRate, shape->frames, {}, nullptr);
    }
  }
  // Read from the caller's bytes; a buffer kept for decoding on demand takes its own copy below.
  auto stream = std::make_unique<Stream>();
  stream->reader = MemoryReader{bytes.data(), static_cast<sf_count_t>(bytes.size())};
  SF_VIRTUAL_IO io{readerLength, readerSeek, readerRead, readerWrite, readerTell};
  SF_INFO info{};
  stream->file = sf_open_virtual(&io, SFM_READ, &info, &stream->reader);
  if (!stream->file) return failDecode(name, sf_strerror(nullptr));
  if (!knownFormat(info.format)) return failDecode(name, "not Ogg Vorbis, WAV or FLAC");

  if (!supportedShape(info.channels, info.samplerate))
    return failDecode(name, "unsupported shape: " + std::to_string(info.channels) + " channels, " +
                                std::to_string(info.samplerate) + " Hz");

  const std::int64_t channels = info.channels;
  const std::int64_t maxFrames = kMaxDecodedSamples / channels;
  std::vector<std::int16_t> samples;
  // The first chunk always: a stream without a single frame is no sound.
  std::int64_t frames = readFrames(stream->file, info.channels, std::min<std::int64_t>(kDecodeChunk, maxFrames), samples);
  if (frames == 0) return failDecode(name, "no audio frames");

  // A header that knows its length, within the decode limit and beyond the first chunk: the
  // rest waits until a sample is asked for.
  if (frames == kDecodeChunk && info.frames > frames && info.frames <= maxFrames && info.frames != SF_COUNT_MAX)
    return onDemand(bytes, name, info.channels, info.samplerate, info.frames, std::move(samples), std::move(stream));

  // Otherwise decoded in full now. Reserve from the header only within reason: the header may lie.
  if (info.frames > frames)
    samples.reserve(static_cast<std::size_t>(std::min<std::int64_t>(info.frames, std::min<std::int64_t>(maxFrames, 1 << 22)) * channels));
  frames += readFrames(stream->file, info.channels, maxFrames - frames, samples);
  bool cut = false;
  if (frames >= maxFrames) {
    float probe[kMaxChannels];
    cut = sf_readf_float(stream->file, probe, 1) > 0;
  }
  if (cut) Trace::warning("Sound cut to " + std::to_string(frames) + " frames (" + describe(name) + ")");
  samples.shrink_to_fit();
  return fromSamples(std::move(samples), info.channels, info.samplerate);
}

std::vector<std::uint8_t> encodeSound(const SoundBuffer& buffer, SoundFileFormat format, double quality) {
  const char* kind = format == SoundFileFormat::Wav ? "WAV" : format == SoundFileFormat::Ogg ? "Ogg" : "FLAC";
  if (buffer.empty()) {
    Trace::warning(std::string("Sound not encoded as ") + kind + ": the buffer is empty");
    return {};
  }
  SF_INFO info{};
  info.channels = buffer.channels();
  info.samplerate = buffer.sampleRate();
  switch (format) {
    case SoundFileFormat::Wav: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case SoundFileFormat::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case SoundFileFormat::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
  }
  if (!sf_format_check(&info)) {
    Trace::warning(std::string("Sound not encoded as ") + kind + ": format not supported for " +
                   std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) + " Hz");
    return {};
  }
  MemoryWriter writer;
  SF_VIRTUAL_IO io{writerLength, writerSeek, writerRead, writerWrite, writerTell};
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &writer);
  if (!file) {
    Trace::warning(std::string("Sound not encoded as ") + kind + ": " + sf_strerror(nullptr));
    return {};
  }
  if (format == SoundFileFormat::Ogg) {
    double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 0.4;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &q, sizeof q);
  }
  sf_count_t written = 0;
  if (buffer.format() == SampleFormat::Int16) {
    written = sf_writef_short(file, buffer.int16Samples().data(), buffer.frames());
  } else {
    // Generated samples may stray outside [-1, 1] or hold NaN; the encoders want neither.
    std::vector<float> clean(buffer.floatSamples());
    for (float& v : clean) v = (v == v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    written = sf_writef_float(file, clean.data(), buffer.frames());
  }
  int err = sf_error(file);
  std::string errText = err ? sf_strerror(file) : "";
  int closeErr = sf_close(file);
  if (!err && closeErr) {
    err = closeErr;
    errText = sf_error_number(closeErr);
  }
  if (written != buffer.frames() || err) {
    Trace::warning(std::string("Sound not encoded as ") + kind + ": " + (errText.empty() ? "short write" : errText));
    return {};
  }
  return std::move(writer.data);
}

}  // namespace vintrel::platform
