#pragma once
// Sound playback: decoded buffers, playing channels and the two back ends behind one interface.
//
// A SoundBuffer holds decoded PCM and is shared (one buffer plays on any number of channels at
// once). SoundBackend::play starts a buffer and returns its SoundChannel: a handle with a gain, a
// playhead in milliseconds and a stop. The end of a sound is never reported from an audio thread
// or from inside play(): the frame loop calls SoundBackend::poll() once per tick (in the "web
// replies and sound end notices" phase) and end notices are dispatched there, as the event
// SoundChannel::kCompleteEvent on the channel.
//
// Two back ends: OpenAL Soft when a window and an audio device exist, and a virtual back end
// whose playheads follow the platform Clock and the decoded length (headless runs and tests).
// createSoundBackend never fails: without an audio device it returns the virtual back end.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"

namespace vintrel::platform {

class Clock;

enum class SampleFormat { Int16, Float32 };
enum class SoundFileFormat { Wav, Ogg, Flac };

// Decoded PCM, interleaved. Immutable once made; shared through SoundBuffer::Ptr.
//
// A long decoded file keeps its decoder and decodes only its first chunk when made, its length
// taken from the file's header; a long Ogg Vorbis file whose pages give its shape decodes nothing
// and opens its decoder only then. The rest of the samples are decoded the first time any sample
// is asked for (on whichever thread asks; the decode is guarded). A stream found damaged there
// keeps its length and falls silent where the damage begins, with one warning trace line.
class SoundBuffer {
 public:
  using Ptr = std::shared_ptr<const SoundBuffer>;

  // Decodes Ogg Vorbis, WAV or FLAC bytes (anything libsndfile reads from memory). Bytes that do
  // not decode give an empty, silent buffer of length 0 and a warning trace line naming `name`.
  static Ptr decode(std::span<const std::uint8_t> bytes, std::string_view name = {});
  static Ptr decode(const void* data, std::size_t size, std::string_view name = {});
  // The same without a trace line: null, with the reason in `why`, when the bytes do not decode
  // (for callers that report the failure in their own words).
  static Ptr decodeOrExplain(const void* data, std::size_t size, std::string& why);

  // Buffers from generated samples (interleaved, `channels` per frame). Invalid arguments
  // (no channels, a rate outside 1..768000 Hz, a sample count that is not a whole number of
  // frames) give an empty buffer and a warning trace line.
  static Ptr fromSamples(std::vector<float> interleaved, int channels, int sampleRate);
  static Ptr fromSamples(std::vector<std::int16_t> interleaved, int channels, int sampleRate);
  // A sine tone with short fades at both ends (placeholder sounds for generated libraries).
  static Ptr tone(double frequencyHz, double durationMs, int sampleRate = 22050, double amplitude = 0.25,
                  int channels = 1);
  // The shared empty buffer (length 0, cannot be played).
  static Ptr silent();

