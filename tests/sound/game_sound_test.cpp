// The sound service on the virtual back end and the manual clock: the two music channels with
// their crossfades and resume positions, the menu tune, volumes, voices and effects, missing
// sounds, and stopping and resuming everything.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/trace.h"
#include "player/display/game_display.h"
#include "player/core/least/least_services.h"
#include "player/events/model_event.h"
#include "player/media/game_sound.h"
#include "player/media/game_sound_volumes.h"
#include "player/registry.h"
#include "sound/sound_object_event.h"
#include "sound_rig.h"

namespace vintrel::media {
namespace {

using sound::SoundChild;
using sound::testing::buffer;
using sound::testing::Heard;
using sound::testing::SoundRig;

constexpr const char* MENU = GameSound::MENU_TUNE;
constexpr const char* TUNE_A = "lib/MusicEp1.alb:TuneA";
constexpr const char* TUNE_B = "lib/MusicEp1.alb:TuneB";
constexpr const char* RIVER = "lib/SoundsEp1.alb:RiverSound";
constexpr const char* DOOR = "lib/SoundsEp1.alb:DoorSound";
constexpr const char* LINE = "voice/AltarIglesiaVoice.alb:AltarIglesia0023";
constexpr const char* MISSING = "lib/MusicEp1.alb:NoSuchTune";

// Sounds by address; every lookup is counted.
class FakeLibrary : public core::LeastGameLibrary {
 public:
  platform::SoundBuffer::Ptr getSoundByAddress(const std::string& address) override {
    ++lookups;
    auto it = sounds.find(address);
    return it == sounds.end() ? nullptr : it->second;
  }
  std::map<std::string, platform::SoundBuffer::Ptr> sounds;
  int lookups = 0;
};

// The three volumes; set() sends "changeVolume" as the game model does.
class FakeModel : public core::LeastGameModel, public ISoundVolumes {
 public:
  double soundtrackVolume() const override { return soundtrack; }
  double voiceVolume() const override { return voice; }
  double soundfxVolume() const override { return fx; }
  void set(double st, double v, double f) {
    soundtrack = st;
    voice = v;
    fx = f;
    dispatchEvent(events::ModelEvent::CHANGE_VOLUME);
  }
  double soundtrack = 1, voice = 1, fx = 1;
};

// A registry with the sound service, a fake library and model and the least display root.
struct Game {
  explicit Game(std::size_t maxChannels = 0, bool withLibrary = true) : rig(maxChannels) {
    ServiceFactories f;
    f.model = [this] { return model = std::make_shared<FakeModel>(); };
    f.display = [] { return std::make_shared<display::GameDisplay>(); };
    if (withLibrary) f.library = [this] { return library = std::make_shared<FakeLibrary>(); };
    f.sound = [] {
      GameSound::resetInstance();
      return GameSound::getInstance();
    };
    registry = std::make_unique<Registry>(f);
    if (library) {
      library->sounds[MENU] = buffer(60000);
      library->sounds[TUNE_A] = buffer(60000);
      library->sounds[TUNE_B] = buffer(60000);
      library->sounds[RIVER] = buffer(8000);
      library->sounds[DOOR] = buffer(1000);
      library->sounds[LINE] = buffer(2000);
    }
  }
  ~Game() {
    registry.reset();
    GameSound::resetInstance();
  }
  GameSound& sound() { return *static_cast<GameSound*>(registry->sound()); }
  std::shared_ptr<SoundChild> active1() { return sound().soundChannel1()->activeSound(); }
  std::shared_ptr<SoundChild> active2() { return sound().soundChannel2()->activeSound(); }

