// The dialogue and sound commands through the real controller on the fixture game, with a sound
// service whose voices and effects end when the test says.
#include <gtest/gtest.h>

#include "controller_rig.h"
#include "platform/input_events.h"
#include "player/control/dialogue_control.h"
#include "player/core/igame_system.h"
#include "player/media/game_sound.h"
#include "player/model/action.h"
#include "player/model/dialogue.h"
#include "player/ui/subtitle.h"
#include "sound/isound_object.h"

namespace vintrel::controller::testing {
namespace {

using control::DialogueControl;

class FakeVoice : public sound::ISoundObject {
 public:
  double volume() const override { return 1; }
  void setVolume(double) override {}
  bool mute() const override { return false; }
  void setMute(bool) override {}
  bool toggleMute() override { return false; }
  bool playing() const override { return playing_; }
  void play() override { playing_ = true; }
  void stop() override {
    playing_ = false;
    stopped = true;
  }
  bool togglePlayback() override { return playing_ = !playing_; }
  void end() {
    platform::Event e(media::GameSound::COMPLETE);
    dispatchEvent(e);
  }
  bool stopped = false;

 private:
  bool playing_ = true;
};

// Voices and effects whose address contains "missing" give no sound.
class FakeSound : public core::LeastGameSound {
 public:
  std::vector<std::string> voices, effects, calls;
  std::vector<std::shared_ptr<FakeVoice>> playing;
  std::shared_ptr<sound::ISoundObject> playVoice(const std::string& address) override {
    voices.push_back(address);
    return make(address);
  }
  std::shared_ptr<sound::ISoundObject> playSound(const std::string& address) override {
    effects.push_back(address);
    return make(address);
  }
  void stop() override {
    calls.push_back("stop");
    LeastGameSound::stop();
  }
  void setChannel1(const std::string& address) override {
    calls.push_back("channel1 " + address);
    LeastGameSound::setChannel1(address);
  }
  // Ends the sound started last, if it still plays.
  bool endLast() {
    if (playing.empty()) return false;
    auto v = playing.back();
    playing.pop_back();
    v->end();
    return true;
  }

 private:
  std::shared_ptr<sound::ISoundObject> make(const std::string& address) {
    if (address.find("missing") != std::string::npos) return nullptr;
    auto v = std::make_shared<FakeVoice>();
    playing.push_back(v);
    return v;
  }
};

struct DialogueRig {
  std::shared_ptr<FakeSound> sound = std::make_shared<FakeSound>();
  Rig rig{Rig::Options{.sound = [this] { return sound; }}};

