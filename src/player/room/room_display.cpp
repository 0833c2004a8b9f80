/*
 * Takes one room from an unread model to a shown scene and down again, as a chain of callbacks:
 * load() has the model read, _onModelReady() starts the asset load, _onAssetsReady() builds the
 * layers, and _initRoom() places the avatar and announces the room. Scripts and listeners run
 * inside these stages and may destroy the display, so the stages hold a shared pointer to it and
 * test destroyed() before going on. _layers owns the layer displays by id, while _puppets and
 * _avatar are plain pointers to the same objects and must be emptied with it.
 */
#include "player/room/room_display.h"

#include "platform/trace.h"
#include "player/control/save_name.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_display.h"
#include "player/core/igame_library.h"
#include "player/core/igame_model.h"
#include "player/core/igame_sound.h"
#include "player/core/ikeyboard_input.h"
#include "player/core/iui_layers.h"
#include "player/events/display_event.h"
#include "player/events/model_event.h"
#include "player/model/game_model.h"
#include "player/model/position.h"
#include "player/model/room.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "player/registry.h"
#include "player/room/background_layer.h"
#include "player/room/float_container.h"
#include "player/room/grid_activity.h"
#include "player/room/layer_constants.h"
#include "player/room/plane_layer.h"
#include "player/room/puppet_layer.h"
#include "player/room/room_layer_display.h"

namespace vintrel::room {

using platform::Trace;

namespace {
std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }
}  // namespace

RoomDisplay::RoomDisplay(std::shared_ptr<model::Room> model, std::string startPositionId, bool overlay)
    : _model(std::move(model)), _startAt(std::move(startPositionId)), _overlay(overlay) {
  // Shared by all room displays: the one constructed last, overlay or not, overwrites the start
  // position of the one before.
  GridActivity::startPosition = _startAt;
  setMouseEnabled(false);
}

// destroy() may not have run, and the library would then still hold the listener.
RoomDisplay::~RoomDisplay() { _dropLibraryListener(); }

std::string RoomDisplay::_roomId() const { return _model ? _model->id() : std::string(); }

void RoomDisplay::_finit() { load(); }

// Either service may be absent. _loading is set all the same, because _onAssetsReady() and
// destroy() decide by it.
void RoomDisplay::_setLoading(bool on) {
  _loading = on;
  if (core::IKeyboardInput* keys = uiKeyboard()) keys->setSystemEnabled(!on);
  if (core::ICursor* cursor = uiCursor()) cursor->setSystemWait(on);
}

void RoomDisplay::load() {
  // One load per display: _initLoad is not cleared again, so a second call does nothing.
  if (_initLoad || destroyed() || !_model) return;
  _initLoad = true;
  _setLoading(true);
  platform::ListenerOptions owned;
  // The owner is given as a weak pointer, so the subscription does not keep the display alive.
  owned.owner = weak_from_this();
  owned.hasOwner = true;
  _modelReady =
      _model->subscribe(events::ModelEvent::MODEL_READY, [this](platform::Event&) { _onModelReady(); }, owned);
  // A room read before sends "modelReady" inside this call.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  // Called last, since _onModelReady() gives up unless _modelReady is already assigned and active.
  _model->load();
}

void RoomDisplay::_onModelReady() {
  if (destroyed() || !_modelReady.active()) return;
  Trace::debug("[RoomDisplay] room " + inQuotes(_roomId()) + " read; prerender script " +
               inQuotes(_model->prerenderScript()) + ".");
  // A prerender script that changes rooms may destroy this display from inside.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _model->prerender();
  if (destroyed()) return;
  _modelReady.reset();
  platform::ListenerOptions owned;
  owned.owner = weak_from_this();
  owned.hasOwner = true;
  // Subscribed after prerender(), so updates sent during that call do not reach _onRefresh()
  // before anything is built.
  _modelUpdate = _model->subscribe(
      events::ModelEvent::UPDATE_DISPLAY,
      [this](platform::Event&) {
        if (!destroyed()) _onRefresh();
      },
      owned);
  _loadAssets();
}

void RoomDisplay::_loadAssets() {
  std::string list = _model->coreLibs();
  core::IGameModel* game = gameModel();
  if (game && game->systemVoiceEnabled()) list += "," + _model->voiceLibs();
  core::IGameLibrary* library = gameLibrary();
  if (!library) {
    // Two empty lists still join to ",", so a text of only commas and spaces counts as nothing to
    // load and gives no warning.
    if (list.find_first_not_of(", ") != std::string::npos)
      Trace::warning("[RoomDisplay] there is no library service; not loaded: " + list);
    _onAssetsReady();
    return;
  }
  _loaderName = library->getUniqueLoaderName();
  _libraryListener = library->addLoadListener(_loaderName, core::IGameLibrary::COMPLETE,
                                              [this, weak = weak_from_this()](platform::Event&) {
                                                // The callback uses a raw this, so the weak pointer
                                                // must be tested before the object is touched.
                                                if (weak.expired()) return;
                                                _onAssetsReady();
                                              });
  // Comes after the listener id is stored: a load that completes inside this call can then drop
  // its listener in _onAssetsReady().
  library->load(_loaderName, list);
}

