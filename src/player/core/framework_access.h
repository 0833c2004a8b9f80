/*
 * Forwards each accessor to the static function of the same name in FrameworkSlots, so the lookup
 * and its null handling stand in one place. The template adds no data member, so nothing here
 * needs updating when a slot changes. A result can be null at one call and set at the next, so
 * callers test it at each use.
 */
#pragma once
// The one implementation of the registry accessors (IVPFramework), mixed into the engine's two
// bases: VPDispatcher over an event dispatcher and VPSprite over a sprite. Each accessor reads
// the current registry at the call (see FrameworkSlots).
#include <string>

#include "player/core/framework_slots.h"
#include "player/core/ivp_framework.h"

namespace vintrel::core {

// No constructor is declared or inherited from Base, so Base must be default-constructible.
template <class Base>
class FrameworkAccess : public Base, public IVPFramework {
 public:
  // Answers from the registry and not from the display list, so a non-null result does not show
  // that a sprite is on the stage; BaseSprite asks platform::DisplayObject::stage() for that.
  platform::Stage* stage() const override { return FrameworkSlots::stage(); }
  platform::DisplayObject* root() const override { return FrameworkSlots::root(); }
  IGameSystem* gameSystem() const override { return FrameworkSlots::gameSystem(); }
  fileio::IGameCache* gameCache() const override { return FrameworkSlots::gameCache(); }
  IGameModel* gameModel() const override { return FrameworkSlots::gameModel(); }
  IGameController* gameController() const override { return FrameworkSlots::gameController(); }
  IGameDisplay* gameDisplay() const override { return FrameworkSlots::gameDisplay(); }
  IGameSound* gameSound() const override { return FrameworkSlots::gameSound(); }
  IGameDebugger* gameDebug() const override { return FrameworkSlots::gameDebug(); }
  // A room change destroys the display shown so far and registers a new one, so ask again after a
  // change instead of keeping the pointer.
  IRoomDisplay* gameRoom() const override { return FrameworkSlots::gameRoom(); }
  IRoomLayerDisplay* getRoomLayer(const std::string& id) const override { return FrameworkSlots::getRoomLayer(id); }
  IPuppetDisplay* getRoomPuppet(const std::string& id) const override { return FrameworkSlots::getRoomPuppet(id); }
  IActionSelector* uiActionSelector() const override { return FrameworkSlots::uiActionSelector(); }
  IContext* uiContext() const override { return FrameworkSlots::uiContext(); }
  ICursor* uiCursor() const override { return FrameworkSlots::uiCursor(); }
  ICurtain* uiCurtain() const override { return FrameworkSlots::uiCurtain(); }
  IGameMenu* uiGameMenu() const override { return FrameworkSlots::uiGameMenu(); }
  IInventory* uiInventory() const override { return FrameworkSlots::uiInventory(); }
  ILayoutManager* uiLayouts() const override { return FrameworkSlots::uiLayouts(); }
  IKeyboardInput* uiKeyboard() const override { return FrameworkSlots::uiKeyboard(); }
  ISubtitle* uiSubtitle() const override { return FrameworkSlots::uiSubtitle(); }
  ITreeMenu* uiTreeMenu() const override { return FrameworkSlots::uiTreeMenu(); }
  ISkipButton* uiSkip() const override { return FrameworkSlots::uiSkip(); }

  // Beside the interface: the library service.
  IGameLibrary* gameLibrary() const { return FrameworkSlots::gameLibrary(); }
};

}  // namespace vintrel::core