  SampleFormat format() const { return format_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  std::int64_t frames() const { return frames_; }
  double lengthMs() const { return sampleRate_ > 0 ? static_cast<double>(frames_) * 1000.0 / sampleRate_ : 0.0; }
  bool empty() const { return frames_ == 0; }
  // The samples in the buffer's own format; the other vector is empty.
  const std::vector<std::int16_t>& int16Samples() const {
    complete();
    return int16_;
  }
  const std::vector<float>& floatSamples() const {
    complete();
    return float_;
  }
  // One sample as a float in [-1, 1]; 0 outside the buffer.
  float sample(std::int64_t frame, int channel) const;
  // Unique per buffer for the life of the process (back ends key their upload caches on it).
  std::uint64_t id() const { return id_; }
  // The samples held so far (a buffer still decoding on demand holds only its first chunk).
  std::size_t byteSize() const;
  // Every sample decoded (always true for buffers not decoded on demand).
  bool fullyDecoded() const { return !pending_.load(std::memory_order_acquire); }

  // The longest decode kept (in samples, all channels together); longer streams are cut with a
  // trace line so that a small compressed file cannot expand without bound.
  static constexpr std::int64_t kMaxDecodedSamples = std::int64_t{1} << 27;

  struct Token {
    explicit Token() = default;
  };
  SoundBuffer(Token, SampleFormat format, int channels, int sampleRate, std::vector<std::int16_t> i16,
              std::vector<float> f32);
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

 private:
  struct Stream;
  // Decodes the rest of a buffer made on demand; nothing for one already whole.
  void complete() const {
    if (pending_.load(std::memory_order_acquire)) decodeRest();
  }
  void decodeRest() const;
  // A buffer whose samples after `first` are decoded from its own copy of `bytes` when first
  // needed; `open` is the stream already opened on the caller's bytes, if any.
  static Ptr onDemand(std::span<const std::uint8_t> bytes, std::string_view name, int channels, int sampleRate,
                      std::int64_t frames, std::vector<std::int16_t> first, std::unique_ptr<Stream> open);

  SampleFormat format_;
  int channels_;
  int sampleRate_;
  std::int64_t frames_;
  mutable std::vector<std::int16_t> int16_;
  std::vector<float> float_;
  std::uint64_t id_;
  mutable std::mutex decodeMutex_;
  mutable std::unique_ptr<Stream> stream_;
  mutable std::atomic<bool> pending_{false};
};

// Encodes a buffer as file bytes: WAV (16-bit PCM), Ogg Vorbis (quality 0..1) or FLAC (16-bit).
// An empty buffer or an encoder failure gives no bytes and a warning trace line.
std::vector<std::uint8_t> encodeSound(const SoundBuffer& buffer, SoundFileFormat format, double quality = 0.4);

// One playing sound. Made only by SoundBackend::play. The back end keeps a channel alive until it
// ends or is stopped, so a caller may drop its handle and the sound still plays out.
class SoundChannel : public EventDispatcher {
 public:
  // Dispatched on the channel from SoundBackend::poll when the sound has played to its end (after
  // its last pass). Never for a channel that was stopped, and at most once.
  static constexpr const char* kCompleteEvent = "soundComplete";

  ~SoundChannel() override = default;

  // A plain multiplier (caller's volume times any subtree volume); NaN and negatives become 0,
  // values above kMaxGain are cut to it. The back end's master gain scales it again.
  virtual void setGain(double gain) = 0;
  double gain() const { return gain_; }
  // The playhead in milliseconds within the current pass: the start offset at first, the decoded
  // length once the sound has ended, and where it was when it was stopped.
  virtual double position() const = 0;
  // Silences the channel at once; no end notice follows. Stopping twice does nothing.
  virtual void stop() = 0;

  // From play() until the end is detected or the channel is stopped (a paused back end still
  // counts as playing). Never true for a sound that could not start.
  bool isPlaying() const { return state_ == State::Playing && started_; }
  // False for a sound that could not start (empty buffer, no free source); its end notice comes on
  // the next poll.
  bool started() const { return started_; }
  bool ended() const { return state_ == State::Ended; }
  bool stopped() const { return state_ == State::Stopped; }

  const SoundBuffer::Ptr& buffer() const { return buffer_; }
  double lengthMs() const { return buffer_ ? buffer_->lengthMs() : 0.0; }
  double startOffsetMs() const { return offsetMs_; }
  // Passes asked for; 0 or less plays without end.
  int loops() const { return loops_; }

  // Shorthand for a listener of kCompleteEvent that goes when the subscription goes.
  [[nodiscard]] Subscription onEnd(std::function<void()> fn);

  static constexpr double kMaxGain = 64.0;
  static double sanitizeGain(double gain);

 protected:
  enum class State { Playing, Finishing, Ended, Stopped };
  SoundChannel(SoundBuffer::Ptr buffer, double offsetMs, double gain, int loops, bool started);
  // Called by poll for a channel whose end was detected: sends the notice unless the channel was
  // stopped in the meantime (by a listener of another channel's end in the same poll).
  void deliverEnd();
  // Neither ended nor stopped: the back end still owes this channel its end.
  bool awaitingEnd() const { return state_ == State::Playing; }

