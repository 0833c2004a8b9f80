#pragma once
// The game-state store: the settings record of the game and the live game state with its 25
// manual save slots (0 to 24) and the auto-save slot (25).
//
// Records are named after the game id: the settings record "vintrel-" + id, slot N the settings
// record's name + "-save" + N. They come from the store factory given at construction, or from
// the class-wide FileIO::create when none is given. With stores that complete at once (the
// desktop application's files) every operation below has finished, with all its events, when
// it returns; with the web service the events follow the replies.
//
// One GameCache is the current one, reached through getInstance(); whoever owns it (the
// registry, or a test) installs it with setInstance().
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/fileio/fileio.h"
#include "player/fileio/igame_cache.h"

namespace vintrel::events {
class FileIOEvent;
}

namespace vintrel::fileio {

class GameCache final : public IGameCache {
 public:
  static constexpr int DATA_SLOTS = 25;
  static constexpr int AUTO_SAVE_INDEX = 25;
  static constexpr const char* AUTO_SAVE_POSITION = "__position";
  static constexpr const char* RECORD_PREFIX = "vintrel-";
  static constexpr const char* SLOT_SUFFIX = "-save";
  static constexpr const char* VARS_NAMESPACE = "vars";

  // Settings record fields.
  static constexpr const char* ID = "id";
  static constexpr const char* FULL_SCREEN_MODE = "fsmode";
  static constexpr const char* GRAPHICS_QUALITY = "gq";
  static constexpr const char* GAMES = "games";
  static constexpr const char* LEGAL = "legal";
  static constexpr const char* SELECTED_LANGUAGE = "selectedLang";
  static constexpr const char* LANGUAGE = "language";
  static constexpr const char* AUTO = "auto";

  explicit GameCache(std::shared_ptr<FileIOFactory> factory = nullptr);
  ~GameCache() override;
  GameCache(const GameCache&) = delete;
  GameCache& operator=(const GameCache&) = delete;

  // The current store (null when none is installed).
  static GameCache* getInstance();
  static void setInstance(GameCache* cache);

  // Opens and reads the settings record of the game; ends with "cacheReady", also when the
  // record could not be read (the defaults are then kept in memory and the unreadable file is
  // set aside as "….bad"). The record names hold the game id escaped (see recordNameOf).
  void load(const std::string& appId) override;
  // Erases the stored settings record; the record in memory stays in force.
  void reset() override;
  utils::ListPtr savedGamesList() const override;
  int sessionIndex() const override { return sessionIndex_; }
  std::string graphicsQuality() const override;
  void setGraphicsQuality(const std::string& value) override;
  std::string fullScreenMode() const override;
  void setFullScreenMode(const std::string& value) override;
  bool hasAcceptedLegal() const override;
  void setHasAcceptedLegal(bool value) override;
  bool hasSelectedLanguage() const override;
  void setHasSelectedLanguage(bool value) override;
  utils::Value language() const override;
  void setLanguage(const std::string& value) override;
  bool hasAutoSave() const override;
  utils::Value savedRoomPosition() override;
  // Writes the game state with the position to the auto-save slot; sends no event. The flag
  // `auto` is set (and the settings record saved) once such a write has succeeded.
  void autoSave(const std::string& position = "") override;
  void autoResume() override;
  utils::ObjectPtr getSessionData() const override;
  Cache getSession() const override;
  Cache getSessionVars() const override;
  // An empty game state; "cacheRefresh", "newGame".
  void newData() override;
  // Slots 0 to 25. The slot's record becomes the game state; the settings record is saved;
  // "cacheRefresh", "loadGame". A record that cannot be read leaves the game state untouched
  // and sends "fileIOError".
  void loadData(int slot) override;
  // Slots 0 to 24. Writes the game state (with "__position" set to ""); a non-empty name
  // becomes the slot's name; the settings record is saved; "saveGame"; then the auto-save. A
  // failed write sends "fileIOError" and nothing else.
  void saveData(int slot, const std::string& name = "") override;
  // Slots 0 to 24. The object itself becomes the game state; a non-empty name becomes the
  // slot's name in memory; nothing is written; "cacheRefresh", "loadGame".
  void importData(utils::ObjectPtr data, int slot = 0, const std::string& name = "") override;
  // Slots 0 to 24. Erases the slot's record; its name becomes ""; the settings record is
  // saved; "clearGame".
  void clearData(int slot) override;
  void echo() const override;

  // Runs a function later. Given one, the store gathers the saves of the settings record asked
  // for until it runs and makes them as one save then (the application runs it at the end of the
  // frame). Every slot operation first makes the gathered save, so the files reach storage in the
  // order they were asked for; so does the store when it ends. The record a first run makes waits
  // for the next save of the settings (a first run makes it again alike). Without one (the
  // default) every save is made at once.
  using SaveScheduler = std::function<void(std::function<void()>)>;
  void setSaveScheduler(SaveScheduler schedule);
  // Makes the gathered save of the settings record now, if there is one.
  void flushSettings();

  // The game id given to load, and whether "cacheReady" has been sent.
  const std::string& appId() const { return appId_; }
  bool isReady() const { return ready_; }
  // The settings record in memory.
  const utils::ObjectPtr& settings() const { return settings_; }
  // The record name of a slot ("" before load).
  std::string slotUri(int slot) const;
  // Operations waiting for their record store (web service only).
  std::size_t pendingOperations() const { return pending_.size(); }

 private:
  struct Pending;

  std::shared_ptr<FileIO> makeRecord(const std::string& uri);
  Pending& track(std::shared_ptr<FileIO> record);
  void untrack(const FileIO* record);
  bool slotsAvailable(const char* operation, int slot);
  void giveState(FileIO& record);

  void onSettingsLoaded();
  void onSettingsLoadFailed(const std::string& reason);
  void onSettingsError(const events::FileIOEvent& e);
  void useDefaultSettings();
  void padGames();
  void saveSettings();
  void writeSettings();
  void setSlotName(int slot, const std::string& name);
  void report(const char* operation, int slot, const std::string& reason);
  void send(const char* type);

  std::shared_ptr<FileIOFactory> factory_;
  std::string appId_;
  std::shared_ptr<FileIO> settingsStore_;
  platform::SubscriptionSet settingsSubs_;
  bool loadingSettings_ = false;
  bool ready_ = false;
  utils::ObjectPtr settings_;
  std::string slotRoot_;
  utils::ObjectPtr live_;
  int sessionIndex_ = -1;
  std::vector<std::unique_ptr<Pending>> pending_;
  SaveScheduler schedule_;
  bool settingsDirty_ = false;   // a save of the settings record is gathered
  bool flushScheduled_ = false;  // and the scheduler will make it
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for the scheduled saves
};

}  // namespace vintrel::fileio
