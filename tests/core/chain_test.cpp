// The registry and the start-up chain.
#include <gtest/gtest.h>

#include <algorithm>

#include "core_fakes.h"
#include "menu/game_menu.h"
#include "platform/trace.h"
#include "player/events/startup_event.h"
#include "player/fileio/game_cache.h"
#include "player/media/game_library.h"
#include "player/vintrel_player.h"

using namespace vintrel;
using namespace vintrel::testing;
using platform::TraceCapture;

namespace {
// Keeps, in their order, the entries that do not start with prefix. rfind with position 0 can
// match at the very start and nowhere else, so "create" drops "create system" but keeps
// "system.load". An empty prefix matches every entry and gives an empty list.
std::vector<std::string> without(const std::vector<std::string>& calls, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.rfind(prefix, 0) != 0) out.push_back(c);
  return out;
}
}  // namespace

// The fakes log from their factories and constructors, so the log after construction is the order
// in which the registry filled its slots. No load has run yet.
TEST(Registry, CreatesTheEightServicesInSlotOrder) {
  ChainLog log;
  Registry reg(fakeFactories(log, Completion::Inside));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"create system", "create cache", "create model", "create display",
                                                 "create library", "create controller", "create sound",
                                                 "create debug"}));
  EXPECT_EQ(Registry::current(), &reg);
  EXPECT_NE(reg.system(), nullptr);
  EXPECT_EQ(reg.cache(), nullptr);  // the fake factory made none
  // Slots that the player root and the display fill are empty until then.
  EXPECT_EQ(reg.stage(), nullptr);
  EXPECT_EQ(reg.root(), nullptr);
  EXPECT_EQ(reg.keyboard(), nullptr);
  EXPECT_EQ(reg.curtain(), nullptr);
  EXPECT_EQ(reg.cursor(), nullptr);
  EXPECT_EQ(reg.room(), nullptr);
}

// Follows the current-registry pointer and the game-state instance through nested lifetimes. The
// two must move together: whichever registry is current, getInstance() has to give that registry's
// cache, or null when it has none.
TEST(Registry, TestsBuildAndDiscardTheirOwn) {
  EXPECT_EQ(Registry::current(), nullptr);
  std::shared_ptr<media::GameLibrary> library;
  {
    Registry outer;
    EXPECT_EQ(Registry::current(), &outer);
    // The default table makes the real game-state store and installs it as its instance.
    ASSERT_NE(outer.cache(), nullptr);
    EXPECT_EQ(fileio::GameCache::getInstance(), outer.cache());
    {
      // An empty factory table makes no services, yet this registry still becomes current and
      // hides the outer one's cache.
      Registry inner(ServiceFactories{});
      EXPECT_EQ(Registry::current(), &inner);
      EXPECT_EQ(inner.system(), nullptr);
      EXPECT_EQ(fileio::GameCache::getInstance(), nullptr);
      // Handing the role back while inner is still alive sets up the check after the block: the
      // destruction of inner must then leave outer current, not clear the pointer.
      outer.makeCurrent();
      EXPECT_EQ(Registry::current(), &outer);
      EXPECT_EQ(fileio::GameCache::getInstance(), outer.cache());
    }
    EXPECT_EQ(Registry::current(), &outer);
    EXPECT_EQ(fileio::GameCache::getInstance(), outer.cache());
    // The shared library is the one the registry made; it goes with the registry (the next run
    // would otherwise drop it while starting).
    EXPECT_EQ(outer.library(), media::GameLibrary::getInstance().get());
    // Holding a reference keeps the old library alive past its registry. Its address cannot be
    // reused, so the inequality below really tells two objects apart.
    library = media::GameLibrary::getInstance();
  }
  EXPECT_EQ(Registry::current(), nullptr);
  EXPECT_EQ(fileio::GameCache::getInstance(), nullptr);
  EXPECT_NE(media::GameLibrary::getInstance(), library);
  // Drops whatever instance the getInstance() call above left behind, so the next test does not
  // inherit it.
  media::GameLibrary::resetInstance();
}

// Runs the same chain once per completion timing; the order of steps must not depend on whether a
// load finishes inside its call.
class ChainOrder : public ::testing::TestWithParam<Completion> {};

