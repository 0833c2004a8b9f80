// The menu's screens and actions through the real player and the menu file: the main screen's
// states, new game, load, save and the options screen.
#include "menu/actions/menu_action.h"
#include "menu/format/menu_format.h"
#include "menu/ui/list.h"
#include "menu/views/game_list_views.h"
#include "menu/views/main_view.h"
#include "menu_rig.h"
#include "player/system/host_info.h"

using namespace vintrel;
using namespace vintrel::menu;
using vintrel::menu::testing::MenuRun;

namespace {

// C2 A0 is the no-break space in UTF-8, so a marker typed with a plain space would not compare
// equal. The second escape ends at m because m is not a hex digit.
const std::string kPm = "p.\xC2\xA0m.";

// Runs each test on a fresh MenuRun with Spanish chosen. The helpers work through the pointer and
// the display tree: playing brings up a running game and shows MAIN again, message and listOf read
// parts of a named screen, and tapRow picks a save slot by its row.
struct MenuScreens : ::testing::Test {
  std::unique_ptr<MenuRun> run;
  void SetUp() override { start({}); }
  // Drops the old run before building the next, so the old player and its temporary directory are
  // gone first. A test may call it again to change the options. A skip raised here during SetUp
  // keeps the test body from running.
  void start(MenuRun::Options options) {
    run.reset();
    run = std::make_unique<MenuRun>(std::move(options));
    if (!run->ready()) GTEST_SKIP() << "the menu file could not be generated or loaded";
    // MAIN depends on this flag: with it cleared the menu falls back to LANG, as the options test
    // shows. The Spanish labels and messages expected below depend on the language set next.
    run->player().setHasSelectedLanguage(true);
    run->player().setLanguage("es");
  }
  std::shared_ptr<ButtonControl> mainButton(const char* name) { return run->button(MenuView::MAIN, name); }
  // A new game started from the menu, its room on screen, and the menu shown again on MAIN.
  void playing() {
    run->open();
    run->click(*mainButton("uiMainNew"));
    // Starting a game closes the menu; these frames let the room come up before a test reads it.
    run->frames(10);
    // ASSERT macros return from the enclosing function, so a helper that uses them must return
    // void.
    ASSERT_TRUE(run->player().gameHasLaunched());
    run->reopen();
    ASSERT_TRUE(run->showing(MenuView::MAIN));
  }
  // Gives an empty string for a missing field or one that is not a TextField, so a test that
  // expects text also fails when the field is gone.
  std::string message(const char* key, const char* field) {
    auto text = run->partOf<platform::TextField>(key, field);
    return text ? text->text() : "";
  }
  // Searches the named screen whether or not it is the one showing; null when the screen is
  // missing or its uiGameList is not a List.
  std::shared_ptr<List> listOf(const char* key) {
    PanelView* screen = run->root->screen(key);
    return screen ? std::dynamic_pointer_cast<List>(screen->getChildByName("uiGameList")) : nullptr;
  }
  // Taps 20 pixels in from the row's right edge at half its height. The bounds are taken in stage
  // coordinates, which is what tap expects. Rows count from 0 and match the slot numbers.
  void tapRow(const char* key, int row) {
    auto list = listOf(key);
    ASSERT_TRUE(list);
    platform::Rect box = list->row(row)->getBounds(&run->stage());
    run->tap(box.x + box.width - 20, box.y + box.height / 2);
  }
};

// ------------------------------------------------------------------ main screen

TEST_F(MenuScreens, ContinueAtTheFirstShowingThenResume) {
  run->open();
  // One button serves as both Continue and Resume, so the same pointer is kept and its label read
  // again after MAIN has been shown anew.
  auto first = mainButton("uiMainResume");
  EXPECT_EQ(first->label(), "Continuar Juego");
  EXPECT_FALSE(first->enabled()) << "no auto-save yet";
  EXPECT_FALSE(mainButton("uiMainSave")->enabled());
  EXPECT_TRUE(mainButton("uiMainHelp")->visible());
  EXPECT_FALSE(mainButton("uiMainQuit")->visible());
  EXPECT_EQ(message(MenuView::MAIN, "uiMainInfo"), "\nBy ") << "an empty title and author";

  // Going to OPTIONS and back shows MAIN a second time with no game started. That alone turns
  // Continue into Resume, while the button stays disabled.
  run->click(*mainButton("uiMainOptions"));
  run->click(*run->button(MenuView::OPTIONS, "uiOptionsDone"));
  EXPECT_EQ(first->label(), "Reanudar Juego");
  EXPECT_FALSE(first->enabled()) << "Resume waits for a running game";

  playing();
  EXPECT_TRUE(first->enabled());
  EXPECT_TRUE(mainButton("uiMainSave")->enabled());
  const std::string room = run->rig->roomShown();
  run->click(*first);
  EXPECT_EQ(run->view(), nullptr) << "Resume only closes the menu";
  EXPECT_EQ(run->rig->roomShown(), room);
}

// The game is started on the player directly, not through the menu, so the open below is still the
// menu's first showing and the button reads Continue.
TEST_F(MenuScreens, ContinueLoadsTheAutoSaveWhenOneExists) {
  run->player().newGame();
  run->frames(10);
  ASSERT_TRUE(run->player().hasContinueGame());
  // Set after the auto-save exists, so the mark lives only in the running game. If the click
  // merely resumed, the variable would still read antes at the end.
  run->rig->run("<script><cache field=\"Marca\" value=\"antes\"/></script>");
  run->open();
  auto first = mainButton("uiMainResume");
  EXPECT_EQ(first->label(), "Continuar Juego");
  ASSERT_TRUE(first->enabled());
  run->click(*first);
  EXPECT_EQ(run->view(), nullptr);
  run->frames(10);
  EXPECT_EQ(run->rig->var("Marca"), "") << "the auto-save from before the mark was loaded";
  EXPECT_EQ(run->rig->roomShown(), "Barra");
}

TEST_F(MenuScreens, NewGameStartsAtOnceWithoutARunningGameElseAsksFirst) {
  run->open();
  std::vector<std::string> during;
  platform::SubscriptionSet subs;
  // The status screen is already gone when the click returns, so it has to be caught from inside
  // the event. Comparing the whole vector also checks that the event came exactly once.
  subs += run->player().subscribe(events::VintrelMenuEvent::LOAD_COMPLETE, [&](platform::Event&) {
    during.push_back(run->showing(MenuView::STATUS) ? message(MenuView::STATUS, "uiStatusMessage") : "?");
  });
  run->click(*mainButton("uiMainNew"));
  EXPECT_EQ(during, std::vector<std::string>{"Iniciando nuevo juego..."}) << "the status screen while it starts";
  EXPECT_EQ(run->view(), nullptr);
  EXPECT_FALSE(run->host->visibility()) << "the menu closed";
  run->frames(10);
  EXPECT_EQ(run->rig->roomShown(), "Barra");
  EXPECT_EQ(run->rig->var("Log"), "newGame");

  run->reopen();
  run->click(*mainButton("uiMainNew"));
  ASSERT_TRUE(run->showing(MenuView::CONFIRM));
  EXPECT_EQ(message(MenuView::CONFIRM, "uiConfirmMessage"), "La partida anterior se perdera");
  run->click(*run->button(MenuView::CONFIRM, "uiConfirmCancel"));
  EXPECT_TRUE(run->showing(MenuView::MAIN));
  EXPECT_EQ(run->rig->var("Log"), "newGame") << "cancel calls nothing";
  // Emptied so that the check after the confirmed start proves a second run; the value left by the
  // first game would otherwise pass it.
  run->rig->run("<script><cache field=\"Log\" value=\"\"/></script>");

  run->click(*mainButton("uiMainNew"));
  run->click(*run->button(MenuView::CONFIRM, "uiConfirmOkay"));
  EXPECT_EQ(run->view(), nullptr);
  EXPECT_EQ(run->rig->var("Log"), "newGame") << "a fresh game";
}

// ------------------------------------------------------------------ save

TEST_F(MenuScreens, SaveIntoAnEmptyRowAtOnceAndIntoAFilledOneAfterAsking) {
  playing();
  run->click(*mainButton("uiMainSave"));
  ASSERT_TRUE(run->showing(MenuView::SAVE));
  // static_cast checks nothing itself and relies on the assertion above that SAVE is the screen
  // showing.
  auto* save = static_cast<SaveView*>(run->view());
  EXPECT_FALSE(save->nameField()->visible());
  EXPECT_EQ(save->list()->numRows(), 5);
  EXPECT_EQ(save->list()->rowHeight(), 76) << "a fifth of the list's height";
  EXPECT_EQ(run->root->menuFormat().inputStyle()->cellHeight, 76);
  tapRow(MenuView::SAVE, 1);
  // The room name, a line break, then day/month/year and a 24-hour time that still carries the
  // half-day marker: five past two in the afternoon gives 14:05:09 followed by p. m.
  const std::string name = "Barra de la posada<br>05/03/2024 -  14:05:09" + kPm;
  EXPECT_EQ(save->nameField()->text(), name);
  // Row 1 is the second row, so it starts 1 x 76 below the list's top, and the name field sits 2
  // pixels lower.
  EXPECT_EQ(save->nameField()->y(), save->list()->y() + 76 + 2);
  EXPECT_TRUE(run->showing(MenuView::MAIN)) << "saved without asking, back on MAIN";
  EXPECT_EQ(run->slotName(1), name);
  EXPECT_TRUE(std::filesystem::exists(run->recordFile(1)));

  run->click(*mainButton("uiMainSave"));
  tapRow(MenuView::SAVE, 1);
  ASSERT_TRUE(run->showing(MenuView::CONFIRM));
  EXPECT_EQ(message(MenuView::CONFIRM, "uiConfirmMessage"), run->root->menuFormat().saveGameConfirm());
  run->click(*run->button(MenuView::CONFIRM, "uiConfirmCancel"));
  EXPECT_TRUE(run->showing(MenuView::MAIN));

  // Moves the clock to the next morning so the overwritten slot gets a different name; with the
  // old time a confirmed save would look the same as a cancelled one. The month counts from 1, so
  // 3 prints as 03.
  run->rig->wallClock() = platform::FixedWallClock(0, platform::LocalTime{2024, 3, 6, 9, 1, 2, 0, 3});
  run->click(*mainButton("uiMainSave"));
  tapRow(MenuView::SAVE, 1);
  run->click(*run->button(MenuView::CONFIRM, "uiConfirmOkay"));
  EXPECT_TRUE(run->showing(MenuView::MAIN));
  EXPECT_EQ(run->slotName(1), "Barra de la posada<br>06/03/2024 -  09:01:02a.\xC2\xA0m.");
}

TEST_F(MenuScreens, TheSaveNameEscapesTheRoomNameAndCountsAMissingOneAsEmpty) {
  const platform::LocalTime t{2024, 3, 5, 14, 5, 9, 0, 2};
  EXPECT_EQ(SaveView::saveName("Barra_de_la_posada", t), "Barra de la posada<br>05/03/2024 -  14:05:09" + kPm);
  // The underscore turns into a space and <, > and & into entities, while the line break before
  // the date stays real markup. Escaping the finished name instead of the room name would break
  // the row into literal text.
  EXPECT_EQ(SaveView::saveName("a<b>&_c", t), "a&lt;b&gt;&amp; c<br>05/03/2024 -  14:05:09" + kPm);
  playing();
  run->rig->run("<script><cache field=\"NombreNivel\" value=\"\"/></script>");
  run->player().setCacheVar("NombreNivel", "");
  run->click(*mainButton("uiMainSave"));
  tapRow(MenuView::SAVE, 2);
  // An empty room name leaves nothing before the line break, and the date and time still follow.
  EXPECT_EQ(run->slotName(2), "<br>05/03/2024 -  14:05:09" + kPm);
}

TEST_F(MenuScreens, ASaveThatFailsReturnsToMainAndKeepsTheSlotsOldName) {
  // Replaces the run made by SetUp; the options not named here keep their defaults.
  start({.brokenSaves = true});
  playing();
  // Has to exist before the save, since the refusal is traced while the tap is being handled.
  platform::TraceCapture trace;
  run->click(*mainButton("uiMainSave"));
  tapRow(MenuView::SAVE, 1);
  EXPECT_TRUE(run->showing(MenuView::MAIN));
  EXPECT_EQ(run->slotName(1), "");
  EXPECT_TRUE(trace.containsSubstring("[MenuAction] the player reports \"vintrelSaveComplete\" as not done"));
}

TEST_F(MenuScreens, EnglishRowsShowTheRoomNamesInEnglish) {
  playing();
  // Stored with the Spanish name on purpose. The row shown in English changes the part before the
  // line break and keeps the date as saved.
  run->player().saveGame(0, "Autoguardado<br>05/03/2024");
  run->player().setLanguage("en");
  run->reopen();
  run->click(*mainButton("uiMainLoad"));
  auto list = listOf(MenuView::LOAD);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->row(0)->data()->label(), "Auto saved<br>05/03/2024");
  // -1 means that no row is highlighted when the list opens.
  EXPECT_EQ(list->selectedIndex(), -1);
}

