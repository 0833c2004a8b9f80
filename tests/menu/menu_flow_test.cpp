// The menu root and its screen flow through the real player and the menu file: the first
// screens, the menu music, the screen changes, the background and the overlay.
#include "menu/actions/menu_action.h"
#include "menu/ui/scroll_pane.h"
#include "menu/views/info_views.h"
#include "menu/views/main_view.h"
#include "events/vintrel_event.h"
#include "menu_rig.h"
#include "player/core/shell_interfaces.h"

using namespace vintrel;
using namespace vintrel::menu;
using vintrel::menu::testing::MenuRun;

namespace {

// Runs the menu root inside a host with a player and a recorded sound channel, then checks which
// screen is up, what music was asked for and which children the root holds. A test usually opens
// the menu, changes screen by a click or by key, and reads the state back. Marking the language as
// selected before opening makes the menu start on the main screen instead of the language screen.
// The last test does without the player and initialises the root by hand. Tests are skipped when
// the menu file can't be made.
struct MenuFlow : ::testing::Test {
  std::unique_ptr<MenuRun> run;
  void SetUp() override {
    run = std::make_unique<MenuRun>();
    if (!run->ready()) GTEST_SKIP() << "the menu file could not be generated or loaded";
  }
  void start(MenuRun::Options options) {
    run.reset();
    run = std::make_unique<MenuRun>(std::move(options));
    ASSERT_TRUE(run->ready());
  }
};

TEST_F(MenuFlow, TheRootKeepsOnlyItsOverlayAndBackground) {
  VPGameMenu& root = *run->root;
  EXPECT_EQ(VPGameMenu::instance(), &root);
  EXPECT_FALSE(root.autoUnload);
  EXPECT_FALSE(root.isPlaying());
  // With no screen up, the root holds just these two, overlay first. Later tests check for a count
  // of 2 again to show that a screen was really taken off.
  ASSERT_EQ(root.numChildren(), 2);
  EXPECT_EQ(root.getChildAt(0), root.overlay());
  EXPECT_EQ(root.getChildAt(1), root.background());
  // Asking for a screen builds it if need be, so each key here must lead to a real view even
  // though nothing has been shown yet.
  for (const char* key : {MenuView::LEGAL, MenuView::MAIN, MenuView::LOAD, MenuView::SAVE, MenuView::OPTIONS,
                          MenuView::HELP, MenuView::CONFIRM, MenuView::STATUS, MenuView::LANG})
    EXPECT_NE(root.screen(key), nullptr) << key;
  EXPECT_TRUE(root.screen(MenuView::MAIN)->hideBg);
  EXPECT_FALSE(root.screen(MenuView::LOAD)->hideBg);
}

// The screens are built when first asked for: opening builds the first one only, and a screen
// built later is placed, labelled and working as one built with the root.
TEST_F(MenuFlow, AScreenIsBuiltWhenItIsFirstShown) {
  VPGameMenu& root = *run->root;
  const char* keys[] = {MenuView::LEGAL, MenuView::MAIN,    MenuView::LOAD,   MenuView::SAVE, MenuView::OPTIONS,
                        MenuView::HELP,  MenuView::CONFIRM, MenuView::STATUS, MenuView::LANG};
  // This query must not build anything itself, or the checks after opening would mean nothing.
  for (const char* key : keys) EXPECT_FALSE(root.screenBuilt(key)) << key;
  run->open();
  EXPECT_TRUE(root.screenBuilt(MenuView::LANG));
  for (const char* key : keys)
    if (std::string(key) != MenuView::LANG) {
      EXPECT_FALSE(root.screenBuilt(key)) << key;
    }

  run->click(*run->button(MenuView::LANG, "uiENButton"));
  ASSERT_TRUE(run->showing(MenuView::MAIN));
  // A plain pointer is enough, because the root keeps a built screen after taking it off. It is
  // used again below when the screen has no parent.
  PanelView* main = root.view();
  EXPECT_EQ(main->parent(), &root);
  EXPECT_EQ(main->name(), "uiMainView");
  EXPECT_TRUE(main->enabled());
  EXPECT_EQ(run->button(MenuView::MAIN, "uiMainLoad")->label(), "Load Game");
  EXPECT_FALSE(root.screenBuilt(MenuView::LOAD));

  run->click(*run->button(MenuView::MAIN, "uiMainLoad"));
  ASSERT_TRUE(run->showing(MenuView::LOAD));
  // Leaving a screen both disables it and removes it from the root. Cancelling the load screen
  // brings the very same object back.
  EXPECT_FALSE(main->enabled());
  EXPECT_EQ(main->parent(), nullptr);
  // Asked for again, the same screen comes back.
  PanelView* load = root.view();
  EXPECT_EQ(root.screen(MenuView::LOAD), load);
  run->click(*run->button(MenuView::LOAD, "uiLoadCancel"));
  EXPECT_EQ(root.view(), main);
  EXPECT_EQ(root.screen(MenuView::LOAD), load);
}

TEST_F(MenuFlow, FirstRunOpensOnLanguageAndAFlagLeadsToMainInThatLanguage) {
  EXPECT_TRUE(run->sound->channel1Log.empty());
  run->open();
  EXPECT_TRUE(run->showing(MenuView::LANG));
  EXPECT_TRUE(run->player().hasAcceptedLegal());
  // The keyboard is off while the menu is on the stage and comes back on when it leaves.
  EXPECT_FALSE(run->player().keyboardEnabled());
  EXPECT_EQ(run->sound->channel1Log, std::vector<std::string>{VPGameMenu::MENU_MUSIC});

  run->click(*run->button(MenuView::LANG, "uiESButton"));
  EXPECT_TRUE(run->showing(MenuView::MAIN));
  EXPECT_EQ(run->player().language(), "es");
  EXPECT_TRUE(run->player().hasSelectedLanguage());
  EXPECT_EQ(run->button(MenuView::MAIN, "uiMainResume")->label(), "Continuar Juego");
  // Each initialisation asks for the menu music once, so the log's length counts initialisations:
  // one for the opening, one for the flag.
  EXPECT_EQ(run->sound->channel1Log.size(), 2u) << "the flag initialises the menu again";

  // A second show runs nothing; a later opening starts on MAIN.
  run->open();
  // The menu is already showing, so the count stays at 2. After the hide below, the next opening
  // raises it to 3.
  EXPECT_EQ(run->sound->channel1Log.size(), 2u);
  run->host->hide(false);
  EXPECT_TRUE(run->player().keyboardEnabled()) << "leaving the stage switches the keyboard on";
  run->open();
  EXPECT_TRUE(run->showing(MenuView::MAIN));
  EXPECT_EQ(run->sound->channel1Log.size(), 3u);
}

TEST_F(MenuFlow, CloseEndsTheMusicAndShowsNoScreen) {
  run->player().setHasSelectedLanguage(true);
  run->open();
  ASSERT_TRUE(run->showing(MenuView::MAIN));
  // Starts as true so that the check below fails if the notice is not sent at all.
  bool onStageWhenBlank = true;
  // The root has no stage by the time the notice arrives, which proves that closing hides the menu
  // first and switches to the blank screen afterwards.
  run->root->on(events::VintrelMenuEvent::MENU_OUT, [&](platform::Event&) {
    onStageWhenBlank = run->root->stage() != nullptr;
  });
  run->root->close();
  EXPECT_FALSE(onStageWhenBlank) << "the hide comes before the blank screen";
  EXPECT_EQ(run->view(), nullptr);
  EXPECT_EQ(run->sound->channel1Log.back(), VPGameMenu::EXIT_MUSIC);
  EXPECT_EQ(run->root->numChildren(), 2);
  EXPECT_FALSE(run->host->visibility());
  EXPECT_TRUE(run->player().keyboardEnabled());
  // The next opening initialises again.
  run->open();
  EXPECT_TRUE(run->showing(MenuView::MAIN));
  EXPECT_EQ(run->sound->channel1Log.back(), VPGameMenu::MENU_MUSIC);
}

TEST_F(MenuFlow, EveryScreenChangeSendsTheOutNoticeFirst) {
  run->player().setHasSelectedLanguage(true);
  std::vector<std::string> seen;
  run->root->on(events::VintrelMenuEvent::MENU_OUT, [&](platform::Event& e) {
    // Notices from other targets that pass through the root are left out. The view is read inside
    // the listener, so it tells which screen was up at that moment: none on opening, then the main
    // screen, then the options.
    if (e.target() == run->root.get()) seen.push_back(run->view() ? "shown" : "none");
  });
  run->open();
  run->root->setView(MenuView::OPTIONS);
  run->root->setView(MenuView::BLANK);
  EXPECT_EQ(seen, (std::vector<std::string>{"none", "shown", "shown"})) << "sent before the old screen goes";
  EXPECT_EQ(run->view(), nullptr);
}

TEST_F(MenuFlow, TheBackgroundHidesOnMainOnlyAndTheOverlayDimsTheWholeWindow) {
  run->player().setHasSelectedLanguage(true);
  // Taken before the menu opens, as the base for the dimming check.
  const std::uint32_t under = run->pixel(10, 10);
  run->open();
  ASSERT_TRUE(run->showing(MenuView::MAIN));
  EXPECT_FALSE(run->root->background()->visible());
  const std::uint32_t dimmed = run->pixel(10, 10);
  // Goes through blue, green and red in turn. A channel of 200 beneath the overlay should come out
  // at about 50, with 2 allowed for rounding.
  for (int shift : {0, 8, 16}) {
    const int was = (under >> shift) & 0xFF, now = (dimmed >> shift) & 0xFF;
    EXPECT_NEAR(now, was / 4, 2) << "a quarter of what lies beneath shows through";
  }
  // Measured in stage coordinates, so the position and scale of the root and its host are
  // included.
  EXPECT_EQ(run->root->overlay()->getBounds(&run->stage()), (platform::Rect{0, 0, 1280, 752}));
  for (const char* key : {MenuView::LOAD, MenuView::SAVE, MenuView::OPTIONS, MenuView::HELP, MenuView::LANG}) {
    run->root->setView(key);
    EXPECT_TRUE(run->root->background()->visible()) << key;
  }
  run->root->setView(MenuView::MAIN);
  EXPECT_FALSE(run->root->background()->visible());
  // The overlay takes the presses that miss the screen's controls.
  EXPECT_TRUE(run->root->overlay()->hitTestPoint(5, 5, true));
}

TEST_F(MenuFlow, AKeyWithoutAScreenShowsNone) {
  run->player().setHasSelectedLanguage(true);
  run->open();
  // An unknown key still takes the main screen off and puts nothing in its place, the same end
  // state as the blank key.
  run->root->setView("nowhere");
  EXPECT_EQ(run->view(), nullptr);
  EXPECT_EQ(run->root->numChildren(), 2);
}

TEST_F(MenuFlow, TheLegalScreenBuildsItsPaneAndTakesTheTextWithoutLineBreaks) {
  run->player().setHasSelectedLanguage(true);
  run->open();
  run->root->setView(MenuView::LEGAL);
  auto* legal = dynamic_cast<LegalView*>(run->view());
  ASSERT_NE(legal, nullptr);
  ASSERT_TRUE(legal->pane());
  // The text can be scrolled, but not by dragging it.
  EXPECT_TRUE(legal->pane()->style()->scrollEnabled);
  EXPECT_FALSE(legal->pane()->style()->scrollDragEnabled);
  auto text = std::dynamic_pointer_cast<platform::TextField>(legal->pane()->content());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "Credits\nThe team") << "the line break between the paragraphs is gone";
  auto done = std::dynamic_pointer_cast<ButtonControl>(legal->getChildByName("uiLegalDone"));
  // The button stays disabled until the terms are confirmed; after that it leads on to the main
  // screen.
  EXPECT_FALSE(done->enabled());
  run->click(*legal->getChildByName("uiLegalConfirm"));
  EXPECT_TRUE(done->enabled());
  run->click(*done);
  EXPECT_TRUE(run->showing(MenuView::MAIN));
}

}  // namespace

