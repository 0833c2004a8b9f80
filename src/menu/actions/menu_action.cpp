/*
 * Carries the game menu's requests to the player and brings the menu back afterwards. A new game,
 * a load and a save go through _run, which differs between them only in the notice awaited and the
 * player call; _complete then does what follows success. Quitting calls the player directly. The
 * menu and player are looked up at each use, so a missing one gives null, an empty text or no
 * action.
 */
#include "menu/actions/menu_action.h"

#include "events/vintrel_menu_event.h"
#include "external/ivintrel_player.h"
#include "menu/format/menu_format.h"
#include "menu/menu_view.h"
#include "menu/vp_game_menu.h"
#include "platform/trace.h"
#include "player/core/framework_slots.h"
#include "player/core/iui_layers.h"

namespace vintrel::menu {

using events::VintrelMenuEvent;

VPGameMenu* MenuAction::gameMenu() { return VPGameMenu::instance(); }

MenuFormat* MenuAction::menuFormat() {
  VPGameMenu* menu = gameMenu();
  return menu ? &menu->menuFormat() : nullptr;
}

std::shared_ptr<external::IVintrelPlayer> MenuAction::vintrelPlayer() {
  VPGameMenu* menu = gameMenu();
  return menu ? menu->vintrelPlayer() : nullptr;
}

// Takes the getter as a member pointer, so the text is read at the moment of the call, and returns
// a copy that a later language change cannot alter.
std::string MenuAction::label(const std::string& (MenuFormat::*key)() const) {
  MenuFormat* format = menuFormat();
  return format ? (format->*key)() : std::string();
}

void MenuAction::confirm() {
  // shared_from_this needs an action already owned by a shared_ptr; on any other it throws.
  if (VPGameMenu* menu = gameMenu()) menu->setView(MenuView::CONFIRM, shared_from_this());
}

void MenuAction::showMain() {
  if (VPGameMenu* menu = gameMenu()) menu->setView(MenuView::MAIN);
}

void MenuAction::_run(const char* completeType, const std::function<void(external::IVintrelPlayer&)>& request) {
  // Keeps the action alive while the view changes, even if the screen that made it lets go.
  std::shared_ptr<MenuAction> self = shared_from_this();
  if (VPGameMenu* menu = gameMenu()) menu->setView(MenuView::STATUS, self);
  std::shared_ptr<external::IVintrelPlayer> player = vintrelPlayer();
  if (!player) return;
  // The player refuses the game operations without a word while the game menu gives no access;
  // the status screen would then wait for ever.
  core::IGameMenu* host = core::FrameworkSlots::uiGameMenu();
  if (!host || !host->allowMenuAccess()) {
    platform::Trace::warning("[MenuAction] the player takes no game operations from this menu; the menu goes back "
                             "to its main screen.");
    showMain();
    return;
  }
  // The action owns the subscription and the listener owns the action. This cycle lasts until the
  // reset below, so a notice that never comes keeps the action alive and pending.
  _completion = player->dispatcher().subscribe(completeType, [self](platform::Event& e) {
    std::shared_ptr<MenuAction> hold = self;  // the listener that holds it goes now
    hold->_completion.reset();
    auto* notice = e.as<VintrelMenuEvent>();
    // Only a VintrelMenuEvent that says it failed counts as failure; an event of another type
    // counts as success.
    if (notice && !notice->success()) {
      platform::Trace::warning("[MenuAction] the player reports \"" + e.type() +
                               "\" as not done; the menu goes back to its main screen.");
      hold->showMain();
      return;
    }
    hold->_complete();
  });
  // The local pointer holds the player through the call, even when the notice arrives inside it
  // and closes the menu.
  request(*player);
}

// ------------------------------------------------------------------ new game

std::string NewGameAction::confirmMessage() const { return label(&MenuFormat::newGameConfirm); }
std::string NewGameAction::statusMessage() const { return label(&MenuFormat::newGameStatus); }

void NewGameAction::call() {
  // A new game waits for the same notice as a load.
  _run(VintrelMenuEvent::LOAD_COMPLETE, [](external::IVintrelPlayer& p) { p.newGame(); });
}

void NewGameAction::_complete() {
  if (VPGameMenu* menu = gameMenu()) menu->close();
}

// ------------------------------------------------------------------ load

std::string LoadGameAction::confirmMessage() const { return label(&MenuFormat::loadGameConfirm); }
std::string LoadGameAction::statusMessage() const { return label(&MenuFormat::loadGameStatus); }

void LoadGameAction::call() {
  // The request captures a copy of the slot, so it does not depend on the action's members.
  const unsigned slot = _slot;
  _run(VintrelMenuEvent::LOAD_COMPLETE, [slot](external::IVintrelPlayer& p) { p.loadGame(slot); });
}

void LoadGameAction::_complete() {
  if (VPGameMenu* menu = gameMenu()) menu->close();
}

// ------------------------------------------------------------------ save

std::string SaveGameAction::confirmMessage() const { return label(&MenuFormat::saveGameConfirm); }
std::string SaveGameAction::statusMessage() const { return label(&MenuFormat::saveGameStatus); }

void SaveGameAction::call() {
  const unsigned slot = _slot;
  const std::string name = _name;
  // On success SaveGameAction's _complete goes to MAIN, so the menu stays open, unlike after a
  // load.
  _run(VintrelMenuEvent::SAVE_COMPLETE, [slot, name](external::IVintrelPlayer& p) { p.saveGame(slot, name); });
}

// ------------------------------------------------------------------ quit

std::string QuitAction::confirmMessage() const { return label(&MenuFormat::quitConfirm); }
std::string QuitAction::statusMessage() const { return label(&MenuFormat::quitStatus); }

void QuitAction::call() {
  // Without a player nothing happens and the current screen stays.
  if (auto player = vintrelPlayer()) player->quit();
}

}  // namespace vintrel::menu