// ------------------------------------------------------------------ load

TEST_F(MenuScreens, LoadAFilledRowAtOnceAnEmptyOneOnlyHighlights) {
  playing();
  run->rig->run("<script><cache field=\"Marca\" value=\"guardada\"/></script>");
  run->player().saveGame(1, "Uno");
  // Changes the variable after the save, so reading guardada at the end can only come from the
  // loaded record.
  run->rig->run("<script><cache field=\"Marca\" value=\"despues\"/></script>");
  run->click(*mainButton("uiMainLoad"));
  tapRow(MenuView::LOAD, 3);
  EXPECT_TRUE(run->showing(MenuView::LOAD));
  EXPECT_EQ(listOf(MenuView::LOAD)->selectedIndex(), 3);
  tapRow(MenuView::LOAD, 1);
  EXPECT_EQ(run->view(), nullptr) << "loaded and closed";
  run->frames(10);
  EXPECT_EQ(run->rig->var("Marca"), "guardada");
}

TEST_F(MenuScreens, ACorruptSlotFailsToLoadAndTheMenuGoesBackToMain) {
  playing();
  // Saving first fills the slot, so the tap tries a load instead of just highlighting the row. The
  // record is then overwritten; the temporary stream closes at the end of its statement, so the
  // bytes are on disk before the tap.
  run->player().saveGame(2, "Dos");
  std::ofstream(run->recordFile(2), std::ios::binary) << "not a record";
  const std::string room = run->rig->roomShown();
  run->click(*mainButton("uiMainLoad"));
  tapRow(MenuView::LOAD, 2);
  EXPECT_TRUE(run->showing(MenuView::MAIN));
  EXPECT_EQ(run->rig->roomShown(), room) << "the room stays";
}