  // Lines "v0".. with subtitles of `n` characters each (voice addresses as given).
  void play(const std::string& script, const std::vector<std::string>& voices, const std::string& text = "Hola") {
    auto action = model::Action::create();
    for (const auto& v : voices) {
      auto line = model::Dialogue::make("_avatar", "", v);
      line->parseSubtitle(text);
      action->addDialogue(line);
    }
    action->addScript(platform::parseMarkupRoot(script));
    rig.controller().process(action, false);
  }
  // Ends every voice as it comes, with the pauses between lines, until nothing more is asked.
  void speakAll() {
    for (int i = 0; i < 40; ++i) {
      sound->endLast();
      rig.frames(20);
    }
  }
  ui::Subtitle* subtitle() { return dynamic_cast<ui::Subtitle*>(rig.registry().subtitle()); }
  core::IGameSystem* system() { return rig.registry().system(); }
  void key(unsigned code) { rig.registry().stage()->keyDown(code, 0, ""); }
};

using V = std::vector<std::string>;

TEST(DialogueControl, LinesAreSelectedByTheFirstAttributePresent) {
  struct Case {
    const char* script;
    V spoken;
  };
  const V three{"v0", "v1", "v2"};
  for (const Case& c : {
           Case{R"(<script><dialogue play="*"/><dialogue play="*"/></script>)", three},
           Case{R"(<script><dialogue playList="0"/><dialogue playList="0"/><dialogue play="*"/></script>)",
                V{"v0", "v0", "v0", "v1", "v2"}},
           Case{R"(<script><dialogue playList="2,x,9,-1,1"/></script>)", V{"v2", "v1"}},
           Case{R"(<script><dialogue playBatch="abc"/></script>)", three},
           Case{R"(<script><dialogue playBatch="0"/><dialogue playBatch="2"/><dialogue play="none"/></script>)",
                V{"v0", "v1"}},
           Case{R"(<script><dialogue playBatch="9" play="none"/></script>)", V{}},
           Case{R"(<script><dialogue/><dialogue play="random"/><dialogue play="random"/></script>)", V{"?", "?"}},
       }) {
    DialogueRig d;
    std::string script = c.script;
    script.replace(script.rfind("</script>"), 9, R"(<cache field="done" value="1"/></script>)");
    d.play(script, three);
    d.speakAll();
    if (!c.spoken.empty() && c.spoken[0] == "?") {
      ASSERT_EQ(d.sound->voices.size(), 2u) << c.script;
      EXPECT_NE(d.sound->voices[0], d.sound->voices[1]) << c.script;
    } else {
      EXPECT_EQ(d.sound->voices, c.spoken) << c.script;
    }
    EXPECT_EQ(d.rig.var("done"), "1") << c.script;
  }
  // A random pick from an empty queue completes at once.
  DialogueRig d;
  d.play(R"(<script><dialogue play="random"/><cache field="after" value="1"/></script>)", {});
  EXPECT_EQ(d.rig.var("after"), "1");
}

TEST(DialogueControl, TheLineTimerScalesWithTheSubtitleSpeed) {
  struct Case {
    double speed, ms;
  };
  for (const Case& c : {Case{0.5, 1400}, Case{0, 4200}, Case{1, 700}, Case{0.25, 2800}, Case{0.75, 1050}})
    EXPECT_DOUBLE_EQ(DialogueControl::lineTime(20, c.speed), c.ms) << c.speed;
  EXPECT_DOUBLE_EQ(DialogueControl::lineTime(0, 0.5), 400);
}

TEST(DialogueControl, VoiceAndSubtitleFollowTheSettings) {
  {
    // Voices on, subtitles off, a voice found: no subtitle, the line lasts as long as its voice.
    DialogueRig d;
    d.rig.game().setVoiceEnabled(true);
    d.rig.game().setSubtitleEnabled(false);
    d.play(R"(<script><dialogue play="*"/><cache field="after" value="1"/></script>)", {"v0"});
    d.rig.frames(200);
    EXPECT_FALSE(d.subtitle()->active());
    EXPECT_EQ(d.rig.var("after"), "");
    d.sound->endLast();
    d.rig.frames(1);
    EXPECT_EQ(d.rig.var("after"), "1");
  }
  {
    // A missing voice: subtitle and timer, even with subtitles off ("Hola": 600 ms).
    DialogueRig d;
    d.rig.game().setVoiceEnabled(true);
    d.rig.game().setSubtitleEnabled(false);
    d.rig.game().setSubtitleSpeed(0.5);
    d.play(R"(<script><dialogue play="*"/><cache field="after" value="1"/></script>)", {"missing"});
    EXPECT_TRUE(d.subtitle()->active());
    d.rig.frames(22);
    EXPECT_EQ(d.rig.var("after"), "");
    d.rig.frames(3);
    EXPECT_EQ(d.rig.var("after"), "1");
    EXPECT_FALSE(d.subtitle()->active());
  }
  {
    // Voices off: no voice asked for, the subtitle always shown and timed.
    DialogueRig d;
    d.rig.game().setVoiceEnabled(false);
    d.play(R"(<script><dialogue play="*"/><cache field="after" value="1"/></script>)", {"v0"});
    EXPECT_TRUE(d.sound->voices.empty());
    EXPECT_TRUE(d.subtitle()->active());
    d.rig.frames(25);
    EXPECT_EQ(d.rig.var("after"), "1");
  }
}

TEST(DialogueControl, TheSkipKeyDropsTheRestAndTheDialogueKeyEndsOneLine) {
  DialogueRig d;
  d.rig.game().setVoiceEnabled(true);
  d.rig.game().setSubtitleEnabled(true);
  const unsigned skipKey = d.system()->skipKeyCode(), diaKey = d.system()->diaSkipKeyCode();
  d.play(R"(<script><dialogue play="*"/><cache field="after" value="1"/></script>)", {"v0", "v1", "v2", "v3", "v4"});
  d.sound->endLast();
  d.rig.frames(20);  // the pause, then the second line
  ASSERT_EQ(d.sound->voices.size(), 2u);
  auto second = d.sound->playing.back();
  if (diaKey != skipKey) {
    // The dialogue key ends the second line only; the third follows after the pause.
    d.key(diaKey);
    EXPECT_TRUE(second->stopped);
    EXPECT_EQ(d.rig.var("after"), "");
    d.key(diaKey);  // during the pause: the pause is not shortened
    d.rig.frames(15);
    EXPECT_EQ(d.sound->voices.size(), 2u);
    d.rig.frames(3);
    ASSERT_EQ(d.sound->voices.size(), 3u);
    second = d.sound->playing.back();
  }
  // The skip key with the skip button off: the rest dropped, the command completes at once.
  d.key(skipKey);
  EXPECT_TRUE(second->stopped);
  EXPECT_FALSE(d.subtitle()->active());
  EXPECT_EQ(d.rig.var("after"), "1");
  d.rig.frames(40);
  EXPECT_LE(d.sound->voices.size(), 3u);
}

TEST(DialogueControl, ADestroyedDialogueEndsItsVoiceAndSubtitle) {
  DialogueRig d;
  d.rig.game().setVoiceEnabled(true);
  d.rig.game().setSubtitleEnabled(true);
  d.play(R"(<script><dialogue play="*"/></script>)", {"v0", "v1"});
  auto voice = d.sound->playing.back();
  EXPECT_TRUE(d.subtitle()->active());
  d.rig.run(R"(<script><cache field="next" value="1"/></script>)");  // a new trunk
  EXPECT_TRUE(voice->stopped);
  EXPECT_FALSE(d.subtitle()->active());
  d.rig.frames(40);
  EXPECT_EQ(d.sound->voices.size(), 1u);
}

TEST(SoundControl, ChannelsEffectsAndTheWait) {
  DialogueRig d;
  // A found effect waited for: playback is then not applied.
  d.rig.run(R"(<script><sound effect="lib/S.alb:Uno" waitForComplete="1" playback="stop"/><cache field="after" value="1"/></script>)");
  EXPECT_EQ(d.sound->effects, V{"lib/S.alb:Uno"});
  d.rig.frames(40);
  EXPECT_EQ(d.rig.var("after"), "");
  d.sound->endLast();
  EXPECT_EQ(d.rig.var("after"), "1");
  EXPECT_TRUE(std::find(d.sound->calls.begin(), d.sound->calls.end(), "stop") == d.sound->calls.end());

  // A missing effect is not waited for; playback then applies; the tune before the menu.
  d.rig.run(R"(<script><sound soundtrack1="ExitFromMenu" effect="lib/S.alb:missing" waitForComplete="1" playback="stop"/><cache field="later" value="1"/></script>)");
  EXPECT_EQ(d.rig.var("later"), "1");
  EXPECT_EQ(d.sound->calls, (V{"channel1 ExitFromMenu", "stop"}));
}

}  // namespace
}  // namespace vintrel::controller::testing

