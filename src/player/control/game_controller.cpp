/*
 * Turns requests from the menu and the host into scripts, store operations and display resets, and
 * forwards the remaining queries and settings to the game model, store, display and system. New,
 * load and import share one path: the room on screen is cleared, a one-time listener is set on the
 * store, the store is asked, and its answer runs the reserved scripts and then the script that
 * enters a room. Loads normally read their record before that path begins, so a failed read
 * changes nothing. `_pendingRead` holds the current read, `_gameListeners` the awaited answer,
 * `_pendingOps` the open saves and clears. Listeners are set before each store call because the
 * answer may come inside it.
 */
#include "player/control/game_controller.h"

#include <algorithm>

#include "events/vintrel_event.h"
#include "events/vintrel_menu_event.h"
#include "external/ivp_inventory_slot.h"
#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/control/command_factory.h"
#include "player/control/command_name.h"
#include "player/control/data_control.h"
#include "player/control/game_control.h"
#include "player/control/library_control.h"
#include "player/control/logic_bridge.h"
#include "player/control/process.h"
#include "player/control/room_control.h"
#include "player/control/tree_control.h"
#include "player/core/igame_display.h"
#include "player/core/igame_library.h"
#include "player/core/igame_system.h"
#include "player/core/ikeyboard_input.h"
#include "player/core/iui_layers.h"
#include "player/events/fileio_event.h"
#include "player/events/model_event.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/igame_cache.h"
#include "player/model/action.h"
#include "player/model/dialogue.h"
#include "player/model/game_model.h"
#include "player/model/inventory_item.h"
#include "player/registry.h"
#include "player/ui/inventory_slot.h"