// ------------------------------------------------------------------ options

struct OptionsCase {
  bool voice, subtitle, subtitleSpeed;
  // The y of music, effects, voice, speed, subtitle toggle, Spanish, English, voice toggle; -1
  // where hidden.
  std::vector<double> ys;
};

TEST_F(MenuScreens, TheOptionsLayoutFollowsTheMenuOptions) {
  const OptionsCase cases[] = {
      {true, false, false, {345, 435, 525, -1, -1, 665, 665, 755}},
      {true, true, true, {345, 435, 525, 615, 705, 845, 845, 935}},
      {false, false, false, {345, 435, -1, -1, -1, 575, 575, -1}},
  };
  // Must keep the order of ys, because the loop pairs the two by index.
  const char* names[] = {"uiMusicVolume", "uiSoundFxVolume", "uiVoiceVolume", "uiSubtitleSpeed",
                         "uiSubtitleEnabled", "uiESButton", "uiENButton", "uiVoiceEnabled"};
  run->open();
  for (const auto& c : cases) {
    // The options are set while MAIN shows, and the positions are read after OPTIONS opens again,
    // so each pass must end back on MAIN.
    run->root->setVoiceOption(c.voice);
    run->root->setSubtitleOption(c.subtitle);
    run->root->setSubtitleSpeedOption(c.subtitleSpeed);
    run->click(*mainButton("uiMainOptions"));
    ASSERT_TRUE(run->showing(MenuView::OPTIONS));
    for (int i = 0; i < 8; ++i) {
      auto control = run->partOf<platform::DisplayObject>(MenuView::OPTIONS, names[i]);
      ASSERT_TRUE(control) << names[i];
      if (c.ys[i] < 0) EXPECT_FALSE(control->visible()) << c.voice << c.subtitle << c.subtitleSpeed << " " << names[i];
      else EXPECT_EQ(control->y(), c.ys[i]) << c.voice << c.subtitle << c.subtitleSpeed << " " << names[i];
    }
    EXPECT_EQ(run->partOf<platform::DisplayObject>(MenuView::OPTIONS, "uiFullScreenMode")->y(), 345) << "placed";
    run->click(*run->button(MenuView::OPTIONS, "uiOptionsDone"));
    ASSERT_TRUE(run->showing(MenuView::MAIN));
  }
}

