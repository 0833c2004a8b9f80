#pragma once
// The settings keys and the run-time settings.
//
// Each key names one child element of the settings file "xml/system.xml" (or a loader parameter
// of the same name, which wins). GameSystem reads them once at start-up and writes the fields
// below; every reader takes its values when it is built. The fields of services that read their
// setting themselves (tween back end, asset library and data-file base addresses, data-file
// caching, verb selector mode, cipher key) are kept here already checked, so those services only
// copy them.
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/encrypt_util.h"

namespace vintrel::system {

class SystemParams final {
 public:
  SystemParams() = delete;

  // --- keys, in configuration-table order
  static constexpr const char* FILE_IO_TYPE = "fileIOType";
  static constexpr const char* FILE_IO_SERVICE = "fileIOService";
  static constexpr const char* TWEEN_ENGINE = "tweenEngine";
  static constexpr const char* MEDIA_BASE_URL = "mediaBaseURL";
  static constexpr const char* XML_BASE_URL = "xmlBaseURL";
  static constexpr const char* ALLOW_XML_CACHE = "allowXMLCache";
  static constexpr const char* STATIC_WINDOW = "staticWindow";
  static constexpr const char* LANGUAGE = "language";
  static constexpr const char* LEGAL_TEXT = "legal";
  static constexpr const char* INVENTORY_MODE = "invenMode";
  static constexpr const char* INVENTORY_TOUCH = "invenTouch";
  static constexpr const char* INVENTORY_SHOW_TIME = "invenShow";
  static constexpr const char* INVENTORY_HIDE_TIME = "invenHide";
  static constexpr const char* ACTION_MODE = "actionMode";
  static constexpr const char* ACTION_SHOW_TIME = "actionShow";
  static constexpr const char* ACTION_HIDE_TIME = "actionHide";
  static constexpr const char* SKIP_CONTROL = "skipControl";
  static constexpr const char* SKIP_DIALOGUE_CONTROL = "skipDiaControl";
  static constexpr const char* SUBTITLE_SHOW_TIME = "subtitleShow";
  static constexpr const char* SUBTITLE_HIDE_TIME = "subtitleHide";
  static constexpr const char* SUBTITLE_OVERHEAD = "subtitleOverhead";
  static constexpr const char* SUBTITLE_PADDING = "subtitlePadding";
  static constexpr const char* CONTEXT_OFF_COLOR = "contextOff";
  static constexpr const char* CONTEXT_ON_COLOR = "contextOn";
  static constexpr const char* TREE_OFF_COLOR = "treeOff";
  static constexpr const char* TREE_ON_COLOR = "treeOn";
  static constexpr const char* CURTAIN_COLOR = "curtainColor";
  static constexpr const char* MENU_SUBTITLE = "menuSubtitle";
  static constexpr const char* MENU_SUBTITLE_SPEED = "menuSubtitleSpeed";
  static constexpr const char* MENU_VOICE = "menuVoice";
  static constexpr const char* MENU_FULLSCREEN = "menuFullscreen";
  static constexpr const char* MENU_GRAPHICS_QUALITY = "menuGraphicsQuality";
  static constexpr const char* MENU_HELP = "menuHelp";
  static constexpr const char* MENU_HELP_TEXT = "menuHelpText";
  static constexpr const char* MENU_QUIT = "menuQuit";
  // The key text of the data-text cipher (a loader parameter or a settings element). Its value
  // is never written to a trace line.
  static constexpr const char* CIPHER_KEY = "cipherKey";
  // Loader parameter only: the path of the settings file.
  static constexpr const char* SYSTEM_XML = "systemXML";
  static constexpr const char* DEFAULT_SYSTEM_XML = "xml/system.xml";

  // --- values the receivers accept
  static constexpr const char* TWEEN_LILT = "lilt";
  static constexpr const char* TWEEN_DRIFT = "drift";
  static constexpr const char* TWEEN_SURGE = "surge";
  static constexpr const char* ACTION_MODE_DYNAMIC = "dynamic";
  static constexpr const char* ACTION_MODE_STATIC = "static";
  static constexpr const char* SKIP_BY_MOUSE = "mouse";

  // --- settings kept for services that read them when they start
  // Tween back end: "lilt", "drift" or "surge"; any other setting leaves "lilt".
  inline static std::string tweenEngine = TWEEN_LILT;
  // Verb selector form: "dynamic" (the disc) or "static" (the bar); any other setting leaves
  // "dynamic".
  inline static std::string actionSelectMode = ACTION_MODE_DYNAMIC;
  // Base folders (game-relative, "" or ending in "/") put before library and data-file paths.
  inline static std::string mediaBaseURL;
  inline static std::string xmlBaseURL;
  // Data files are read without a cache-busting query.
  inline static bool allowXMLCache = false;
  // The key text of the data-text cipher.
  inline static std::string cipherKey = std::string(utils::kDefaultCipherKey);

  // --- interface-layer settings
  inline static double actionShowSeconds = 0.3;
  inline static double actionHideSeconds = 0.3;
  inline static std::uint32_t contextOffColor = 0xFFFFFF;
  inline static std::uint32_t contextOnColor = 0xFF0000;
  // How long the context line stays highlighted after an action runs (no key).
  inline static double contextOnSeconds = 0.5;
  inline static std::uint32_t curtainColor = 0x000000;
  // "dynamic" or "dynamicItem" show and hide by themselves; anything else is static.
  inline static std::string inventoryDisplayMode;
  inline static bool inventoryTouchEnabled = false;
  inline static double inventoryShowSeconds = 0.4;
  inline static double inventoryHideSeconds = 0.25;
  inline static double subtitleShowSeconds = 0.4;
  inline static double subtitleHideSeconds = 0.3;
  inline static std::int32_t subtitleOverhead = 15;
  inline static std::int32_t subtitlePadding = 10;
  inline static std::uint32_t treeOffColor = 0xFFFFFF;
  inline static std::uint32_t treeOnColor = 0xFF0000;
  // Show and hide tween times of the game menu layer (no key).
  inline static double menuShowSeconds = 0;
  inline static double menuHideSeconds = 0;
  // The options the menu offers. They start on, but configuration always writes them, so a
  // settings file without them turns them off.
  inline static bool menuSubtitleOption = true;
  inline static bool menuSubtitleSpeedOption = true;
  inline static bool menuVoiceOption = true;
  inline static bool menuFullScreenOption = true;
  inline static bool menuGraphicsQualityOption = true;
  inline static bool menuHelpEnabled = true;
  inline static std::string menuHelpText;

  // Every field back to its initial value (a new run, tests).
  static void reset();
};

}  // namespace vintrel::system
