#pragma once
// The game-state store as the rest of the player sees it: the settings record (device-level
// choices and the names of the 25 save slots) and the live game state with its save slots.
//
// Events (ModelEvent, on the store, not bubbling): "cacheReady" when the settings record has
// been read; "cacheRefresh" whenever the game state was replaced, always before the "newGame"
// or "loadGame" of the same operation; "saveGame" when a manual save has been written (the
// auto-save is written after it); "clearGame" when a slot has been erased. An operation that
// could not complete sends a FileIOEvent "fileIOError" on the store naming the operation
// ("load", "save" or "clear") and the slot (-1 for the settings record) instead.
#include <string>

#include "platform/events.h"
#include "player/fileio/cache.h"
#include "utils/value.h"

namespace vintrel::fileio {

class IGameCache : public platform::EventDispatcher {
 public:
  ~IGameCache() override = default;

  virtual void load(const std::string& appId) = 0;
  virtual void reset() = 0;
  // The live list of slot names (not a copy); 25 texts once "cacheReady" was sent.
  virtual utils::ListPtr savedGamesList() const = 0;
  virtual int sessionIndex() const = 0;
  virtual std::string graphicsQuality() const = 0;
  virtual void setGraphicsQuality(const std::string& value) = 0;
  virtual std::string fullScreenMode() const = 0;
  virtual void setFullScreenMode(const std::string& value) = 0;
  virtual bool hasAcceptedLegal() const = 0;
  virtual void setHasAcceptedLegal(bool value) = 0;
  virtual bool hasSelectedLanguage() const = 0;
  virtual void setHasSelectedLanguage(bool value) = 0;
  // The chosen language code; null when none was ever stored.
  virtual utils::Value language() const = 0;
  virtual void setLanguage(const std::string& value) = 0;
  virtual bool hasAutoSave() const = 0;
  // The variable "__position" (null when absent), which the read resets to "".
  virtual utils::Value savedRoomPosition() = 0;
  virtual void autoSave(const std::string& position = "") = 0;
  virtual void autoResume() = 0;
  // A deep copy of the live game state.
  virtual utils::ObjectPtr getSessionData() const = 0;
  // A view over the live game state itself.
  virtual Cache getSession() const = 0;
  // The view of the namespace "vars" (created when missing).
  virtual Cache getSessionVars() const = 0;
  virtual void newData() = 0;
  virtual void loadData(int slot) = 0;
  virtual void saveData(int slot, const std::string& name = "") = 0;
  virtual void importData(utils::ObjectPtr data, int slot = 0, const std::string& name = "") = 0;
  virtual void clearData(int slot) = 0;
  // The live game state as JSON text on the debug trace.
  virtual void echo() const = 0;
};

}  // namespace vintrel::fileio
