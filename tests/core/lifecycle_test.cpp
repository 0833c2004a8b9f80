// Life-cycle hooks of the display bases, the registry accessors, and the content-clip base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fakes.h"
#include "external/ivintrel_player.h"
#include "external/vp_clip.h"
#include "external/vp_full_screen_mode.h"
#include "player/core/action_properties.h"
#include "player/core/base_sprite.h"
#include "player/core/iroom_display.h"
#include "player/core/vp_dispatcher.h"
#include "player/core/vp_sprite.h"

using namespace vintrel;
using namespace vintrel::testing;

namespace {

struct HookCounts {
  int finit = 0, init = 0, uninit = 0;
  std::vector<std::string> order;
};

class CountingSprite : public core::BaseSprite {
 public:
  explicit CountingSprite(HookCounts& c) : c_(c) {}
  using core::BaseSprite::_removeAllChildren;

 protected:
  void _finit() override {
    ++c_.finit;
    c_.order.push_back("finit");
  }
  void _init() override {
    ++c_.init;
    c_.order.push_back("init");
  }
  void _uninit() override {
    ++c_.uninit;
    c_.order.push_back("uninit");
  }

 private:
  HookCounts& c_;
};

class CountingClip : public external::VPClip {
 public:
  explicit CountingClip(HookCounts& c) : c_(c) {}

 protected:
  void _finit() override {
    ++c_.finit;
    c_.order.push_back(std::string("finit") + (vintrelPlayer() ? "+player" : ""));
  }
  void _init() override {
    ++c_.init;
    c_.order.push_back("init");
  }
  void _uninit() override {
    ++c_.uninit;
    c_.order.push_back("uninit");
  }

 private:
  HookCounts& c_;
};

// A socket that offers a given player interface (or none).
class Socket : public platform::Sprite, public external::IVPDisplaySocket {
 public:
  std::shared_ptr<external::IVintrelPlayer> player;
  std::shared_ptr<external::IVintrelPlayer> vintrelPlayer() const override { return player; }
};

class FakeRoom : public core::IRoomDisplay {
 public:
  platform::EventDispatcher& dispatcher() override { return events_; }
  bool mouseChildren() const override { return true; }
  void setMouseChildren(bool) override {}
  core::IRoomScroll* scroll() const override { return nullptr; }
  core::IRoomLayerDisplay* getLayer(const std::string& id) const override { return nullptr; }
  core::IPuppetDisplay* getPuppet(const std::string& id) const override { return nullptr; }

 private:
  platform::EventDispatcher events_;
};

}  // namespace

TEST(BaseSprite, HooksRunOnceFirstThenEachTime) {
  HookCounts c;  // outlives the stage, whose teardown still runs hooks
  StageRig rig;
  auto s = std::make_shared<CountingSprite>(c);
  rig.stage->addChild(s);
  rig.stage->removeChild(s.get());
  rig.stage->addChild(s);
  EXPECT_EQ(c.finit, 1);
  EXPECT_EQ(c.init, 2);
  EXPECT_EQ(c.uninit, 1);
  EXPECT_EQ(c.order, (std::vector<std::string>{"finit", "init", "uninit", "init"}));
  // Reordering sends no notices, so no hook.
  rig.stage->addChild(platform::Sprite::create());
  rig.stage->setChildIndex(s.get(), 1);
  EXPECT_EQ(c.init, 2);
  // After destroy() nothing runs, whatever happens to the object.
  s->destroy();
  rig.stage->removeChild(s.get());
  rig.stage->addChild(s);
  EXPECT_EQ(c.order.size(), 4u);
}

TEST(BaseSprite, HooksFollowTheParentOntoTheStage) {
  HookCounts outer, inner, never;
  StageRig rig;
  auto a = std::make_shared<CountingSprite>(outer);
  auto b = std::make_shared<CountingSprite>(inner);
  a->addChild(b);  // off the stage: nothing yet
  EXPECT_EQ(inner.finit, 0);
  rig.stage->addChild(a);
  EXPECT_EQ(outer.finit, 1);
  EXPECT_EQ(inner.finit, 1);
  EXPECT_EQ(inner.init, 1);
  // A destroyed object never runs its hooks, not even the first.
  auto d = std::make_shared<CountingSprite>(never);
  d->destroy();
  rig.stage->addChild(d);
  EXPECT_TRUE(never.order.empty());
}

