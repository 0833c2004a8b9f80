/*
 * Takes a room from the load of its model to its ready notice, and on removal through the exit
 * save and the cleanup script. Control passes from _finit() to _onModelReady() to
 * _onLibrariesLoaded(), driven by the model's and the library's events. _loading and _loaded
 * record how far this got, and destroy() reads them to decide whether the keys must be given back.
 * Scripts and model updates can destroy the display from inside, so the steps hold a shared
 * pointer to it and check destroyed() afterwards.
 */
#include "player/room/least_room_display.h"

#include "events/vintrel_event.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/control/save_name.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_library.h"
#include "player/core/igame_model.h"
#include "player/core/ikeyboard_input.h"
#include "player/events/display_event.h"
#include "player/events/model_event.h"
#include "player/model/game_model.h"
#include "player/model/position.h"
#include "player/model/room.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "player/registry.h"
#include "player/room/grid_activity.h"

namespace vintrel::room {

using platform::Trace;

namespace {
std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }
}  // namespace

LeastRoomDisplay::LeastRoomDisplay(std::shared_ptr<model::Room> model, std::string startPositionId, bool overlay)
    : _model(std::move(model)), _startPosition(std::move(startPositionId)), _overlay(overlay) {
  // Set at construction, well before the load, so that the prerender script can already read it.
  GridActivity::startPosition = _startPosition;
}

// The library's listener is known only by an id and does not end with a member, so it is removed
// here even when destroy() was not called.
LeastRoomDisplay::~LeastRoomDisplay() { _dropLibraryListener(); }

std::string LeastRoomDisplay::_roomId() const { return _model ? _model->id() : std::string(); }

void LeastRoomDisplay::_finit() {
  // _loading is not set back after the load, so a second call does nothing.
  if (_loading || destroyed() || !_model) return;
  _loading = true;
  // Pointer input waits and keys are off while the room loads.
  setMouseChildren(false);
  if (core::IKeyboardInput* keys = uiKeyboard()) keys->setSystemEnabled(false);
  // Subscribed before load(), so that a notice sent from inside load() is heard too.
  _modelReady = _model->subscribe(events::ModelEvent::MODEL_READY, [this](platform::Event&) { _onModelReady(); });
  _model->load();
}

void LeastRoomDisplay::_onModelReady() {
  // The subscription doubles as the once-only mark: the first notice resets it and a later one
  // finds it inactive.
  if (destroyed() || !_modelReady.active()) return;
  _modelReady.reset();
  Trace::debug("[RoomDisplay] room " + inQuotes(_roomId()) + " read; prerender script " +
               inQuotes(_model->prerenderScript()) + ".");
  // A prerender script that changes rooms may destroy this display from inside.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _model->prerender();
  if (destroyed()) return;

  // Joins the two lists with a comma only when both have text: "a,b" and "c" give "a,b,c", while
  // an empty core list gives just "c".
  std::string list = _model->coreLibs();
  core::IGameModel* game = gameModel();
  if (game && game->systemVoiceEnabled() && !_model->voiceLibs().empty())
    list += (list.empty() ? "" : ",") + _model->voiceLibs();
  core::IGameLibrary* library = gameLibrary();
  // Without a library service the room goes on as if the load were complete; otherwise the keys
  // and the pointer would stay off.
  if (!library) {
    if (!list.empty()) Trace::warning("[RoomDisplay] there is no library service; not loaded: " + list);
    _onLibrariesLoaded();
    return;
  }
  _loaderName = library->getUniqueLoaderName();
  _libraryListener = library->addLoadListener(_loaderName, core::IGameLibrary::COMPLETE,
                                              [this, weak = weak_from_this()](platform::Event&) {
                                                // The lambda holds a bare this, so the weak pointer
                                                // must be tested before a member is touched.
                                                if (weak.expired()) return;
                                                _onLibrariesLoaded();
                                              });
  library->load(_loaderName, list);
}