namespace {

using vintrel::testing::MenuKit;

// The start movie of the application shell, as the menu root finds it among its ancestors.
struct Splash : platform::Sprite, core::ISplashScreen {
  // Counts the calls instead of removing anything, so the test can tell when the menu asks and
  // that it asks once.
  int removals = 0;
  void removeSplash() override { ++removals; }
};

using MenuWithoutPlayer = MenuKit;

TEST_F(MenuWithoutPlayer, ShowsMainDropsTheStartImageAndAttachesNoHandlers) {
  auto splash = std::make_shared<Splash>();
  stage().addChild(splash);
  auto root = std::dynamic_pointer_cast<VPGameMenu>(space->newClip("MenuMovie"));
  ASSERT_TRUE(root);
  // The root has to sit below the splash, because it looks for it among its ancestors. Being added
  // is not enough to trigger the removal; that waits for the initialisation.
  splash->addChild(root);
  EXPECT_EQ(splash->removals, 0) << "not before the menu first shows";
  int scripts = 0;
  // The menu's music goes out as script events, so they can be counted at the root even with no
  // player to act on them: one on initialising, one more on closing.
  root->on(events::VintrelEvent::SCRIPT, [&](platform::Event&) { ++scripts; });
  root->initialize();
  EXPECT_EQ(splash->removals, 1);
  EXPECT_EQ(scripts, 1) << "the menu tune all the same";
  ASSERT_EQ(root->view(), root->screen(MenuView::MAIN));
  // The main screen would normally hide the background, but that happens in a redraw that needs
  // the player.
  EXPECT_TRUE(root->background()->visible()) << "no redraw without a player";
  auto load = std::dynamic_pointer_cast<ButtonControl>(root->view()->getChildByName("uiMainLoad"));
  // The press lands 20 pixels inside the button's bounds on the stage, so the view staying put is
  // down to the absent handlers and not to a missed click.
  platform::Rect box = load->getBounds(&stage());
  press(box.x + 20, box.y + 20);
  release(box.x + 20, box.y + 20);
  EXPECT_EQ(root->view(), root->screen(MenuView::MAIN)) << "no handlers";
  root->close();
  EXPECT_EQ(scripts, 2);
  EXPECT_EQ(root->view(), nullptr);
}

}  // namespace
