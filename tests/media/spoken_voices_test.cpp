// The placeholder voices the build gives the bundled game, read from its game folder as the
// player reads them: where espeak-ng is installed, the confession's lines in the altar's room
// library and the dialogue lines of the voice libraries are speech (hissed consonants beside
// voiced vowels, a length of each line's own), not the steady tone or the murmur that stand in
// without it; without espeak-ng they are murmurs as long as their texts take to say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "media/library_service_rig.h"
#include "platform/sound.h"

using namespace vintrel;

namespace {

const std::filesystem::path kGame = std::filesystem::path(VINTREL_BINARY_DIR) / "game";

bool haveEspeak() {
  static const bool have = std::system("espeak-ng --version > /dev/null 2>&1") == 0;
  return have;
}

// Zero crossings a second in the 10 ms frames that carry sound (a tenth of the loudest frame's
// level or more): a hissed consonant crosses thousands of times a second, a voiced vowel a few
// hundred; a steady tone crosses at one rate throughout, a murmur's tones stay under 1,700.
struct Crossings {
  double lowest = 1e9, highest = 0;
};
Crossings crossings(const platform::SoundBuffer& b) {
  const std::int64_t frame = b.sampleRate() / 100;
  std::vector<std::pair<double, int>> frames;  // level, crossings
  double loudest = 0;
  for (std::int64_t at = 0; frame > 0 && at + frame <= b.frames(); at += frame) {
    double sum = 0;
    int n = 0;
    for (std::int64_t i = at; i < at + frame; ++i) {
      const float s = b.sample(i, 0);
      sum += s * s;
      if (i > at && (s >= 0) != (b.sample(i - 1, 0) >= 0)) ++n;
    }
    frames.emplace_back(std::sqrt(sum / static_cast<double>(frame)), n);
    loudest = std::max(loudest, frames.back().first);
  }
  Crossings c;
  for (const auto& [level, n] : frames) {
    if (level < loudest / 10) continue;
    c.lowest = std::min(c.lowest, n * 100.0);
    c.highest = std::max(c.highest, n * 100.0);
  }
  return c;
}

struct SpokenVoices : vintrel::testing::LibraryServiceTest {
  void SetUp() override {
    if (!std::filesystem::exists(kGame / "lib" / "AltarIglesia.alb") || !std::filesystem::exists(kGame / "voice" / "GlobalVoice.alb"))
      GTEST_SKIP() << "the game's libraries are not generated";
    open(kGame);
    load("lib/AltarIglesia.alb,voice/GlobalVoice.alb");
  }
};

}  // namespace

TEST_F(SpokenVoices, TheConfessionAndTheDialogueLinesAreSpeech) {
  if (!haveEspeak()) GTEST_SKIP() << "espeak-ng is not installed: the build made murmurs";
  std::vector<std::string> addresses;
  for (int i = 0; i < 11; ++i) addresses.push_back("lib/AltarIglesia.alb:DialogoConfesion" + std::to_string(i));
  addresses.push_back("lib/AltarIglesia.alb:DialogoConfesion89");
  addresses.push_back("voice/GlobalVoice.alb:global0000");
  std::set<long> lengths;
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    auto sound = lib->getSoundByAddress(address);
    ASSERT_TRUE(sound && !sound->empty());
    EXPECT_GT(sound->lengthMs(), 500);
    EXPECT_LT(sound->lengthMs(), 8000);
    const Crossings c = crossings(*sound);
    EXPECT_GT(c.highest, 2500) << "no hissed consonant";
    EXPECT_LT(c.lowest, 1200) << "no voiced sound";
    lengths.insert(std::lround(sound->lengthMs() / 10));
  }
  EXPECT_GE(lengths.size(), addresses.size() - 2) << "lines of other texts have other lengths";
}

TEST_F(SpokenVoices, WithoutEspeakTheConfessionMurmursAsLongAsItsLines) {
  if (haveEspeak()) GTEST_SKIP() << "espeak-ng is installed: the build spoke the lines";
  // 400 ms and 50 ms a character: "Ave María purísima." and "Sin pecado concebida, padre."
  for (const auto& [address, ms] : {std::pair<std::string, double>{"lib/AltarIglesia.alb:DialogoConfesion0", 1350},
                                    {"lib/AltarIglesia.alb:DialogoConfesion1", 1800}}) {
    auto sound = lib->getSoundByAddress(address);
    ASSERT_TRUE(sound) << address;
    EXPECT_NEAR(sound->lengthMs(), ms, 1) << address;
    EXPECT_LT(crossings(*sound).highest, 2500) << address;
  }
}
