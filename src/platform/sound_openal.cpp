// The OpenAL Soft sound back end, and the choice between it and the virtual one.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "platform/sound.h"
#include "platform/trace.h"

namespace vintrel::platform {

namespace {

// Plays sound buffers through OpenAL sources, and picks between this back end and the virtual one.
// play() uploads the samples once per buffer, takes a source from a pool, sets it up for one pass,
// an endless loop or a counted queue, and lists the channel as active. poll() has to be called
// regularly: it tops up queues, notices sources that have stopped, returns them to the pool and
// then tells listeners. The back end owns the shared Core, while channels hold it weakly, so a
// channel can outlive the device and then answers from its stored values.
class ALChannel;

// Two seconds of sound (at least two copies) stay queued for a sound with a fixed number of passes.
int queueAhead(double lengthMs) {
  // The extra copy makes up for the one at the front, which may be partly played. A 300 ms sound
  // gives ceil(6.67) + 1 = 8 copies; a 10 ms sound would give 201 and is capped at 64. A zero
  // length takes the fallback of 2 and avoids the division.
  double copies = lengthMs > 0 ? std::ceil(2000.0 / lengthMs) + 1 : 2;
  return static_cast<int>(std::clamp(copies, 2.0, 64.0));
}

std::string alErrorText(ALenum err) {
  const ALchar* s = alGetString(err);
  return s ? std::string(s) : "error " + std::to_string(err);
}

}  // namespace

// Device state shared by the back end and its channels. The active list holds channels strongly
// and they point back weakly, so there is no ownership cycle.
struct OpenALSoundBackend::Core {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string name;
  std::size_t maxSources = kDefaultMaxSources;
  std::vector<ALuint> sources;      // every source made
  std::vector<ALuint> freeSources;  // those not in use
  struct Upload {
    // Weak, so that the cache does not keep sample data alive; purgeUploads deletes the OpenAL
    // buffer once this expires.
    std::weak_ptr<const SoundBuffer> buffer;
    ALuint al = 0;
  };
  std::unordered_map<std::uint64_t, Upload> uploads;
  std::vector<std::shared_ptr<ALChannel>> active;
  bool paused = false;
  double master = 1.0;

  ~Core();
  // OpenAL calls act on whichever context is current, so entry points call this before touching a
  // source, buffer or listener.
  void makeCurrent() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }
  bool acquireSource(ALuint& out);
  void releaseSource(ALuint source);
  ALuint upload(const SoundBuffer::Ptr& buffer);
  void purgeUploads();
  void remove(const ALChannel* ch);
};

namespace {

// Once and Endless attach a single buffer and let AL_LOOPING decide whether it repeats. AL_LOOPING
// cannot count, so a fixed number of passes above one is queued as that many copies of the buffer.
enum class Mode { Once, Endless, Queued };

class ALChannel : public SoundChannel {
 public:
  ALChannel(std::weak_ptr<OpenALSoundBackend::Core> core, SoundBuffer::Ptr buffer, double offsetMs, double gain,
            int loops, bool started)
      : SoundChannel(std::move(buffer), offsetMs, gain, loops, started), core_(std::move(core)) {
    // The base constructor has already clamped the offset to the sound's length, so position()
    // reports a valid start while there is no source to ask.
    frozen_ = offsetMs_;
  }

  // Back-end side: set up by OpenALSoundBackend::play.
  Mode mode = Mode::Once;
  bool hasSource = false;
  ALuint source = 0;
  ALuint alBuffer = 0;
  int toQueue = 0;          // passes not yet queued (Queued mode)
  bool endPending = false;  // ends on the next poll without playing (started at its very end)

  // The value is stored even without a source or a live Core, so gain() stays right and play() can
  // apply it later.
  void setGain(double gain) override {
    gain_ = sanitizeGain(gain);
    if (!hasSource) return;
    if (auto core = core_.lock()) {
      core->makeCurrent();
      alSourcef(source, AL_GAIN, static_cast<ALfloat>(gain_));
    }
  }

