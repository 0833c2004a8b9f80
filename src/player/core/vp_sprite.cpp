#include "player/core/vp_sprite.h"

#include "player/core/framework_slots.h"
#include "player/core/igame_controller.h"
#include "player/registry.h"

namespace vintrel::core {

platform::Stage* VPSprite::stage() const { return FrameworkSlots::stage(); }
platform::DisplayObject* VPSprite::root() const { return FrameworkSlots::root(); }
IGameSystem* VPSprite::gameSystem() const { return FrameworkSlots::gameSystem(); }
fileio::IGameCache* VPSprite::gameCache() const { return FrameworkSlots::gameCache(); }
IGameModel* VPSprite::gameModel() const { return FrameworkSlots::gameModel(); }
IGameController* VPSprite::gameController() const { return FrameworkSlots::gameController(); }
IGameDisplay* VPSprite::gameDisplay() const { return FrameworkSlots::gameDisplay(); }
IGameSound* VPSprite::gameSound() const { return FrameworkSlots::gameSound(); }
IGameDebugger* VPSprite::gameDebug() const { return FrameworkSlots::gameDebug(); }
IRoomDisplay* VPSprite::gameRoom() const { return FrameworkSlots::gameRoom(); }
IRoomLayerDisplay* VPSprite::getRoomLayer(const std::string& id) const { return FrameworkSlots::getRoomLayer(id); }
IPuppetDisplay* VPSprite::getRoomPuppet(const std::string& id) const { return FrameworkSlots::getRoomPuppet(id); }
IActionSelector* VPSprite::uiActionSelector() const { return FrameworkSlots::uiActionSelector(); }
IContext* VPSprite::uiContext() const { return FrameworkSlots::uiContext(); }
ICursor* VPSprite::uiCursor() const { return FrameworkSlots::uiCursor(); }
ICurtain* VPSprite::uiCurtain() const { return FrameworkSlots::uiCurtain(); }
IGameMenu* VPSprite::uiGameMenu() const { return FrameworkSlots::uiGameMenu(); }
IInventory* VPSprite::uiInventory() const { return FrameworkSlots::uiInventory(); }
ILayoutManager* VPSprite::uiLayouts() const { return FrameworkSlots::uiLayouts(); }
IKeyboardInput* VPSprite::uiKeyboard() const { return FrameworkSlots::uiKeyboard(); }
ISubtitle* VPSprite::uiSubtitle() const { return FrameworkSlots::uiSubtitle(); }
ITreeMenu* VPSprite::uiTreeMenu() const { return FrameworkSlots::uiTreeMenu(); }
ISkipButton* VPSprite::uiSkip() const { return FrameworkSlots::uiSkip(); }
IGameLibrary* VPSprite::gameLibrary() const { return FrameworkSlots::gameLibrary(); }

std::shared_ptr<external::IVintrelPlayer> VPSprite::vintrelPlayer() const {
  Registry* r = Registry::current();
  if (!r || !r->controllerPtr()) return nullptr;
  return std::static_pointer_cast<external::IVintrelPlayer>(r->controllerPtr());
}

}  // namespace vintrel::core
