// The display root: the build's stacking, the screen fit, quality and volume.
#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "player/events/display_event.h"
#include "player/events/model_event.h"
#include "player/ui/curtain.h"
#include "player/ui/skip_button.h"
#include "player/ui/subtitle.h"
#include "ui_rig.h"

namespace vintrel::display {
namespace {

using ui::testing::Rig;

TEST(GameDisplay, TheBuildStacksTheLayersAndReportsReadyWithoutTheInterfaceFiles) {
  Rig rig(1280, 752, false);
  bool ready = false;
  auto sub = rig.root->subscribe(events::DisplayEvent::DISPLAY_READY, [&](platform::Event&) {
    ready = true;
    // The pointer is registered before the notice.
    EXPECT_NE(rig.registry->cursor(), nullptr);
  });
  rig.root->load();
  EXPECT_TRUE(ready);
  EXPECT_EQ(rig.root->loadList(), "lib/ui.alb,lib/menu.alb");
  auto* reg = rig.registry.get();
  auto at = [&](int i) { return rig.root->getChildAt(i).get(); };
  auto object = [](auto* layer) { return dynamic_cast<platform::DisplayObject*>(layer); };
  ASSERT_EQ(rig.root->numChildren(), 10);
  EXPECT_EQ(at(0), object(reg->layouts()));
  EXPECT_EQ(at(1), object(reg->inventory()));
  EXPECT_EQ(at(2), object(reg->context()));
  EXPECT_EQ(at(3), object(reg->treeMenu()));
  EXPECT_EQ(at(4), object(reg->skip()));
  EXPECT_EQ(at(5), object(reg->subtitle()));
  EXPECT_EQ(at(6), object(reg->actionSelector()));
  EXPECT_EQ(at(7), object(reg->curtain()));
  EXPECT_EQ(at(8), object(reg->gameMenu()));
  EXPECT_EQ(at(9), object(reg->cursor()));
  EXPECT_EQ(at(6)->scaleX(), 3);
  EXPECT_NE(dynamic_cast<ui::Curtain*>(reg->curtain()), nullptr);
  EXPECT_NE(dynamic_cast<ui::Subtitle*>(reg->subtitle()), nullptr);
  EXPECT_NE(dynamic_cast<ui::SkipButton*>(reg->skip()), nullptr);

  // A room display goes in at the bottom and every other index moves up by one.
  auto room = platform::Sprite::create();
  rig.root->addChildAt(room, 0);
  EXPECT_EQ(at(8), object(reg->curtain()));

  platform::TraceCapture trace(platform::TraceLevel::Info);
  rig.root->traceLayerOrder();
  ASSERT_EQ(trace.lines().size(), 11u);
  EXPECT_EQ(trace.texts().front(), "10:[Cursor]");
  EXPECT_EQ(trace.texts()[2], "8:[Curtain]");
}

TEST(GameDisplay, TheFitFillsOneAxisAndCentresTheOther) {
  struct Case {
    int stageW, stageH;
    double scale, x, y;
  };
  for (const Case& c : {Case{1280, 752, 1, 0, 0}, Case{1024, 768, 0.8, 0, 83}, Case{1366, 768, 768.0 / 752, 29, 0},
                        Case{1280, 1000, 1, 0, 124}}) {
    Rig rig(c.stageW, c.stageH);
    EXPECT_NEAR(rig.root->scaleX(), c.scale, 1e-9) << c.stageW << "x" << c.stageH;
    EXPECT_EQ(rig.root->scaleY(), rig.root->scaleX());
    EXPECT_EQ(rig.root->x(), c.x) << c.stageW << "x" << c.stageH;
    EXPECT_EQ(rig.root->y(), c.y) << c.stageW << "x" << c.stageH;
    ASSERT_TRUE(rig.root->scrollRect().has_value());
    EXPECT_EQ(*rig.root->scrollRect(), (platform::Rect{0, 0, 1280, 752}));
  }
  // Any mode asked for is the centred one.
  Rig rig(1024, 768);
  rig.root->setPosition(5, 5);
  rig.root->setFullScreenMode("off");
  EXPECT_EQ(rig.root->y(), 83);
  EXPECT_EQ(rig.stage->align(), "TL");
  EXPECT_TRUE(rig.stage->fullScreen());
  // Nothing to scale by: the fit keeps scale 1.
  EXPECT_EQ(GameDisplay::fitOf(0, 0, 800, 600).scale, 1);
}

// The screen mode asks the host for full screen; a host that refuses (a window kept by --windowed)
// keeps the fit it reports, and leaving full screen stores "off" with the root back at (0, 0).
TEST(GameDisplay, TheScreenModeAsksTheHostForFullScreen) {
  Rig rig(1024, 768);
  // The first add asked; a stage without a host grants it at once.
  EXPECT_TRUE(rig.stage->fullScreen());
  rig.stage->notifyFullScreen(false);
  EXPECT_EQ(rig.root->y(), 0);
  std::vector<bool> asked;
  rig.stage->host().setFullScreen = [&](bool on) { asked.push_back(on); };
  rig.root->setFullScreenMode("full");
  EXPECT_EQ(asked, std::vector<bool>{true});
  EXPECT_FALSE(rig.stage->fullScreen());
  EXPECT_EQ(rig.root->y(), 83);
}

TEST(GameDisplay, QualityTakesBestAndMediumOnly) {
  Rig rig;
  rig.root->setGraphicsQuality("medium");
  EXPECT_EQ(rig.stage->quality(), platform::StageQuality::Medium);
  rig.root->setGraphicsQuality("low");
  EXPECT_EQ(rig.stage->quality(), platform::StageQuality::Medium);
  rig.root->setGraphicsQuality("best");
  EXPECT_EQ(rig.stage->quality(), platform::StageQuality::Best);
  rig.root->setGraphicsQuality("BEST");
  EXPECT_EQ(rig.stage->quality(), platform::StageQuality::Best);
}

// The effects volume follows every "changeVolume" while the display is on the stage.
class LoudModel : public core::LeastGameModel {
 public:
  double volume = 0.25;
  double soundfxVolume() const override { return volume; }
};

TEST(GameDisplay, TheEffectsVolumeIsAppliedOnEveryAddAndEveryVolumeChange) {
  Rig rig(1280, 752, false);
  // The display reads the registry's model; swap in one with a volume of its own.
  ServiceFactories f = rig.registry->factories();
  f.model = [] { return std::make_shared<LoudModel>(); };
  rig.root.reset();
  rig.registry = std::make_unique<Registry>(f);
  rig.registry->setStage(rig.stage.get());
  auto root = std::static_pointer_cast<GameDisplay>(rig.registry->displayPtr());
  auto* loud = dynamic_cast<LoudModel*>(rig.registry->model());
  root->load();
  rig.stage->addChild(root);
  EXPECT_EQ(root->soundVolume(), 0.25);
  loud->volume = 0.5;
  events::ModelEvent change(events::ModelEvent::CHANGE_VOLUME);
  loud->dispatchEvent(change);
  EXPECT_EQ(root->soundVolume(), 0.5);
  rig.stage->removeChild(root.get());
  loud->volume = 0.75;
  loud->dispatchEvent(change);
  EXPECT_EQ(root->soundVolume(), 0.5);
  rig.stage->addChild(root);
  EXPECT_EQ(root->soundVolume(), 0.75);
}

}  // namespace
}  // namespace vintrel::display
