#pragma once
// The menu host: the interface layer that wraps the menu file's root.
//
// A root that implements IVPGameMenu gets its seven options from the system settings (quit is
// always off, whatever the settings say) and gives menu access; any other root, or none, leaves
// an empty timeline clip as the display and no menu access, which makes the player interface
// refuse the menu's game operations. The show and hide times come from the settings (0 and 0),
// so show() attaches the root at once, where the layer base runs its initialize(), and the
// notices "uiTweenComplete", "uiShowComplete" and "uiShow" follow; hide() detaches it at once.
//
// After "uiHideComplete" the keyboard focus goes back to the stage (so keys reach the game's key
// scripts again) and the pointer's hover look goes off. The menu's pointer notices keep the hover
// look in step: "vintrelMenuOver" from a control turns it on (one that the root sends itself is
// ignored), "vintrelMenuOut" turns it off.
#include <memory>

#include "platform/display.h"
#include "platform/events.h"
#include "player/core/iui_layers.h"
#include "player/ui/ui_layer.h"

namespace vintrel::menu {

class IVPGameMenu;

class GameMenu : public ui::UILayer, public core::IGameMenu {
 public:
  explicit GameMenu(std::shared_ptr<platform::DisplayObject> menuRoot = nullptr);
  ~GameMenu() override;

  bool allowMenuAccess() const override { return _menuAccess; }
  // The wrapped menu root; null when the host works on its empty clip.
  IVPGameMenu* menuRoot() const { return _menuRoot; }

 private:
  void _onHideComplete();
  void _onMenuOver(platform::Event& e);

  bool _menuAccess = false;
  IVPGameMenu* _menuRoot = nullptr;
  platform::SubscriptionSet _listeners;
};

}  // namespace vintrel::menu
