// The OpenAL back end on OpenAL Soft's "No Output" device, so that the real path runs on machines
// without a sound card (CI) and tests stay silent on machines with one. Where even that device is
// missing, these tests skip. Nothing here waits for real time: what needs the mixer to advance
// (natural ends) is covered on the virtual back end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sound.h"
#include "platform/trace.h"
#include "sound_fixtures.h"

using namespace vintrel::platform;
using vintrel::test::silentWavBuffer;

namespace {

// Runs before any OpenAL call in this program; an explicit setting from outside wins.
const bool g_nullDriver = [] {
  setenv("ALSOFT_DRIVERS", "null", 0);
  return true;
}();

std::unique_ptr<OpenALSoundBackend> openNull(std::size_t maxSources = OpenALSoundBackend::kDefaultMaxSources) {
  return OpenALSoundBackend::create("", maxSources);
}

#define REQUIRE_OPENAL(be)                                          \
  if (!(be)) GTEST_SKIP() << "no OpenAL output device on this machine"

}  // namespace

TEST(OpenALSound, OneBufferUploadedOnceForOverlappingPlays) {
  auto be = openNull();
  REQUIRE_OPENAL(be);
  EXPECT_STREQ(be->name(), "openal");
  auto buf = silentWavBuffer(16000, 8000);  // 2 s
  auto a = be->play(buf, 0, 0.5);
  auto b = be->play(buf, 1000, 1.0);
  ASSERT_TRUE(a->started());
  ASSERT_TRUE(b->started());
  EXPECT_EQ(be->uploadedBufferCount(), 1u);
  EXPECT_EQ(be->activeChannelCount(), 2u);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_GE(b->position(), 999.0);
  EXPECT_LT(b->position(), 2000.0);
  a->setGain(0.25);
  EXPECT_DOUBLE_EQ(a->gain(), 0.25);

  int ends = 0;
  auto subA = a->onEnd([&] { ++ends; });
  double at = a->position();
  a->stop();
  EXPECT_TRUE(a->stopped());
  EXPECT_GE(a->position(), at);  // frozen where it stopped
  be->poll();
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(b->isPlaying());
  EXPECT_EQ(be->activeChannelCount(), 1u);

  // Once nobody holds the buffer, the upload goes at the next poll.
  be->stopAll();
  a.reset();
  b.reset();
  buf.reset();
  be->poll();
  EXPECT_EQ(be->uploadedBufferCount(), 0u);
}

TEST(OpenALSound, PausedBackendHoldsPlayheadsAtTheirOffsets) {
  auto be = openNull();
  REQUIRE_OPENAL(be);
  auto buf = silentWavBuffer(16000, 8000);
  be->pauseAll();
  EXPECT_TRUE(be->paused());
  struct Case {
    double offset;
    int loops;
  };
  for (Case c : {Case{400, 1}, Case{400, 0}, Case{400, 3}}) {
    SCOPED_TRACE(c.loops);
    auto ch = be->play(buf, c.offset, 1.0, c.loops);
    ASSERT_TRUE(ch->started());
    EXPECT_DOUBLE_EQ(ch->position(), 400);
    be->poll();
    EXPECT_TRUE(ch->isPlaying());
  }
  be->resumeAll();
  EXPECT_FALSE(be->paused());
  be->poll();
  EXPECT_EQ(be->activeChannelCount(), 3u);
  be->setMasterGain(0.5);
  EXPECT_EQ(be->masterGain(), 0.5);
}

TEST(OpenALSound, SoundsThatCannotStartEndOnNextPoll) {
  auto be = openNull(2);
  REQUIRE_OPENAL(be);
  auto buf = silentWavBuffer(16000, 8000);
  TraceCapture capture;
  auto a = be->play(buf);
  auto b = be->play(buf);
  auto busy = be->play(buf);
  auto empty = be->play(SoundBuffer::silent());
  auto atEnd = be->play(buf, 2000);  // started at its very end: ends without playing
  EXPECT_TRUE(a->started());
  EXPECT_FALSE(busy->started());
  EXPECT_FALSE(empty->started());
  EXPECT_TRUE(atEnd->started());
  EXPECT_TRUE(capture.contains("Sound not started: all 2 audio sources are busy"));
  int ends = 0;
  std::vector<Subscription> subs;
  for (auto* ch : {&busy, &empty, &atEnd}) subs.push_back((*ch)->onEnd([&] { ++ends; }));
  EXPECT_EQ(ends, 0);
  be->poll();
  EXPECT_EQ(ends, 3);
  EXPECT_DOUBLE_EQ(atEnd->position(), 2000);
  // A freed source is reused.
  a->stop();
  EXPECT_TRUE(be->play(buf)->started());
}

TEST(OpenALSound, ConvertsFloatAndMultichannelBuffers) {
  auto be = openNull();
  REQUIRE_OPENAL(be);
  std::vector<float> quad(4 * 800, 0.1f);
  auto buf = SoundBuffer::fromSamples(std::move(quad), 4, 8000);
  ASSERT_FALSE(buf->empty());
  auto ch = be->play(buf);
  EXPECT_TRUE(ch->started());
  EXPECT_EQ(be->uploadedBufferCount(), 1u);
}

TEST(OpenALSound, ChannelsOutliveTheirBackend) {
  auto be = openNull();
  REQUIRE_OPENAL(be);
  auto buf = silentWavBuffer(16000, 8000);
  be->pauseAll();
  auto ch = be->play(buf, 500);
  be.reset();
  EXPECT_TRUE(ch->stopped());
  EXPECT_DOUBLE_EQ(ch->position(), 500);
  ch->setGain(0.5);
  ch->stop();
}