TEST_F(MenuScreens, TheScreenModePickerNeedsAHostThatGoesFullScreen) {
  // The player type is static state that outlives this test, so a destructor puts it back however
  // the test ends.
  struct Restore {
    ~Restore() { system::HostInfo::reset(); }
  } restore;
  for (const char* type : {system::PlayerType::DESKTOP, system::PlayerType::EXTERNAL}) {
    system::HostInfo::setPlayerType(type);
    run->open();
    run->root->setView(MenuView::OPTIONS);
    // Compared with the player's own answer instead of a fixed value, so the picker and the player
    // have to agree for both types.
    EXPECT_EQ(run->partOf<PickerControl>(MenuView::OPTIONS, "uiFullScreenMode")->visible(),
              run->player().fullScreenEnabled())
        << type;
    run->root->setView(MenuView::MAIN);
  }
}

TEST_F(MenuScreens, OptionsSendEachChangeAtOnceAndASliderAtItsRelease) {
  run->open();
  run->click(*mainButton("uiMainOptions"));
  auto music = run->partOf<SliderControl>(MenuView::OPTIONS, "uiMusicVolume");
  EXPECT_DOUBLE_EQ(music->percent(), run->player().soundtrackVolume());
  auto range = music->getChildByName("uiSliderRange");
  platform::Rect box = range->getBounds(&run->stage());
  const double before = run->player().soundtrackVolume();
  run->stage().pointerMove(box.x + 10, box.y + box.height / 2);
  run->stage().pointerDown(box.x + 10, box.y + box.height / 2);
  // Three quarters along the range stands for a volume of 0.75. The volume must keep its old value
  // through the frames that follow and change at the release.
  run->stage().pointerMove(box.x + box.width * 0.75, box.y + box.height / 2);
  run->frames(2);
  EXPECT_DOUBLE_EQ(run->player().soundtrackVolume(), before) << "nothing while dragging";
  run->stage().pointerUp(box.x + box.width * 0.75, box.y + box.height / 2);
  EXPECT_DOUBLE_EQ(run->player().soundtrackVolume(), 0.75);

  auto quality = run->partOf<PickerControl>(MenuView::OPTIONS, "uiGraphicsQuality");
  EXPECT_EQ(quality->optionLabels(), (std::vector<std::string>{"HIGH", "FAST"}));
  const std::string wasQuality = run->player().graphicsQuality();
  // The picker has two options, so one click must land on the other whichever was set before.
  run->click(*quality->getChildByName("uiHitArea"));
  EXPECT_NE(run->player().graphicsQuality(), wasQuality);
  auto voiceOn = run->partOf<ToggleControl>(MenuView::OPTIONS, "uiVoiceEnabled");
  const bool voice = run->player().voiceEnabled();
  run->click(*voiceOn->getChildByName("uiHitArea"));
  EXPECT_EQ(run->player().voiceEnabled(), !voice);

  // The English flag changes the language without marking it chosen anew, and shows MAIN.
  run->player().setHasSelectedLanguage(false);
  run->click(*run->button(MenuView::OPTIONS, "uiENButton"));
  EXPECT_EQ(run->player().language(), "en");
  EXPECT_FALSE(run->player().hasSelectedLanguage());
  EXPECT_TRUE(run->showing(MenuView::LANG)) << "still no language chosen";
  run->player().setHasSelectedLanguage(true);
  run->root->initialize();
  EXPECT_EQ(mainButton("uiMainNew")->label(), run->root->menuFormat().newButton());
}

