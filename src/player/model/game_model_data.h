#pragma once
// The settings of the global game file (attributes of `global` and `config`, the title, author
// and the two dialect elements) and the names of the game model's game-state keys.
#include <cstdint>
#include <string>

#include "platform/markup.h"

namespace vintrel::model {

struct GameModelData {
  // Game-state keys of the game model (namespace GLOBAL_MODEL).
  static constexpr const char* GLOBAL_MODEL = "global";
  static constexpr const char* LANGUAGE = "language";
  static constexpr const char* TALKIE = "talkie";
  static constexpr const char* SUBTITLE = "subtitle";
  static constexpr const char* SUBTITLE_SPEED = "subtitleSpeed";
  static constexpr const char* ACTOR = "actor";
  static constexpr const char* INVENTORY = "inventory";
  static constexpr const char* RESPONSE = "response";
  static constexpr const char* ROOM = "room";
  static constexpr const char* SOUND_FX = "soundfx";
  static constexpr const char* SOUNDTRACK = "soundtrack";
  static constexpr const char* VOICE = "voice";

  std::string id;
  std::string title;
  std::string author;
  platform::XmlRef verbDialect;
  platform::XmlRef itemDialect;
  std::int32_t stageWidth = 0;
  std::int32_t stageHeight = 0;
  std::string coreLibs;
  std::string voiceLibs;
  std::string langOptions;
  std::string language;
  std::string actor;
  std::string inventory;
  std::string response;
  std::string room;
  double soundfxVolume = 1;
  double soundtrackVolume = 1;
  double voiceVolume = 1;
  bool voices = true;
  bool subtitles = true;
  double subtitleSpeed = 0.5;

  // Every attribute of the element whose name is an attribute field of the record sets it, by
  // the attribute rule (a flag is true for "1" or "true" only, also when empty).
  void parseAttributes(pugi::xml_node element);
};

}  // namespace vintrel::model