  SoundBuffer::Ptr buffer_;
  double offsetMs_;  // clamped to 0..length
  double gain_;
  int loops_;
  bool started_;
  State state_ = State::Playing;
};

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  // "virtual" or "openal".
  virtual const char* name() const = 0;

  // Starts `buffer` at `startOffsetMs` (clamped to 0..length; the first pass starts there, every
  // later pass at 0) with `gain`, for `loops` passes (0 or less: without end). Always returns a
  // channel; one that cannot start reports started() false and its end on the next poll.
  virtual std::shared_ptr<SoundChannel> play(const SoundBuffer::Ptr& buffer, double startOffsetMs = 0,
                                             double gain = 1.0, int loops = 1) = 0;
  // Detects ended sounds and dispatches their end notices. Sounds started during a poll (by an
  // end listener) are looked at from the next poll on.
  virtual void poll() = 0;
  // Stops every channel; no end notices.
  virtual void stopAll() = 0;
  // Freezes every playhead (deactivation); sounds started while paused wait for resumeAll().
  virtual void pauseAll() = 0;
  virtual void resumeAll() = 0;
  virtual bool paused() const = 0;
  virtual void setMasterGain(double gain) = 0;
  virtual double masterGain() const = 0;
  // Channels playing or waiting for their end notice.
  virtual std::size_t activeChannelCount() const = 0;
};

// Playheads follow `clock` and the decoded length; ends are noticed at poll once the clock has
// reached them. `maxChannels` 0 means no limit; with a limit, a play beyond it cannot start.
class VirtualSoundBackend : public SoundBackend {
 public:
  explicit VirtualSoundBackend(Clock& clock, std::size_t maxChannels = 0);
  ~VirtualSoundBackend() override;
  const char* name() const override { return "virtual"; }
  std::shared_ptr<SoundChannel> play(const SoundBuffer::Ptr& buffer, double startOffsetMs = 0, double gain = 1.0,
                                     int loops = 1) override;
  void poll() override;
  void stopAll() override;
  void pauseAll() override;
  void resumeAll() override;
  bool paused() const override;
  void setMasterGain(double gain) override;
  double masterGain() const override;
  std::size_t activeChannelCount() const override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

// OpenAL Soft output: a pool of sources, each SoundBuffer uploaded once and cached while it lives.
class OpenALSoundBackend : public SoundBackend {
 public:
  // Opens the named device ("" for the default). Returns null, with a trace line, when no device
  // or context can be had.
  static std::unique_ptr<OpenALSoundBackend> create(const std::string& deviceName = {},
                                                    std::size_t maxSources = kDefaultMaxSources);
  ~OpenALSoundBackend() override;
  const char* name() const override { return "openal"; }
  std::shared_ptr<SoundChannel> play(const SoundBuffer::Ptr& buffer, double startOffsetMs = 0, double gain = 1.0,
                                     int loops = 1) override;
  void poll() override;
  void stopAll() override;
  void pauseAll() override;
  void resumeAll() override;
  bool paused() const override;
  void setMasterGain(double gain) override;
  double masterGain() const override;
  std::size_t activeChannelCount() const override;
  // Buffers currently uploaded to the device (one per live SoundBuffer that has been played).
  std::size_t uploadedBufferCount() const;
  std::string deviceName() const;

  static constexpr std::size_t kDefaultMaxSources = 64;
  struct Core;

 private:
  explicit OpenALSoundBackend(std::shared_ptr<Core> core);
  std::shared_ptr<Core> core_;
};

// Headless: the virtual back end. Otherwise OpenAL on `deviceName` ("" for the default device),
// falling back to the virtual back end with a trace line when no device can be opened.
std::unique_ptr<SoundBackend> createSoundBackend(bool headless, Clock& clock, const std::string& deviceName = {});

}  // namespace vintrel::platform