  SoundRig rig;
  std::shared_ptr<FakeModel> model;
  std::shared_ptr<FakeLibrary> library;
  std::unique_ptr<Registry> registry;
};

TEST(GameSound, LoadFollowsTheModelsVolumesAndPlays) {
  Game g;
  g.model->soundtrack = 0.25;
  g.model->voice = 0.8;
  g.model->fx = 0.5;
  g.sound().load();
  EXPECT_TRUE(g.sound().isPlaying());
  EXPECT_DOUBLE_EQ(g.sound().soundChannel1()->volume(), 0.25);
  EXPECT_DOUBLE_EQ(g.sound().soundChannel2()->volume(), 0.25);
  EXPECT_DOUBLE_EQ(g.sound().voiceGroup()->volume(), 0.8);
  EXPECT_DOUBLE_EQ(g.sound().effectsGroup()->volume(), 0.5);
  EXPECT_DOUBLE_EQ(g.registry->display()->soundVolume(), 0.5);
  EXPECT_TRUE(g.sound().soundChannel1()->hasPlayingSound());
  EXPECT_TRUE(g.sound().effectsGroup()->playing());
}

TEST(GameSound, Channel1CrossfadesOverOneAndAHalfSecondsTimesTheVolume) {
  Game g;
  g.sound().load();
  g.sound().setChannel1(TUNE_A);
  auto a = g.active1();
  ASSERT_TRUE(a);
  EXPECT_EQ(g.sound().channel1(), TUNE_A);
  g.rig.run(750);
  EXPECT_NEAR(a->volume(), 0.5, 1e-9);
  g.rig.run(750);
  EXPECT_DOUBLE_EQ(a->volume(), 1);

  g.sound().setChannel1(TUNE_B);
  auto b = g.active1();
  g.rig.run(750);
  EXPECT_NEAR(a->volume(), 0.5, 1e-9);
  EXPECT_NEAR(b->volume(), 0.5, 1e-9);
  g.rig.run(750);
  EXPECT_TRUE(a->destroyed());
  EXPECT_DOUBLE_EQ(b->volume(), 1);
  EXPECT_EQ(g.sound().soundChannel1()->numChildren(), 1u);

  // At the shipped music volume of 0.1 a crossfade takes 0.15 s.
  g.model->set(0.1, 1, 1);
  EXPECT_DOUBLE_EQ(b->volume(), 0.1);
  g.sound().setChannel1(TUNE_A);
  auto a2 = g.active1();
  g.rig.run(125);
  EXPECT_LT(a2->volume(), 0.1);
  EXPECT_FALSE(b->destroyed());
  g.rig.run(25);
  EXPECT_DOUBLE_EQ(a2->volume(), 0.1);
  EXPECT_TRUE(b->destroyed());
}

TEST(GameSound, Channel1ResumesEachTuneWhereItWasLeft) {
  Game g;
  g.sound().load();
  g.sound().setChannel1(TUNE_A);
  g.rig.run(2000);
  g.sound().setChannel1(TUNE_B);
  EXPECT_DOUBLE_EQ(g.sound().tunePosition(TUNE_A), 2000);
  g.rig.run(1000);
  g.sound().setChannel1(TUNE_A);
  EXPECT_DOUBLE_EQ(g.sound().tunePosition(TUNE_B), 1000);
  EXPECT_DOUBLE_EQ(g.active1()->position(), 2000);
  g.rig.run(500);
  EXPECT_DOUBLE_EQ(g.active1()->position(), 2500);
  g.sound().setChannel1(TUNE_B);
  EXPECT_DOUBLE_EQ(g.active1()->position(), 1000);

  // The address that is already current changes nothing: no restart, no fade.
  auto current = g.active1();
  g.rig.run(2000);
  int lookups = g.library->lookups;
  g.sound().setChannel1(TUNE_B);
  EXPECT_EQ(g.active1(), current);
  EXPECT_DOUBLE_EQ(current->position(), 3000);
  EXPECT_EQ(g.library->lookups, lookups);

  // Channel 2 keeps no positions: a sound that comes back starts from the beginning.
  g.sound().setChannel2(RIVER);
  g.rig.run(1000);
  g.sound().setChannel2(TUNE_A);
  g.sound().setChannel2(RIVER);
  EXPECT_DOUBLE_EQ(g.active2()->position(), 0);
  EXPECT_DOUBLE_EQ(g.sound().tunePosition(RIVER), -1);
}

TEST(GameSound, ExitFromMenuBringsBackTheTuneBeforeTheMenu) {
  Game g;
  g.sound().load();
  g.sound().setChannel1(TUNE_A);
  g.rig.run(1000);
  g.sound().setChannel1(MENU);  // the menu opens
  EXPECT_EQ(g.sound().previousTune(), TUNE_A);
  g.rig.run(3000);
  g.sound().setChannel1(GameSound::EXIT_FROM_MENU);  // and closes
  EXPECT_EQ(g.sound().channel1(), TUNE_A);
  EXPECT_DOUBLE_EQ(g.active1()->position(), 1000);
  g.rig.run(500);
  g.sound().setChannel1(MENU);  // the menu tune resumes where it was left
  EXPECT_DOUBLE_EQ(g.active1()->position(), 3000);

  // A room whose own tune is the menu tune does not become the tune to come back to.
  g.sound().setChannel1(GameSound::EXIT_FROM_MENU);
  g.sound().setChannel1(MENU);
  g.sound().setChannel1(GameSound::EXIT_FROM_MENU);
  EXPECT_EQ(g.sound().channel1(), TUNE_A);

  // "ExitFromMenu" on channel 2 is an address like any other: no sound.
  g.sound().setChannel2(RIVER);
  platform::TraceCapture capture;
  g.sound().setChannel2(GameSound::EXIT_FROM_MENU);
  EXPECT_EQ(g.sound().channel2(), "");
}

TEST(GameSound, AnAddressWithoutSoundFadesTheChannelOutQuietly) {
  Game g;
  g.sound().load();
  platform::TraceCapture capture;
  // Before any tune: "ExitFromMenu" finds no tune to come back to.
  g.sound().setChannel1(GameSound::EXIT_FROM_MENU);
  EXPECT_EQ(g.sound().channel1(), "");

  g.sound().setChannel1(TUNE_A);
  g.rig.run(1500);
  auto a = g.active1();
  g.sound().setChannel1(MISSING);
  EXPECT_EQ(g.sound().channel1(), "");
  EXPECT_EQ(g.active1(), nullptr);
  EXPECT_EQ(g.sound().previousTune(), MISSING);
  EXPECT_TRUE(capture.contains(std::string("[GameSound] No sound at \"") + MISSING + "\"."));
  g.rig.run(1500);
  EXPECT_TRUE(a->destroyed());
  EXPECT_EQ(g.sound().soundChannel1()->numChildren(), 0u);

  // The missing address is the tune before the menu: closing the menu fades the channel out.
  g.sound().setChannel1(MENU);
  g.rig.run(1500);
  g.sound().setChannel1(GameSound::EXIT_FROM_MENU);
  EXPECT_EQ(g.sound().channel1(), "");
  g.rig.run(1500);
  EXPECT_EQ(g.sound().soundChannel1()->numChildren(), 0u);

  EXPECT_EQ(g.sound().playVoice(MISSING), nullptr);
  EXPECT_EQ(g.sound().playSound(""), nullptr);
  EXPECT_EQ(g.sound().voiceGroup()->numChildren(), 0u);
}

TEST(GameSound, WithoutALibraryServiceNothingPlaysAndNothingThrows) {
  Game g(0, false);
  platform::TraceCapture capture;
  g.sound().load();
  g.sound().setChannel1(TUNE_A);
  g.sound().setChannel2(RIVER);
  EXPECT_EQ(g.sound().channel1(), "");
  EXPECT_EQ(g.sound().channel2(), "");
  EXPECT_EQ(g.sound().playSound(DOOR), nullptr);
  g.rig.run(100);
}

TEST(GameSound, VolumeChangesReAimEveryChannel) {
  Game g;
  g.sound().load();
  g.sound().setChannel2(RIVER);
  g.sound().setChannel1(TUNE_A);
  g.rig.run(1500);
  auto a = g.active1();
  auto river = g.active2();
  auto line = std::static_pointer_cast<SoundChild>(g.sound().playVoice(LINE));
  auto door = std::static_pointer_cast<SoundChild>(g.sound().playSound(DOOR));

  g.sound().setChannel1(TUNE_B);
  auto b = g.active1();
  g.rig.run(750);  // half way
  g.model->set(0.2, 0.6, 0.3);
  EXPECT_DOUBLE_EQ(river->volume(), 0.2);
  EXPECT_DOUBLE_EQ(line->volume(), 0.6);
  EXPECT_DOUBLE_EQ(door->volume(), 0.3);
  EXPECT_DOUBLE_EQ(g.registry->display()->soundVolume(), 0.3);
  // The incoming tune's fade now leads to the new volume in the time it had left ...
  EXPECT_DOUBLE_EQ(b->fadeTarget(), 0.2);
  EXPECT_NEAR(b->volume(), 0.5, 1e-9);
  // ... while the outgoing one goes on fading to silence.
  EXPECT_DOUBLE_EQ(a->fadeTarget(), 0);
  g.rig.run(250);  // five of the fifteen steps left
  EXPECT_NEAR(b->volume(), 0.4, 1e-9);
  EXPECT_NEAR(a->volume(), 1.0 / 3, 1e-9);
  g.rig.run(500);
  EXPECT_DOUBLE_EQ(b->volume(), 0.2);
  EXPECT_TRUE(a->destroyed());
  EXPECT_EQ(g.sound().soundChannel1()->numChildren(), 1u);
}

TEST(GameSound, ATuneSetWhileTheMusicIsSilentStartsWhenTheVolumeIsRaised) {
  Game g;
  g.model->soundtrack = 0;
  g.sound().load();
  g.sound().setChannel1(TUNE_A);
  auto a = g.active1();
  EXPECT_EQ(g.sound().channel1(), TUNE_A);
  EXPECT_FALSE(a->playing());
  g.sound().stop();
  g.sound().play();  // activation does not start it either
  g.rig.run(1000);
  EXPECT_FALSE(a->playing());
  EXPECT_DOUBLE_EQ(a->volume(), 0);

  g.model->set(0.5, 1, 1);
  EXPECT_TRUE(a->playing());
  EXPECT_DOUBLE_EQ(a->position(), 0);
  g.rig.run(750);
  EXPECT_DOUBLE_EQ(a->volume(), 0.5);
}

TEST(GameSound, VoicesAndEffectsCompleteAtTheirDecodedLength) {
  Game g;
  g.sound().load();
  g.model->set(1, 0.7, 0.4);
  auto line = std::static_pointer_cast<SoundChild>(g.sound().playVoice(LINE));
  auto door1 = std::static_pointer_cast<SoundChild>(g.sound().playSound(DOOR));
  auto door2 = std::static_pointer_cast<SoundChild>(g.sound().playSound(DOOR));
  ASSERT_TRUE(line && door1 && door2);
  EXPECT_NE(door1, door2);
  EXPECT_TRUE(line->playing() && door1->playing() && door2->playing());
  EXPECT_DOUBLE_EQ(line->volume(), 0.7);
  EXPECT_DOUBLE_EQ(door1->volume(), 0.4);

  // "complete" goes out while the sound is still in its group.
  bool inGroup = false;
  double doneAt = -1;
  auto sub = door1->subscribe(GameSound::COMPLETE, [&](platform::Event&) {
    inGroup = door1->parent() == g.sound().effectsGroup();
    doneAt = g.rig.now();
  });
  Heard h2(*door2, g.rig.clock(), {GameSound::COMPLETE});
  Heard hl(*line, g.rig.clock(), {GameSound::COMPLETE});
  g.rig.run(1000);
  EXPECT_DOUBLE_EQ(doneAt, 1000);
  EXPECT_TRUE(inGroup);
  EXPECT_EQ(h2.count(GameSound::COMPLETE), 1);
  EXPECT_TRUE(door1->destroyed());
  EXPECT_EQ(g.sound().effectsGroup()->numChildren(), 0u);
  g.rig.run(1000);
  EXPECT_DOUBLE_EQ(hl.firstAt(GameSound::COMPLETE), 2000);
  EXPECT_EQ(g.sound().voiceGroup()->numChildren(), 0u);
  g.rig.run(2000);
  EXPECT_EQ(hl.count(GameSound::COMPLETE), 1);
}

TEST(GameSound, ALineTakenOutAndDestroyedInItsOwnCompleteHandlerIsSafe) {
  Game g;
  g.sound().load();
  std::weak_ptr<SoundChild> weak;
  int calls = 0;
  {
    auto line = std::static_pointer_cast<SoundChild>(g.sound().playVoice(LINE));
    weak = line;
    line->addEventListener(GameSound::COMPLETE, [&](platform::Event&) {
      ++calls;
      auto l = weak.lock();
      l->stop();
      l->parent()->removeChild(l);
      l->destroy();
    });
  }
  g.rig.run(2500);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(g.sound().voiceGroup()->numChildren(), 0u);
}

TEST(GameSound, AVoiceThatCannotStartIsNoVoiceAndAnEffectCompletesOnTheNextFrame) {
  Game g(1);  // one channel, taken by the tune
  g.sound().load();
  g.sound().setChannel1(TUNE_A);
  platform::TraceCapture capture;
  // The line falls back to its subtitle and timer: no sound object comes back.
  EXPECT_EQ(g.sound().playVoice(LINE), nullptr);
  EXPECT_EQ(g.sound().voiceGroup()->numChildren(), 0u);
  // An effect that cannot start reports its end on the next frame.
  auto door = g.sound().playSound(DOOR);
  ASSERT_TRUE(door);
  EXPECT_FALSE(door->playing());
  Heard h(*door, g.rig.clock(), {GameSound::COMPLETE});
  g.rig.frames(1);
  EXPECT_EQ(h.count(GameSound::COMPLETE), 1);
  EXPECT_EQ(g.sound().effectsGroup()->numChildren(), 0u);
}

TEST(GameSound, StopAndPlayRestartEachSoundFromWhereItWasStarted) {
  Game g;
  g.sound().load();
  g.sound().setChannel1(TUNE_A);
  g.rig.run(1000);
  g.sound().setChannel1(TUNE_B);
  g.rig.run(1500);
  g.sound().setChannel1(TUNE_A);  // resumes at 1000
  g.rig.run(1500);
  auto line = g.sound().playVoice(LINE);
  Heard h(*line, g.rig.clock(), {GameSound::COMPLETE});
  g.rig.run(500);

  g.sound().stop();  // deactivation
  EXPECT_FALSE(g.sound().isPlaying());
  EXPECT_FALSE(g.active1()->playing());
  EXPECT_FALSE(line->playing());
  EXPECT_EQ(g.rig.backend().activeChannelCount(), 0u);
  // A line asked for while stopped waits in its group.
  auto door = g.sound().playSound(DOOR);
  ASSERT_TRUE(door);
  EXPECT_FALSE(door->playing());
  g.rig.run(5000);
  EXPECT_EQ(h.count(GameSound::COMPLETE), 0);

  double resumedAt = g.rig.now();
  g.sound().play();  // activation
  EXPECT_TRUE(g.sound().isPlaying());
  EXPECT_DOUBLE_EQ(g.active1()->position(), 1000);
  EXPECT_TRUE(door->playing());
  g.rig.run(2000);
  EXPECT_DOUBLE_EQ(h.firstAt(GameSound::COMPLETE), resumedAt + 2000);  // the whole line again

  g.sound().toggle();
  EXPECT_FALSE(g.sound().isPlaying());
  g.sound().toggle();
  EXPECT_TRUE(g.sound().isPlaying());

  // The effects alone.
  g.sound().stopFX();
  auto door2 = g.sound().playSound(DOOR);
  EXPECT_FALSE(door2->playing());
  EXPECT_TRUE(g.active1()->playing());
  g.sound().playFX();
  EXPECT_TRUE(door2->playing());
}

TEST(GameSound, TheRegistrysOwnTableMakesTheSoundService) {
  SoundRig rig;
  auto registry = std::make_unique<Registry>();
  EXPECT_NE(dynamic_cast<GameSound*>(registry->sound()), nullptr);
  registry.reset();
  GameSound::resetInstance();
}

}  // namespace
}  // namespace vintrel::media