// May be called repeatedly: an id of 0 means there is no listener, and the id is zeroed even when
// no registry or library is left to tell.
void RoomDisplay::_dropLibraryListener() {
  if (!_libraryListener) return;
  if (Registry* reg = Registry::current())
    if (core::IGameLibrary* library = reg->library())
      library->removeLoadListener(_loaderName, core::IGameLibrary::COMPLETE, _libraryListener);
  _libraryListener = 0;
}

void RoomDisplay::_onAssetsReady() {
  // _loading is cleared on the first completion, so a repeated one cannot build the room twice.
  if (destroyed() || !_loading) return;
  _dropLibraryListener();
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _setLoading(false);
  _build();
}

void RoomDisplay::_registerLayer(const std::shared_ptr<RoomLayerDisplay>& layer) {
  const std::string& id = layer->id();
  _layers[id] = layer;
  // The pointer does not own the layer. When an id comes twice the later layer wins in both maps,
  // and the erase removes a puppet entry whose id now belongs to something else.
  if (auto* puppet = dynamic_cast<core::IPuppetDisplay*>(layer.get())) _puppets[id] = puppet;
  else _puppets.erase(id);
}

void RoomDisplay::_build() {
  std::shared_ptr<model::RoomLayer> bgModel = _model->backgroundLayer();
  const std::vector<std::shared_ptr<model::RoomLayer>>& list = _model->layers();
  // The background's place splits the list: with five rendered layers and the background at place
  // 2, places 1 and 0 become planes and 3 and 4 go to the floats. Without a background it stays
  // -1, so the plane loop does not run and every rendered layer goes to the floats.
  int bgPlace = -1;
  if (bgModel) {
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
      if (list[i] == bgModel) {
        bgPlace = i;
        break;
      }
  } else {
    Trace::warning("[RoomDisplay] room " + inQuotes(_roomId()) +
                   " has no background layer \"_bg\"; it is shown over an empty one.");
    bgModel = model::RoomLayer::create(LayerInstanceName::BACKGROUND, _model);
  }

  _bg = RoomLayerDisplay::make<BackgroundLayer>(bgModel, this);
  _registerLayer(_bg);
  // An overlay still makes and registers its background, so scroll() has an object to return, but
  // does not show it.
  if (!_overlay) addChild(_bg);
  if (destroyed()) return;

  // Runs downwards and inserts at the bottom each time, so the lowest place ends lowest: after
  // places 1 and 0 the children are 0, 1, background.
  for (int i = bgPlace - 1; i >= 0; --i) {
    const std::shared_ptr<model::RoomLayer>& layer = list[i];
    if (!layer || !layer->render()) continue;
    auto plane = RoomLayerDisplay::make<PlaneLayer>(layer, this, true);
    _registerLayer(plane);
    addChildAt(plane, 0);
    // list refers into the model, which destroy() releases, so the loop must leave before reading
    // it again.
    if (destroyed()) return;
  }

  _floats = FloatContainer::create(this);
  for (int i = bgPlace + 1; i < static_cast<int>(list.size()); ++i) {
    const std::shared_ptr<model::RoomLayer>& layer = list[i];
    if (!layer || layer == bgModel || !layer->render()) continue;
    auto display = RoomLayerDisplay::create(layer, this);
    _registerLayer(display);
    _floats->addLayer(display);
  }
  addChild(_floats);
  if (destroyed()) return;
  _initRoom();
}

