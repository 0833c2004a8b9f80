/*
 * Wraps a menu root in an interface layer and hands it the system settings once, at construction.
 * displayFor picks the display before the layer base is built; the constructor body then asks that
 * display for the menu interface again, and the answer decides on menu access. Afterwards the
 * listeners keep the keyboard focus and the pointer's hover look in step with the menu.
 */
#include "menu/game_menu.h"

#include "events/vintrel_menu_event.h"
#include "menu/ivp_game_menu.h"
#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "player/events/ui_event.h"
#include "player/system/system_params.h"

namespace vintrel::menu {

namespace {

using system::SystemParams;

// The root itself when it is the engine's menu, else an empty timeline clip.
std::shared_ptr<platform::Sprite> displayFor(const std::shared_ptr<platform::DisplayObject>& root) {
  // A null root and one that is not a Sprite both give null here and end at the empty clip.
  auto sprite = std::dynamic_pointer_cast<platform::Sprite>(root);
  if (sprite && dynamic_cast<IVPGameMenu*>(sprite.get())) return sprite;
  return platform::MovieClip::create();
}

}  // namespace

GameMenu::GameMenu(std::shared_ptr<platform::DisplayObject> menuRoot) : ui::UILayer(displayFor(menuRoot)) {
  if (auto* menu = dynamic_cast<IVPGameMenu*>(_display.get())) {
    // A plain pointer into the object that _display holds; it owns nothing and must not be used
    // beyond the display's life.
    _menuRoot = menu;
    menu->setHelpText(SystemParams::menuHelpText);
    menu->setHelpEnabled(SystemParams::menuHelpEnabled);
    menu->setQuitEnabled(false);
    menu->setVoiceOption(SystemParams::menuVoiceOption);
    menu->setSubtitleOption(SystemParams::menuSubtitleOption);
    menu->setSubtitleSpeedOption(SystemParams::menuSubtitleSpeedOption);
    menu->setFullScreenOption(SystemParams::menuFullScreenOption);
    menu->setGraphicsQualityOption(SystemParams::menuGraphicsQualityOption);
    _menuAccess = true;
  }
  _showSeconds = SystemParams::menuShowSeconds;
  _hideSeconds = SystemParams::menuHideSeconds;
  // This one listens on the layer itself, the next two on the display. All three handlers capture
  // this, so the subscriptions must not outlive the host.
  _listeners += subscribe(events::UIEvent::HIDE_COMPLETE, [this](platform::Event&) { _onHideComplete(); });
  _listeners += _display->subscribe(events::VintrelMenuEvent::MENU_OVER, [this](platform::Event& e) { _onMenuOver(e); });
  _listeners += _display->subscribe(events::VintrelMenuEvent::MENU_OUT, [this](platform::Event&) {
    if (core::ICursor* cursor = uiCursor()) cursor->setHover(false);
  });
}

GameMenu::~GameMenu() = default;

void GameMenu::_onHideComplete() {
  if (platform::Stage* s = stage()) s->setFocus(nullptr);
  if (core::ICursor* cursor = uiCursor()) cursor->setHover(false);
}

void GameMenu::_onMenuOver(platform::Event& e) {
  // The root announces its own screen changes; only its controls light the pointer up.
  if (e.target() == _display.get()) return;
  if (core::ICursor* cursor = uiCursor()) cursor->setHover(true);
}

}  // namespace vintrel::menu
