/*
 * Sets up the main menu's buttons and decides whether the first one continues a saved game or
 * returns to the running one. _continueStatus carries that choice: it starts as CONTINUTE_NEW,
 * _populate moves it to CONTINUTE_YES on its first run with a player and to CONTINUTE_NO on later
 * ones, and resume() reads it. Labels must be set before that first _populate, since _setLabels
 * picks the Continue text only in the NEW state.
 */
#include "menu/views/main_view.h"

#include "external/ivintrel_player.h"
#include "menu/actions/menu_action.h"
#include "menu/controls/menu_controls.h"
#include "menu/format/menu_format.h"
#include "menu/menu_view.h"
#include "menu/vp_game_menu.h"
#include "platform/text_field.h"

namespace vintrel::menu {

MainView::MainView(platform::TimelinePtr timeline) : PanelView(std::move(timeline)) {
  hideBg = true;
  _info = part<platform::TextField>("uiMainInfo");
  _resume = part<ButtonControl>("uiMainResume");
  _new = part<ButtonControl>("uiMainNew");
  _load = part<ButtonControl>("uiMainLoad");
  _save = part<ButtonControl>("uiMainSave");
  _options = part<ButtonControl>("uiMainOptions");
  _help = part<ButtonControl>("uiMainHelp");
  _quit = part<ButtonControl>("uiMainQuit");
}

void MainView::_enableControls(bool enable) {
  dropHandlers();
  if (!enable || !vintrelPlayer()) return;
  // Makes a handler that looks the menu up at the tap. The key is kept as a bare pointer, so it
  // must outlive the handler, as a string constant does.
  auto show = [](const char* key) {
    return [key] {
      if (VPGameMenu* menu = gameMenu()) menu->setView(key);
    };
  };
  handleClick(_resume, [this] { resume(); });
  handleClick(_new, [this] { newGame(); });
  handleClick(_load, show(MenuView::LOAD));
  handleClick(_save, show(MenuView::SAVE));
  handleClick(_options, show(MenuView::OPTIONS));
  handleClick(_help, show(MenuView::HELP));
  handleClick(_quit, [] { std::make_shared<QuitAction>()->confirm(); });
}

void MainView::_setLabels() {
  MenuFormat* f = menuFormat();
  if (!f) return;
  if (_resume) _resume->setLabel(_continueStatus == CONTINUTE_NEW ? f->continueButton() : f->resumeButton());
  if (_new) _new->setLabel(f->newButton());
  if (_load) _load->setLabel(f->loadButton());
  if (_save) _save->setLabel(f->saveButton());
  if (_options) _options->setLabel(f->optionsButton());
  if (_help) _help->setLabel(f->helpButton());
  if (_quit) _quit->setLabel(f->quitButton());
}

void MainView::_populate() {
  auto player = vintrelPlayer();
  // Leaving here without a player also leaves the status unmoved, so the next run still counts as
  // the first.
  if (!player) return;
  if (_info) _info->setHtmlText(player->gameTitle() + "<br>By " + player->authorName());
  if (_continueStatus == CONTINUTE_NEW) {
    if (_resume) _resume->setMouseEnabled(player->hasContinueGame());
    _continueStatus = CONTINUTE_YES;
  } else {
    if (_resume) {
      _resume->setMouseEnabled(player->gameHasLaunched());
      // The button may still read Continue from the first showing.
      if (MenuFormat* f = menuFormat()) _resume->setLabel(f->resumeButton());
    }
    _continueStatus = CONTINUTE_NO;
  }
  if (_save) _save->setMouseEnabled(player->gameHasLaunched());
  VPGameMenu* menu = gameMenu();
  if (_help) _help->setVisible(menu && menu->helpEnabled());
  if (_quit) _quit->setVisible(false);
}

void MainView::resume() {
  // Keeps the screen alive until close() returns, in case the menu drops it there.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  if (_continueStatus == CONTINUTE_YES)
    if (auto player = vintrelPlayer()) player->continueGame();
  if (VPGameMenu* menu = gameMenu()) menu->close();
}

void MainView::newGame() {
  auto action = std::make_shared<NewGameAction>();
  auto player = vintrelPlayer();
  // Without a player the action asks first, the same as when a game has already been launched.
  if (player && !player->gameHasLaunched()) action->call();
  else action->confirm();
}

}  // namespace vintrel::menu