TEST(BaseSprite, RemoveAllChildrenTakesThemAllAndCopesWithNone) {
  HookCounts c;
  auto s = std::make_shared<CountingSprite>(c);
  s->_removeAllChildren();
  EXPECT_EQ(s->numChildren(), 0);
  for (int i = 0; i < 3; ++i) s->addChild(platform::Sprite::create());
  s->_removeAllChildren();
  EXPECT_EQ(s->numChildren(), 0);
}

TEST(Accessors, ReadTheCurrentRegistryAndGiveNullForEmptySlots) {
  core::VPDispatcher lone;
  EXPECT_EQ(lone.gameSystem(), nullptr);  // no registry at all
  EXPECT_EQ(lone.getRoomLayer("x"), nullptr);

  ChainLog log;
  Registry reg(fakeFactories(log, Completion::Inside));
  // The stage goes first: its teardown still reaches the registry's services.
  StageRig rig;
  auto player = std::make_shared<VintrelPlayer>();
  rig.stage->addChild(player);

  // A display part off the stage still gets the registry's stage and root.
  auto part = std::make_shared<core::VPSprite>();
  EXPECT_FALSE(part->onStage());
  EXPECT_EQ(part->stage(), rig.stage.get());
  EXPECT_EQ(part->root(), player.get());
  EXPECT_EQ(part->gameSystem(), reg.system());
  EXPECT_EQ(part->gameDisplay(), reg.display());
  EXPECT_EQ(part->gameLibrary(), reg.library());
  EXPECT_EQ(part->uiCurtain(), reg.curtain());
  EXPECT_EQ(part->uiKeyboard(), reg.keyboard());
  EXPECT_EQ(lone.gameController(), reg.controller());
  EXPECT_EQ(lone.gameCache(), nullptr);
  // Every engine display part offers the controller as the player interface.
  EXPECT_EQ(part->vintrelPlayer().get(), static_cast<external::IVintrelPlayer*>(reg.controller()));

  // No room on screen, then a room without the layer.
  EXPECT_EQ(part->gameRoom(), nullptr);
  EXPECT_EQ(part->getRoomLayer("x"), nullptr);
  EXPECT_EQ(part->getRoomPuppet("x"), nullptr);
  auto room = std::make_shared<FakeRoom>();
  reg.setRoom(room);
  EXPECT_EQ(lone.gameRoom(), room.get());
  EXPECT_EQ(lone.getRoomLayer("x"), nullptr);
  EXPECT_EQ(part->getRoomPuppet("x"), nullptr);
}

TEST(VPClip, HooksRunInOrderAndTheFirstRemovalIsTheLast) {
  HookCounts c;
  int activations = 0, deactivations = 0;
  ChainLog log;
  Registry reg(fakeFactories(log, Completion::Inside));
  // The stage goes first: its teardown still reaches the registry's services.
  StageRig rig;
  auto engine = std::make_shared<core::VPSprite>();
  auto plain = platform::Sprite::create();  // not a socket
  rig.stage->addChild(engine);
  engine->addChild(plain);

  auto clip = std::make_shared<CountingClip>(c);
  clip->setOnActivate([&] {
    ++activations;
    c.order.push_back("activate");
  });
  EXPECT_EQ(activations, 0);  // set off the stage: only at the next add
  clip->setOnDeactivate([&] {
    ++deactivations;
    c.order.push_back("deactivate");
  });
  plain->addChild(clip);
  // Found through the engine object above the plain container.
  EXPECT_EQ(clip->vintrelPlayer().get(), static_cast<external::IVintrelPlayer*>(reg.controller()));
  plain->removeChild(clip.get());
  EXPECT_EQ(c.order, (std::vector<std::string>{"finit+player", "init", "activate", "uninit", "deactivate"}));
  // autoUnload: inert from now on.
  EXPECT_TRUE(clip->unloaded());
  EXPECT_EQ(clip->vintrelPlayer(), nullptr);
  plain->addChild(clip);
  EXPECT_EQ(c.init, 1);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(clip->vintrelPlayer(), nullptr);
  EXPECT_EQ(deactivations, 1);
}

