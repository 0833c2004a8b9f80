// The sound service on the player's own game model: the volumes of the global file and of the
// game state, and "changeVolume" when one of them is set.
#include <gtest/gtest.h>

#include "model/model_fixture.h"
#include "player/media/game_sound.h"
#include "sound_rig.h"

namespace vintrel::media {
namespace {

TEST(GameSoundWithTheGameModel, FollowsTheModelsVolumes) {
  sound::testing::SoundRig rig;
  model::XMLLoader::resetDefaults();
  platform::GameFolder folder(model::testing::fixtureDir());
  model::XMLLoader::setTextReader([&](std::string_view path) { return folder.readText(path); });
  auto stores = std::make_shared<model::testing::MemoryStores>();
  ServiceFactories f;
  f.cache = [&] { return std::make_shared<fileio::GameCache>(stores); };
  f.model = [] { return model::GameModel::create(); };
  f.sound = [] {
    GameSound::resetInstance();
    return GameSound::getInstance();
  };
  {
    Registry registry(f);
    model::GameModel* game = model::GameModel::getInstance();
    ASSERT_NE(game, nullptr);
    game->load();
    ASSERT_TRUE(game->isReady());
    auto& sound = *static_cast<GameSound*>(registry.sound());
    sound.load();
    // The fixture's global file: soundtrack 0.25, effects 0.5, voices 1.
    EXPECT_DOUBLE_EQ(sound.soundChannel1()->volume(), 0.25);
    EXPECT_DOUBLE_EQ(sound.soundChannel2()->volume(), 0.25);
    EXPECT_DOUBLE_EQ(sound.voiceGroup()->volume(), 1);
    EXPECT_DOUBLE_EQ(sound.effectsGroup()->volume(), 0.5);

    game->setSoundtrackVolume(0.6);
    EXPECT_DOUBLE_EQ(sound.soundChannel1()->volume(), 0.6);
    game->setVoiceVolume(0.3);
    EXPECT_DOUBLE_EQ(sound.voiceGroup()->volume(), 0.3);
    game->setSoundfxVolume(0);
    EXPECT_DOUBLE_EQ(sound.effectsGroup()->volume(), 0);
  }
  GameSound::resetInstance();
  model::XMLLoader::resetDefaults();
}

}  // namespace
}  // namespace vintrel::media