  // Asks the source while it is held and the state is Playing; otherwise returns the frozen value.
  // With 44100 frames at 44100 Hz, a queue offset of 50000 wraps to frame 5900, about 133.8 ms.
  double position() const override {
    if (state_ != State::Playing || !hasSource) return frozen_;
    auto core = core_.lock();
    if (!core) return frozen_;
    core->makeCurrent();
    ALint st = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    // The source has not been played yet, for example because play() ran while the back end was
    // paused.
    if (st == AL_INITIAL) return offsetMs_;
    // A dry queue with passes still owed will go on from the start of the next pass, hence 0 and
    // not the full length.
    if (st == AL_STOPPED) return toQueue > 0 ? 0.0 : lengthMs();
    ALint sampleOffset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &sampleOffset);
    std::int64_t frames = buffer_->frames();
    if (frames <= 0 || sampleOffset < 0) return 0;
    // Every queued item is a copy of one buffer, so the offset into the queue wraps per pass.
    return static_cast<double>(sampleOffset % frames) * 1000.0 / buffer_->sampleRate();
  }

  void stop() override {
    // Finishing is accepted too: a listener can stop a channel that ended in the same poll but has
    // not been notified, and deliverEnd then stays silent.
    if (state_ != State::Playing && state_ != State::Finishing) return;
    // Must come before the state change and the release, since position() needs the Playing state
    // and the source still attached.
    frozen_ = position();
    state_ = State::Stopped;
    auto core = core_.lock();
    if (!core) return;
    releaseSource(*core);
    // This may drop the last reference to the channel, so no member may be used after it.
    core->remove(this);
  }

  // True when the sound has played out. Keeps the queue of a multi-pass sound topped up.
  bool checkEnded(OpenALSoundBackend::Core& core) {
    // Channels that never got a source count as ended at once, which lets poll() finish them like
    // any other.
    if (!started_ || endPending || !hasSource) return true;
    ALint st = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    if (mode == Mode::Queued) {
      // Noted before the refill, which can bring toQueue down to 0. Testing afterwards would take
      // a source that ran dry just before its last copies for one that had played out.
      bool owed = toQueue > 0;
      refillQueue();
      if (st == AL_STOPPED && owed) {
        // The queue ran dry between two polls: carry on with the passes still owed.
        if (!core.paused) alSourcePlay(source);
        return false;
      }
    }
    return st == AL_STOPPED;
  }

  // Called by poll(), which removes the channel from the active list and delivers the end event
  // later. A started sound freezes at its full length, an unstarted one at its start offset.
  void finish(OpenALSoundBackend::Core& core) {
    frozen_ = started_ ? lengthMs() : offsetMs_;
    releaseSource(core);
    state_ = State::Finishing;
  }

  // Stops without touching the active list, for the back end's destructor, which has already moved
  // that list away. The Stopped state means no end event follows.
  void halt(OpenALSoundBackend::Core& core) {
    frozen_ = position();
    releaseSource(core);
    state_ = State::Stopped;
  }

  // Swaps played copies for new ones up to the queueAhead limit. With 20 passes of a 300 ms sound,
  // the first call queues 8 and leaves 12; once 3 have played, 5 remain queued, 3 are added and 9
  // are left.
  void refillQueue() {
    ALint processed = 0, queued = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Once nothing is owed, played copies stay attached until the source is released, so the queue
    // is no longer altered.
    if (processed > 0 && toQueue > 0) {
      std::vector<ALuint> done(static_cast<std::size_t>(processed));
      alSourceUnqueueBuffers(source, processed, done.data());
    }
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    int room = queueAhead(lengthMs()) - queued;
    int n = std::min(room, toQueue);
    if (n > 0) {
      std::vector<ALuint> more(static_cast<std::size_t>(n), alBuffer);
      alSourceQueueBuffers(source, n, more.data());
      toQueue -= n;
    }
  }

  void notify() { deliverEnd(); }
  bool owesEnd() const { return awaitingEnd(); }

 private:
  void releaseSource(OpenALSoundBackend::Core& core) {
    if (!hasSource) return;
    core.makeCurrent();
    core.releaseSource(source);
    hasSource = false;
  }

  std::weak_ptr<OpenALSoundBackend::Core> core_;
  double frozen_ = 0;
};

}  // namespace

