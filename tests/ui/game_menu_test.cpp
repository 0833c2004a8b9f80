// The menu host and the menu root it wraps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/vintrel_menu_event.h"
#include "menu/game_menu.h"
#include "menu/ivp_game_menu.h"
#include "platform/display.h"
#include "platform/stage.h"
#include "platform/text_field.h"
#include "player/system/system_params.h"
#include "player/events/ui_event.h"
#include "player/ui/ui_layer.h"
#include "ui_rig.h"

namespace vintrel::ui {
namespace {

using testing::Rig;
using V = std::vector<std::string>;

// A menu root that records what is done to it.
class TestMenuRoot : public platform::Sprite, public menu::IVPGameMenu {
 public:
  // Not owned, and may stay null, in which case nothing is recorded. The list must outlive the
  // root while it is set.
  std::vector<std::string>* log = nullptr;
  void initialize() override {
    // Notes whether the root already has a parent at this moment, so the tests can check that it
    // is put in before it is initialised.
    if (log) log->push_back(parent() ? "initialize on host" : "initialize detached");
  }
  std::string helpText() const override { return help; }
  void setHelpText(const std::string& t) override { help = t; }
  bool helpEnabled() const override { return flags[0]; }
  void setHelpEnabled(bool v) override { flags[0] = v; }
  bool quitEnabled() const override { return flags[1]; }
  void setQuitEnabled(bool v) override { flags[1] = v; }
  bool voiceOption() const override { return flags[2]; }
  void setVoiceOption(bool v) override { flags[2] = v; }
  bool subtitleOption() const override { return flags[3]; }
  void setSubtitleOption(bool v) override { flags[3] = v; }
  bool subtitleSpeedOption() const override { return flags[4]; }
  void setSubtitleSpeedOption(bool v) override { flags[4] = v; }
  bool fullScreenOption() const override { return flags[5]; }
  void setFullScreenOption(bool v) override { flags[5] = v; }
  bool graphicsQualityOption() const override { return flags[6]; }
  void setGraphicsQualityOption(bool v) override { flags[6] = v; }

