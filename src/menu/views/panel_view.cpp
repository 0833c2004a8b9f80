/*
 * Carries a menu screen through being switched on and off, and gives it access to the player.
 * setEnabled drives the hooks in a fixed order: handlers first, then labels, then values. The menu
 * text format and the player are looked up through the current menu root on each use and not
 * stored, so code here checks them for null first.
 */
#include "menu/views/panel_view.h"

#include <algorithm>

#include "external/ivintrel_player.h"
#include "menu/actions/menu_action.h"
#include "menu/format/menu_format.h"
#include "menu/ui/list.h"
#include "menu/vp_game_menu.h"
#include "platform/input_events.h"

namespace vintrel::menu {

PanelView::PanelView(platform::TimelinePtr timeline) : platform::MovieClip(std::move(timeline)) {
  stop();
  // The screen's surface takes no presses; its controls do.
  setMouseEnabled(false);
}

PanelView::~PanelView() = default;

VPGameMenu* PanelView::gameMenu() { return VPGameMenu::instance(); }

MenuFormat* PanelView::menuFormat() {
  VPGameMenu* menu = gameMenu();
  return menu ? &menu->menuFormat() : nullptr;
}

std::shared_ptr<external::IVintrelPlayer> PanelView::vintrelPlayer() {
  VPGameMenu* menu = gameMenu();
  return menu ? menu->vintrelPlayer() : nullptr;
}

void PanelView::setEnabled(bool value) {
  // Holds a reference to the screen for the whole call, so its members stay usable even if a hook
  // lets go of another owner.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  _enabled = value;
  _enableControls(value);
  // Runs when disabling too. _language starts empty, so the first call that finds a language set
  // also sets the labels.
  if (MenuFormat* format = menuFormat(); format && format->language() != _language) {
    _language = format->language();
    _setLabels();
  }
  if (value) _populate();
}

PanelView* PanelView::setAction(std::shared_ptr<MenuAction> action) {
  _action = std::move(action);
  return this;
}

void PanelView::handle(const std::shared_ptr<platform::EventDispatcher>& control, const std::string& type,
                       std::function<void()> fn) {
  if (!control) return;
  _handlers += control->subscribe(type, [fn = std::move(fn)](platform::Event&) { fn(); });
}

void PanelView::handleClick(const std::shared_ptr<platform::EventDispatcher>& control, std::function<void()> fn) {
  handle(control, platform::MouseEvent::CLICK, std::move(fn));
}

void PanelView::_populateGamesList(List& list, bool select) {
  auto player = vintrelPlayer();
  MenuFormat* format = menuFormat();
  if (!player || !format) return;
  const UIStylePtr& style = format->listStyle();
  // Integer division: a list 203 high gets cells of 40, with 3 left over.
  style->cellHeight = static_cast<int>(list.height()) / SAVE_SLOTS;
  list.setStyle(style);
  const std::vector<std::string> names = player->savedGames();
  list.removeAll();
  const int rows = std::min<int>(SAVE_SLOTS, static_cast<int>(names.size()));
  for (int i = 0; i < rows; ++i) list.addItem(ListItem(names[i], std::to_string(i), "", _language));
  if (select) list.setSelectedIndex(player->activeGameIndex());
}

}  // namespace vintrel::menu
