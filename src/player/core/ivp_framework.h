#pragma once
// The registry accessors that every engine object has: VPDispatcher for non-visual objects
// (services, models, commands) and VPSprite for display parts both implement this interface by
// reading the current registry at each call. A slot that is not filled yet gives null; the
// accessors never create anything. (The event-dispatcher side comes from the concrete base.)
#include <string>

namespace vintrel::platform {
class Stage;
class DisplayObject;
}  // namespace vintrel::platform

namespace vintrel::fileio {
class IGameCache;
}

namespace vintrel::core {

class IGameSystem;
class IGameModel;
class IGameController;
class IGameDisplay;
class IGameSound;
class IGameDebugger;
class IGameLibrary;
class IRoomDisplay;
class IRoomLayerDisplay;
class IPuppetDisplay;
class IActionSelector;
class IContext;
class ICursor;
class ICurtain;
class IGameMenu;
class IInventory;
class ILayoutManager;
class IKeyboardInput;
class ISubtitle;
class ITreeMenu;
class ISkipButton;

class IVPFramework {
 public:
  virtual ~IVPFramework() = default;

  // In declared order; each gives the registry slot of the same name.
  virtual platform::Stage* stage() const = 0;
  virtual platform::DisplayObject* root() const = 0;
  virtual IGameSystem* gameSystem() const = 0;
  virtual fileio::IGameCache* gameCache() const = 0;
  virtual IGameModel* gameModel() const = 0;
  virtual IGameController* gameController() const = 0;
  virtual IGameDisplay* gameDisplay() const = 0;
  virtual IGameSound* gameSound() const = 0;
  virtual IGameDebugger* gameDebug() const = 0;
  virtual IRoomDisplay* gameRoom() const = 0;
  // The room on screen, then its getLayer / getPuppet; null without a room or such a layer.
  virtual IRoomLayerDisplay* getRoomLayer(const std::string& id) const = 0;
  virtual IPuppetDisplay* getRoomPuppet(const std::string& id) const = 0;
  virtual IActionSelector* uiActionSelector() const = 0;
  virtual IContext* uiContext() const = 0;
  virtual ICursor* uiCursor() const = 0;
  virtual ICurtain* uiCurtain() const = 0;
  virtual IGameMenu* uiGameMenu() const = 0;
  virtual IInventory* uiInventory() const = 0;
  virtual ILayoutManager* uiLayouts() const = 0;
  virtual IKeyboardInput* uiKeyboard() const = 0;
  virtual ISubtitle* uiSubtitle() const = 0;
  virtual ITreeMenu* uiTreeMenu() const = 0;
  virtual ISkipButton* uiSkip() const = 0;
};

}  // namespace vintrel::core
