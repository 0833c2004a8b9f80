#pragma once
// The registry slots as the accessors of VPDispatcher and VPSprite read them: the current
// registry at each call, null when there is none or the slot is empty.
#include <string>

#include "player/core/ivp_framework.h"

namespace vintrel::core {

struct FrameworkSlots {
  static platform::Stage* stage();
  static platform::DisplayObject* root();
  static IGameSystem* gameSystem();
  static fileio::IGameCache* gameCache();
  static IGameModel* gameModel();
  static IGameController* gameController();
  static IGameDisplay* gameDisplay();
  static IGameSound* gameSound();
  static IGameDebugger* gameDebug();
  static IRoomDisplay* gameRoom();
  static IRoomLayerDisplay* getRoomLayer(const std::string& id);
  static IPuppetDisplay* getRoomPuppet(const std::string& id);
  static IActionSelector* uiActionSelector();
  static IContext* uiContext();
  static ICursor* uiCursor();
  static ICurtain* uiCurtain();
  static IGameMenu* uiGameMenu();
  static IInventory* uiInventory();
  static ILayoutManager* uiLayouts();
  static IKeyboardInput* uiKeyboard();
  static ISubtitle* uiSubtitle();
  static ITreeMenu* uiTreeMenu();
  static ISkipButton* uiSkip();
  static IGameLibrary* gameLibrary();
};

}  // namespace vintrel::core