namespace vintrel::control {

using events::FileIOEvent;
using events::ModelEvent;
using events::VintrelMenuEvent;
using platform::Trace;

namespace {

const char* const TAG = "[GameController] ";

// The model is one global instance, so the argument is not used. The result can be null and
// callers check it.
model::GameModel* gameModelOf(const core::VPDispatcher&) { return model::GameModel::getInstance(); }

// Parses the text anew on each call, so every run gets elements of its own and marks that commands
// leave on them, such as `_scriptInit`, do not carry over to the next run.
platform::XmlRef scriptOf(const char* markup) { return platform::parseMarkupRoot(markup); }

}  // namespace

// A load or continue reading its record ahead of the display reset.
struct GameController::PendingRead {
  int slot = 0;
  std::shared_ptr<fileio::FileIO> record;
  // Declared after `record` and therefore destroyed before it: the listeners go first, then the
  // object they listen to.
  platform::SubscriptionSet subs;
};

// A save or clear waiting for the store's answer.
struct GameController::PendingOp {
  int slot = 0;
  // Holds both the success and the error listener, so destroying the operation after either answer
  // drops the other one too.
  platform::SubscriptionSet subs;
};

// The command handlers are registered here, before `load()` can run a first script, because the
// factory builds commands from these registrations.
GameController::GameController(Enforcer) { installHandlers(); }

// Defined here rather than in the header because destroying `_pendingOps` needs the complete
// `PendingOp` type.
GameController::~GameController() = default;

// The controller has to be owned by a shared_ptr: many methods lock `weak_from_this()` to stay
// alive while callbacks and scripts run, and without a shared owner that lock yields null and
// keeps nothing.
std::shared_ptr<GameController> GameController::create() { return std::make_shared<GameController>(Enforcer{}); }

// Null when no registry is current or when its controller is of another type, so callers have to
// check.
GameController* GameController::getInstance() {
  Registry* reg = Registry::current();
  return reg ? dynamic_cast<GameController*>(reg->controller()) : nullptr;
}

void GameController::installHandlers() {
  // The type_identity argument only carries the command type, so no command is built during
  // registration. The returned function makes a new object per call, which keeps per-command state
  // such as GameControl's waiting flag from being shared.
  auto make = [](auto tag) {
    using T = typename decltype(tag)::type;
    return [] { return std::static_pointer_cast<ProcessCommand>(std::make_shared<T>()); };
  };
  CommandFactory::setHandler(CommandName::GAME, "GameControl", make(std::type_identity<GameControl>{}));
  CommandFactory::setHandler(CommandName::ROOM, "RoomControl", make(std::type_identity<RoomControl>{}));
  CommandFactory::setHandler(CommandName::DATA, "DataControl", make(std::type_identity<DataControl>{}));
  CommandFactory::setHandler(CommandName::LIBRARY, "LibraryControl", make(std::type_identity<LibraryControl>{}));
  CommandFactory::setHandler(CommandName::TREE, "TreeControl", make(std::type_identity<TreeControl>{}));
}

// ------------------------------------------------------------------ scripting

void GameController::load() {
  // The flag is set before the startup script runs, so a second call, even one made from inside
  // that script, neither subscribes again nor restarts it.
  if (_loaded) return;
  _loaded = true;
  if (platform::Stage* s = stage()) {
    // Subscribed ahead of the startup script, so a script event raised while that script runs is
    // already heard. Without a stage the startup script still runs, only the events are missed.
    _scriptListener = s->subscribe(events::VintrelEvent::SCRIPT, [this](platform::Event& e) {
      auto* ve = e.as<events::VintrelEvent>();
      if (ve && ve->hasScript()) processXML(ve->script(), ve->branchProcess());
    });
  }
  runReservedScript(KeyValues::STARTUP_SCRIPT, defaultStartUpScript());
}

void GameController::process(const std::shared_ptr<model::Action>& action, bool processAsBranch) {
  if (!action) return;
  Process::create(action, processAsBranch);
}

// Wraps the element in a fresh action that holds nothing else, so scripts given as XML take the
// same way into a process as prepared actions.
void GameController::processXML(const platform::XmlRef& xml, bool processAsBranch) {
  if (!xml) return;
  auto action = model::Action::create();
  action->addScript(xml);
  process(action, processAsBranch);
}

// A script stored in the game under this id wins over `fallback`. With neither, nothing runs,
// which is how an optional reserved script is skipped. The script starts as a trunk, not as a
// branch.
void GameController::runReservedScript(const std::string& id, const platform::XmlRef& fallback) {
  platform::XmlRef script;
  model::GameModel* game = gameModelOf(*this);
  if (game && game->hasScript(id)) {
    std::shared_ptr<model::Script> stored = game->getScript(id);
    // Runs a copy, so attributes that commands write on their elements while running stay out of
    // the stored script and the next run starts from the same state.
    if (stored && stored->hasElement()) script = platform::copyToDocument(stored->script());
  }
  if (!script) script = fallback;
  if (!script) return;
  Trace::debug(std::string(TAG) + "running \"" + id + "\"" + (script.node == fallback.node ? " (built in)." : "."));
  processXML(script, false);
}

platform::XmlRef GameController::defaultStartUpScript() { return scriptOf("<script><menu display=\"show\"/></script>"); }

// The signal element stands after the dialogue element, so the completion event is part of the
// script itself and needs no callback in this class.
platform::XmlRef GameController::dialogueScript() {
  return scriptOf("<script><dialogue play=\"*\"/><signal stageEvent=\"vintrelDialogueComplete\"/></script>");
}

// Builds one `game` element from the model's actor and room plus the saved entry position. Room
// "hall" with position "door" gives the attribute "hall:door", which GameControl splits at the
// colon again; a null or empty position leaves "hall". The values are read at the moment of the
// call, so the new state has to be in place first.
platform::XmlRef GameController::configurationScript() {
  platform::XmlRef script = scriptOf("<script><game/></script>");
  pugi::xml_node game = script.node.first_child();
  model::GameModel* model = gameModelOf(*this);
  std::string actor = model ? model->currentActor() : "";
  std::string room = model ? model->currentRoom() : "";
  if (fileio::IGameCache* cache = gameCache()) {
    utils::Value position = cache->savedRoomPosition();
    std::string text = position.isNull() ? "" : position.toText();
    if (!text.empty()) room += ":" + text;
  }
  platform::setAttr(game, "actor", actor);
  platform::setAttr(game, "room", room);
  return script;
}

// ------------------------------------------------------------------ gate and notices

bool GameController::menuAccess() const {
  // Without a registered menu the answer is false, so each request gated by this method is then
  // refused.
  core::IGameMenu* menu = uiGameMenu();
  return menu && menu->allowMenuAccess();
}

// Reports the outcome of a request under one event type for both cases: a failed load is
// LOAD_COMPLETE with `success` false, not a separate event.
void GameController::_send(const char* type, bool success) {
  VintrelMenuEvent e(type, false, success);
  dispatchEvent(e);
}

// The returned reference stays valid while other operations are added or removed, because the
// vector holds pointers and each operation is its own heap object.
GameController::PendingOp& GameController::_track(int slot) {
  auto op = std::make_unique<PendingOp>();
  op->slot = slot;
  _pendingOps.push_back(std::move(op));
  return *_pendingOps.back();
}

void GameController::_untrack(const PendingOp* op) {
  // The pointer is only compared, not dereferenced, so asking again for an operation that is
  // already gone does nothing.
  auto it = std::find_if(_pendingOps.begin(), _pendingOps.end(), [op](const auto& p) { return p.get() == op; });
  if (it == _pendingOps.end()) return;
  // The listener that asks for this may be running right now; its function is a copy.
  std::unique_ptr<PendingOp> gone = std::move(*it);
  // The entry leaves the vector first and the operation is destroyed when the function returns, so
  // the list is already consistent when its listeners are dropped.
  _pendingOps.erase(it);
}

// ------------------------------------------------------------------ display reset

void GameController::_resetDisplay(bool keepSlot0) {
  if (core::ICurtain* curtain = uiCurtain()) curtain->show(false);
  core::IGameDisplay* display = gameDisplay();
  if (!display) return;
  // Clearing the room can run code that lets go of the controller; this reference keeps it alive
  // for the write to `_keepSlot0` below.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  // Holds just for the duration of `clearRoom()`. Loading slot 0 passes true, so an exit save into
  // slot 0 made by the leaving room is refused by `saveGame()` and the record stays as it was.
  // Loading slot 3 passes false and the exit save goes through.
  _keepSlot0 = keepSlot0;
  display->clearRoom();
  _keepSlot0 = false;
}

// ------------------------------------------------------------------ new game

void GameController::newGame() {
  if (!menuAccess()) {
    Trace::debug(std::string(TAG) + "new game ignored: the game menu is not the engine's own menu.");
    return;
  }
  fileio::IGameCache* cache = gameCache();
  if (!cache) return;
  // A load still reading its record is given up.
  _pendingRead.reset();
  // The old room is cleared while the old game state is still in place, so its exit save writes
  // the game being left and not the new one.
  _resetDisplay(false);
  // Drops the listeners of an earlier request, so its late answer cannot start a second game on
  // top of this one.
  _gameListeners.clear();
  _gameListeners += cache->subscribe(ModelEvent::NEW_GAME_COMPLETE, [this](platform::Event&) { _onNewGameReady(); });
  cache->newData();
}

void GameController::_onNewGameReady() {
  // One answer starts one game: the listener is removed before any script runs.
  _gameListeners.clear();
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  // Has no fallback, so nothing runs here unless the game defines this script.
  runReservedScript(KeyValues::START_GAME_SCRIPT);
  // Built after the part of "_onStartGame" that completes at once, so it sees what that set.
  runReservedScript(KeyValues::NEW_GAME_SCRIPT, configurationScript());
  // New games report through LOAD_COMPLETE as well. It is sent once the scripts have been started,
  // which does not mean that they have finished.
  _send(VintrelMenuEvent::LOAD_COMPLETE, true);
}

// ------------------------------------------------------------------ load and continue

void GameController::loadGame(unsigned slot) {
  if (!menuAccess()) {
    Trace::debug(std::string(TAG) + "load ignored: the game menu is not the engine's own menu.");
    return;
  }
  // Compared as unsigned before the cast, so a huge value such as 4294967295 is refused here and
  // cannot turn into -1. The auto-save slot itself is allowed.
  if (slot > static_cast<unsigned>(AUTO_SAVE_SLOT)) {
    Trace::warning(std::string(TAG) + "there is no slot " + std::to_string(slot) + " to load.");
    _send(VintrelMenuEvent::LOAD_COMPLETE, false);
    return;
  }
  _requestLoad(static_cast<int>(slot));
}

void GameController::continueGame() {
  if (!menuAccess()) {
    Trace::debug(std::string(TAG) + "continue ignored: the game menu is not the engine's own menu.");
    return;
  }
  fileio::IGameCache* cache = gameCache();
  // Checked before anything is requested, so the room on screen is left alone when there is
  // nothing to continue.
  if (!cache || !cache->hasAutoSave()) {
    Trace::info(std::string(TAG) + "there is no auto-save to continue; the game stays as it is.");
    _send(VintrelMenuEvent::LOAD_COMPLETE, false);
    return;
  }
  _requestLoad(AUTO_SAVE_SLOT);
}

// Reads the record first and leaves the display alone until usable data is there, so a missing or
// broken record does not cost the player the running game. Only one read is current at a time.
void GameController::_requestLoad(int slot) {
  fileio::IGameCache* cache = gameCache();
  if (!cache) {
    _onLoadFailed(slot, "there is no game-state store");
    return;
  }
  // Only this concrete store can name the place of a slot's record; any other implementation has
  // to load the slot by itself.
  auto* store = dynamic_cast<fileio::GameCache*>(cache);
  if (!store) {
    _loadThroughStore(slot);
    return;
  }
  const std::string uri = store->slotUri(slot);
  if (uri.empty()) {
    _onLoadFailed(slot, "the saved games of this game cannot be read");
    return;
  }
  // A newer request replaces one still reading.
  _pendingRead.reset();
  auto pending = std::make_shared<PendingRead>();
  pending->slot = slot;
  pending->record = fileio::FileIO::create(uri);
  pending->record->setIndex(slot);
  // The listeners belong to the pending read, so capturing it strongly would make it own itself
  // and never be freed.
  std::weak_ptr<PendingRead> weak = pending;
  fileio::FileIO* record = pending->record.get();
  pending->subs += record->subscribe(FileIOEvent::LOAD_COMPLETE, [this, weak, record](platform::Event&) {
    std::shared_ptr<PendingRead> p = weak.lock();
    // Acts only for the read that is still current: an answer to a request that was replaced or
    // given up in the meantime is ignored.
    if (!p || _pendingRead != p) return;
    utils::ObjectPtr data = record->data();
    const int slot = p->slot;
    // Reset before the record is handled, because the scripts started from there may request
    // another load, and a later reset would throw that one away.
    _pendingRead.reset();
    _onRecordRead(slot, std::move(data));
  });
  pending->subs += record->subscribe(FileIOEvent::IO_ERROR, [this, weak](platform::Event& e) {
    std::shared_ptr<PendingRead> p = weak.lock();
    if (!p || _pendingRead != p) return;
    const int slot = p->slot;
    std::string reason = e.as<FileIOEvent>() ? e.as<FileIOEvent>()->reason() : "";
    _pendingRead.reset();
    _onLoadFailed(slot, reason.empty() ? "the record could not be read" : reason);
  });
  // Has to be set before `load()`: the listeners compare against it, so an answer coming inside
  // the call would otherwise be ignored.
  _pendingRead = pending;
  // Keep the record alive through its own completion, which may come inside the call.
  std::shared_ptr<PendingRead> hold = pending;
  record->load();
}

void GameController::_loadThroughStore(int slot) {
  // A store that cannot be read ahead: the display is reset first and the store reads the slot.
  fileio::IGameCache* cache = gameCache();
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  _resetDisplay(slot == 0);
  _gameListeners.clear();
  _gameListeners += cache->subscribe(ModelEvent::LOAD_GAME_COMPLETE, [this](platform::Event&) { _onGameLoaded(); });
  _gameListeners += cache->subscribe(FileIOEvent::IO_ERROR, [this, slot](platform::Event& e) {
    auto* fe = e.as<FileIOEvent>();
    // The store reports failures of saves and clears under the same event type, so anything that
    // is not a load error leaves this request waiting.
    if (!fe || fe->operation() != FileIOEvent::LOAD) return;
    _gameListeners.clear();
    _onLoadFailed(slot, fe->reason());
  });
  if (slot == AUTO_SAVE_SLOT) cache->autoResume();
  else cache->loadData(slot);
  _applyVolumes();
}

// Changes no state: it only traces the reason and reports the failure, which is why the checks
// made ahead of the display reset can simply call it and return.
void GameController::_onLoadFailed(int slot, const std::string& reason) {
  Trace::warning(std::string(TAG) + "slot " + std::to_string(slot) + " was not loaded: " + reason +
                 "; the game stays as it is.");
  _send(VintrelMenuEvent::LOAD_COMPLETE, false);
}

void GameController::_onRecordRead(int slot, utils::ObjectPtr data) {
  // An empty record counts as a failed load, and this is decided before the display is reset.
  if (!data || data->empty()) {
    _onLoadFailed(slot, "the slot holds no saved game");
    return;
  }
  fileio::IGameCache* cache = gameCache();
  if (!cache) {
    _onLoadFailed(slot, "there is no game-state store");
    return;
  }
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  Trace::debug(std::string(TAG) + "slot " + std::to_string(slot) + " read; the room on screen is cleared.");
  // True only for manual slot 0. For the auto-save it is false, so the leaving room may still
  // write its exit save; the auto-save data is already in memory by then.
  _resetDisplay(slot == 0);
  _gameListeners.clear();
  _gameListeners += cache->subscribe(ModelEvent::LOAD_GAME_COMPLETE, [this](platform::Event&) { _onGameLoaded(); });
  // The record read ahead becomes the game state. The store's own import takes the slots 0 to
  // 24; the auto-save is taken under slot 0, which only sets the store's session index.
  cache->importData(std::move(data), slot < MANUAL_SLOTS ? slot : 0, "");
  // Only an answer given inside the import call counts. Removing the listener here keeps a later
  // completion, raised for some other reason, from entering the game again.
  _gameListeners.clear();
  _applyVolumes();
}

void GameController::_applyVolumes() {
  // Stored in the game state and announced to the sound service and the display.
  model::GameModel* game = gameModelOf(*this);
  if (!game) return;
  // Each volume is set to its own current value: the call to the setter is what counts, because it
  // passes the loaded volume on.
  game->setSoundtrackVolume(game->soundtrackVolume());
  game->setSoundfxVolume(game->soundfxVolume());
  game->setVoiceVolume(game->voiceVolume());
}

void GameController::_onGameLoaded() {
  _gameListeners.clear();
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  // Unlike a new game, where a stored script takes the place of the generated one, a loaded game
  // always runs the generated room entry; both reserved scripts here are optional extras.
  runReservedScript(KeyValues::START_GAME_SCRIPT);
  runReservedScript(KeyValues::LOAD_GAME_SCRIPT);
  // Built after both scripts have been started, so an actor or room they set at once is part of
  // the entry.
  platform::XmlRef config = configurationScript();
  Trace::debug(std::string(TAG) + "entering the saved game: " + platform::toXmlString(config.node.first_child()));
  processXML(config, false);
  _send(VintrelMenuEvent::LOAD_COMPLETE, true);
}

// ------------------------------------------------------------------ save and clear

void GameController::saveGame(unsigned slot, const std::string& name) {
  if (!menuAccess()) {
    Trace::debug(std::string(TAG) + "game not saved into slot " + std::to_string(slot) +
                 ": the game menu is not the engine's own menu.");
    return;
  }
  // Reached when the leaving room saves while slot 0 is being loaded. It returns without a
  // SAVE_COMPLETE event, since nothing was attempted.
  if (_keepSlot0 && slot == 0) {
    Trace::debug(std::string(TAG) + "exit save skipped: slot 0 is being loaded and is kept as it was.");
    return;
  }
  fileio::IGameCache* cache = gameCache();
  // Manual slots run from 0 to 24, so 25 is refused. Here the menu does get an answer, with
  // `success` false.
  if (!cache || slot >= static_cast<unsigned>(MANUAL_SLOTS)) {
    Trace::warning(std::string(TAG) + "there is no slot " + std::to_string(slot) + " to save into.");
    _send(VintrelMenuEvent::SAVE_COMPLETE, false);
    return;
  }
  const int index = static_cast<int>(slot);
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  // The operation is tracked and both listeners are set before `saveData()`, so an answer inside
  // that call is not lost.
  PendingOp& op = _track(index);
  PendingOp* opPtr = &op;
  op.subs += cache->subscribe(ModelEvent::SAVE_GAME_COMPLETE, [this, opPtr](platform::Event&) {
    // Untracked before the event goes out, so a menu that starts the next save from its handler
    // finds this one already closed.
    _untrack(opPtr);
    _send(VintrelMenuEvent::SAVE_COMPLETE, true);
  });
  op.subs += cache->subscribe(FileIOEvent::IO_ERROR, [this, opPtr, index](platform::Event& e) {
    auto* fe = e.as<FileIOEvent>();
    // The index is compared too, so with slots 3 and 5 being saved, an error for slot 3 does not
    // end the operation for slot 5.
    if (!fe || fe->operation() != FileIOEvent::SAVE || fe->index() != index) return;
    _untrack(opPtr);
    _send(VintrelMenuEvent::SAVE_COMPLETE, false);
  });
  cache->saveData(index, name);
}

void GameController::clearGame(unsigned slot) {
  fileio::IGameCache* cache = gameCache();
  if (!cache || slot >= static_cast<unsigned>(MANUAL_SLOTS)) {
    Trace::warning(std::string(TAG) + "there is no slot " + std::to_string(slot) + " to erase.");
    _send(VintrelMenuEvent::CLEAR_COMPLETE, false);
    return;
  }
  const int index = static_cast<int>(slot);
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  PendingOp& op = _track(index);
  PendingOp* opPtr = &op;
  op.subs += cache->subscribe(ModelEvent::CLEAR_GAME_COMPLETE, [this, opPtr](platform::Event&) {
    _untrack(opPtr);
    _send(VintrelMenuEvent::CLEAR_COMPLETE, true);
  });
  op.subs += cache->subscribe(FileIOEvent::IO_ERROR, [this, opPtr, index](platform::Event& e) {
    auto* fe = e.as<FileIOEvent>();
    // Operation and index both have to match: a failed save into slot 3 does not count as a failed
    // erase of slot 3.
    if (!fe || fe->operation() != FileIOEvent::CLEAR || fe->index() != index) return;
    _untrack(opPtr);
    _send(VintrelMenuEvent::CLEAR_COMPLETE, false);
  });
  cache->clearData(index);
}

// ------------------------------------------------------------------ export and import

utils::ObjectPtr GameController::exportGame() {
  // The result is never null: a refused request, an absent store and absent session data all give
  // an empty object.
  if (!menuAccess() || !gameCache()) return utils::makeObject();
  utils::ObjectPtr data = gameCache()->getSessionData();
  return data ? data : utils::makeObject();
}

void GameController::importGame(const utils::ObjectPtr& data, unsigned index, const std::string& name) {
  if (!menuAccess()) {
    Trace::debug(std::string(TAG) + "import ignored: the game menu is not the engine's own menu.");
    return;
  }
  // This refusal and the one below are only traced; no menu event is sent for an import.
  if (index >= static_cast<unsigned>(MANUAL_SLOTS)) {
    Trace::warning(std::string(TAG) + "there is no slot " + std::to_string(index) + " to import into.");
    return;
  }
  fileio::IGameCache* cache = gameCache();
  if (!cache || !data) {
    Trace::warning(std::string(TAG) + "nothing to import.");
    return;
  }
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  // Gives up a load still reading its record, whose late answer would otherwise replace the
  // imported game.
  _pendingRead.reset();
  _resetDisplay(false);
  _gameListeners.clear();
  _gameListeners += cache->subscribe(ModelEvent::LOAD_GAME_COMPLETE, [this](platform::Event&) { _onGameImported(); });
  cache->importData(data, static_cast<int>(index), name);
  _gameListeners.clear();
}

void GameController::_onGameImported() {
  _gameListeners.clear();
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  runReservedScript(KeyValues::START_GAME_SCRIPT);
  // An imported game starts like a new one: a stored new-game script takes precedence over the
  // generated room entry. No LOAD_COMPLETE follows.
  runReservedScript(KeyValues::NEW_GAME_SCRIPT, configurationScript());
}

// ------------------------------------------------------------------ game state and logic

std::vector<std::string> GameController::savedGames() const {
  std::vector<std::string> out;
  if (!menuAccess() || !gameCache()) return out;
  // Entries that are not text become "" instead of being dropped, so positions match the store's
  // list: "A", null, "C" gives "A", "", "C".
  if (utils::ListPtr list = gameCache()->savedGamesList())
    for (const auto& v : *list) out.push_back(v.isText() ? v.asText() : "");
  return out;
}

bool GameController::hasContinueGame() const { return gameCache() && gameCache()->hasAutoSave(); }

bool GameController::hasCacheVar(const std::string& field) const {
  return gameCache() && gameCache()->getSessionVars().hasValue(field);
}

// An absent store and a null value both read as ""; `hasCacheVar()` is the way to ask whether the
// variable has a value.
std::string GameController::getCacheVar(const std::string& field) const {
  if (!gameCache()) return "";
  utils::Value v = gameCache()->getSessionVars().getValue(field);
  return v.isNull() ? "" : v.toText();
}

void GameController::setCacheVar(const std::string& field, const std::string& value) {
  if (gameCache()) gameCache()->getSessionVars().setValue(field, utils::Value(value));
}

// The namespace qualifier is required here and in `logicParse()`: inside the class the plain name
// finds the member, which would call itself without end.
bool GameController::logicEval(const std::string& expression) { return control::logicEval(expression); }

std::string GameController::logicParse(const std::string& expression) { return control::logicParse(expression); }

// ------------------------------------------------------------------ dialogue

void GameController::playDialogue(const platform::XmlRef& xml) {
  if (!xml) return;
  auto action = model::Action::create();
  auto take = [&](pugi::xml_node node) {
    // An element without content gives no line, so a root with two `dia` children, one of them
    // empty, plays one line.
    if (!node.first_child()) return;
    // The document travels with the node because a pugixml node is only a handle into its
    // document.
    if (auto line = model::Dialogue::create(platform::XmlRef{xml.doc, node})) action->addDialogue(line);
  };
  bool hasDia = false;
  for (pugi::xml_node dia = xml.node.child("dia"); dia; dia = dia.next_sibling("dia")) {
    hasDia = true;
    take(dia);
  }
  // Depends on whether a `dia` child exists, not on whether one gave a line, so a root whose `dia`
  // children are all empty is not itself taken as a line.
  if (!hasDia) take(xml.node);
  // With no line to play no process starts, and so the completion signal is not sent either.
  if (action->numDialogue() == 0) return;
  action->addScript(dialogueScript());
  // Runs as a branch, because a new trunk can destroy processes that are already running.
  process(action, true);
}

// ------------------------------------------------------------------ display and host

utils::ObjectPtr GameController::getActionTargetInfo() const {
  if (core::IActionSelector* selector = uiActionSelector())
    if (utils::ObjectPtr props = selector->actionTargetProps()) return props;
  return utils::makeObject();
}

std::shared_ptr<external::IVPInventorySlot> GameController::getInventorySlot() {
  // Every call makes a new slot, shared with nobody but the caller.
  return std::make_shared<ui::InventorySlot>();
}

// Derived from the room at the moment of the call, not from a flag that stays set after launch.
bool GameController::gameHasLaunched() const { return gameRoom() != nullptr; }

std::string GameController::gameTitle() const {
  model::GameModel* game = gameModelOf(*this);
  return game ? game->gameTitle() : "";
}

std::string GameController::authorName() const {
  model::GameModel* game = gameModelOf(*this);
  return game ? game->authorName() : "";
}

std::shared_ptr<platform::DisplayObject> GameController::window() const {
  core::IGameDisplay* display = gameDisplay();
  return display ? display->shared() : nullptr;
}

int GameController::windowWidth() const { return gameDisplay() ? gameDisplay()->displayWidth() : 0; }
int GameController::windowHeight() const { return gameDisplay() ? gameDisplay()->displayHeight() : 0; }

bool GameController::quitEnabled() const { return gameSystem() && gameSystem()->quitEnabled(); }

void GameController::quit() {
  if (core::IGameSystem* system = gameSystem()) system->quit();
}

std::string GameController::legalText() const { return gameSystem() ? gameSystem()->legalText() : ""; }

bool GameController::hasAcceptedLegal() const { return gameCache() && gameCache()->hasAcceptedLegal(); }
void GameController::setHasAcceptedLegal(bool value) {
  if (gameCache()) gameCache()->setHasAcceptedLegal(value);
}
bool GameController::hasSelectedLanguage() const { return gameCache() && gameCache()->hasSelectedLanguage(); }
void GameController::setHasSelectedLanguage(bool value) {
  if (gameCache()) gameCache()->setHasSelectedLanguage(value);
}

bool GameController::fullScreenEnabled() const { return gameSystem() && gameSystem()->fullScreenEnabled(); }

std::string GameController::fullScreenMode() const { return gameCache() ? gameCache()->fullScreenMode() : "off"; }

void GameController::setFullScreenMode(const std::string& mode) {
  // Goes to the display only, while `fullScreenMode()` reads the store; this method does not write
  // the store itself.
  if (core::IGameDisplay* display = gameDisplay()) display->setFullScreenMode(mode);
}

std::string GameController::graphicsQuality() const { return gameCache() ? gameCache()->graphicsQuality() : "best"; }

void GameController::setGraphicsQuality(const std::string& quality) {
  // Needed in addition to the display call, because `graphicsQuality()` answers from the store.
  if (gameCache()) gameCache()->setGraphicsQuality(quality);
  if (core::IGameDisplay* display = gameDisplay()) display->setGraphicsQuality(quality);
}

std::string GameController::language() const {
  if (!gameCache()) return "";
  utils::Value v = gameCache()->language();
  return v.isNull() ? "" : v.toText();
}

void GameController::setLanguage(const std::string& language) {
  // The model and the store each keep the language. `language()` reads the store, so updating only
  // the model would leave the old value visible there.
  if (model::GameModel* game = gameModelOf(*this)) game->setCurrentLanguage(language);
  if (gameCache()) gameCache()->setLanguage(language);
}

core::IGameSound* GameController::sound() const { return gameSound(); }

bool GameController::voiceEnabled() const {
  model::GameModel* game = gameModelOf(*this);
  return game && game->voiceEnabled();
}
void GameController::setVoiceEnabled(bool value) {
  if (model::GameModel* game = gameModelOf(*this)) game->setVoiceEnabled(value);
}
bool GameController::subtitleEnabled() const {
  model::GameModel* game = gameModelOf(*this);
  return game && game->subtitleEnabled();
}
void GameController::setSubtitleEnabled(bool value) {
  if (model::GameModel* game = gameModelOf(*this)) game->setSubtitleEnabled(value);
}
double GameController::subtitleSpeed() const {
  model::GameModel* game = gameModelOf(*this);
  // Without a model the speed reads as 0, as do the three volumes below, so 0 alone does not tell
  // a muted game from an absent one.
  return game ? game->subtitleSpeed() : 0;
}
void GameController::setSubtitleSpeed(double value) {
  if (model::GameModel* game = gameModelOf(*this)) game->setSubtitleSpeed(value);
}
double GameController::voiceVolume() const {
  model::GameModel* game = gameModelOf(*this);
  return game ? game->voiceVolume() : 0;
}
void GameController::setVoiceVolume(double value) {
  if (model::GameModel* game = gameModelOf(*this)) game->setVoiceVolume(value);
}
double GameController::soundfxVolume() const {
  model::GameModel* game = gameModelOf(*this);
  return game ? game->soundfxVolume() : 0;
}
void GameController::setSoundfxVolume(double value) {
  if (model::GameModel* game = gameModelOf(*this)) game->setSoundfxVolume(value);
}
double GameController::soundtrackVolume() const {
  model::GameModel* game = gameModelOf(*this);
  return game ? game->soundtrackVolume() : 0;
}
void GameController::setSoundtrackVolume(double value) {
  if (model::GameModel* game = gameModelOf(*this)) game->setSoundtrackVolume(value);
}

bool GameController::keyboardEnabled() const { return uiKeyboard() && uiKeyboard()->enabled(); }
void GameController::setKeyboardEnabled(bool value) {
  if (core::IKeyboardInput* keys = uiKeyboard()) keys->setEnabled(value);
}

}  // namespace vintrel::control
