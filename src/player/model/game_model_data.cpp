/*
 * Ties attribute names to the fields of the settings record, so one call fills whichever of them
 * an element carries.
 */
#include "player/model/game_model_data.h"

#include "utils/xml_util.h"

namespace vintrel::model {

void GameModelData::parseAttributes(pugi::xml_node element) {
  // Each entry holds a field's address, so the values are written straight into the record; title,
  // author and the dialects are not attributes and have no entry.
  utils::AttributeFields fields{
      {"id", &id},
      {"stageWidth", &stageWidth},
      {"stageHeight", &stageHeight},
      {"coreLibs", &coreLibs},
      {"voiceLibs", &voiceLibs},
      {"langOptions", &langOptions},
      {"language", &language},
      {"actor", &actor},
      {"inventory", &inventory},
      {"response", &response},
      {"room", &room},
      {"soundfxVolume", &soundfxVolume},
      {"soundtrackVolume", &soundtrackVolume},
      {"voiceVolume", &voiceVolume},
      {"voices", &voices},
      {"subtitles", &subtitles},
      {"subtitleSpeed", &subtitleSpeed},
  };
  utils::XmlUtil::parseAttributes(element, fields);
}

}  // namespace vintrel::model