  std::string help;
  // One slot per switch, in the order of the accessors above: help, quit, voice, subtitles, their
  // speed, full screen, quality. They start as true, so a false read later was written by the
  // host.
  bool flags[7] = {true, true, true, true, true, true, true};
};

TEST(MenuRoot, TheLayerBaseInitialisesItEachTimeItIsPutIn) {
  Rig rig;
  std::vector<std::string> log;
  auto root = std::make_shared<TestMenuRoot>();
  root->log = &log;
  auto layer = std::make_shared<UILayer>(root);
  // Takes the root out before the listener is added, so the first show below has to put it in and
  // the log starts empty.
  layer->hide(false);
  auto sub = layer->subscribe(events::UIEvent::SHOW, [&](platform::Event& e) { log.push_back(e.type()); });
  layer->show(false);
  // The notice is sent again although the root is already in; only initialize is skipped. That is
  // why "uiShow" stands twice in a row in the expected list.
  layer->show(false);  // already in: not again
  layer->hide(false);
  layer->show(false);
  EXPECT_EQ(log, (V{"initialize on host", "uiShow", "uiShow", "initialize on host", "uiShow"}));
}

// The settings as a settings file without keys leaves them, with a help text and "menuQuit" on.
struct MenuSettings {
  MenuSettings() {
    // The settings are static and shared by the whole process: start from the defaults, then set
    // just what these tests look at.
    system::SystemParams::reset();
    using P = system::SystemParams;
    P::menuSubtitleOption = false;
    P::menuSubtitleSpeedOption = false;
    P::menuVoiceOption = true;
    P::menuFullScreenOption = true;
    P::menuGraphicsQualityOption = false;
    P::menuHelpEnabled = true;
    P::menuHelpText = "Ayuda";
  }
  // Puts the defaults back even when an ASSERT leaves the test early, so the next test does not
  // inherit these values.
  ~MenuSettings() { system::SystemParams::reset(); }
};

TEST(GameMenu, TakesItsOptionsFromTheSettingsWithQuitAlwaysOff) {
  Rig rig;
  MenuSettings settings;  // after the registry, which starts from the defaults
  auto root = std::make_shared<TestMenuRoot>();
  menu::GameMenu host(root);
  EXPECT_TRUE(host.allowMenuAccess());
  EXPECT_EQ(host.menuRoot(), root.get());
  // The host has copied the settings into the root by the time its constructor returns; no show is
  // needed first.
  EXPECT_EQ(root->helpText(), "Ayuda");
  EXPECT_TRUE(root->helpEnabled());
  EXPECT_FALSE(root->quitEnabled());  // "menuQuit" is never consulted
  EXPECT_TRUE(root->voiceOption());
  EXPECT_FALSE(root->subtitleOption());
  EXPECT_FALSE(root->subtitleSpeedOption());
  EXPECT_TRUE(root->fullScreenOption());
  EXPECT_FALSE(root->graphicsQualityOption());
  // With both durations at 0, opening and closing finish inside the call, which the toggle test
  // below relies on.
  EXPECT_EQ(host.showSeconds(), 0);
  EXPECT_EQ(host.hideSeconds(), 0);
}

TEST(GameMenu, ARootWithoutTheMenuInterfaceGivesAnEmptyClipAndNoAccess) {
  // No root at all, a sprite without the menu interface, and an object of another kind. The
  // elements are converted by hand because a braced list in a range-for needs one common type.
  Rig rig;
  for (std::shared_ptr<platform::DisplayObject> root :
       {std::shared_ptr<platform::DisplayObject>(), std::shared_ptr<platform::DisplayObject>(platform::Sprite::create()),
        std::shared_ptr<platform::DisplayObject>(platform::TextField::create())}) {
    auto host = std::make_shared<menu::GameMenu>(root);
    EXPECT_FALSE(host->allowMenuAccess());
    EXPECT_EQ(host->menuRoot(), nullptr);
    ASSERT_TRUE(host->display());
    // The host puts a clip of its own in place of the unusable root, so display() is never null
    // and the root's children don't appear.
    EXPECT_NE(host->display(), root);
    EXPECT_EQ(host->display()->numChildren(), 0);
    // Showing still works on the empty clip; it is menu access that is refused, not visibility.
    host->toggle();
    EXPECT_TRUE(host->visibility());
  }
}

TEST(GameMenu, FirstToggleOpensAtOnceWithInitialiseFirstAndTheSecondCloses) {
  Rig rig;
  std::vector<std::string> log;
  auto root = std::make_shared<TestMenuRoot>();
  root->log = &log;
  auto host = std::make_shared<menu::GameMenu>(root);
  rig.root->addChild(host);
  platform::SubscriptionSet subs;
  // The host's notices go into the same list the root writes to, so the expected lists fix the
  // order between the two.
  for (const char* t : {events::UIEvent::SHOW, events::UIEvent::HIDE, events::UIEvent::TWEEN_COMPLETE,
                        events::UIEvent::SHOW_COMPLETE, events::UIEvent::HIDE_COMPLETE})
    subs += host->subscribe(t, [&](platform::Event& e) { log.push_back(e.type()); });

  EXPECT_FALSE(host->active());
  EXPECT_FALSE(host->visibility());
  // No frames are run: the whole opening happens in this call. The completion notices come before
  // "uiShow", since there is no time to wait between them.
  host->toggle();
  EXPECT_EQ(log, (V{"initialize on host", "uiTweenComplete", "uiShowComplete", "uiShow"}));
  EXPECT_TRUE(host->active());
  EXPECT_EQ(root->parent(), host.get());
  // Emptied so that the next list holds the closing alone, which has no initialize in it.
  log.clear();
  host->toggle();
  EXPECT_EQ(log, (V{"uiTweenComplete", "uiHideComplete", "uiHide"}));
  // Closing takes the root off the host, so the next opening would put it in and initialise it
  // again.
  EXPECT_EQ(root->parent(), nullptr);
}

TEST(GameMenu, HoverFollowsTheControlsButNotTheRootAndClosingGivesTheKeysBack) {
  Rig rig;
  auto root = std::make_shared<TestMenuRoot>();
  auto button = platform::Sprite::create();
  root->addChild(button);
  auto host = std::make_shared<menu::GameMenu>(root);
  rig.root->addChild(host);
  host->show();
  core::ICursor* cursor = rig.registry->cursor();
  ASSERT_TRUE(cursor);

  // The root's own event reaches the host but is ignored: the pointer being over the menu's
  // background is not the same as being over a control.
  events::VintrelMenuEvent fromRoot(events::VintrelMenuEvent::MENU_OVER, true);
  root->dispatchEvent(fromRoot);
  EXPECT_FALSE(cursor->hover());
  events::VintrelMenuEvent fromButton(events::VintrelMenuEvent::MENU_OVER, true);
  button->dispatchEvent(fromButton);
  EXPECT_TRUE(cursor->hover());
  events::VintrelMenuEvent out(events::VintrelMenuEvent::MENU_OUT, true);
  // Only the "over" side looks at where the event came from: an "out" from the root ends the hover
  // that the button began.
  root->dispatchEvent(out);
  EXPECT_FALSE(cursor->hover());

  // A text field of the menu held the keys; closing gives them to the stage and ends the hover.
  auto field = platform::TextField::create();
  root->addChild(field);
  rig.stage->setFocus(field.get());
  // Raises the hover once more, so that closing has both a hover to end and a focus to give back.
  button->dispatchEvent(fromButton);
  host->hide();
  // The focused field leaves the stage with the root, so focus must be cleared or the keys would
  // still go to a field that is no longer shown.
  EXPECT_EQ(rig.stage->focus(), nullptr);
  EXPECT_FALSE(cursor->hover());
}

}  // namespace
}  // namespace vintrel::ui
