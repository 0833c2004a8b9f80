/*
 * Drives the virtual sound back end with a hand-set clock, so that playheads, natural ends and end
 * notices can be checked exactly, with no device and no waiting. Moving the clock changes what
 * position() reports, but end notices go out in poll(), so the tests advance first and poll
 * second. The fixture supplies a clock, a back end and a one-second buffer. Tests that need a
 * channel limit, a back end destroyed midway or the factory build their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/trace.h"
#include "sound_fixtures.h"

using namespace vintrel::platform;
using vintrel::test::silentWavBuffer;

namespace {

// The clock is declared before the back end that takes it, so it is built first and destroyed
// last.
struct VirtualSound : ::testing::Test {
  ManualClock clock;
  VirtualSoundBackend backend{clock};
  // 1000 ms exactly.
  SoundBuffer::Ptr second = silentWavBuffer(8000, 8000);
};

// Counts the end notices of a channel.
struct EndCounter {
  int count = 0;
  Subscription sub;
  // The listener holds a pointer to this object, so a counter must stay where it was built. count
  // is declared before sub, so it is ready before the subscription is made.
  explicit EndCounter(SoundChannel& ch) : sub(ch.onEnd([this] { ++count; })) {}
};

}  // namespace

TEST_F(VirtualSound, PlayheadFollowsClockPauseAndStop) {
  auto ch = backend.play(second, 0, 0.5);
  EndCounter ends(*ch);
  EXPECT_TRUE(ch->started());
  EXPECT_TRUE(ch->isPlaying());
  EXPECT_DOUBLE_EQ(ch->gain(), 0.5);
  EXPECT_DOUBLE_EQ(ch->position(), 0);
  clock.advance(250);
  EXPECT_DOUBLE_EQ(ch->position(), 250);

  // The 500 ms that pass under pauseAll() do not count. The pause belongs to the back end, so the
  // channel itself still reports that it is playing.
  backend.pauseAll();
  clock.advance(500);
  EXPECT_DOUBLE_EQ(ch->position(), 250);
  EXPECT_TRUE(ch->isPlaying());
  // A sound started while paused waits too.
  auto late = backend.play(second, 100);
  clock.advance(100);
  EXPECT_DOUBLE_EQ(late->position(), 100);
  backend.resumeAll();
  // Only time after the resume counts: 250 + 100 = 350 for the first sound and 100 + 100 = 200 for
  // the late one.
  clock.advance(100);
  EXPECT_DOUBLE_EQ(ch->position(), 350);
  EXPECT_DOUBLE_EQ(late->position(), 200);

  ch->stop();
  EXPECT_FALSE(ch->isPlaying());
  EXPECT_TRUE(ch->stopped());
  // 5000 ms is far beyond the 1000 ms sound, so a channel that was still running would end in this
  // poll and raise the count.
  clock.advance(5000);
  backend.poll();
  EXPECT_DOUBLE_EQ(ch->position(), 350);  // frozen where it stopped
  EXPECT_EQ(ends.count, 0);               // a stopped sound sends no end notice
  ch->stop();                             // twice is harmless
}

TEST_F(VirtualSound, EndNoticeOnlyInPollAtDecodedLength) {
  // 4004 frames at 8000 Hz: 500.5 ms, so the end is the decoded length, not a rounded one.
  auto buf = silentWavBuffer(4004, 8000);
  // 500.5 and the 0.5 step below are exact in binary, so the clock lands on the end itself and not
  // merely near it.
  ASSERT_DOUBLE_EQ(buf->lengthMs(), 500.5);
  auto ch = backend.play(buf);
  EndCounter ends(*ch);
  clock.advance(500);
  backend.poll();
  EXPECT_EQ(ends.count, 0);
  EXPECT_DOUBLE_EQ(ch->position(), 500);
  clock.advance(0.5);
  EXPECT_EQ(ends.count, 0);  // the clock alone delivers nothing
  // Having reached its end, the channel still counts as playing until poll() marks it ended and
  // drops it from the active count.
  EXPECT_TRUE(ch->isPlaying());
  EXPECT_DOUBLE_EQ(ch->position(), 500.5);
  backend.poll();
  EXPECT_EQ(ends.count, 1);
  EXPECT_TRUE(ch->ended());
  EXPECT_FALSE(ch->isPlaying());
  EXPECT_DOUBLE_EQ(ch->position(), 500.5);
  EXPECT_EQ(backend.activeChannelCount(), 0u);
  clock.advance(1000);
  backend.poll();
  EXPECT_EQ(ends.count, 1);  // once only
}

TEST_F(VirtualSound, OverlappingPlaysOfOneBufferAreIndependent) {
  std::vector<std::string> log;
  auto a = backend.play(second);
  auto subA = a->onEnd([&] { log.push_back("a"); });
  clock.advance(300);
  auto b = backend.play(second, 0, 0.25);
  auto subB = b->onEnd([&] { log.push_back("b"); });
  auto c = backend.play(second);
  auto subC = c->onEnd([&] { log.push_back("c"); });
  EXPECT_EQ(a->buffer(), b->buffer());
  EXPECT_DOUBLE_EQ(a->position(), 300);
  EXPECT_DOUBLE_EQ(b->position(), 0);
  b->setGain(0.75);
  EXPECT_DOUBLE_EQ(a->gain(), 1.0);
  c->stop();
  // At clock 1000, a has had its full 1000 ms but b only 700. c started with b and was stopped, so
  // it never logs.
  clock.advance(700);
  backend.poll();
  EXPECT_EQ(log, std::vector<std::string>{"a"});
  EXPECT_DOUBLE_EQ(b->position(), 700);
  EXPECT_TRUE(b->isPlaying());
  clock.advance(300);
  backend.poll();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(VirtualSound, StartOffsetAndPasses) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double offset;
    int loops;
    double positionAtStart;
    double probeAt, positionAtProbe;  // clock time after start and the playhead then
    // Time left at the start: passes times 1000 ms, less the corrected offset. Three passes from
    // 400 give 3000 - 400 = 2600.
    double endsAt;                    // < 0: never
  };
  // Offsets are brought into 0 to 1000 ms, with NaN read as 0, and a pass count of 0 means
  // endless. Later passes start from 0, not from the offset: 400 + 700 = 1100 puts the playhead at
  // 100 in the second pass.
  const Case cases[] = {
      {"offset", 400, 1, 400, 300, 700, 600},
      {"negative offset", -20, 1, 0, 300, 300, 1000},
      {"NaN offset", nan, 1, 0, 300, 300, 1000},
      {"offset past the end", 5000, 1, 1000, 0, 1000, 0},
      {"three passes from an offset", 400, 3, 400, 700, 100, 2600},
      {"endless", 400, 0, 400, 10'700, 100, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clk;
    // A new clock and back end for each case make the absolute times given to set() equal to the
    // time since the start.
    VirtualSoundBackend be(clk);
    auto ch = be.play(second, c.offset, 1.0, c.loops);
    EndCounter ends(*ch);
    EXPECT_DOUBLE_EQ(ch->position(), c.positionAtStart);
    clk.set(c.probeAt);
    EXPECT_DOUBLE_EQ(ch->position(), c.positionAtProbe);
    if (c.endsAt < 0) {
      clk.set(100'000);
      be.poll();
      EXPECT_EQ(ends.count, 0);
      EXPECT_TRUE(ch->isPlaying());
      continue;
    }
    // A sound started at its very end has endsAt 0, and there is no earlier moment to check.
    if (c.endsAt > 0) {
      clk.set(c.endsAt - 1);
      be.poll();
      EXPECT_EQ(ends.count, 0);
    }
    clk.set(c.endsAt);
    be.poll();
    EXPECT_EQ(ends.count, 1);
  }
}

TEST_F(VirtualSound, SoundThatCannotStartEndsOnNextPoll) {
  TraceCapture capture;
  auto empty = SoundBuffer::decode(std::vector<std::uint8_t>{1, 2, 3}, "broken.ogg");
  int ends = 0;
  std::shared_ptr<SoundChannel> ch = backend.play(empty);
  ASSERT_TRUE(ch);
  EXPECT_FALSE(ch->started());
  EXPECT_FALSE(ch->isPlaying());
  EXPECT_EQ(ch->position(), 0);
  // A listener that plays the sound again at each end, as an endless sprite would: each poll
  // delivers one end, never a loop within one poll.
  std::function<void()> replay;
  std::vector<Subscription> subs;
  replay = [&] {
    ++ends;
    // This runs inside poll(): it drops the test's reference to the channel whose end is being
    // delivered and adds a new channel to the back end that is still polling.
    ch = backend.play(empty);
    subs.push_back(ch->onEnd(replay));
  };
  subs.push_back(ch->onEnd(replay));
  EXPECT_EQ(ends, 0);  // not inside play()
  backend.poll();
  EXPECT_EQ(ends, 1);
  backend.poll();
  EXPECT_EQ(ends, 2);
  // Stopped before the poll: no notice.
  subs.clear();
  // A null buffer behaves like an empty one: a channel still comes back, so callers can subscribe
  // to it without a null check.
  auto quiet = backend.play(nullptr);
  EndCounter quietEnds(*quiet);
  quiet->stop();
  backend.poll();
  EXPECT_EQ(quietEnds.count, 0);
}

TEST(VirtualSoundLimits, PlayBeyondChannelLimitCannotStart) {
  ManualClock clock;
  VirtualSoundBackend backend(clock, 2);
  auto buf = silentWavBuffer(800, 8000);  // 100 ms
  auto a = backend.play(buf);
  auto b = backend.play(buf);
  TraceCapture capture;
  auto c = backend.play(buf);
  EXPECT_TRUE(a->started());
  EXPECT_TRUE(b->started());
  EXPECT_FALSE(c->started());
  EXPECT_TRUE(capture.contains("Sound not started: all 2 channels are busy"));
  EndCounter cEnds(*c);
  backend.poll();
  EXPECT_EQ(cEnds.count, 1);
  // Stopping frees the place at once, without a poll. The clock has not moved, so b still holds
  // the other of the two places.
  a->stop();
  EXPECT_TRUE(backend.play(buf)->started());
}

TEST_F(VirtualSound, StopAllSendsNoNotices) {
  auto a = backend.play(second);
  // A pass count of 0 makes this one endless, so stopAll() is tried on both a finite and an
  // endless sound.
  auto b = backend.play(second, 0, 1, 0);
  EndCounter aEnds(*a), bEnds(*b);
  backend.stopAll();
  EXPECT_EQ(backend.activeChannelCount(), 0u);
  clock.advance(2000);
  backend.poll();
  EXPECT_EQ(aEnds.count + bEnds.count, 0);
  EXPECT_TRUE(a->stopped());
  EXPECT_TRUE(b->stopped());
}

// Both sounds are due in the same poll. The notice of a goes out first and stops b, which must
// then report stopped, not ended, although its time was up as well.
TEST_F(VirtualSound, StopOfAnotherChannelDuringPollCancelsItsNotice) {
  auto a = backend.play(second);
  auto b = backend.play(second);
  int bEnds = 0;
  auto subA = a->onEnd([&] { b->stop(); });
  auto subB = b->onEnd([&] { ++bEnds; });
  clock.advance(1000);
  backend.poll();
  EXPECT_TRUE(a->ended());
  EXPECT_TRUE(b->stopped());
  EXPECT_EQ(bEnds, 0);
}

TEST(VirtualSoundLifetime, ChannelsOutliveTheirBackend) {
  ManualClock clock;
  auto backend = std::make_unique<VirtualSoundBackend>(clock);
  auto buf = silentWavBuffer(8000, 8000);
  auto a = backend->play(buf);
  auto b = backend->play(buf);
  clock.advance(200);
  // A listener destroys the back end during its own poll.
  auto c = backend->play(buf, 900);
  // c starts at 900 of 1000 ms, so it ends 100 ms later. Its listener destroys the back end while
  // poll() is still on the stack, so poll() must not rely on the object after calling a listener.
  auto sub = c->onEnd([&] { backend.reset(); });
  clock.advance(100);
  backend->poll();
  EXPECT_FALSE(backend);
  EXPECT_TRUE(c->ended());
  EXPECT_TRUE(a->stopped());
  // a started at clock 0 and the back end went at clock 300, which freezes the playhead there. The
  // later advance must not move b either.
  EXPECT_DOUBLE_EQ(a->position(), 300);
  clock.advance(100);
  EXPECT_DOUBLE_EQ(b->position(), 300);
  b->stop();
  b->setGain(0.3);
}

TEST_F(VirtualSound, GainsAreSanitisedMultipliers) {
  auto ch = backend.play(second, 0, std::numeric_limits<double>::quiet_NaN());
  // NaN compares false with both limits, so a plain clamp could let it through. It becomes
  // silence, whereas infinity below becomes the largest gain.
  EXPECT_EQ(ch->gain(), 0.0);
  ch->setGain(-1);
  EXPECT_EQ(ch->gain(), 0.0);
  ch->setGain(1e9);
  EXPECT_EQ(ch->gain(), SoundChannel::kMaxGain);
  ch->setGain(0.1 * 0.5);  // a subtree volume times a sound's own volume
  EXPECT_DOUBLE_EQ(ch->gain(), 0.05);
  backend.setMasterGain(0.5);
  EXPECT_EQ(backend.masterGain(), 0.5);
  backend.setMasterGain(std::numeric_limits<double>::infinity());
  EXPECT_EQ(backend.masterGain(), SoundChannel::kMaxGain);
}

TEST(SoundBackendFactory, HeadlessAndMissingDeviceGiveTheVirtualBackend) {
  ManualClock clock;
  {
    TraceCapture capture;
    auto be = createSoundBackend(true, clock);
    ASSERT_TRUE(be);
    EXPECT_STREQ(be->name(), "virtual");
    // Asking for headless is not a failure, so the missing-device line must not be traced.
    EXPECT_FALSE(capture.containsSubstring("No audio device"));
  }
  {
    TraceCapture capture;
    auto be = createSoundBackend(false, clock, "no such audio device");
    ASSERT_TRUE(be);
    EXPECT_STREQ(be->name(), "virtual");
    EXPECT_TRUE(capture.contains("No audio device: sound runs on the virtual back end"));
  }
  {
    // The default device: OpenAL when the machine has one, the virtual back end otherwise.
    TraceCapture capture;
    auto be = createSoundBackend(false, clock);
    ASSERT_TRUE(be);
    std::string name = be->name();
    EXPECT_TRUE(name == "openal" || name == "virtual");
    // Which back end comes up depends on the machine, so the test ties the name to the trace line:
    // the fallback is reported exactly when it is taken.
    EXPECT_EQ(name == "virtual", capture.contains("No audio device: sound runs on the virtual back end"));
    auto ch = be->play(silentWavBuffer(800, 8000));
    EXPECT_TRUE(ch->started());
    be->poll();
    be->stopAll();
  }
}
