#include "player/core/vp_dispatcher.h"

#include "player/core/framework_slots.h"

namespace vintrel::core {

platform::Stage* VPDispatcher::stage() const { return FrameworkSlots::stage(); }
platform::DisplayObject* VPDispatcher::root() const { return FrameworkSlots::root(); }
IGameSystem* VPDispatcher::gameSystem() const { return FrameworkSlots::gameSystem(); }
fileio::IGameCache* VPDispatcher::gameCache() const { return FrameworkSlots::gameCache(); }
IGameModel* VPDispatcher::gameModel() const { return FrameworkSlots::gameModel(); }
IGameController* VPDispatcher::gameController() const { return FrameworkSlots::gameController(); }
IGameDisplay* VPDispatcher::gameDisplay() const { return FrameworkSlots::gameDisplay(); }
IGameSound* VPDispatcher::gameSound() const { return FrameworkSlots::gameSound(); }
IGameDebugger* VPDispatcher::gameDebug() const { return FrameworkSlots::gameDebug(); }
IRoomDisplay* VPDispatcher::gameRoom() const { return FrameworkSlots::gameRoom(); }
IRoomLayerDisplay* VPDispatcher::getRoomLayer(const std::string& id) const { return FrameworkSlots::getRoomLayer(id); }
IPuppetDisplay* VPDispatcher::getRoomPuppet(const std::string& id) const { return FrameworkSlots::getRoomPuppet(id); }
IActionSelector* VPDispatcher::uiActionSelector() const { return FrameworkSlots::uiActionSelector(); }
IContext* VPDispatcher::uiContext() const { return FrameworkSlots::uiContext(); }
ICursor* VPDispatcher::uiCursor() const { return FrameworkSlots::uiCursor(); }
ICurtain* VPDispatcher::uiCurtain() const { return FrameworkSlots::uiCurtain(); }
IGameMenu* VPDispatcher::uiGameMenu() const { return FrameworkSlots::uiGameMenu(); }
IInventory* VPDispatcher::uiInventory() const { return FrameworkSlots::uiInventory(); }
ILayoutManager* VPDispatcher::uiLayouts() const { return FrameworkSlots::uiLayouts(); }
IKeyboardInput* VPDispatcher::uiKeyboard() const { return FrameworkSlots::uiKeyboard(); }
ISubtitle* VPDispatcher::uiSubtitle() const { return FrameworkSlots::uiSubtitle(); }
ITreeMenu* VPDispatcher::uiTreeMenu() const { return FrameworkSlots::uiTreeMenu(); }
ISkipButton* VPDispatcher::uiSkip() const { return FrameworkSlots::uiSkip(); }
IGameLibrary* VPDispatcher::gameLibrary() const { return FrameworkSlots::gameLibrary(); }

platform::ListenerId VPDispatcher::listenOn(platform::EventDispatcher& target, const std::string& type,
                                        platform::EventListener fn) {
  platform::ListenerOptions options;
  std::weak_ptr<const void> self = weak_from_this();
  if (!self.expired()) {
    options.owner = self;
    options.hasOwner = true;
  }
  return target.addEventListener(type, std::move(fn), options);
}

}  // namespace vintrel::core