void RoomDisplay::_initRoom() {
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _avatar = nullptr;

  // A start id the room lacks is only traced: the avatar stays where its layer state puts it and
  // no position script runs.
  std::shared_ptr<model::Position> position = _startAt.empty() ? nullptr : _model->getPosition(_startAt);
  if (!_startAt.empty() && !position)
    Trace::debug("[RoomDisplay] room " + inQuotes(_roomId()) + " has no position " + inQuotes(_startAt) + ".");

  _avatar = dynamic_cast<AvatarLayer*>(layerDisplay(LayerInstanceName::AVATAR));
  if (_avatar && position) {
    std::shared_ptr<model::RoomLayer> layer = _avatar->model();
    if (layer && layer->layerState()) {
      const bool saved = layer->redrawEnabled;
      // Held back while the three values change, so the avatar is not redrawn half moved; the
      // redraw() below applies them together. The earlier value is put back afterwards, whatever
      // it was.
      layer->redrawEnabled = false;
      layer->layerState()->setX(position->x());
      layer->layerState()->setY(position->y());
      layer->layerState()->setTurnView(position->turnView());
      layer->redrawEnabled = saved;
    }
    _avatar->redraw();
    _avatar->setRestState(position->turnView());
    _avatar->applyGridFilter(position->filter());
    if (destroyed()) return;
  }

  // Has to follow the placing above, because the view is centred on the avatar's present
  // rectangle, with or without a start position.
  if (_avatar) _bg->centerOnRect(_avatar->getRect(this));
  else if (position) _bg->centerOnPoint(position->point());
  else _bg->updateScroll();

  _model->update();
  if (destroyed()) return;

  if (position && position->hasScript()) {
    if (core::IGameController* controller = gameController()) {
      Trace::debug("[RoomDisplay] position script of " + inQuotes(_startAt) + " started.");
      // Lives until the end of this block, so it covers the processXML() call and nothing after
      // it.
      GridActivity::PositionCall call(_startAt);
      controller->processXML(position->script(), true);
    }
    if (destroyed()) return;
  }

  Trace::debug("[RoomDisplay] room " + inQuotes(_roomId()) + " ready.");
  events::DisplayEvent ready(events::DisplayEvent::ROOM_DISPLAY_READY);
  if (_overlay) {
    dispatchEvent(ready);
  } else if (core::IGameDisplay* display = gameDisplay()) {
    display->dispatchEvent(ready);
  }
  if (destroyed()) return;
  // Set after the event, so a listener that asks during it still finds loaded() false.
  _loaded = true;
}

void RoomDisplay::_onRefresh() {
  if (_overlay || !_model) return;
  if (core::IGameSound* sound = gameSound()) {
    const std::string one = _model->soundtrack1();
    // A track already on its channel is not set again, and "_null" leaves the channel as it is.
    if (one != NULL_SOUNDTRACK && one != sound->channel1()) sound->setChannel1(one);
    const std::string two = _model->soundtrack2();
    if (two != NULL_SOUNDTRACK && two != sound->channel2()) sound->setChannel2(two);
  }
  if (_floats) _floats->restack();
}

core::IRoomScroll* RoomDisplay::scroll() const { return _bg.get(); }

RoomLayerDisplay* RoomDisplay::layerDisplay(const std::string& id) const {
  auto it = _layers.find(id);
  return it == _layers.end() ? nullptr : it->second.get();
}

core::IRoomLayerDisplay* RoomDisplay::getLayer(const std::string& id) const { return layerDisplay(id); }

core::IPuppetDisplay* RoomDisplay::getPuppet(const std::string& id) const {
  auto it = _puppets.find(id);
  return it == _puppets.end() ? nullptr : it->second;
}

void RoomDisplay::destroy() {
  if (destroyed()) return;
  // lock() gives null where shared_from_this() would throw if no shared owner were left.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  _modelReady.reset();
  _dropLibraryListener();
  // Keys and the pointer were switched for the load; a room that goes before it is built gives
  // them back.
  if (_loading) _setLoading(false);
  // Marked as gone first: the save and the cleanup script must not find it loading.
  core::BaseSprite::destroy();
  const std::string id = _roomId();
  core::IGameController* controller = gameController();
  if (_model) {
    // A layout saves as the room beneath it would: never over a death room.
    std::string markedId = id;
    // An overlay "Menu" over the current room "Muerte1" is judged as "Muerte1" and so not saved.
    // An overlay whose own id holds the mark needs no lookup.
    if (_overlay && id.find(NO_SAVE_MARK) == std::string::npos)
      if (model::GameModel* game = model::GameModel::getInstance()) markedId = game->currentRoom();
    if (markedId.find(NO_SAVE_MARK) != std::string::npos) {
      Trace::debug("[RoomDisplay] exit save skipped: the id of room " + inQuotes(markedId) + " contains \"" +
                   NO_SAVE_MARK + "\".");
    } else if (controller) {
      Trace::debug("[RoomDisplay] exit save of room " + inQuotes(id) + " into slot 0.");
      controller->saveGame(EXIT_SAVE_SLOT, control::SaveName::exitSaveName());
    }
    std::shared_ptr<model::Script> cleanup = _model->getScript(_model->cleanupScript());
    if (cleanup && cleanup->hasElement() && controller) {
      Trace::debug("[RoomDisplay] cleanup script " + inQuotes(_model->cleanupScript()) + " of room " + inQuotes(id) +
                   " started.");
      controller->processXML(cleanup->script(), true);
    }
  }
  // The layers existed for the cleanup script's first commands; now they go.
  std::map<std::string, std::shared_ptr<RoomLayerDisplay>> layers = std::move(_layers);
  // Emptied before the layers are destroyed, so a lookup by id made meanwhile finds nothing
  // instead of a layer on its way out.
  _layers.clear();
  _puppets.clear();
  _avatar = nullptr;
  for (auto& [layerId, layer] : layers) layer->destroy();
  if (_floats) _floats->destroy();
  _removeAllChildren();
  _modelUpdate.reset();
  _floats.reset();
  _bg.reset();
  _model.reset();
}

}  // namespace vintrel::room