OpenALSoundBackend::Core::~Core() {
  // Without a context there is nothing to free. Otherwise the order matters: sources go before
  // buffers, because OpenAL refuses to delete a buffer still attached to a source, and the context
  // goes before its device.
  if (!context) return;
  makeCurrent();
  if (!sources.empty()) {
    for (ALuint s : sources) alSourceStop(s);
    alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
  }
  for (auto& [id, up] : uploads) alDeleteBuffers(1, &up.al);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  if (device) alcCloseDevice(device);
}

// Reuses a free source first and generates a new one when none is left. Returns false, leaving out
// untouched, when the limit is reached.
bool OpenALSoundBackend::Core::acquireSource(ALuint& out) {
  if (freeSources.empty()) {
    if (sources.size() >= maxSources) return false;
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
      // Lowering the limit makes later calls fail at once when the pool is empty, without asking
      // the device again.
      maxSources = sources.size();  // the device's own limit
      return false;
    }
    sources.push_back(s);
    freeSources.push_back(s);
  }
  out = freeSources.back();
  freeSources.pop_back();
  return true;
}

void OpenALSoundBackend::Core::releaseSource(ALuint source) {
  // Stopping comes first because OpenAL rejects a change of AL_BUFFER on a playing or paused
  // source.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, AL_NONE);  // also empties a queue
  alSourcei(source, AL_LOOPING, AL_FALSE);
  alGetError();
  freeSources.push_back(source);
}

// Returns the OpenAL buffer for these samples, converting and uploading them on first use. A
// failure returns AL_NONE and caches nothing, so the next play() tries again.
ALuint OpenALSoundBackend::Core::upload(const SoundBuffer::Ptr& buffer) {
  auto it = uploads.find(buffer->id());
  if (it != uploads.end()) return it->second.al;

  // OpenAL takes mono or stereo; 16-bit is supported everywhere. More channels fold into two.
  const int inChannels = buffer->channels();
  const int outChannels = inChannels == 1 ? 1 : 2;
  const std::int64_t frames = buffer->frames();
  // The byte size is passed as a 32-bit ALsizei. For stereo that allows at most 536870911 frames
  // of 4 bytes.
  if (frames * outChannels * 2 > INT_MAX) {
    Trace::warning("Sound not started: the buffer is too large for the audio device");
    return AL_NONE;
  }
  const std::int16_t* data = nullptr;
  std::vector<std::int16_t> converted;
  if (buffer->format() == SampleFormat::Int16 && inChannels <= 2) {
    data = buffer->int16Samples().data();
  } else {
    converted.resize(static_cast<std::size_t>(frames * outChannels));
    for (std::int64_t f = 0; f < frames; ++f) {
      for (int oc = 0; oc < outChannels; ++oc) {
        float sum = 0;
        int n = 0;
        // Even input channels are averaged into the left output and odd ones into the right: six
        // channels give 0, 2, 4 and 1, 3, 5. Averaging rather than summing keeps the level in
        // range.
        for (int c = oc; c < inChannels; c += outChannels) {
          sum += buffer->sample(f, c);
          ++n;
        }
        float v = n ? sum / static_cast<float>(n) : 0.0f;
        // NaN is the one value unequal to itself; it becomes silence, because clamp would let it
        // through to the integer conversion.
        if (!(v == v)) v = 0;
        v = std::clamp(v, -1.0f, 1.0f);
        converted[static_cast<std::size_t>(f * outChannels + oc)] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
      }
    }
    data = converted.data();
  }
  // The OpenAL error flag stays set until read, so an older error is cleared here to keep it from
  // being blamed on the next call.
  alGetError();
  ALuint al = AL_NONE;
  alGenBuffers(1, &al);
  ALenum err = alGetError();
  if (err != AL_NO_ERROR) {
    Trace::warning("Sound not started: no audio buffer (" + alErrorText(err) + ")");
    return AL_NONE;
  }
  alBufferData(al, outChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data,
               static_cast<ALsizei>(frames * outChannels * 2), buffer->sampleRate());
  err = alGetError();
  if (err != AL_NO_ERROR) {
    alDeleteBuffers(1, &al);
    Trace::warning("Sound not started: the audio device refused the buffer (" + alErrorText(err) + ")");
    return AL_NONE;
  }
  uploads[buffer->id()] = Upload{buffer, al};
  return al;
}

