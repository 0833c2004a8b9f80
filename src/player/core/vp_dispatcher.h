#pragma once
// Base of the engine's non-visual objects: an event dispatcher whose accessors read the current
// registry (the services, models, commands and targeting derive from it).
#include "platform/events.h"
#include "player/core/ivp_framework.h"

namespace vintrel::core {

class VPDispatcher : public platform::EventDispatcher, public IVPFramework {
 public:
  VPDispatcher() = default;
  ~VPDispatcher() override = default;

  platform::Stage* stage() const override;
  platform::DisplayObject* root() const override;
  IGameSystem* gameSystem() const override;
  fileio::IGameCache* gameCache() const override;
  IGameModel* gameModel() const override;
  IGameController* gameController() const override;
  IGameDisplay* gameDisplay() const override;
  IGameSound* gameSound() const override;
  IGameDebugger* gameDebug() const override;
  IRoomDisplay* gameRoom() const override;
  IRoomLayerDisplay* getRoomLayer(const std::string& id) const override;
  IPuppetDisplay* getRoomPuppet(const std::string& id) const override;
  IActionSelector* uiActionSelector() const override;
  IContext* uiContext() const override;
  ICursor* uiCursor() const override;
  ICurtain* uiCurtain() const override;
  IGameMenu* uiGameMenu() const override;
  IInventory* uiInventory() const override;
  ILayoutManager* uiLayouts() const override;
  IKeyboardInput* uiKeyboard() const override;
  ISubtitle* uiSubtitle() const override;
  ITreeMenu* uiTreeMenu() const override;
  ISkipButton* uiSkip() const override;

  // Beside the interface: the library service.
  IGameLibrary* gameLibrary() const;

 protected:
  // A listener on another object that is dropped once this object is gone, so the handler may
  // capture `this`. Only for objects held by std::shared_ptr.
  platform::ListenerId listenOn(platform::EventDispatcher& target, const std::string& type, platform::EventListener fn);
};

}  // namespace vintrel::core
