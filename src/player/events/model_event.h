/*
 * Names the notices by string type and gives them one event class. The event carries its type and
 * flags but no new value, so a listener reads the state from the model, as GameDisplay does with
 * the effects volume.
 */
#pragma once
// Notices of the game model and of the game-state store, sent on the object concerned.
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class ModelEvent final : public platform::Event {
 public:
  // DataRegistry::loadGame() takes exactly one of these during load() as success.
  static constexpr const char* MODEL_READY = "modelReady";
  static constexpr const char* CACHE_READY = "cacheReady";
  static constexpr const char* CACHE_REFRESH = "cacheRefresh";
  static constexpr const char* UPDATE_DISPLAY = "updateDisplay";
  static constexpr const char* CHANGE_LANGUAGE = "changeLanguage";
  static constexpr const char* CHANGE_FULLSCREEN = "changeFullscreen";
  static constexpr const char* CHANGE_ACTOR = "changeActor";
  static constexpr const char* CHANGE_INVENTORY = "changeInventory";
  static constexpr const char* CHANGE_RESPONSE = "changeResponse";
  static constexpr const char* CHANGE_ROOM = "changeRoom";
  static constexpr const char* CHANGE_VOLUME = "changeVolume";
  // Listeners match on the string, which here and in the next three lacks the constant's
  // "complete".
  static constexpr const char* NEW_GAME_COMPLETE = "newGame";
  static constexpr const char* LOAD_GAME_COMPLETE = "loadGame";
  static constexpr const char* SAVE_GAME_COMPLETE = "saveGame";
  static constexpr const char* CLEAR_GAME_COMPLETE = "clearGame";

  explicit ModelEvent(std::string type, bool bubbles = false, bool cancelable = false)
      : platform::Event(std::move(type), bubbles, cancelable) {}

  // Rebuilds the event from its type and flags; a field added to the class must be passed on here
  // too.
  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<ModelEvent>(type(), bubbles(), cancelable());
  }
};

}  // namespace vintrel::events