void OpenALSoundBackend::Core::purgeUploads() {
  // A buffer that nobody holds any more is not attached to any source: playing channels keep
  // their buffer alive.
  for (auto it = uploads.begin(); it != uploads.end();) {
    if (it->second.buffer.expired()) {
      alDeleteBuffers(1, &it->second.al);
      it = uploads.erase(it);
    } else {
      ++it;
    }
  }
}

void OpenALSoundBackend::Core::remove(const ALChannel* ch) {
  auto it = std::find_if(active.begin(), active.end(), [ch](const auto& p) { return p.get() == ch; });
  if (it != active.end()) active.erase(it);
}

// Returns null when the device or context cannot be made, which createSoundBackend takes as the
// cue to fall back.
std::unique_ptr<OpenALSoundBackend> OpenALSoundBackend::create(const std::string& deviceName, std::size_t maxSources) {
  const std::string shown = deviceName.empty() ? "the default device" : "\"" + deviceName + "\"";
  ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (!device) {
    Trace::info("OpenAL could not open " + shown);
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context) {
    alcCloseDevice(device);
    Trace::info("OpenAL could not make a context on " + shown);
    return nullptr;
  }
  auto core = std::make_shared<Core>();
  core->device = device;
  core->context = context;
  core->maxSources = std::max<std::size_t>(1, maxSources);
  const ALCchar* opened = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
  if (!opened) opened = alcGetString(device, ALC_DEVICE_SPECIFIER);
  core->name = opened ? opened : deviceName;
  core->makeCurrent();
  alListenerf(AL_GAIN, 1.0f);
  alGetError();
  return std::unique_ptr<OpenALSoundBackend>(new OpenALSoundBackend(std::move(core)));
}

OpenALSoundBackend::OpenALSoundBackend(std::shared_ptr<Core> core) : core_(std::move(core)) {}

OpenALSoundBackend::~OpenALSoundBackend() {
  core_->makeCurrent();
  // Emptying the list first leaves Core with no channels, even if a poll() further up the stack
  // still holds it.
  auto channels = std::move(core_->active);
  for (auto& ch : channels) ch->halt(*core_);
}

std::shared_ptr<SoundChannel> OpenALSoundBackend::play(const SoundBuffer::Ptr& buffer, double startOffsetMs,
                                                       double gain, int loops) {
  auto& core = *core_;
  core.makeCurrent();
  // Failures still yield a channel. It is listed as active but marked unstarted, so its end is
  // handled by a later poll(), after the caller has had the chance to subscribe.
  auto unstarted = [&] {
    auto ch = std::make_shared<ALChannel>(core_, buffer, startOffsetMs, gain, loops, false);
    core.active.push_back(ch);
    return ch;
  };
  if (!buffer || buffer->empty()) {
    Trace::debug("Sound not started: the buffer is empty");
    return unstarted();
  }
  ALuint al = core.upload(buffer);
  if (al == AL_NONE) return unstarted();

  auto ch = std::make_shared<ALChannel>(core_, buffer, startOffsetMs, gain, loops, true);
  int passes = loops;
  double offsetMs = ch->startOffsetMs();
  auto sampleOffset = static_cast<std::int64_t>(std::floor(offsetMs * buffer->sampleRate() / 1000.0));
  if (sampleOffset >= buffer->frames()) {
    // Started at its very end: the first pass is over before it begins.
    sampleOffset = 0;
    offsetMs = 0;
    // A 1000 ms sound started at 1000 ms with 3 loops plays two passes from the beginning; with 1
    // loop nothing is left and the next poll ends it. A negative count stays negative and loops
    // endlessly.
    if (passes > 0) --passes;
    if (passes == 0) {
      ch->endPending = true;
      core.active.push_back(ch);
      return ch;
    }
  }
  ALuint source = 0;
  if (!core.acquireSource(source)) {
    Trace::warning("Sound not started: all " + std::to_string(core.sources.size()) + " audio sources are busy");
    return unstarted();
  }
  ch->hasSource = true;
  ch->source = source;
  ch->alBuffer = al;
  alGetError();
  if (passes <= 0) {
    ch->mode = Mode::Endless;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(al));
    alSourcei(source, AL_LOOPING, AL_TRUE);
  } else if (passes == 1) {
    ch->mode = Mode::Once;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(al));
    alSourcei(source, AL_LOOPING, AL_FALSE);
  } else {
    ch->mode = Mode::Queued;
    // Looping would repeat the whole queue and its copies would never count as processed, so it
    // has to be off here.
    alSourcei(source, AL_LOOPING, AL_FALSE);
    ch->toQueue = passes;
    ch->refillQueue();
  }
  alSourcef(source, AL_GAIN, static_cast<ALfloat>(ch->gain()));
  if (sampleOffset > 0) alSourcef(source, AL_SEC_OFFSET, static_cast<ALfloat>(offsetMs / 1000.0));
  if (!core.paused) alSourcePlay(source);
  ALenum err = alGetError();
  if (err != AL_NO_ERROR) {
    Trace::warning("Sound not started: the audio device refused it (" + alErrorText(err) + ")");
    // The failed channel is dropped, so its source goes back to the pool here and the caller gets
    // a fresh unstarted channel.
    core.releaseSource(source);
    return unstarted();
  }
  core.active.push_back(ch);
  return ch;
}

