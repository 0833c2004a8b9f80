#pragma once
// How the logic vocabularies reach the game model of the current registry, on every call.
#include <typeinfo>

#include "player/core/framework_slots.h"
#include "player/model/game_model.h"

namespace vintrel::logic {

// The current registry's game model when it is the player's own, else null. The model class is
// final, so comparing the exact type is enough, and much cheaper than a cross cast.
inline model::GameModel* currentGameModel() {
  core::IGameModel* base = core::FrameworkSlots::gameModel();
  if (!base || typeid(*base) != typeid(model::GameModel)) return nullptr;
  return static_cast<model::GameModel*>(base);
}

}  // namespace vintrel::logic
