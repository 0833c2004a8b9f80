/*
 * Fills the load and save screens and turns a tap on a slot into a load or save action. Both
 * constructors swap the placed rectangle for a List in the same box; _populate fills its rows and
 * _enableControls attaches the taps. The selected row's index is the slot number handed to the
 * action, and an empty row label marks a slot without a game. On the save screen both _populate
 * and a tap go through select(), which places the name field and writes the name.
 */
#include "menu/views/game_list_views.h"

#include "external/ivintrel_player.h"
#include "menu/actions/menu_action.h"
#include "menu/controls/menu_controls.h"
#include "menu/format/menu_format.h"
#include "menu/menu_view.h"
#include "menu/ui/list.h"
#include "menu/vp_game_menu.h"
#include "platform/input_events.h"
#include "platform/runtime.h"
#include "player/control/save_name.h"
#include "player/fileio/game_cache.h"

namespace vintrel::menu {

namespace {

void showMain() {
  if (VPGameMenu* menu = PanelView::gameMenu()) menu->setView(MenuView::MAIN);
}

// The placed rectangle's box in the screen's space; the rectangle leaves the screen.
platform::Rect takeRect(platform::DisplayObjectContainer& view) {
  auto rect = view.getChildByName("uiListRect");
  if (!rect) return {0, 0, 0, 0};
  // Measured before the removal, while the rectangle still has its place in the view. With no
  // rectangle the caller gets a box of zeros.
  platform::Rect box = rect->getBounds(&view);
  view.removeChild(rect.get());
  return box;
}

std::shared_ptr<List> listAt(platform::DisplayObjectContainer& view, const platform::Rect& box, UIStylePtr style) {
  auto list = std::make_shared<List>(std::move(style));
  list->setName("uiGameList");
  list->setPosition(box.x, box.y);
  list->setWidth(box.width);
  list->setHeight(box.height);
  view.addChild(list);
  return list;
}

std::string escapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // A single pass over the characters, so the ampersand of an added entity is not escaped again:
  // R&D_1 becomes R&amp;D 1.
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '_': out += ' '; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// ------------------------------------------------------------------ load

LoadView::LoadView(platform::TimelinePtr timeline) : PanelView(std::move(timeline)) {
  _header = part<HeaderControl>("uiLoadHeader");
  _cancel = part<ButtonControl>("uiLoadCancel");
  _list = listAt(*this, takeRect(*this), std::make_shared<UIStyle>());
}

void LoadView::_enableControls(bool enable) {
  dropHandlers();
  if (!enable || !vintrelPlayer()) return;
  handle(_list, List::CHANGE, [this] { load(); });
  handleClick(_cancel, [] { showMain(); });
}

void LoadView::_setLabels() {
  MenuFormat* f = menuFormat();
  if (!f) return;
  if (_header) _header->setLabel(f->loadHeader());
  if (_cancel) _cancel->setLabel(f->cancelButton());
}

void LoadView::_populate() { _populateGamesList(*_list, true); }

void LoadView::load() {
  const int index = _list->selectedIndex();
  // A row without a label has nothing to load. The negative test must come before the cast to
  // unsigned below, which would turn -1 into a huge slot number.
  if (index < 0 || _list->selectedLabel().empty()) return;
  std::make_shared<LoadGameAction>(static_cast<unsigned>(index))->call();
}

// ------------------------------------------------------------------ save

SaveView::SaveView(platform::TimelinePtr timeline) : PanelView(std::move(timeline)) {
  _header = part<HeaderControl>("uiSaveHeader");
  _cancel = part<ButtonControl>("uiSaveCancel");
  auto style = std::make_shared<UIStyle>();
  _list = listAt(*this, takeRect(*this), style);
  _name = std::make_shared<TextInput>(style);
  _name->setName("uiSaveName");
  _name->setPosition(_list->x() + 1, _list->y() + 2);
  _name->setWidth(_list->width() - 2);
  _name->setHeight(_list->rowHeight());
  addChild(_name);
}

std::string SaveView::saveName(const std::string& roomVariable, const platform::LocalTime& now) {
  // Only the room name is escaped, so the break stays markup: Sala_1 gives "Sala 1", the break,
  // then the date.
  return escapeMarkup(roomVariable) + "<br>" + control::SaveName::formatDate(now, DATE_PATTERN);
}

void SaveView::_enableControls(bool enable) {
  dropHandlers();
  if (!enable || !vintrelPlayer()) return;
  // The index is read when the tap is handled, so the list must already have moved its selection
  // to the tapped row.
  handleClick(_list, [this] { select(_list->selectedIndex()); });
  handleClick(_cancel, [] { showMain(); });
}

void SaveView::_setLabels() {
  MenuFormat* f = menuFormat();
  if (!f) return;
  if (_header) _header->setLabel(f->saveHeader());
  if (_cancel) _cancel->setLabel(f->cancelButton());
}

void SaveView::_populate() {
  auto player = vintrelPlayer();
  MenuFormat* f = menuFormat();
  if (!player || !f) return;
  _populateGamesList(*_list, false);
  const UIStylePtr& input = f->inputStyle();
  // Written into the record itself, not a copy, so other holders of this style also take the
  // height at their next redraw.
  input->cellHeight = _list->rowHeight();
  _name->setStyle(input);
  _name->setHeight(_list->rowHeight());
  select(player->activeGameIndex());
}

void SaveView::select(int index) {
  // A tap arrives with its row already selected; a call from _populate may still have to move the
  // selection.
  if (_list->selectedIndex() != index) _list->setSelectedIndex(index);
  if (index < 0 || index >= _list->numRows()) {
    _name->setVisible(false);
    return;
  }
  // With rows 70 high, index 2 puts the field 142 below the list's top; the extra 2 is the
  // constructor's offset.
  _name->setY(_list->y() + _list->rowHeight() * index + 2);
  _name->setVisible(true);
  _name->setFocus();

  std::string room;
  // Without a cache or a value the room stays empty and the name starts with the line break.
  if (fileio::GameCache* cache = fileio::GameCache::getInstance()) {
    utils::Value v = cache->getSessionVars().getValue(ROOM_NAME_VAR);
    if (!v.isNull()) room = v.toText();
  }
  platform::LocalTime now;
  if (platform::Runtime* runtime = platform::Runtime::current()) now = runtime->wallClock().localTime();
  else now = platform::WallClock().localTime();
  _name->setText(saveName(room, now));

  // The name is read back from the field, so the action gets the text as the field holds it.
  if (_name->text().empty()) return;
  auto action = std::make_shared<SaveGameAction>(static_cast<unsigned>(index), _name->text());
  if (_list->selectedLabel().empty()) action->call();
  else action->confirm();
}

}  // namespace vintrel::menu
