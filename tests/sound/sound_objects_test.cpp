// The sound objects on the virtual back end: passes, playheads, fades, containers, groups and
// the crossfader, stepped frame by frame on the manual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/files.h"
#include "platform/trace.h"
#include "sound/crossfader.h"
#include "sound/sound_child.h"
#include "sound/sound_clip.h"
#include "sound/sound_group_control.h"
#include "sound/sound_object_container.h"
#include "sound/sound_object_error.h"
#include "sound/sound_object_event.h"
#include "sound/sound_sprite.h"
#include "sound_rig.h"

namespace vintrel::sound {
namespace {

using testing::buffer;
using testing::Heard;
using testing::SoundRig;
// LOOP marks the end of a pass that another one follows, PLAYED the end of the last: three passes
// send LOOP twice and PLAYED once.
constexpr const char* LOOP = SoundObjectEvent::SOUND_LOOP;
constexpr const char* PLAYED = SoundObjectEvent::SOUND_COMPLETE;
constexpr const char* FADED = SoundObjectEvent::SOUND_FADE;

// The pass length of 100 ms is a multiple of the 25 ms frame, so each end falls exactly on a frame
// and the times can be compared without rounding up.
TEST(SoundSprite, PassesEndAtTheDecodedLengthAndEndlessSoundsNeverComplete) {
  SoundRig rig;
  // The second argument is the number of passes; 0 plays without end.
  auto three = std::make_shared<SoundSprite>(buffer(100), 3);
  auto endless = std::make_shared<SoundSprite>(buffer(100), 0);
  Heard h3(*three, rig.clock(), {LOOP, PLAYED});
  Heard h0(*endless, rig.clock(), {LOOP, PLAYED});
  three->play();
  endless->play();
  EXPECT_TRUE(three->playing());

  // One and a half passes: the first end comes at 100 ms and the playhead stands at 50 ms in the
  // second pass.
  rig.run(150);
  EXPECT_EQ(h3.count(LOOP), 1);
  EXPECT_DOUBLE_EQ(h3.firstAt(LOOP), 100);
  EXPECT_DOUBLE_EQ(three->position(), 50);  // within the second pass
  EXPECT_EQ(three->loopCount(), 1);

  // At 300 ms the third pass ends and sends PLAYED in place of a third LOOP, so LOOP stays at 2.
  rig.run(150);
  EXPECT_EQ(h3.count(LOOP), 2);
  ASSERT_EQ(h3.count(PLAYED), 1);
  EXPECT_DOUBLE_EQ(h3.firstAt(PLAYED), 300);
  EXPECT_FALSE(three->playing());
  // Auto reset: loop count and playhead back to the start.
  EXPECT_EQ(three->loopCount(), 0);
  EXPECT_DOUBLE_EQ(three->position(), 0);

  // The endless sound has now run 1000 ms, which is ten passes of 100 ms, the tenth ending on the
  // frame just reached.
  rig.run(700);
  EXPECT_EQ(h0.count(LOOP), 10);
  EXPECT_EQ(h0.count(PLAYED), 0);
  EXPECT_TRUE(endless->playing());
}

TEST(SoundSprite, StopThenPlayStartsFromTheStartTimeUntilAPassHasEnded) {
  SoundRig rig;
  // The third argument is the start time in ms. It shortens the first pass only: that one runs
  // from 30 to 100, later ones from 0.
  auto s = std::make_shared<SoundSprite>(buffer(100), 0, 30);
  s->play();
  rig.run(50);
  EXPECT_DOUBLE_EQ(s->position(), 80);
  s->stop();
  EXPECT_FALSE(s->playing());
  // Stopping does not hold the playhead at 80; it goes back to where the next play() will begin.
  EXPECT_DOUBLE_EQ(s->position(), 30);
  s->play();
  rig.run(25);
  EXPECT_DOUBLE_EQ(s->position(), 55);
  // The replay is now 75 ms old and its first pass needed 100 - 30 = 70 ms. Once that pass has
  // ended the start time no longer counts, so stop() rewinds to 0.
  rig.run(50);  // the first pass ended at 70 ms after the replay
  s->stop();
  EXPECT_DOUBLE_EQ(s->position(), 0);
  s->play();
  rig.run(25);
  EXPECT_DOUBLE_EQ(s->position(), 25);

  // Writing the position goes on playing from there; the value is clamped to the sound.
  s->setPosition(60);
  EXPECT_TRUE(s->playing());
  EXPECT_DOUBLE_EQ(s->position(), 60);
  // On a stopped sound a written position moves the playhead without starting it. The values 500
  // and -5 are clamped to the two ends of the 100 ms sound.
  s->stop();
  s->setPosition(500);
  EXPECT_DOUBLE_EQ(s->position(), 100);
  s->setPosition(-5);
  EXPECT_DOUBLE_EQ(s->position(), 0);
  EXPECT_FALSE(s->playing());
}

TEST(SoundSprite, LoadsAFileOfTheGameFolderOnALaterFrame) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("vintrel_sound_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sfx");
  auto bytes = platform::encodeSound(*buffer(300), platform::SoundFileFormat::Wav);
  std::ofstream(dir / "sfx" / "bell.wav", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
  // This file exists but cannot be decoded, a different failure from the missing file tried below.
  std::ofstream(dir / "sfx" / "broken.wav") << "not a sound";
  platform::GameFolder folder(dir);
  SoundRig rig;
  // Joins the rig's back end and timers with the temporary folder, so load() reads from it while
  // the manual clock still drives the work. It is declared after the rig and the folder and so
  // goes out of scope before the objects it points to.
  ScopedSoundPlatform withFolder(SoundPlatform{&rig.backend(), &rig.loop().timers(), &folder});

  auto bell = std::make_shared<SoundSprite>();
  EXPECT_FALSE(bell->loaded());
  bell->play();  // nothing loaded: nothing happens
  EXPECT_FALSE(bell->playing());
  Heard h(*bell, rig.clock(), {SoundObjectEvent::SOUND_LOADED, PLAYED});
  bell->load("sfx/bell.wav");
  // The load event is not sent from inside load(), so a caller may still add its listener after
  // the call.
  EXPECT_EQ(h.count(SoundObjectEvent::SOUND_LOADED), 0);
  rig.frames(1);
  ASSERT_EQ(h.count(SoundObjectEvent::SOUND_LOADED), 1);
  EXPECT_TRUE(bell->loaded());
  EXPECT_DOUBLE_EQ(bell->length(), 300);
  EXPECT_DOUBLE_EQ(bell->percentLoaded(), 1);
  bell->play();
  rig.run(150);
  // The fraction runs from 0 to 1: 150 of 300 ms give 0.5.
  EXPECT_DOUBLE_EQ(bell->percentPlayback(), 0.5);
  rig.run(150);
  EXPECT_EQ(h.count(PLAYED), 1);
  bell->load("sfx/other.wav");  // loads once only
  EXPECT_EQ(bell->url(), "sfx/bell.wav");

  platform::TraceCapture capture;
  // Undecodable, missing and pointing out of the folder: each leaves the sprite unloaded, sends no
  // event and reports only through the trace.
  for (const char* bad : {"sfx/broken.wav", "sfx/missing.wav", "../outside.wav"}) {
    auto s = std::make_shared<SoundSprite>();
    Heard hb(*s, rig.clock(), {SoundObjectEvent::SOUND_LOADED});
    s->load(bad);
    // The load is put off to a later frame, so the checks must wait for it; straight after load()
    // they would hold for a good file too.
    rig.frames(2);
    EXPECT_FALSE(s->loaded()) << bad;
    EXPECT_EQ(hb.count(SoundObjectEvent::SOUND_LOADED), 0);
    EXPECT_TRUE(capture.contains(std::string("[SoundObject] The sound \"") + bad + "\" could not be loaded."));
  }
  fs::remove_all(dir);
}

TEST(SoundChild, EndsInsideAContainerWithoutRewindingAndEndsAgainWhenReplayed) {
  SoundRig rig;
  auto box = std::make_shared<SoundObjectContainer>();
  // One pass from 40 ms, so the child plays for 60 ms.
  auto child = box->addRawSound(buffer(100), 1, 40);
  EXPECT_FALSE(child->autoReset());
  Heard h(*child, rig.clock(), {PLAYED});
  box->play();
  rig.run(100);
  ASSERT_EQ(h.count(PLAYED), 1);
  EXPECT_DOUBLE_EQ(h.firstAt(PLAYED), 75);  // 60 ms, noticed at the next frame's poll
  // Without auto reset the loop count keeps its 1, where the three-pass sprite above went back to
  // 0. The position reads the start time of 40.
  EXPECT_EQ(child->loopCount(), 1);
  EXPECT_DOUBLE_EQ(child->position(), 40);
  // The replay begins at 40 again: 60 ms of sound fit into the 75 ms run, a full 100 ms would not.
  child->play();
  rig.run(75);
  EXPECT_EQ(h.count(PLAYED), 2);
  // A plain container keeps a child that has ended, which is why it can be replayed.
  EXPECT_TRUE(box->contains(child));
}

// A fade lasts the change in volume times maxSeconds, which is thus the time for a full change
// from 0 to 1. From 1 to 0.25 with 2 s it is 0.75 * 2 = 1.5 s; from 0 to 0.02 with 1.5 s it would
// be 30 ms, so one step of 50 ms runs.
TEST(SoundClip, FadeLengthFollowsTheChangeInVolume) {
  struct Case {
    double from, to, maxSeconds, endsAtMs;
  };
  // Steps of 50 ms: a fade of n steps ends at n * 50 ms; one below a step runs one step.
  const Case cases[] = {
      {0, 1, 2, 2000}, {1, 0.25, 2, 1500}, {0, 0.1, 2, 200}, {0.1, 0, 1.5, 150}, {0, 0.02, 1.5, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    SoundRig rig;
    auto clip = std::make_shared<SoundClip>(buffer(60000), 1);
    clip->setVolume(c.from);
    Heard h(*clip, rig.clock(), {FADED});
    // fadeIn() starts the clip itself; before fadeTo() the test has to call play().
    if (c.from == 0) {
      clip->fadeIn(c.to, c.maxSeconds);
    } else {
      clip->play();
      clip->fadeTo(c.to, c.maxSeconds);
    }
    EXPECT_TRUE(clip->playing());
    EXPECT_TRUE(clip->transitioning());
    // Stops one frame short of the expected end, so that the next 25 ms alone must bring the
    // event.
    rig.run(c.endsAtMs - 25);
    EXPECT_EQ(h.count(FADED), 0);
    rig.run(25);
    ASSERT_EQ(h.count(FADED), 1);
    EXPECT_DOUBLE_EQ(h.firstAt(FADED), c.endsAtMs);
    EXPECT_DOUBLE_EQ(clip->volume(), c.to);
    EXPECT_FALSE(clip->transitioning());
    rig.run(500);
    EXPECT_EQ(h.count(FADED), 1);
  }
}

TEST(SoundClip, VolumeWrittenDuringAFadeReAimsItAndAStoppedFadePauses) {
  SoundRig rig;
  auto clip = std::make_shared<SoundClip>(buffer(60000), 1);
  Heard h(*clip, rig.clock(), {FADED});
  clip->fadeIn(1, 2);  // 40 steps
  rig.run(1000);
  EXPECT_NEAR(clip->volume(), 0.5, 1e-9);
  clip->setVolume(0.2);  // the remaining 1000 ms now lead to 0.2
  EXPECT_DOUBLE_EQ(clip->fadeTarget(), 0.2);
  // Half of the remaining second has passed, so the volume is half way from 0.5 to 0.2, at 0.35.
  rig.run(500);
  EXPECT_NEAR(clip->volume(), 0.35, 1e-9);

  clip->stop();
  rig.run(1000);
  EXPECT_NEAR(clip->volume(), 0.35, 1e-9);  // paused
  EXPECT_TRUE(clip->transitioning());
  // Playing again takes up the fade with the 500 ms it had left. Re-aimed and paused, it still
  // counts as one fade and sends one event.
  clip->play();
  rig.run(500);
  ASSERT_EQ(h.count(FADED), 1);
  EXPECT_DOUBLE_EQ(clip->volume(), 0.2);
}

TEST(SoundClip, FadeOutWithDestroy) {
  SoundRig rig;
  // A stopped clip cannot fade: destroyed at once, no event.
  auto stopped = std::make_shared<SoundClip>(buffer(1000), 1);
  Heard hs(*stopped, rig.clock(), {FADED});
  stopped->fadeOut(2, true, true);
  EXPECT_TRUE(stopped->destroyed());
  EXPECT_EQ(hs.count(FADED), 0);

  // A playing one fades, sends the event, then is destroyed.
  auto playing = std::make_shared<SoundClip>(buffer(10000), 1);
  Heard hp(*playing, rig.clock(), {FADED});
  // Starts as true so that the check below also fails if the listener is not called.
  bool destroyedAtEvent = true;
  auto sub = playing->subscribe(FADED, [&](platform::Event&) { destroyedAtEvent = playing->destroyed(); });
  playing->play();
  playing->fadeOut(2, true, true);  // from 1: 2 s
  // 79 frames of 25 ms, one short of the 2 s fade.
  rig.run(1975);
  EXPECT_FALSE(playing->destroyed());
  rig.run(25);
  EXPECT_EQ(hp.count(FADED), 1);
  EXPECT_FALSE(destroyedAtEvent);
  EXPECT_TRUE(playing->destroyed());
  EXPECT_FALSE(playing->playing());
  // Destroying the clip also gives its channel back to the back end.
  EXPECT_EQ(rig.backend().activeChannelCount(), 0u);
}

TEST(SoundObjectContainer, ChildFaultsRaiseTheErrorTexts) {
  auto box = std::make_shared<SoundObjectContainer>();
  auto dead = SoundChild::create(buffer(10));
  // The pointer stays valid after destroy(); it is the destroyed state that addChild() refuses.
  dead->destroy();
  auto stranger = SoundChild::create(buffer(10));
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const Case cases[] = {
      {[&] { box->addChild(nullptr); }, "[SoundObject: Invalid SoundChild reference.]"},
      {[&] { box->removeChild(nullptr); }, "[SoundObject: Invalid SoundChild reference.]"},
      {[&] { box->addChild(dead); },
       "[SoundObject: Cannot add a destroyed child. Confirm garbageCollectionMode is configured properly.]"},
      {[&] { box->removeChild(stranger); }, "[SoundObject: Target sound must be a child of the container.]"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call returns without throwing.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const SoundObjectError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The refused calls left nothing behind in the container.
  EXPECT_EQ(box->numChildren(), 0u);
}

TEST(SoundObjectContainer, ChildrenMoveBetweenContainersAndDieWithTheirContainer) {
  SoundRig rig;
  auto a = std::make_shared<SoundObjectContainer>();
  auto b = std::make_shared<SoundObjectContainer>();
  auto child = a->addRawSound(buffer(1000), 1);
  child->name = "line";
  EXPECT_EQ(a->getChildByName("line"), child);
  // Adding a child that sits in another container moves it: it leaves the old one and its parent
  // changes. The call returns the child it was given.
  EXPECT_EQ(b->addChild(child), child);
  EXPECT_FALSE(a->contains(child));
  EXPECT_TRUE(b->contains(child));
  EXPECT_EQ(child->parent(), b);
  EXPECT_EQ(b->addChild(child), child);  // already held: unchanged
  EXPECT_EQ(b->numChildren(), 1u);

  // The container's volume and mute replace the children's.
  auto other = b->addRawSound(buffer(1000), 1);
  b->setVolume(0.3);
  b->setMute(true);
  EXPECT_DOUBLE_EQ(child->volume(), 0.3);
  EXPECT_TRUE(other->mute());
  // toggleMute() returns the new state. It stands on the left of && so that it has run before the
  // child's mute is read.
  EXPECT_TRUE(b->toggleMute() == false && !child->mute());

  b->play();
  EXPECT_TRUE(child->playing() && other->playing());
  EXPECT_TRUE(b->hasPlayingSound());
  // In the default mode the container destroys its children too, which stops them, clears their
  // parent and frees their channels.
  b->destroy();
  EXPECT_TRUE(child->destroyed());
  EXPECT_TRUE(other->destroyed());
  EXPECT_FALSE(child->playing());
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_EQ(rig.backend().activeChannelCount(), 0u);

  // Without garbage collection the children survive their container.
  auto keep = std::make_shared<SoundObjectContainer>();
  keep->setGarbageCollectionMode(false);
  auto survivor = keep->addRawSound(buffer(100));
  keep->destroy();
  EXPECT_FALSE(survivor->destroyed());
  EXPECT_EQ(survivor->parent(), nullptr);
}

TEST(SoundGroupControl, FlagsDecideWhatReachesTheChildren) {
  SoundRig rig;
  auto group = SoundGroupControl::create();
  group->setVolume(0.4);
  group->setMute(true);
  auto waiting = group->addRawSound(buffer(1000));
  // Takes the group's volume and mute; the group is not playing, so it waits.
  EXPECT_DOUBLE_EQ(waiting->volume(), 0.4);
  EXPECT_TRUE(waiting->mute());
  EXPECT_FALSE(waiting->playing());
  group->play();
  EXPECT_TRUE(waiting->playing());
  auto late = group->addRawSound(buffer(1000));
  EXPECT_TRUE(late->playing());  // starts at once in a playing group

  // With the flag off the group still stores a new volume but the children keep theirs. Turning it
  // on again hands the stored 0.9 down at once.
  group->setGroupVolume(false);
  group->setVolume(0.9);
  EXPECT_DOUBLE_EQ(late->volume(), 0.4);
  group->setGroupVolume(true);
  EXPECT_DOUBLE_EQ(late->volume(), 0.9);

  group->setGroupPlayback(false);
  // Only the group's own state changes here; its children play on until the flag is set again.
  group->stop();
  EXPECT_FALSE(group->playing());
  EXPECT_TRUE(late->playing());
  group->setGroupPlayback(true);  // applies the flag
  EXPECT_FALSE(late->playing());
  group->setGroupPlayback(false);
  // Starts the children even with the playback flag off, and marks the group as playing.
  group->playAllSounds();
  EXPECT_TRUE(group->playing() && late->playing() && waiting->playing());
}

TEST(Crossfader, CrossfadesOverTheTransitionTime) {
  SoundRig rig;
  auto x = Crossfader::create();
  x->transitionSeconds = 1.5;
  // Endless sounds, so that no end of a pass can take a child away during the fades.
  auto a = SoundChild::create(buffer(60000), 0);
  x->addChild(a);
  EXPECT_EQ(x->activeSound(), a);
  EXPECT_TRUE(a->playing());  // starts although the crossfader was never played
  rig.run(1500);
  EXPECT_DOUBLE_EQ(a->volume(), 1);

  auto b = SoundChild::create(buffer(60000), 0);
  x->addChild(b);
  EXPECT_EQ(x->activeSound(), b);
  // Half of the 1.5 s: the old tune has come down to 0.5 while the new one has risen to 0.5, both
  // still held as children.
  rig.run(750);
  EXPECT_NEAR(a->volume(), 0.5, 1e-9);
  EXPECT_NEAR(b->volume(), 0.5, 1e-9);
  EXPECT_EQ(x->numChildren(), 2u);
  rig.run(750);
  EXPECT_TRUE(a->destroyed());
  EXPECT_FALSE(x->contains(a));
  EXPECT_DOUBLE_EQ(b->volume(), 1);
  EXPECT_EQ(x->numChildren(), 1u);

  // A stopped crossfader given a new child: the old one (stopped) goes at once, the new one
  // fades in and plays.
  x->stop();
  auto c = SoundChild::create(buffer(60000), 0);
  x->addChild(c);
  EXPECT_TRUE(b->destroyed());
  EXPECT_TRUE(c->playing());
  EXPECT_TRUE(c->transitioning());
}

TEST(Crossfader, AtVolumeZeroTheNewChildWaitsForTheVolumeToRise) {
  SoundRig rig;
  auto x = Crossfader::create();
  x->transitionSeconds = 1.5;
  auto a = SoundChild::create(buffer(60000), 0);
  x->addChild(a);
  rig.run(1500);
  x->setVolume(0);
  EXPECT_DOUBLE_EQ(a->volume(), 0);

  // The odd start time shows later that the wait used up none of the sound.
  auto b = SoundChild::create(buffer(60000), 0, 1234);
  x->addChild(b);
  EXPECT_TRUE(a->destroyed());  // silent: removed and stopped at once
  EXPECT_FALSE(b->playing());
  EXPECT_DOUBLE_EQ(b->volume(), 0);
  EXPECT_TRUE(x->waitingForVolume());
  // Playing the crossfader does not start the waiting child; only a volume above zero does.
  x->play();
  rig.run(500);
  EXPECT_FALSE(b->playing());

  x->setVolume(0.5);
  EXPECT_TRUE(b->playing());
  EXPECT_DOUBLE_EQ(b->position(), 1234);
  // The fade-in runs from 0 to 0.5, so it takes 0.5 * 1.5 s = 750 ms.
  rig.run(750);
  EXPECT_DOUBLE_EQ(b->volume(), 0.5);
}

TEST(SoundSprite, AChildDestroyedInsideItsOwnEndHandlerIsSafe) {
  SoundRig rig;
  auto group = SoundGroupControl::create();
  group->play();
  auto child = group->addRawSound(buffer(100));
  // The listener must not hold a shared pointer to the child, which holds the listener: the two
  // would keep each other alive and the expiry check below would fail.
  std::weak_ptr<SoundChild> weak = child;
  int calls = 0;
  child->addEventListener(PLAYED, [&](platform::Event&) {
    ++calls;
    // Holds the child for the length of the handler, since removeChild() drops the group's
    // reference, the only other one the test knows of.
    auto c = weak.lock();
    group->removeChild(c);
    c->destroy();
  });
  child.reset();  // only the group holds it now
  // Twice the length of the sound, so a second call of the handler would show.
  rig.run(200);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(group->numChildren(), 0u);
}

TEST(SoundSprite, ASoundThatCannotStartEndsOnTheNextFrame) {
  SoundRig rig(1);  // one channel only
  auto busy = std::make_shared<SoundSprite>(buffer(1000), 0);
  busy->play();
  auto once = std::make_shared<SoundSprite>(buffer(1000), 1);
  auto endless = std::make_shared<SoundSprite>(buffer(1000), 0);
  auto empty = std::make_shared<SoundSprite>(platform::SoundBuffer::silent(), 1);
  Heard h1(*once, rig.clock(), {PLAYED});
  Heard h0(*endless, rig.clock(), {PLAYED, LOOP});
  Heard he(*empty, rig.clock(), {PLAYED});
  platform::TraceCapture capture;
  once->play();
  endless->play();
  empty->play();
  EXPECT_FALSE(once->playing());
  EXPECT_EQ(h1.count(PLAYED), 0);  // never inside the call
  rig.frames(1);
  EXPECT_EQ(h1.count(PLAYED), 1);
  EXPECT_EQ(he.count(PLAYED), 1);
  EXPECT_EQ(h0.entries.size(), 0u);  // an endless sound stays silent
  // Ten more frames show that the end is reported once and not on each frame.
  rig.frames(10);
  EXPECT_EQ(h1.count(PLAYED), 1);
  EXPECT_TRUE(busy->playing());
}

TEST(SoundSprite, AFaultInAnEndListenerIsCaughtAtTheFrameLoopAndOtherEndsStillArrive) {
  SoundRig rig;
  auto box = std::make_shared<SoundObjectContainer>();
  auto bad = std::make_shared<SoundSprite>(buffer(100));
  auto good = std::make_shared<SoundSprite>(buffer(100));
  auto stranger = SoundChild::create(buffer(10));
  // The stranger is in no container, so this raises a SoundObjectError from inside the event.
  auto sub = bad->subscribe(PLAYED, [&](platform::Event&) { box->removeChild(stranger); });
  Heard h(*good, rig.clock(), {PLAYED});
  // Both sounds start together and end on the same frame, at 100 ms, with the failing one started
  // first.
  bad->play();
  good->play();
  platform::TraceCapture capture;
  rig.run(100);
  EXPECT_EQ(h.count(PLAYED), 1);
  // The trace carries the error's own text after the prefix, so the cause can still be read there.
  EXPECT_TRUE(capture.contains(
      "[SoundObject] the end of a sound failed: [SoundObject: Target sound must be a child of the container.]"))
      << ::testing::PrintToString(capture.texts());
}

}  // namespace
}  // namespace vintrel::sound
