/*
 * Holds the running game's state and the settings, and moves both to and from records. load()
 * comes first: until the settings record has been read, or has failed to read, slotRoot_ is empty
 * and slot operations are refused. Loading, saving or clearing a slot makes a record, tracks it
 * with its subscriptions in pending_, starts it and finishes in a listener, which may run inside
 * the call or later. Settings changes go into settings_ and are written at once or, with a
 * scheduler, gathered; slot operations flush gathered settings before they start.
 */
#include "player/fileio/game_cache.h"

#include <algorithm>

#include "platform/trace.h"
#include "player/events/fileio_event.h"
#include "player/events/model_event.h"
#include "player/fileio/record_codec.h"
#include "utils/object_util.h"

namespace vintrel::fileio {

using events::FileIOEvent;
using events::ModelEvent;
using platform::Trace;
using utils::ListPtr;
using utils::ObjectPtr;
using utils::Value;

namespace {
// Not owned: the store's owner keeps it alive, and the destructor clears the pointer if it still
// names that store.
GameCache* g_current = nullptr;

// Only a stored boolean true counts; the number 1 or the text "true" reads as false.
bool isTrue(const Value& v) { return v.isBool() && v.asBool(); }
}  // namespace

// One operation under way. Members are destroyed in reverse order, so the subscriptions end before
// the record is released.
struct GameCache::Pending {
  std::shared_ptr<FileIO> record;
  platform::SubscriptionSet subs;
};

GameCache::GameCache(std::shared_ptr<FileIOFactory> factory)
    : factory_(std::move(factory)), settings_(utils::makeObject()), live_(utils::makeObject()) {
  // Until the settings record is read, the accessors give the first-run values.
  useDefaultSettings();
  padGames();
}

GameCache::~GameCache() {
  // Gathered settings must go out here, because the function handed to the scheduler does nothing
  // once the store is gone. The subscriptions follow, since their listeners hold a bare `this`.
  flushSettings();
  if (g_current == this) g_current = nullptr;
  settingsSubs_.clear();
  pending_.clear();
}

GameCache* GameCache::getInstance() { return g_current; }

void GameCache::setInstance(GameCache* cache) { g_current = cache; }

std::shared_ptr<FileIO> GameCache::makeRecord(const std::string& uri) {
  return factory_ ? factory_->getFileIO(uri) : FileIO::create(uri);
}

GameCache::Pending& GameCache::track(std::shared_ptr<FileIO> record) {
  // Each entry has its own allocation, so the returned reference stays good while pending_ grows
  // or loses other entries.
  auto p = std::make_unique<Pending>();
  p->record = std::move(record);
  pending_.push_back(std::move(p));
  return *pending_.back();
}

void GameCache::untrack(const FileIO* record) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p->record.get() == record; });
  // Calling this twice for one record is fine: a save that reports at once is untracked by its
  // listener and again after save() returns.
  if (it == pending_.end()) return;
  // The record may be the one dispatching right now; the dispatch keeps it alive until it ends.
  std::unique_ptr<Pending> gone = std::move(*it);
  // The entry leaves the list before `gone` is destroyed at the end of the function, so the list
  // is already consistent when the subscriptions and the record go.
  pending_.erase(it);
}

std::string GameCache::slotUri(int slot) const { return slotRoot_.empty() ? "" : slotRoot_ + std::to_string(slot); }

bool GameCache::slotsAvailable(const char* operation, int slot) {
  if (!slotRoot_.empty()) return true;
  report(operation, slot, ready_ ? "saved games are off for this game id" : "the settings record has not been read");
  return false;
}

void GameCache::giveState(FileIO& record) {
  // A store that writes inside the call serialises the state at once: it may work on the live
  // object. One that finishes later gets its own copy, taken now.
  if (record.completesAtOnce()) record.setData(live_);
  else record.setCopy(live_);
}

void GameCache::report(const char* operation, int slot, const std::string& reason) {
  // Slot -1 stands for the settings record: 3 gives " of slot 3", -1 gives " of the settings".
  Trace::warning("GameCache: " + std::string(operation) + (slot >= 0 ? " of slot " + std::to_string(slot) : " of the settings") +
                 " failed: " + reason);
  FileIOEvent e(FileIOEvent::IO_ERROR, operation, slot, reason);
  dispatchEvent(e);
}