// An id of 0 means that no listener is set, which makes repeated calls harmless. The loader name
// must be the one used for adding.
void LeastRoomDisplay::_dropLibraryListener() {
  if (!_libraryListener) return;
  if (Registry* reg = Registry::current())
    if (core::IGameLibrary* library = reg->library()) library->removeLoadListener(_loaderName, core::IGameLibrary::COMPLETE, _libraryListener);
  _libraryListener = 0;
}

void LeastRoomDisplay::_onLibrariesLoaded() {
  if (destroyed() || _loaded) return;
  _dropLibraryListener();
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  if (core::IKeyboardInput* keys = uiKeyboard()) keys->setSystemEnabled(true);
  setMouseChildren(true);

  // An unknown position id gives null: the room still opens, with the avatar's state untouched and
  // no position script. An overlay leaves the avatar alone too, but does run the script.
  std::shared_ptr<model::Position> position = _startPosition.empty() ? nullptr : _model->getPosition(_startPosition);
  if (!_startPosition.empty() && !position)
    Trace::debug("[RoomDisplay] room " + inQuotes(_roomId()) + " has no position " + inQuotes(_startPosition) + ".");
  if (position && !_overlay)
    if (const auto& avatar = _model->avatarLayer())
      if (const auto& state = avatar->layerState()) {
        state->setX(position->x());
        state->setY(position->y());
        state->setTurnView(position->turnView());
      }
  _model->update();
  if (destroyed()) return;

  if (position && position->hasScript()) {
    if (core::IGameController* controller = gameController()) {
      Trace::debug("[RoomDisplay] position script of " + inQuotes(_startPosition) + " started.");
      // Lives until the end of this block, so the script sees the context only during the
      // processXML() call.
      GridActivity::PositionCall call(_startPosition);
      controller->processXML(position->script(), true);
    }
    if (destroyed()) return;
  }

  // Set before the notice goes out, so that a listener asking loaded() gets true.
  _loaded = true;
  Trace::debug("[RoomDisplay] room " + inQuotes(_roomId()) + " ready.");
  events::DisplayEvent ready(events::DisplayEvent::ROOM_DISPLAY_READY);
  if (_overlay) {
    dispatchEvent(ready);
  } else if (core::IGameDisplay* display = gameDisplay()) {
    display->dispatchEvent(ready);
  }
}

void LeastRoomDisplay::destroy() {
  if (destroyed()) return;
  // lock() gives null when no shared pointer owns the display, where shared_from_this() would
  // throw.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  _modelReady.reset();
  _dropLibraryListener();
  // Keys were switched off for the load; a room that goes before it is ready gives them back.
  if (_loading && !_loaded)
    if (core::IKeyboardInput* keys = uiKeyboard()) keys->setSystemEnabled(true);
  // Mark the display as gone first: the save and the cleanup script must not find it loading.
  core::BaseSprite::destroy();
  const std::string id = _roomId();
  core::IGameController* controller = gameController();
  if (!_overlay && _model) {
    if (id.find(NO_SAVE_MARK) != std::string::npos) {
      Trace::debug("[RoomDisplay] exit save skipped: the id of room " + inQuotes(id) + " contains \"" + NO_SAVE_MARK +
                   "\".");
    } else if (controller) {
      Trace::debug("[RoomDisplay] exit save of room " + inQuotes(id) + " into slot 0.");
      // Asked for before the cleanup script starts, so that the script's changes come after the
      // save request.
      controller->saveGame(EXIT_SAVE_SLOT, control::SaveName::exitSaveName());
    }
    std::shared_ptr<model::Script> cleanup = _model->getScript(_model->cleanupScript());
    if (cleanup && cleanup->hasElement() && controller) {
      Trace::debug("[RoomDisplay] cleanup script " + inQuotes(_model->cleanupScript()) + " of room " + inQuotes(id) +
                   " started.");
      controller->processXML(cleanup->script(), true);
    }
  }
  _removeAllChildren();
}

}  // namespace vintrel::room