TEST_P(ChainOrder, StepsRunInOrderAndTheControllerComesLast) {
  ChainLog log;
  // Must exist before the player is made: the player takes the current registry at construction
  // and would otherwise make its own.
  Registry reg(fakeFactories(log, GetParam()));
  // The stage goes first: its teardown still reaches the registry's services.
  StageRig rig;
  // Has to be set before the player is added. With a null loop the log runs NextFrame completions
  // at once, and the SystemLoading check below would fail.
  log.loop = rig.loop.get();
  auto player = std::make_shared<VintrelPlayer>();
  EXPECT_EQ(player->registry(), &reg);
  rig.stage->addChild(player);
  // The first step runs inside the add.
  EXPECT_EQ(reg.root(), player.get());
  EXPECT_EQ(reg.stage(), rig.stage.get());
  EXPECT_NE(reg.keyboard(), nullptr);
  EXPECT_EQ(rig.stage->frameRate(), 40);
  EXPECT_EQ(rig.stage->quality(), platform::StageQuality::Low);
  // Here the system's completion is still queued, so the chain waits at its first step. With
  // Inside the chain has already moved on by now, so there is no such state to check.
  if (GetParam() == Completion::NextFrame) {
    EXPECT_EQ(player->startupState(), VintrelPlayer::StartupState::SystemLoading);
    EXPECT_EQ(log.calls.back(), "system.load");
  }
  // The system, model and display loads can each be deferred by a frame. Three frames would cover
  // one wait apiece; five leaves room.
  rig.frames(5);
  EXPECT_EQ(player->startupState(), VintrelPlayer::StartupState::Running);
  // The eight creation entries come from the registry, not the chain, so they are filtered out.
  // The suffix on the last entry is written by the fake controller when it loads, which proves
  // that the display was attached before that and not merely by the end.
  EXPECT_EQ(without(log.calls, "create"),
            (std::vector<std::string>{"system.load", "system ready", "model.load", "model ready", "display.load",
                                      "display added", "sound.load",
                                      "controller.load (display is the root's child)"}));
  EXPECT_EQ(reg.display()->parent(), player.get());
  // The display filled every interface slot before it reported ready.
  EXPECT_NE(reg.curtain(), nullptr);
  EXPECT_NE(reg.actionSelector(), nullptr);
  EXPECT_NE(reg.subtitle(), nullptr);
  EXPECT_NE(reg.skip(), nullptr);
  EXPECT_NE(reg.treeMenu(), nullptr);
  EXPECT_NE(reg.context(), nullptr);
  EXPECT_NE(reg.inventory(), nullptr);
  EXPECT_NE(reg.layouts(), nullptr);
  EXPECT_NE(reg.gameMenu(), nullptr);
  EXPECT_NE(reg.cursor(), nullptr);
  // The one-shot listeners are gone: a second ready event changes nothing.
  reg.system()->dispatchEvent(core::IGameSystem::SYSTEM_READY);
  reg.model()->dispatcher().dispatchEvent(core::IGameModel::MODEL_READY);
  reg.display()->dispatchEvent(core::IGameDisplay::DISPLAY_READY);
  // A listener still attached would have started the next step again on the repeated event and
  // raised these counts to 2.
  EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "model.load"), 1);
  EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "sound.load"), 1);
  EXPECT_FALSE(reg.system()->hasEventListener(core::IGameSystem::SYSTEM_READY));
  EXPECT_FALSE(reg.display()->hasEventListener(core::IGameDisplay::DISPLAY_READY));
}

// The lambda names the two instances; gtest needs such names to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Completions, ChainOrder, ::testing::Values(Completion::Inside, Completion::NextFrame),
                         [](const auto& info) { return info.param == Completion::Inside ? "InsideTheCall" : "AFrameLater"; });

// The system completes inside addChild, so the chain halts at the model, which waits for the loop.
// One frame is then enough for the rest, because the display completes inside its call.
TEST(Chain, MixedTimingsStillKeepTheOrder) {
  ChainLog log;
  // System and display inside their calls, the model a frame later.
  Registry reg(fakeFactories(log, Completion::Inside, Completion::NextFrame));
  StageRig rig;
  log.loop = rig.loop.get();
  auto player = std::make_shared<VintrelPlayer>();
  rig.stage->addChild(player);
  EXPECT_EQ(player->startupState(), VintrelPlayer::StartupState::ModelLoading);
  rig.frames(1);
  EXPECT_EQ(player->startupState(), VintrelPlayer::StartupState::Running);
  EXPECT_EQ(log.calls.back(), "controller.load (display is the root's child)");
}

