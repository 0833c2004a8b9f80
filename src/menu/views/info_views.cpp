/*
 * Runs the language, credits, terms, confirm and status screens on one pattern. Constructors look
 * up the placed parts, which may be missing, so labels and texts go only to parts that were found.
 * _setLabels and _populate put the texts in, and _enableControls rebuilds the tap handlers, adding
 * none when there is no player. The confirm and status screens share ActionMessageView and differ
 * in which text of the pending action they show and in the confirm screen's two buttons.
 */
#include "menu/views/info_views.h"

#include <algorithm>

#include "external/ivintrel_player.h"
#include "menu/actions/menu_action.h"
#include "menu/controls/menu_controls.h"
#include "menu/format/menu_format.h"
#include "menu/menu_view.h"
#include "menu/ui/scroll_pane.h"
#include "menu/ui/touch_scroller.h"
#include "menu/vp_game_menu.h"
#include "platform/text_field.h"

namespace vintrel::menu {

namespace {

void showMain() {
  if (VPGameMenu* menu = PanelView::gameMenu()) menu->setView(MenuView::MAIN);
}

}  // namespace

// ------------------------------------------------------------------ language

LangView::LangView(platform::TimelinePtr timeline) : PanelView(std::move(timeline)) {
  _es = part<ButtonControl>("uiESButton");
  _en = part<ButtonControl>("uiENButton");
}

void LangView::_enableControls(bool enable) {
  dropHandlers();
  if (!enable || !vintrelPlayer()) return;
  handleClick(_es, [this] { choose("es"); });
  handleClick(_en, [this] { choose("en"); });
}

void LangView::choose(const char* language) {
  // Holds the screen for the whole call: should initialize() let go of the views, this object must
  // not be freed inside its own handler.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  if (auto player = vintrelPlayer()) {
    // Both settings go in before initialize(), so the fresh start already sees them.
    player->setLanguage(language);
    player->setHasSelectedLanguage(true);
  }
  if (VPGameMenu* menu = gameMenu()) menu->initialize();
}

// ------------------------------------------------------------------ credits

HelpView::HelpView(platform::TimelinePtr timeline) : PanelView(std::move(timeline)) {
  _header = part<HeaderControl>("uiHelpHeader");
  _credits = part<ScrollText>("uiCreditsText");
  _done = part<ButtonControl>("uiHelpDone");
}

void HelpView::_enableControls(bool enable) {
  dropHandlers();
  if (!enable || !vintrelPlayer()) return;
  handleClick(_done, [] { showMain(); });
}

void HelpView::_setLabels() {
  MenuFormat* f = menuFormat();
  if (!f) return;
  if (_header) _header->setLabel(f->helpHeader());
  if (_done) _done->setLabel(f->doneButton());
}

void HelpView::_populate() {
  MenuFormat* f = menuFormat();
  if (_credits && f) _credits->setText(f->legalText());
}

// ------------------------------------------------------------------ terms

LegalView::LegalView(platform::TimelinePtr timeline) : PanelView(std::move(timeline)) {
  _header = part<HeaderControl>("uiLegalHeader");
  _text = part<platform::TextField>("uiLegalText");
  _confirm = part<ToggleControl>("uiLegalConfirm");
  _done = part<ButtonControl>("uiLegalDone");
  // A record of its own, so scrolling can be switched on and dragging off without touching other
  // widgets' styles.
  auto style = std::make_shared<UIStyle>();
  style->scrollEnabled = true;
  style->scrollDragEnabled = false;
  _pane = std::make_shared<ScrollPane>(style);
  if (_text) {
    // The pane takes the field's place now, because _setLabels later moves the field to (0, 0). A
    // field 300 wide gives a frame 310 wide; without a field the pane keeps its own size and gets
    // no content.
    _pane->setPosition(_text->x(), _text->y());
    _pane->setFrameWidth(_text->width() + 10);
    _pane->setHeight(_text->height());
  }
  addChild(_pane);
}

void LegalView::_enableControls(bool enable) {
  dropHandlers();
  if (!enable || !vintrelPlayer()) return;
  handle(_confirm, MenuControl::CHANGE, [this] {
    const bool on = _confirm->selected();
    if (_done) _done->setMouseEnabled(on);
    if (auto player = vintrelPlayer()) player->setHasAcceptedLegal(on);
  });
  handleClick(_done, [] { showMain(); });
}

void LegalView::_setLabels() {
  MenuFormat* f = menuFormat();
  if (!f) return;
  if (_header) _header->setLabel(f->legalHeader());
  if (_confirm) _confirm->setLabel(f->legalConfirmControl());
  if (_done) _done->setLabel(f->legalButton());
  if (!_text) return;
  std::string legal = f->legalText();
  // remove_if moves the kept characters forward and erase cuts off the tail. Line ends go without
  // a space in their place, so "a", CR, LF, "b" becomes "ab", and breaks have to come from the
  // markup.
  legal.erase(std::remove_if(legal.begin(), legal.end(), [](char c) { return c == '\n' || c == '\r'; }), legal.end());
  _text->setHtmlText(legal);
  // The pane already stands where the field was placed; keeping the old position would add that
  // offset a second time.
  _text->setPosition(0, 0);
  _pane->setContent(_text);
}

void LegalView::_populate() {
  if (_confirm) _confirm->setSelected(false);
  // Disabled directly, not left to the toggle's change event, so each showing starts with the
  // button matching the cleared toggle.
  if (_done) _done->setMouseEnabled(false);
}

// ------------------------------------------------------------------ confirm and status

ActionMessageView::ActionMessageView(platform::TimelinePtr timeline, const char* field, Message message)
    : PanelView(std::move(timeline)), _message(part<platform::TextField>(field)), _text(message) {}

// The message field grows and shrinks about its centre as the text changes. A field that shows
// the text already keeps its layout: each save shows the same status message again.
void ActionMessageView::_populate() {
  if (!vintrelPlayer() || !_action || !_message) return;
  // The text first: a field not yet auto-sized lays it out once, when it starts to be.
  const std::string message = ((*_action).*_text)();
  if (_message->text() != message) _message->setText(message);
  _message->setAutoSize(platform::TextFieldAutoSize::Center);
}

// The base keeps the member pointer and calls it on whichever action is pending at each _populate.
ConfirmView::ConfirmView(platform::TimelinePtr timeline)
    : ActionMessageView(std::move(timeline), "uiConfirmMessage", &MenuAction::confirmMessage) {
  _okay = part<ButtonControl>("uiConfirmOkay");
  _cancel = part<ButtonControl>("uiConfirmCancel");
}

void ConfirmView::_enableControls(bool enable) {
  dropHandlers();
  if (!enable || !vintrelPlayer()) return;
  handleClick(_okay, [this] {
    // The action is read at the tap, not when the handler was made, and the local pointer keeps it
    // alive should call() lead to _action being replaced.
    if (std::shared_ptr<MenuAction> action = _action) action->call();
  });
  handleClick(_cancel, [this] {
    if (std::shared_ptr<MenuAction> action = _action) action->cancel();
  });
}

void ConfirmView::_setLabels() {
  MenuFormat* f = menuFormat();
  if (!f) return;
  if (_okay) _okay->setLabel(f->confirmButton());
  if (_cancel) _cancel->setLabel(f->cancelButton());
}

StatusView::StatusView(platform::TimelinePtr timeline)
    : ActionMessageView(std::move(timeline), "uiStatusMessage", &MenuAction::statusMessage) {}

}  // namespace vintrel::menu