namespace vintrel::controller::testing {
namespace {

TEST(SkipButton, ShownInASkipBlockAPressOnItSkipsTheBlock) {
  Rig rig;
  auto* skip = rig.registry().skip();
  ASSERT_NE(skip, nullptr);
  auto art = skip->display();
  art->setPosition(1100, 20);
  art->graphics().beginFill(0x333333);
  art->graphics().drawRect(0, 0, 100, 40);
  art->graphics().endFill();
  rig.run(R"(<script><skip><wait seconds="100"/><cache field="inside" value="1"/></skip><cache field="after" value="1"/></script>)");
  EXPECT_TRUE(skip->enabled());
  rig.frames(45);  // faded in
  platform::Stage& stage = *rig.registry().stage();
  // A press beside the button does nothing; the game screen takes no presses meanwhile.
  stage.pointerDown(600, 400);
  stage.pointerUp(600, 400);
  EXPECT_EQ(rig.var("after"), "");
  // A press on it skips the block to its end.
  const platform::Point at = rig.registry().display()->localToGlobal({1150, 40});
  stage.pointerDown(at.x, at.y);
  stage.pointerUp(at.x, at.y);
  EXPECT_EQ(rig.var("after"), "1");
  EXPECT_FALSE(skip->enabled());
  EXPECT_TRUE(rig.registry().display()->mouseChildren());
}

}  // namespace
}  // namespace vintrel::controller::testing
