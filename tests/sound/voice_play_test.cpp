// Voice lines played through the sound service from the library service: the bundled game's
// generated voice files (a registered line plays for as long as its recording and is released
// after it), lines without a recording, and a damaged entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "../media/media_fixtures.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "player/core/least/least_services.h"
#include "player/events/library_event.h"
#include "player/media/game_library.h"
#include "player/media/game_sound.h"
#include "player/media/library_content.h"
#include "player/registry.h"
#include "sound/sound_child.h"
#include "sound_rig.h"

namespace vintrel::media {
namespace {

using sound::testing::Heard;
using sound::testing::SoundRig;

// This folder lies in the build tree; it serves every read that a test does not override, and
// generated() looks here too.
const std::filesystem::path kGame = std::filesystem::path(VINTREL_BINARY_DIR) / "game";

// The sound service over the real library service, which reads the bundled game's folder except
// for the files a test puts in `files`.
struct Voices {
  // The rig comes first so that it is destroyed last: the services below play through its back end
  // and clock.
  SoundRig rig;
  platform::GameFolder folder{kGame};
  std::map<std::string, std::string> files;
  std::unique_ptr<Registry> registry;

  Voices() {
    ServiceFactories f;
    f.model = [] { return std::make_shared<core::LeastGameModel>(); };
    f.library = [this] {
      GameLibrary::resetInstance();
      GameLibrary::setBaseURL("");
      auto lib = GameLibrary::getInstance();
      // The tests play a line straight after load() without running a frame, so loading has to be
      // finished when load() returns.
      lib->setFrameLoop(nullptr);
      lib->setEventRoot([] { return nullptr; });
      // An exact path match in `files` wins, and anything else is read from the folder. The lambda
      // keeps `this`, so a file added after construction is still found.
      lib->setReader([this](const std::string& path, std::string*) -> std::optional<std::string> {
        if (auto it = files.find(path); it != files.end()) return it->second;
        return folder.readText(path);
      });
      return lib;
    };
    f.sound = [] {
      GameSound::resetInstance();
      return GameSound::getInstance();
    };
    registry = std::make_unique<Registry>(f);
    registry->sound()->load();
  }
  // This body runs before the members are destroyed, so the registry and then both singletons go
  // while the rig, the folder and `files` still exist.
  ~Voices() {
    registry.reset();
    GameSound::resetInstance();
    GameLibrary::resetInstance();
  }
  // Takes library paths separated by commas. The capture ends with this call, so one that a test
  // starts afterwards holds the lines of playVoice() and none from loading.
  void load(const std::string& csv) {
    platform::TraceCapture quiet;
    registry->library()->load(registry->library()->getUniqueLoaderName(), csv);
  }
  GameSound& sound() { return *static_cast<GameSound*>(registry->sound()); }
};

// One library stands for the whole generated set; without it the tests that need recordings are
// skipped instead of failing.
bool generated() { return std::filesystem::exists(kGame / "voice/GlobalVoice.alb"); }

}  // namespace

TEST(VoicePlay, ARegisteredLinePlaysForItsRecordingAndIsReleasedAfterIt) {
  if (!generated()) GTEST_SKIP() << "the game's voice libraries are not generated";
  Voices v;
  v.load("voice/GlobalVoice.alb,voice/BarraVoice.alb");
  // The counter is shared by the whole process, so the test compares against a count taken after
  // loading and before playing.
  const std::size_t before = LibraryContent::decodedSoundsAlive();
  auto line = std::dynamic_pointer_cast<sound::SoundChild>(v.sound().playVoice("voice/GlobalVoice.alb:global0000"));
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->playing());
  EXPECT_EQ(LibraryContent::decodedSoundsAlive(), before + 1);
  const double length = line->length();
  EXPECT_GT(length, 300);
  Heard h(*line, v.rig.clock(), {GameSound::COMPLETE});
  const double start = v.rig.now();
  // run() rounds up to whole frames: a 310 ms line gives 360 / 25 = 14.4, so 15 frames or 375 ms.
  // The end is noticed by a poll once per frame, hence the tolerance of 25 ms below.
  v.rig.run(length + 50);
  ASSERT_EQ(h.count(GameSound::COMPLETE), 1);
  EXPECT_NEAR(h.entries[0].at - start, length, 25);
  // Out of its group and destroyed; once no one holds it, its samples are gone.
  EXPECT_EQ(v.sound().voiceGroup()->numChildren(), 0u);
  line.reset();
  EXPECT_EQ(LibraryContent::decodedSoundsAlive(), before);
}

TEST(VoicePlay, ALineWithoutRecordingIsNoVoiceWithOneDebugLine) {
  if (!generated()) GTEST_SKIP() << "the game's voice libraries are not generated";
  Voices v;
  v.load("voice/BarraVoice.alb");
  platform::TraceCapture capture;
  // Four calls give two lines: the repeated address is reported once and the empty one not at all.
  for (const char* address : {"voice/BarraVoice.alb:Barra0008", "voice/BarraVoice.alb:Barra0008",
                              "voice/GlobalVoice.alb:global0000" /* not loaded */, ""})
    EXPECT_EQ(v.sound().playVoice(address), nullptr) << address;
  std::vector<std::string> lines;
  for (const auto& l : capture.lines()) {
    EXPECT_EQ(l.level, platform::TraceLevel::Debug) << l.text;
    lines.push_back(l.text);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"[GameSound] No sound at \"voice/BarraVoice.alb:Barra0008\".",
                                             "[GameSound] No sound at \"voice/GlobalVoice.alb:global0000\"."}));
  EXPECT_EQ(v.sound().voiceGroup()->numChildren(), 0u);
}

TEST(VoicePlay, ADamagedEntryGivesNoVoiceWithOneTraceLine) {
  // This library is built in memory, so the test needs no generated files and has no skip.
  Voices v;
  v.files["voice/RotoVoice.alb"] = testing::packed(
      "<library format=\"1\" root=\"library\" class=\"LibraryRotoVoice\" trace=\"B\"><register>"
      "<sound class=\"Roto0000\"/><sound class=\"Roto0001\"/></register>"
      "<sound class=\"Roto0000\" file=\"snd/roto.ogg\"/><sound class=\"Roto0001\" file=\"snd/bien.wav\"/></library>",
      {{"snd/roto.ogg", "OggS but nothing a decoder can read"}, {"snd/bien.wav", testing::wavBytes(200)}});
  v.load("voice/RotoVoice.alb");
  platform::TraceCapture capture;
  EXPECT_EQ(v.sound().playVoice("voice/RotoVoice.alb:Roto0000"), nullptr);
  EXPECT_EQ(v.sound().playVoice("voice/RotoVoice.alb:Roto0000"), nullptr);
  // Counts just the reports that name the damaged file at Warning or above; the second request for
  // the same line must not add another.
  int reports = 0;
  for (const auto& l : capture.lines())
    if (l.text.find("snd/roto.ogg") != std::string::npos && l.level >= platform::TraceLevel::Warning) ++reports;
  EXPECT_EQ(reports, 1);
  // The file's other lines play.
  EXPECT_TRUE(v.sound().playVoice("voice/RotoVoice.alb:Roto0001"));
}

}  // namespace vintrel::media