void GameCache::send(const char* type) {
  ModelEvent e(type);
  dispatchEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Settings record

void GameCache::load(const std::string& appId) {
  // Gathered changes belong to the record of the previous id, so they are written before
  // settingsStore_ is replaced.
  flushSettings();
  appId_ = appId;
  ready_ = false;
  settingsSubs_.clear();
  settingsStore_.reset();
  slotRoot_.clear();
  // Any game id: the record names escape what cannot stand in a file name.
  const std::string uri = RECORD_PREFIX + recordNameOf(appId);
  settingsStore_ = makeRecord(uri);
  settingsStore_->setIndex(-1);
  // Both the flag and the subscriptions must be in place before load() is called, since a file
  // record reports inside that call.
  loadingSettings_ = true;
  settingsSubs_ += settingsStore_->subscribe(FileIOEvent::LOAD_COMPLETE, [this](platform::Event&) {
    if (loadingSettings_) onSettingsLoaded();
  });
  settingsSubs_ += settingsStore_->subscribe(FileIOEvent::IO_ERROR, [this](platform::Event& e) {
    if (auto* fe = e.as<FileIOEvent>()) onSettingsError(*fe);
  });
  settingsStore_->load();
}

void GameCache::onSettingsError(const FileIOEvent& e) {
  // Only a failed first read leads to the defaults; a later failed save or clear is just reported
  // and settings_ stays as it is.
  if (loadingSettings_ && e.operation() == FileIOEvent::LOAD) return onSettingsLoadFailed(e.reason());
  report(e.operation().c_str(), -1, e.reason());
}

void GameCache::onSettingsLoaded() {
  loadingSettings_ = false;
  slotRoot_ = settingsStore_->uri() + SLOT_SUFFIX;
  // The record's own object is shared, not copied, so later changes to settings_ show in the
  // record's data too.
  settings_ = settingsStore_->data() ? settingsStore_->data() : utils::makeObject();
  // A missing file loads as an empty object, so a missing id marks a first run.
  const Value* id = settings_->find(ID);
  if (!id || id->isNull()) {
    useDefaultSettings();
    // With gathered saves it waits for the next one: lost, it would be made again alike.
    if (schedule_) settingsDirty_ = true;
    else saveSettings();
  }
  padGames();
  // Set before the notice, so that a listener already finds the store ready and the slots usable.
  ready_ = true;
  send(ModelEvent::CACHE_READY);
}

void GameCache::onSettingsLoadFailed(const std::string& reason) {
  auto keepAlive = weak_from_this().lock();  // a listener may drop the store's last owner
  loadingSettings_ = false;
  slotRoot_ = settingsStore_->uri() + SLOT_SUFFIX;
  // Keep what could not be read; the defaults hold in memory until the next settings save.
  settingsStore_->setAside();
  useDefaultSettings();
  // A failed load leaves the record's old data in place; from here it holds the defaults in use.
  settingsStore_->setData(settings_);
  padGames();
  // The error goes out first and CACHE_READY still follows, so unreadable settings do not hold up
  // whoever waits for the store.
  report(FileIOEvent::LOAD, -1, reason);
  ready_ = true;
  send(ModelEvent::CACHE_READY);
}

void GameCache::useDefaultSettings() {
  settings_ = utils::makeObject();
  // The id is what tells a written settings record from a first run at the next load.
  settings_->set(ID, Value(appId_));
  settings_->set(FULL_SCREEN_MODE, Value("off"));
  settings_->set(GRAPHICS_QUALITY, Value("best"));
  settings_->set(GAMES, Value(utils::makeList()));
}

void GameCache::padGames() {
  Value* games = settings_->find(GAMES);
  if (!games || !games->isList()) {
    if (games && !games->isNull()) Trace::warning("GameCache: the slot names of the settings record are not a list; they start empty");
    settings_->set(GAMES, Value(utils::makeList()));
    // Looked up again because the earlier pointer may be null or refer to the value just replaced.
    games = settings_->find(GAMES);
  }
  utils::List& list = *games->asList();
  // Repairs the list in place: "A", 7 becomes "A", "" and is then filled with "" up to DATA_SLOTS
  // entries. A longer list is not cut.
  for (auto& name : list)
    if (!name.isText()) name = Value("");
  while (list.size() < static_cast<std::size_t>(DATA_SLOTS)) list.emplace_back("");
}

void GameCache::saveSettings() {
  if (!settingsStore_) return;
  if (!schedule_) return writeSettings();
  settingsDirty_ = true;
  // Three setters in a row mark the settings dirty three times but schedule one function, which
  // makes one write.
  if (flushScheduled_) return;
  // Raised before the scheduler is called: if it runs the function at once, the function lowers
  // the flag, and raising it afterwards would block later flushes.
  flushScheduled_ = true;
  schedule_([this, alive = std::weak_ptr<int>(alive_)] {
    // Must come before any use of `this`: the token expires when the store is destroyed or the
    // scheduler is replaced.
    if (alive.expired()) return;
    auto keepAlive = weak_from_this().lock();  // a listener may drop the store's last owner
    // Lowered before the write, so a listener that changes a setting during it can schedule
    // another flush.
    flushScheduled_ = false;
    flushSettings();
  });
}

void GameCache::setSaveScheduler(SaveScheduler schedule) {
  // Written now, because the function waiting in the old scheduler is about to be disabled.
  flushSettings();
  // Functions handed to the old scheduler do nothing any more.
  alive_ = std::make_shared<int>(0);
  // The disabled function can no longer lower the flag; left up, it would stop saveSettings from
  // scheduling again.
  flushScheduled_ = false;
  schedule_ = std::move(schedule);
}

void GameCache::flushSettings() {
  if (!settingsDirty_) return;
  // Cleared before the write, so a change made by a listener during it counts as new.
  settingsDirty_ = false;
  if (settingsStore_) writeSettings();
}

void GameCache::writeSettings() {
  // settings_ may have been replaced by a fresh default object since the record was last given its
  // data.
  settingsStore_->setData(settings_);
  settingsStore_->save();
}

void GameCache::setSlotName(int slot, const std::string& name) {
  padGames();
  utils::List& list = *settings_->find(GAMES)->asList();
  // The slot must not be negative, as the cast would turn it into a huge index; the callers here
  // check the range. Below DATA_SLOTS the padded list is already long enough.
  if (static_cast<std::size_t>(slot) >= list.size()) list.resize(static_cast<std::size_t>(slot) + 1, Value(""));
  list[static_cast<std::size_t>(slot)] = Value(name);
}

void GameCache::reset() {
  // A gathered save would be erased at once: it is dropped.
  settingsDirty_ = false;
  // Erases the stored settings record alone: settings_ in memory and the slot records stay, and
  // the next settings save writes the record again.
  if (settingsStore_) settingsStore_->clear();
}

ListPtr GameCache::savedGamesList() const {
  const Value* games = settings_->find(GAMES);
  // This is the list inside settings_, not a copy, so a change by the caller goes out with the
  // next settings write.
  return games ? games->asList() : nullptr;
}

std::string GameCache::graphicsQuality() const {
  std::string gq = settings_->get(GRAPHICS_QUALITY).asText();
  // The setter stores any text, so the check is made on reading: a stored "low" is given back as
  // "best".
  return gq == "best" || gq == "medium" ? gq : "best";
}

void GameCache::setGraphicsQuality(const std::string& value) {
  settings_->set(GRAPHICS_QUALITY, Value(value));
  saveSettings();
}

std::string GameCache::fullScreenMode() const {
  std::string mode = settings_->get(FULL_SCREEN_MODE).asText();
  return mode == "off" || mode == "center" || mode == "full" ? mode : "off";
}

void GameCache::setFullScreenMode(const std::string& value) {
  settings_->set(FULL_SCREEN_MODE, Value(value));
  saveSettings();
}

bool GameCache::hasAcceptedLegal() const { return isTrue(settings_->get(LEGAL)); }

void GameCache::setHasAcceptedLegal(bool value) {
  settings_->set(LEGAL, Value(value));
  saveSettings();
}

bool GameCache::hasSelectedLanguage() const { return isTrue(settings_->get(SELECTED_LANGUAGE)); }

void GameCache::setHasSelectedLanguage(bool value) {
  settings_->set(SELECTED_LANGUAGE, Value(value));
  saveSettings();
}

Value GameCache::language() const { return settings_->get(LANGUAGE); }

void GameCache::setLanguage(const std::string& value) {
  settings_->set(LANGUAGE, Value(value));
  saveSettings();
}

// Set by autoSave after its first completed write. The auto-save record itself is not looked at.
bool GameCache::hasAutoSave() const { return isTrue(settings_->get(AUTO)); }

// ---------------------------------------------------------------------------------------------
// Game state

Cache GameCache::getSession() const { return Cache(live_); }

// Creates the namespace in the live state when it is missing, although the method is const.
Cache GameCache::getSessionVars() const { return Cache(live_).getNamespace(VARS_NAMESPACE); }

ObjectPtr GameCache::getSessionData() const { return utils::ObjectUtil::clone(live_); }

Value GameCache::savedRoomPosition() {
  Cache vars = getSessionVars();
  Value position = vars.getValue(AUTO_SAVE_POSITION);
  // The position is handed out once: it is blanked after reading, so a second call gives "".
  vars.setValue(AUTO_SAVE_POSITION, Value(""));
  return position;
}

void GameCache::newData() {
  auto keepAlive = weak_from_this().lock();  // a listener may drop the store's last owner
  // A new object, not an emptied one: views taken earlier stay on the old state, so CACHE_REFRESH
  // goes out before the completion notice to let listeners fetch new ones.
  live_ = utils::makeObject();
  send(ModelEvent::CACHE_REFRESH);
  send(ModelEvent::NEW_GAME_COMPLETE);
}

void GameCache::loadData(int slot) {
  // Allows AUTO_SAVE_INDEX, which autoResume needs; saving, importing and clearing stop below
  // DATA_SLOTS.
  if (slot < 0 || slot > AUTO_SAVE_INDEX) {
    Trace::warning("GameCache: there is no slot " + std::to_string(slot) + " to load");
    return;
  }
  if (!slotsAvailable(FileIOEvent::LOAD, slot)) return;
  flushSettings();
  // This local owner is needed because the listener may drop the tracked one while load() is still
  // running. The listeners capture a bare pointer, since a shared one would make the record keep
  // itself alive.
  std::shared_ptr<FileIO> keep = makeRecord(slotUri(slot));
  Pending& p = track(keep);
  FileIO* record = keep.get();
  record->setIndex(slot);
  p.subs += record->subscribe(FileIOEvent::LOAD_COMPLETE, [this, record, slot](platform::Event&) {
    auto keepAlive = weak_from_this().lock();  // a listener may drop the store's last owner
    // The record is dropped now, so its data can become the game state without a copy when
    // nothing else holds them.
    ObjectPtr data = record->data();
    // Lets go of the record's reference: with two holders, record and `data`, the count falls to 1
    // and no copy is made. A higher count means someone else shares the object, so it is cloned.
    record->setData(nullptr);
    if (!data) data = utils::makeObject();
    else if (data.use_count() > 1) data = utils::ObjectUtil::clone(data);
    untrack(record);
    live_ = std::move(data);
    sessionIndex_ = slot;
    saveSettings();
    send(ModelEvent::CACHE_REFRESH);
    send(ModelEvent::LOAD_GAME_COMPLETE);
  });
  p.subs += record->subscribe(FileIOEvent::IO_ERROR, [this, record, slot](platform::Event& e) {
    std::string reason = e.as<FileIOEvent>() ? e.as<FileIOEvent>()->reason() : "";
    // live_ and sessionIndex_ are untouched, so the running game goes on after a failed load.
    untrack(record);
    report(FileIOEvent::LOAD, slot, reason);
  });
  record->load();
}

void GameCache::saveData(int slot, const std::string& name) {
  if (slot < 0 || slot >= DATA_SLOTS) {
    Trace::warning("GameCache: there is no slot " + std::to_string(slot) + " to save into");
    return;
  }
  if (!slotsAvailable(FileIOEvent::SAVE, slot)) return;
  flushSettings();
  // Must come before giveState, which may copy the state: a manual save carries no room position
  // to resume at.
  getSessionVars().setValue(AUTO_SAVE_POSITION, Value(""));
  std::shared_ptr<FileIO> keep = makeRecord(slotUri(slot));
  Pending& p = track(keep);
  FileIO* record = keep.get();
  giveState(*record);
  record->setIndex(slot);
  record->setName(name);
  p.subs += record->subscribe(FileIOEvent::SAVE_COMPLETE, [this, record, slot, name](platform::Event&) {
    auto keepAlive = weak_from_this().lock();  // a listener may drop the store's last owner
    // Done on completion, so a failed save keeps the old slot name. An empty name also leaves it
    // alone.
    if (!name.empty()) setSlotName(slot, name);
    sessionIndex_ = slot;
    untrack(record);
    saveSettings();
    send(ModelEvent::SAVE_GAME_COMPLETE);
    // Brings the auto-save slot up to the state as it is now, including what listeners of the
    // notice above changed.
    autoSave("");
  });
  p.subs += record->subscribe(FileIOEvent::IO_ERROR, [this, record, slot](platform::Event& e) {
    std::string reason = e.as<FileIOEvent>() ? e.as<FileIOEvent>()->reason() : "";
    untrack(record);
    report(FileIOEvent::SAVE, slot, reason);
  });
  record->save();
  // A store that reports at once has reported by now; it must not keep the live object.
  if (record->completesAtOnce()) untrack(record);
}

void GameCache::autoSave(const std::string& position) {
  if (!slotsAvailable(FileIOEvent::SAVE, AUTO_SAVE_INDEX)) return;
  flushSettings();
  // Stored in the state itself, so it travels with the record and savedRoomPosition can return it
  // after a resume.
  getSessionVars().setValue(AUTO_SAVE_POSITION, Value(position));
  std::shared_ptr<FileIO> keep = makeRecord(slotUri(AUTO_SAVE_INDEX));
  Pending& p = track(keep);
  FileIO* record = keep.get();
  giveState(*record);
  record->setIndex(AUTO_SAVE_INDEX);
  p.subs += record->subscribe(FileIOEvent::SAVE_COMPLETE, [this, record](platform::Event&) {
    untrack(record);
    // The settings are touched on the first completed auto-save; later ones find the flag set.
    // Success sends no model event.
    if (!hasAutoSave()) {
      settings_->set(AUTO, Value(true));
      saveSettings();
    }
  });
  p.subs += record->subscribe(FileIOEvent::IO_ERROR, [this, record](platform::Event& e) {
    std::string reason = e.as<FileIOEvent>() ? e.as<FileIOEvent>()->reason() : "";
    untrack(record);
    report(FileIOEvent::SAVE, AUTO_SAVE_INDEX, reason);
  });
  record->save();
  if (record->completesAtOnce()) untrack(record);
}

void GameCache::autoResume() {
  if (hasAutoSave()) loadData(AUTO_SAVE_INDEX);
}

void GameCache::importData(ObjectPtr data, int slot, const std::string& name) {
  if (slot < 0 || slot >= DATA_SLOTS) {
    Trace::warning("GameCache: there is no slot " + std::to_string(slot) + " to import into");
    return;
  }
  if (!data) {
    Trace::warning("GameCache: nothing to import");
    return;
  }
  auto keepAlive = weak_from_this().lock();  // a listener may drop the store's last owner
  // Takes over the caller's object without a copy, so later changes the caller makes to it change
  // the running game.
  live_ = std::move(data);
  sessionIndex_ = slot;
  // Nothing is written here: the state is not stored in the slot, and the name reaches the file
  // with the next settings write.
  if (!name.empty()) setSlotName(slot, name);
  send(ModelEvent::CACHE_REFRESH);
  send(ModelEvent::LOAD_GAME_COMPLETE);
}

void GameCache::clearData(int slot) {
  if (slot < 0 || slot >= DATA_SLOTS) {
    Trace::warning("GameCache: there is no slot " + std::to_string(slot) + " to erase");
    return;
  }
  if (!slotsAvailable(FileIOEvent::CLEAR, slot)) return;
  flushSettings();
  std::shared_ptr<FileIO> keep = makeRecord(slotUri(slot));
  Pending& p = track(keep);
  FileIO* record = keep.get();
  record->setIndex(slot);
  p.subs += record->subscribe(FileIOEvent::CLEAR_COMPLETE, [this, record, slot](platform::Event&) {
    untrack(record);
    // The name goes after the record has been erased, so a failed clear leaves the slot listed.
    // The running game and sessionIndex_ are not changed.
    setSlotName(slot, "");
    saveSettings();
    send(ModelEvent::CLEAR_GAME_COMPLETE);
  });
  p.subs += record->subscribe(FileIOEvent::IO_ERROR, [this, record, slot](platform::Event& e) {
    std::string reason = e.as<FileIOEvent>() ? e.as<FileIOEvent>()->reason() : "";
    untrack(record);
    report(FileIOEvent::CLEAR, slot, reason);
  });
  record->clear();
}

void GameCache::echo() const {
  auto text = recordJsonText(live_);
  // A state that cannot be turned into JSON text is shown as "{}", the same as an empty one.
  Trace::debug(text ? *text : "{}");
}

}  // namespace vintrel::fileio