TEST(VPClip, WithoutAutoUnloadItCyclesAndKeepsItsPlayer) {
  HookCounts c;
  int activations = 0, now = 0;
  ChainLog log;
  StageRig rig;
  auto socket = std::make_shared<Socket>();
  Registry reg(ServiceFactories{});
  auto player = std::make_shared<FakeController>(log);
  socket->player = player;
  rig.stage->addChild(socket);
  auto clip = std::make_shared<CountingClip>(c);
  clip->autoUnload = false;
  clip->setOnActivate([&] { ++activations; });
  for (int i = 0; i < 3; ++i) {
    socket->addChild(clip);
    socket->removeChild(clip.get());
  }
  EXPECT_EQ(c.finit, 1);
  EXPECT_EQ(c.init, 3);
  EXPECT_EQ(c.uninit, 3);
  EXPECT_EQ(activations, 3);
  // The reference found the first time is kept, even where no socket gives one.
  socket->player = nullptr;
  rig.stage->addChild(clip);
  EXPECT_EQ(clip->vintrelPlayer(), player);
  // Setting the callback while on the stage runs it at once; none never calls anything.
  clip->setOnActivate([&] { ++now; });
  EXPECT_EQ(now, 1);
  clip->setOnActivate(nullptr);
  rig.stage->removeChild(clip.get());
  rig.stage->addChild(clip);
  EXPECT_EQ(now, 1);
  clip->unload();
  rig.stage->removeChild(clip.get());
  EXPECT_EQ(c.uninit, 4);  // the removal after unload ran no hook
}

TEST(VPClip, OutsideEverySocketItGetsNoPlayerButItsHooksRun) {
  HookCounts c;
  StageRig rig;
  auto empty = std::make_shared<Socket>();  // a socket that gives none is passed over
  rig.stage->addChild(empty);
  auto clip = std::make_shared<CountingClip>(c);
  empty->addChild(clip);
  EXPECT_EQ(clip->vintrelPlayer(), nullptr);
  EXPECT_EQ(c.order, (std::vector<std::string>{"finit", "init"}));
}

TEST(VPFullScreenMode, ValidateIsExactAndCaseSensitive) {
  struct Case {
    const char* text;
    bool valid;
  };
  for (const Case& c : {Case{"off", true}, Case{"center", true}, Case{"full", true}, Case{"Center", false},
                        Case{"", false}, Case{"FULL", false}, Case{" off", false}})
    EXPECT_EQ(external::VPFullScreenMode::validate(c.text), c.valid) << c.text;
}

TEST(ActionProperties, TypeTargetAndTheVarsAttributes) {
  auto doc = platform::parseMarkupRoot(R"(<vars mood="grim" count="3"/>)");
  auto puppet = core::ActionProperties::create(core::ActionProperties::TYPE_PUPPET, "Cura", doc.node);
  EXPECT_EQ(puppet->size(), 4u);
  EXPECT_EQ(puppet->get("type").asText(), "puppet");
  EXPECT_EQ(puppet->get("target").asText(), "Cura");
  EXPECT_EQ(puppet->get("mood").asText(), "grim");
  EXPECT_EQ(puppet->get("count").asText(), "3");  // unconverted
  auto item = core::ActionProperties::create(core::ActionProperties::TYPE_ITEM, "Llave");
  EXPECT_EQ(item->size(), 2u);
  EXPECT_EQ(item->get("type").asText(), "item");
  auto blank = core::ActionProperties::blank();
  EXPECT_EQ(blank->get("type").asText(), "");
  EXPECT_EQ(blank->get("target").asText(), "");
}
