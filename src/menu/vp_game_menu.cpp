#include "menu/vp_game_menu.h"

#include "events/vintrel_event.h"
#include "events/vintrel_menu_event.h"
#include "external/ivintrel_player.h"
#include "menu/menu_view.h"
#include "menu/views/panel_view.h"
#include "platform/trace.h"
#include "player/core/framework_slots.h"
#include "player/core/shell_interfaces.h"

namespace vintrel::menu {

namespace {

// Screen key, instance name in the menu file.
struct ScreenName {
  const char* key;
  const char* name;
};
constexpr ScreenName kScreens[] = {
    {MenuView::LEGAL, "uiLegalView"},     {MenuView::MAIN, "uiMainView"},       {MenuView::LOAD, "uiLoadView"},
    {MenuView::SAVE, "uiSaveView"},       {MenuView::OPTIONS, "uiOptionsView"}, {MenuView::HELP, "uiHelpView"},
    {MenuView::CONFIRM, "uiConfirmView"}, {MenuView::STATUS, "uiStatusView"},   {MenuView::LANG, "uiLangView"},
};

const char* nameOf(const std::string& key) {
  for (const auto& s : kScreens)
    if (key == s.key) return s.name;
  return nullptr;
}

platform::XmlRef script(const std::string& command) {
  return platform::parseMarkupRoot("<script>" + command + "</script>");
}

}  // namespace

VPGameMenu::VPGameMenu(platform::TimelinePtr timeline) : external::VPClip(std::move(timeline)) {
  stop();
  autoUnload = false;
  instance_ = this;
  _overlay = platform::Sprite::create();
  _overlay->setName("overlay");

  auto find = [this](const char* name) { return std::dynamic_pointer_cast<PanelView>(getChildByName(name)); };
  _legalView = find("uiLegalView");
  _mainView = find("uiMainView");
  _loadView = find("uiLoadView");
  _saveView = find("uiSaveView");
  _optionsView = find("uiOptionsView");
  _helpView = find("uiHelpView");
  _confirmView = find("uiConfirmView");
  _statusView = find("uiStatusView");
  _langView = find("uiLangView");

  // Only the bottom-most placed child, the background clip, stays on the display list.
  _bg = getChildByName("bg");
  if (_bg && getChildIndex(_bg.get()) != 0) _bg.reset();
  const int keep = _bg ? 1 : 0;
  while (numChildren() > keep) {
    const int before = numChildren();
    removeChildAt(numChildren() - 1);
    if (numChildren() >= before) break;
  }
  addChildAt(_overlay, 0);
}

VPGameMenu::~VPGameMenu() {
  if (instance_ == this) instance_ = nullptr;
}

PanelView* VPGameMenu::screen(const std::string& key) const {
  if (key == MenuView::LEGAL) return _legalView.get();
  if (key == MenuView::MAIN) return _mainView.get();
  if (key == MenuView::LOAD) return _loadView.get();
  if (key == MenuView::SAVE) return _saveView.get();
  if (key == MenuView::OPTIONS) return _optionsView.get();
  if (key == MenuView::HELP) return _helpView.get();
  if (key == MenuView::CONFIRM) return _confirmView.get();
  if (key == MenuView::STATUS) return _statusView.get();
  if (key == MenuView::LANG) return _langView.get();
  return nullptr;
}

void VPGameMenu::sendMusic(const char* address) {
  auto xml = script(std::string("<sound soundtrack1=\"") + address + "\"/>");
  events::VintrelEvent e(events::VintrelEvent::SCRIPT, xml);
  dispatchEvent(e);
}

void VPGameMenu::initialize() {
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  auto* splash = core::findAncestor<core::ISplashScreen>(this);
  if (!splash) splash = core::findAncestor<core::ISplashScreen>(core::FrameworkSlots::root());
  if (splash) splash->removeSplash();

  sendMusic(MENU_MUSIC);

  auto player = vintrelPlayer();
  if (!player) {
    if (_mainView) setView(MenuView::MAIN);
    return;
  }
  _format.setLanguage(player->language());
  _format.setLegalText(player->legalText());
  player->setHasAcceptedLegal(true);
  player->setKeyboardEnabled(false);
  // The terms screen would come first while the terms are not accepted; they were just stored
  // as accepted, so the flow never shows it.
  if (!player->hasSelectedLanguage()) setView(MenuView::LANG);
  else if (_mainView) setView(MenuView::MAIN);
}

void VPGameMenu::close() {
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  sendMusic(EXIT_MUSIC);
  if (auto player = vintrelPlayer()) player->processXML(script("<menu display=\"hide\"/>"), true);
  setView(MenuView::BLANK);
}

void VPGameMenu::setView(const std::string& key, std::shared_ptr<MenuAction> action) {
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  events::VintrelMenuEvent out(events::VintrelMenuEvent::MENU_OUT, true);
  dispatchEvent(out);

  if (std::shared_ptr<PanelView> old = std::move(_view)) {
    _view.reset();
    removeChild(old.get());
    old->setEnabled(false);
  }

  PanelView* picked = screen(key);
  if (!picked) {
    if (const char* name = nameOf(key))
      platform::Trace::warning("[VPGameMenu] the menu file has no screen " + std::string(name) + "; none is shown.");
    return;
  }
  if (key == MenuView::CONFIRM || key == MenuView::STATUS) picked = picked->setAction(std::move(action));
  std::shared_ptr<PanelView> shown = std::static_pointer_cast<PanelView>(picked->shared());
  _view = shown;
  addChild(shown);
  shown->setEnabled(true);
  // The screen may have moved on while it filled itself.
  if (_view == shown) redraw();
}

void VPGameMenu::redraw() {
  auto player = vintrelPlayer();
  if (!player) return;
  if (_bg) _bg->setVisible(!(_view && _view->hideBg));
  setPosition(0, 0);
  _overlay->setPosition(0, 0);
  auto& g = _overlay->graphics();
  g.clear();
  g.beginFill(0x000000, 0.75);
  g.drawRect(0, 0, player->windowWidth(), player->windowHeight());
  g.endFill();
}

void VPGameMenu::_uninit() {
  if (auto player = vintrelPlayer()) player->setKeyboardEnabled(true);
}

}  // namespace vintrel::menu