// ------------------------------------------------------------------ credits and actions

TEST_F(MenuScreens, CreditsTakeTheTextOfTheMenuLanguageAtEveryShowing) {
  run->open();
  run->click(*mainButton("uiMainHelp"));
  auto credits = run->partOf<ScrollText>(MenuView::HELP, "uiCreditsText");
  ASSERT_TRUE(credits);
  EXPECT_NE(credits->field()->text().find("El equipo"), std::string::npos);
  run->click(*run->button(MenuView::HELP, "uiHelpDone"));
  EXPECT_TRUE(run->showing(MenuView::MAIN));
  // Changes the language of the menu's texts alone, not the player's. Showing HELP again is enough
  // to replace the text in the same ScrollText.
  run->root->menuFormat().setLanguage("en");
  run->root->setView(MenuView::HELP);
  EXPECT_NE(credits->field()->text().find("The team"), std::string::npos);
}

TEST_F(MenuScreens, CancelOfEveryActionShowsMainAndCallsNothing) {
  playing();
  const std::string log = run->rig->var("Log");
  const std::vector<std::string> slots = run->player().savedGames();
  // Built directly instead of through buttons, which also reaches Quit, whose button is hidden on
  // MAIN here. Since each one is cancelled, slot 1 need not hold a game.
  std::shared_ptr<MenuAction> actions[] = {std::make_shared<NewGameAction>(), std::make_shared<LoadGameAction>(1),
                                           std::make_shared<SaveGameAction>(1, "x"), std::make_shared<QuitAction>()};
  for (auto& action : actions) {
    action->confirm();
    ASSERT_TRUE(run->showing(MenuView::CONFIRM));
    EXPECT_EQ(message(MenuView::CONFIRM, "uiConfirmMessage"), action->confirmMessage());
    run->click(*run->button(MenuView::CONFIRM, "uiConfirmCancel"));
    EXPECT_TRUE(run->showing(MenuView::MAIN));
  }
  EXPECT_EQ(run->rig->var("Log"), log);
  EXPECT_EQ(run->player().savedGames(), slots);
  EXPECT_EQ(QuitAction().statusMessage(), "");
}

}  // namespace

namespace {

TEST_F(MenuScreens, WithoutMenuAccessAnActionNeverLeavesTheStatusScreenWaiting) {
  playing();
  // Puts a fresh menu that was not opened in the registry, so the player denies menu access while
  // the menu root under test stays as it was.
  auto shut = std::make_shared<GameMenu>();
  run->rig->registry().setGameMenu(shut);
  ASSERT_FALSE(run->player().menuAccess());
  platform::TraceCapture trace;
  std::shared_ptr<MenuAction> actions[] = {std::make_shared<SaveGameAction>(1, "x"), std::make_shared<LoadGameAction>(1),
                                           std::make_shared<NewGameAction>()};
  for (auto& action : actions) {
    // call skips the question that confirm asks. Refused by the player, each action must still
    // return to MAIN and stop pending, or the status screen would stay up with no event to end it.
    action->call();
    EXPECT_TRUE(run->showing(MenuView::MAIN));
    EXPECT_FALSE(action->pending());
  }
  EXPECT_FALSE(std::filesystem::exists(run->recordFile(1)));
  EXPECT_TRUE(trace.containsSubstring("[MenuAction] the player takes no game operations from this menu"));
}

}  // namespace
