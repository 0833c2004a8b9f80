/*
 * Puts the static settings fields back to the values their initialisers give them in the header,
 * so that nothing set in one run reaches the next. Neither list is derived from the other: a field
 * added there, or a default changed there, needs the same edit here.
 */
#include "player/system/system_params.h"

namespace vintrel::system {

void SystemParams::reset() {
  tweenEngine = TWEEN_LILT;
  actionSelectMode = ACTION_MODE_DYNAMIC;
  mediaBaseURL.clear();
  xmlBaseURL.clear();
  allowXMLCache = false;
  cipherKey = std::string(utils::kDefaultCipherKey);

  actionShowSeconds = 0.3;
  actionHideSeconds = 0.3;
  contextOffColor = 0xFFFFFF;
  contextOnColor = 0xFF0000;
  contextOnSeconds = 0.5;
  curtainColor = 0x000000;
  inventoryDisplayMode.clear();
  inventoryTouchEnabled = false;
  inventoryShowSeconds = 0.4;
  inventoryHideSeconds = 0.25;
  subtitleShowSeconds = 0.4;
  subtitleHideSeconds = 0.3;
  subtitleOverhead = 15;
  subtitlePadding = 10;
  treeOffColor = 0xFFFFFF;
  treeOnColor = 0xFF0000;
  menuShowSeconds = 0;
  menuHideSeconds = 0;
  menuSubtitleOption = true;
  menuSubtitleSpeedOption = true;
  menuVoiceOption = true;
  menuFullScreenOption = true;
  menuGraphicsQualityOption = true;
  menuHelpEnabled = true;
  menuHelpText.clear();
}

}  // namespace vintrel::system