// fakeFactories applies Fail to the model alone and lets the system succeed, so the chain breaks
// at its second step. That shows both that earlier steps ran and that later ones did not.
TEST(Chain, AFailedStepStopsTheChainWithAnErrorLine) {
  ChainLog log;
  Registry reg(fakeFactories(log, Completion::Fail));
  // The stage goes first: its teardown still reaches the registry's services.
  StageRig rig;
  auto player = std::make_shared<VintrelPlayer>();
  std::string failedStep;
  // Attached before addChild, because the failure is dispatched inside that call and a later
  // listener would miss it.
  player->addEventListener(events::StartupEvent::FAILED, [&](platform::Event& e) {
    failedStep = e.as<events::StartupEvent>()->step();
  });
  TraceCapture trace;
  rig.stage->addChild(player);
  EXPECT_EQ(player->startupState(), VintrelPlayer::StartupState::Failed);
  EXPECT_EQ(failedStep, "model");
  EXPECT_TRUE(trace.contains("[VintrelPlayer] start-up failed at the model step: xml/global.xml could not be read"));
  // The error has to be the last line traced: nothing more is reported once the chain has stopped.
  EXPECT_EQ(trace.lines().back().level, platform::TraceLevel::Error);
  EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "display.load"), 0);
  // The registry had already made the display, but the chain ended before attaching it to the
  // player.
  EXPECT_EQ(reg.display()->parent(), nullptr);
}

// A null factory leaves its slot empty. The system and model steps still succeed, so the failure
// is reported at the display step, where the empty slot is first needed.
TEST(Chain, AMissingServiceIsAFailedStep) {
  ChainLog log;
  ServiceFactories f = fakeFactories(log, Completion::Inside);
  f.display = nullptr;
  Registry reg(f);
  StageRig rig;
  auto player = std::make_shared<VintrelPlayer>();
  TraceCapture trace;
  rig.stage->addChild(player);
  EXPECT_EQ(player->startupState(), VintrelPlayer::StartupState::Failed);
  EXPECT_TRUE(trace.contains("[VintrelPlayer] start-up failed at the display step: there is no display root"));
}

// With no current registry the player's constructor makes one and makes it current. Its lifetime
// is the player's, so releasing the last reference must clear the current pointer too.
TEST(Chain, APlayerWithoutARegistryMakesItsOwnAndDropsIt) {
  auto player = std::make_shared<VintrelPlayer>();
  ASSERT_NE(player->registry(), nullptr);
  EXPECT_EQ(Registry::current(), player->registry());
  player.reset();
  EXPECT_EQ(Registry::current(), nullptr);
}

TEST(Chain, TheLeastFormsRunTheChainToTheEnd) {
  StageRig rig;
  TraceCapture trace(platform::TraceLevel::Warning);
  Registry reg(leastFactories());
  auto player = std::make_shared<VintrelPlayer>();
  EXPECT_EQ(player->registry(), &reg);
  rig.stage->addChild(player);
  // No frame has been ticked: the least forms finish their loads inside the calls, so the whole
  // chain runs within addChild.
  EXPECT_EQ(player->startupState(), VintrelPlayer::StartupState::Running);
  auto* display = dynamic_cast<display::GameDisplay*>(reg.display());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->loadList(), "lib/ui.alb,lib/menu.alb");
  EXPECT_TRUE(trace.contains("[LeastGameLibrary] asset libraries cannot be loaded yet; not loaded: lib/ui.alb, lib/menu.alb"));
  EXPECT_EQ(display->displayWidth(), 1280);
  EXPECT_EQ(display->displayHeight(), 752);
  // The curtain is shown, opaque, and registered before the interface layers.
  ASSERT_NE(reg.curtain(), nullptr);
  EXPECT_EQ(reg.curtain()->alpha(), 1);
  // The controller showed the menu (the default start-up script).
  auto* menu = dynamic_cast<menu::GameMenu*>(reg.gameMenu());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->visibility());
  EXPECT_FALSE(menu->allowMenuAccess()) << "no menu file, no menu root";
  // Locals are destroyed in reverse order, so here the registry goes before the rig. Taking the
  // player off the stage now lets its teardown run while the registry still exists.
  rig.stage->removeChild(player.get());
}