void OpenALSoundBackend::poll() {
  auto core = core_;  // a listener may destroy the back end
  core->makeCurrent();
  // A copy, so the loop does not depend on the active list staying unchanged.
  auto snapshot = core->active;
  std::vector<std::shared_ptr<ALChannel>> finished;
  for (auto& ch : snapshot) {
    if (ch->owesEnd() && ch->checkEnded(*core)) {
      ch->finish(*core);
      finished.push_back(ch);
    }
  }
  for (auto& ch : finished) core->remove(ch.get());
  snapshot.clear();
  // Channels that ended in this poll are still held by finished, so their buffers can be purged at
  // the next poll at the earliest.
  core->purgeUploads();
  // Listeners run last, when lists and sources are settled, because they may play, stop or destroy
  // the back end.
  for (auto& ch : finished) ch->notify();
}

void OpenALSoundBackend::stopAll() {
  // stop() removes each channel from the active list, so the loop needs its own copy.
  auto channels = core_->active;
  for (auto& ch : channels) ch->stop();
}

void OpenALSoundBackend::pauseAll() {
  if (core_->paused) return;
  // The flag also keeps play() and checkEnded() from starting sources during the pause.
  core_->paused = true;
  core_->makeCurrent();
  for (auto& ch : core_->active) {
    if (!ch->hasSource) continue;
    ALint st = AL_STOPPED;
    alGetSourcei(ch->source, AL_SOURCE_STATE, &st);
    if (st == AL_PLAYING) alSourcePause(ch->source);
  }
}

void OpenALSoundBackend::resumeAll() {
  if (!core_->paused) return;
  core_->paused = false;
  core_->makeCurrent();
  for (auto& ch : core_->active) {
    if (!ch->hasSource) continue;
    ALint st = AL_STOPPED;
    alGetSourcei(ch->source, AL_SOURCE_STATE, &st);
    // AL_INITIAL covers a new source that play() set up during the pause without starting it.
    if (st == AL_PAUSED || st == AL_INITIAL) alSourcePlay(ch->source);
  }
}

bool OpenALSoundBackend::paused() const { return core_->paused; }

void OpenALSoundBackend::setMasterGain(double gain) {
  core_->master = SoundChannel::sanitizeGain(gain);
  core_->makeCurrent();
  // The listener gain scales every source in the context, so channel gains stay as they are.
  alListenerf(AL_GAIN, static_cast<ALfloat>(core_->master));
}

double OpenALSoundBackend::masterGain() const { return core_->master; }
std::size_t OpenALSoundBackend::activeChannelCount() const { return core_->active.size(); }
std::size_t OpenALSoundBackend::uploadedBufferCount() const { return core_->uploads.size(); }
std::string OpenALSoundBackend::deviceName() const { return core_->name; }

std::unique_ptr<SoundBackend> createSoundBackend(bool headless, Clock& clock, const std::string& deviceName) {
  if (!headless) {
    if (auto openal = OpenALSoundBackend::create(deviceName)) return openal;
    Trace::info("No audio device: sound runs on the virtual back end");
  }
  return std::make_unique<VirtualSoundBackend>(clock);
}

}  // namespace vintrel::platform
