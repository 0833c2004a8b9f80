/*
 * Shows a room layer that walks, turns, changes its look with the place it stands on, and answers
 * the pointer. The model's state is the source: redraw() reads it, looks up the filters it names
 * and applies them, and setPosition() applies them again at the new place. Walking is left to
 * PuppetWalker, which acts on the layer through WalkerLink. A press leads, at once or through the
 * hold timer and the stage release, to callAction() or _walkHere(), with _hovering, _actionFocus
 * and _actionIndex shared between the handlers. AvatarLayer merges the current actor into the
 * model before the same redraw.
 */
#include "player/room/puppet_layer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/input_events.h"
#include "platform/markup.h"
#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/action_properties.h"
#include "player/core/icontext.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_model.h"
#include "player/core/iui_layers.h"
#include "player/events/model_event.h"
#include "player/geom/puppet_tween.h"
#include "player/model/action.h"
#include "player/model/game_model.h"
#include "player/model/inventory_item.h"
#include "player/model/position.h"
#include "player/model/room.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "player/room/layer_constants.h"
#include "player/room/room_display.h"
#include "player/ui/action_selector.h"
#include "player/ui/ui_timers.h"

namespace vintrel::room {

namespace {
// One part that is NaN or infinite rejects the whole color; colorFilterMatrix() then uses the
// clear color instead.
bool finiteColor(const platform::ColorTransform& c) {
  return std::isfinite(c.redMultiplier) && std::isfinite(c.greenMultiplier) && std::isfinite(c.blueMultiplier) &&
         std::isfinite(c.alphaMultiplier) && std::isfinite(c.redOffset) && std::isfinite(c.greenOffset) &&
         std::isfinite(c.blueOffset) && std::isfinite(c.alphaOffset);
}

// The view shown for a wanted view when the turn is inverted: 1/5, 2/4 and 6/8 swap.
int invertView(int view) {
  // The swaps work both ways, so inverting twice gives the first view again; 3, 7 and other values
  // stay as they are.
  switch (view) {
    case 1: return 5;
    case 5: return 1;
    case 2: return 4;
    case 4: return 2;
    case 6: return 8;
    case 8: return 6;
    default: return view;
  }
}

// The class-wide repeat timer of click-action presses and the layer of the last such press.
ui::SharedOneShot& clickTimer() {
  static ui::SharedOneShot timer(PuppetLayer::CLICK_REPEAT_MS);
  return timer;
}
std::string& clickId() {
  static std::string id;
  return id;
}
}  // namespace

// The walker's view of the layer and its room.
class PuppetLayer::WalkerLink final : public PuppetWalker::Puppet {
 public:
  // Keeps a plain reference, which holds because the layer owns both the link and the walker that
  // uses it.
  explicit WalkerLink(PuppetLayer& layer) : _layer(layer) {}
  platform::EventDispatcher& walkerDisplay() override { return _layer; }
  // Gives the walker a shared owner of the layer to hold while it works; null when no shared
  // pointer owns the layer.
  std::shared_ptr<const void> walkerKeepAlive() override { return _layer.weak_from_this().lock(); }
  std::string walkerName() const override { return _layer.id(); }
  geom::Point walkerPosition() const override { return _layer.position(); }
  void walkerPlace(const geom::Point& point) override { _layer.moveTo(point); }
  int walkerView() const override { return _layer.turnView(); }
  double walkerSpeed() const override {
    std::shared_ptr<model::RoomLayerState> state = _layer._state();
    return state ? state->tweenRate() : 0;
  }
  double walkerRate() const override { return _layer.rateFilterMatrix(); }
  void walkerRest(int view) override { _layer.setRestState(view); }
  void walkerMove(int view) override { _layer.setMoveState(view); }
  void walkerRecord() override { _layer.cacheDisplay(); }
  void walkerGridSegment(const geom::FilterPole& pole) override { _layer.setGridFilterSegment(pole); }
  // The pointer is borrowed from the room model's grid data and is good only as long as the model
  // keeps that grid.
  const geom::Grid* walkerGrid() const override {
    std::shared_ptr<model::Room> room = _room();
    return room ? room->gridData().get() : nullptr;
  }
  std::optional<geom::Point> walkerPositionPoint(const std::string& id) const override {
    std::shared_ptr<model::Room> room = _room();
    if (!room || !room->hasPosition(id)) return std::nullopt;
    std::shared_ptr<model::Position> position = room->getPosition(id);
    if (!position) return std::nullopt;
    return position->point();
  }
  std::optional<std::pair<geom::Point, int>> walkerLayerTarget(const std::string& id) const override {
    std::shared_ptr<model::Room> room = _room();
    if (!room || !room->hasLayer(id)) return std::nullopt;
    std::shared_ptr<model::RoomLayer> layer = room->getLayer(id);
    if (!layer || !layer->layerState()) return std::nullopt;
    return std::make_pair(layer->mapPoint(), static_cast<int>(layer->layerState()->mapTurnTo()));
  }
  void walkerScript(const platform::XmlRef& script) override {
    if (core::IGameController* controller = _layer.gameController()) controller->processXML(script, true);
  }

 private:
  std::shared_ptr<model::Room> _room() const { return _layer._model ? _layer._model->parent() : nullptr; }
  PuppetLayer& _layer;
};

// The walker is built on the dereferenced link, so _walkerLink must be declared before _walker in
// the class: members are initialized in the order of declaration, whatever the order written here.
PuppetLayer::PuppetLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room)
    : RoomLayerDisplay(std::move(model), room),
      _gridFilter(std::make_shared<geom::Filter>(GRID, geom::FilterAxis::RADIAL)),
      _walkerLink(std::make_unique<WalkerLink>(*this)),
      _walker(std::make_unique<PuppetWalker>(*_walkerLink)) {}

PuppetLayer::~PuppetLayer() { _walker->destroy(); }

std::shared_ptr<model::RoomLayerState> PuppetLayer::_state() const {
  return _model ? _model->layerState() : nullptr;
}

// The order matters. _registerGrid() runs before _takeFilters(), so it still reads through the
// filters of the previous redraw; when a property changes from a named filter to the grid filter,
// the grid filter starts from the value the named one gives at this place. The base redraw comes
// first and may end the layer, hence the second check.
void PuppetLayer::redraw() {
  if (!_model) return;
  RoomLayerDisplay::redraw();
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (!state || destroyed()) return;
  setMouseEnabled(state->mouseEnabled());
  _registerGrid();
  _takeFilters(*state);
  _applyFilters();
}

void PuppetLayer::_registerGrid() {
  geom::FilterPole pole(x(), y());
  pole.scale = scaleFilterMatrix();
  pole.rate = rateFilterMatrix();
  pole.blur = blurFilterMatrix();
  pole.color = colorFilterMatrix();
  pole.scaleEnabled = pole.rateEnabled = pole.blurEnabled = pole.colorEnabled = true;
  // Both poles get the same place and values, so there is no difference to blend until a grid call
  // sets other ones.
  _gridFilter->setAlphaPole(pole);
  _gridFilter->setOmegaPole(pole.copy());
}

// The grid id means this layer's own filter; other ids are looked up in the room. Null stands for
// no filter and makes the apply steps undo what an earlier filter did.
std::shared_ptr<geom::Filter> PuppetLayer::_filterFor(const std::string& id) {
  if (id == GRID) return _gridFilter;
  if (id.empty() || !_model) return nullptr;
  std::shared_ptr<model::Room> room = _model->parent();
  return room ? room->getFilter(id) : nullptr;
}

void PuppetLayer::_takeFilters(const model::RoomLayerState& state) {
  _scaleFilter = _filterFor(state.scaleFilter());
  _rateFilter = _filterFor(state.rateFilter());
  _colorFilter = _filterFor(state.colorFilter());
  _blurFilter = _filterFor(state.blurFilter());
}

// Like the three readers below, this evaluates the filter at the layer's present position. Without
// a filter it gives the scale now in use, and a result that is not finite becomes the clear scale,
// so that NaN does not reach the display object or a pole.
double PuppetLayer::scaleFilterMatrix() const {
  if (!_scaleFilter) return scaleX();
  const double s = _scaleFilter->getScale({x(), y()});
  return std::isfinite(s) ? s : geom::Filter::clearScale();
}

double PuppetLayer::rateFilterMatrix() const {
  if (!_rateFilter) return 1;
  const double r = _rateFilter->getRate({x(), y()});
  return std::isfinite(r) ? r : geom::Filter::clearRate();
}

// A pole holds a single blur number, so only blurX is reported here; _applyBlur() uses both
// directions and the quality.
double PuppetLayer::blurFilterMatrix() const {
  if (!_blurFilter) return 0;
  std::optional<geom::BlurFilter> blur = _blurFilter->getBlur({x(), y()});
  return blur && std::isfinite(blur->blurX) ? blur->blurX : 0;
}

platform::ColorTransform PuppetLayer::colorFilterMatrix() const {
  if (_colorFilter) {
    platform::ColorTransform c = _colorFilter->getColor({x(), y()});
    return finiteColor(c) ? c : geom::Filter::clearColor();
  }
  if (_imageDisplay) return _imageDisplay->colorTransform();
  return {};
}

void PuppetLayer::_applyFilters() {
  _applyScale();
  _applyColor();
  _applyBlur();
}

// _hasScale remembers that a filter set the scale. When the filter goes, the scale returns to 1
// once, and after that a scale set by other code is left alone. Color and blur use their flags in
// the same way on the image.
void PuppetLayer::_applyScale() {
  if (_scaleFilter) {
    const double s = scaleFilterMatrix();
    setScaleX(s);
    setScaleY(s);
    _hasScale = true;
  } else if (_hasScale) {
    setScaleX(1);
    setScaleY(1);
    _hasScale = false;
  }
}

void PuppetLayer::_applyColor() {
  if (!_imageDisplay) return;
  if (_colorFilter) {
    _imageDisplay->setColorTransform(colorFilterMatrix());
    _hasColor = true;
  } else if (_hasColor) {
    _imageDisplay->setColorTransform(geom::Filter::clearColor());
    _hasColor = false;
  }
}

void PuppetLayer::_applyBlur() {
  if (!_imageDisplay) return;
  if (_blurFilter) {
    std::vector<platform::Filter> list;
    std::optional<geom::BlurFilter> blur = _blurFilter->getBlur({x(), y()});
    if (blur && std::isfinite(blur->blurX) && std::isfinite(blur->blurY))
      list.emplace_back(platform::BlurFilter{blur->blurX, blur->blurY, blur->quality});
    // The list stays empty when the filter gives no finite blur, which also takes away the blur of
    // the place before.
    _imageDisplay->setFilters(std::move(list));
    _hasBlur = true;
  } else if (_hasBlur) {
    _imageDisplay->setFilters({});
    _hasBlur = false;
  }
}

// Sets a constant look: the same value goes to both poles, and only for a property whose state
// names the grid filter and which the given pole enables. A pole with just scale 0.8 enabled makes
// both scales 0.8 and leaves rate, color and blur alone.
void PuppetLayer::applyGridFilter(const geom::FilterPole& pole) {
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (!state) return;
  geom::FilterPole& a = _gridFilter->alphaPole();
  geom::FilterPole& o = _gridFilter->omegaPole();
  if (state->scaleFilter() == GRID && pole.scaleEnabled) a.scale = o.scale = pole.scale;
  if (state->rateFilter() == GRID && pole.rateEnabled) a.rate = o.rate = pole.rate;
  if (state->colorFilter() == GRID && pole.colorEnabled) a.color = o.color = pole.color;
  if (state->blurFilter() == GRID && pole.blurEnabled) a.blur = o.blur = pole.blur;
  _applyFilters();
}

// Stretches the grid filter from the present place to the given pole, so that the look changes
// along the way. At scale 1, a pole with scale 0.5 gives 1 at the start and 0.5 at the end; a pole
// without scale gives 1 at both. The work is done on copies because the readers still evaluate the
// old segment, and nothing is applied here: the next setPosition() does that.
void PuppetLayer::setGridFilterSegment(const geom::FilterPole& pole) {
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (!state) return;
  geom::FilterPole a = _gridFilter->alphaPole();
  geom::FilterPole o = _gridFilter->omegaPole();
  if (state->scaleFilter() == GRID) {
    a.scale = scaleFilterMatrix();
    o.scale = pole.scaleEnabled ? pole.scale : a.scale;
  }
  if (state->rateFilter() == GRID) {
    a.rate = rateFilterMatrix();
    o.rate = pole.rateEnabled ? pole.rate : a.rate;
  }
  if (state->colorFilter() == GRID) {
    a.color = colorFilterMatrix();
    o.color = pole.colorEnabled ? pole.color : a.color;
  }
  if (state->blurFilter() == GRID) {
    a.blur = blurFilterMatrix();
    o.blur = pole.blurEnabled ? pole.blur : a.blur;
  }
  a.x = x();
  a.y = y();
  o.x = pole.x;
  o.y = pole.y;
  _gridFilter->setAlphaPole(a);
  _gridFilter->setOmegaPole(o);
}

// The position is set first, because the filters are evaluated at the x and y stored by then.
void PuppetLayer::setPosition(const platform::Point& point) {
  platform::DisplayObject::setPosition(point.x, point.y);
  _updateLayering();
  _applyFilters();
}

bool PuppetLayer::_gotoLabel(const std::string& label) {
  if (!_image) return false;
  const int frame = _labelFrame(label);
  if (frame <= 0) return false;
  const int total = _image->totalFrames();
  // With a label on frame 10, an offset of 3 and 12 frames, the target is 13, held to 12. The
  // upper limit is at least 1 because clamp needs a range that is not reversed.
  const long target = std::clamp<long>(static_cast<long>(frame) + _frameOffset, 1, std::max(total, 1));
  _image->gotoAndStop(static_cast<int>(target));
  return true;
}

// Looks for the best frame in steps, with the label "walk" and view 7 as the example: first
// "walk7", then "walk3" mirrored, then "walk" without a view, and last the state's frame label, or
// "1" when that is empty. A negative turnView keeps the view set before.
void PuppetLayer::setImageFrame(const std::string& frameLabel, int turnView) {
  if (!_image) return;
  std::shared_ptr<model::RoomLayerState> state = _state();
  const std::string prefix = state ? state->framePrefix() : std::string();
  const double imgW = state ? state->imageScaleX() : 1.0;
  _frameLabel = frameLabel;
  const std::string label = prefix + frameLabel;
  if (turnView > -1) _turnView = turnView;
  // Set before the early return below, so that a mirror left by the previous frame is undone even
  // when the label is already showing.
  _image->setScaleX(imgW);
  try {
    const int view = _invertTurn ? invertView(_turnView) : _turnView;
    const std::string wanted = label + std::to_string(view);
    if (_image->currentLabel() == wanted) return;
    if (_gotoLabel(wanted)) return;
    // Views 6, 7 and 8 can be drawn as mirror images of 4, 3 and 2, which is 10 minus the view.
    // With the turn inverted, view 6 first tries label 8 and then 2 mirrored.
    if (_turnView >= 6 && _turnView <= 8) {
      _image->setScaleX(-imgW);
      const int mirrored = _invertTurn ? invertView(10 - _turnView) : 10 - _turnView;
      if (_gotoLabel(label + std::to_string(mirrored))) return;
    }
    if (_gotoLabel(label)) return;
    const std::string fallback = state ? state->frameLabel() : std::string();
    _gotoImageFrame(fallback.empty() ? std::string("1") : fallback);
  } catch (const std::exception&) {
    platform::Trace::warning("Error trying to gotoImageFrame");
  }
}

void PuppetLayer::setRestState(int turnView) {
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (state) setImageFrame(state->restState(), turnView);
}

void PuppetLayer::setMoveState(int turnView) {
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (state) setImageFrame(state->moveState(), turnView);
}

void PuppetLayer::setSpeakState(const std::string& frame, int turnView) {
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (!state) return;
  setImageFrame(frame.empty() ? state->speakState() : frame, turnView);
}

// The walker and the stage listeners go before the base class is destroyed, because they act on
// this layer. The hold timer is shared, and _stopHoldTimer() resets it only if this layer was
// waiting on it.
void PuppetLayer::destroy() {
  if (destroyed()) return;
  _stopHoldTimer();
  _stageRelease.reset();
  _forgetPress();
  _walker->destroy();
  RoomLayerDisplay::destroy();
  _scaleFilter.reset();
  _rateFilter.reset();
  _colorFilter.reset();
  _blurFilter.reset();
}

// ------------------------------------------------------------------ walking

void PuppetLayer::tween(const geom::PuppetTween& param) {
  if (!destroyed()) _walker->queue(param);
}
void PuppetLayer::stopTween() { _walker->stop(); }
void PuppetLayer::resumeTween() { _walker->resume(); }
void PuppetLayer::skipTween() { _walker->skip(); }
void PuppetLayer::clearTween() { _walker->clear(); }

// ------------------------------------------------------------------ actions

utils::ObjectPtr PuppetLayer::actionProps() const {
  std::shared_ptr<model::RoomLayerState> state = _state();
  return core::ActionProperties::create(core::ActionProperties::TYPE_PUPPET, id(),
                                        state ? state->actionProps().node : pugi::xml_node());
}

// An index is accepted only while the layer has the action focus; without it the choice is stored
// as -1, which _runAction() ignores.
void PuppetLayer::setAction(int index) {
  _actionIndex = _actionFocus ? index : -1;
  _setContext();
}

void PuppetLayer::clearAction(bool releaseFocus) {
  if (releaseFocus) _actionFocus = false;
  _actionIndex = -1;
  _setContext();
}

std::string PuppetLayer::_heldItem() const {
  core::ICursor* cursor = uiCursor();
  return cursor && cursor->hasItemTooltip() ? cursor->itemId() : std::string();
}

// The title shows while the pointer is over the layer or a verb is being chosen, the verb only in
// dynamic mode with an index set, and the item text only while hovering with an item that has an
// action here. Parts that do not apply are sent as empty text, which replaces what an earlier call
// showed.
void PuppetLayer::_setContext() {
  core::IContext* context = uiContext();
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (!context || !state) return;
  const std::string noun = _hovering || _actionFocus ? state->title() : std::string();
  std::string verb;
  if (_actionIndex >= 0 && ui::ActionSelect::isDynamic())
    if (std::shared_ptr<model::Action> action = state->actions()->getActionAt(_actionIndex)) verb = action->title();
  std::string item;
  const std::string held = _hovering ? _heldItem() : std::string();
  if (!held.empty())
    if (std::shared_ptr<model::Action> action = state->itemActions()->getAction(held)) item = action->title();
  context->setSummary(noun, verb, item);
}

// A non-negative index wins over the item id. For an item the search goes from the layer's own
// item action to the item's default action and then to a blank one, so that an item without an
// action here still gets the default response. An index without an action ends the call quietly.
void PuppetLayer::callAction(int index, const std::string& itemId, bool repeat) {
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (!state || destroyed()) return;
  std::shared_ptr<model::Action> action;
  if (index >= 0) {
    std::shared_ptr<model::Action> found = state->actions()->getActionAt(index);
    if (!found) return;
    // The clone takes the default response and the walk added below; the model's own action stays
    // unchanged for the next call.
    action = found->clone();
    action->populateDefaultResponse();
  } else if (!itemId.empty()) {
    std::shared_ptr<model::Action> found = state->itemActions()->getAction(itemId);
    if (!found) {
      auto* game = dynamic_cast<model::GameModel*>(gameModel());
      if (game && game->hasItem(itemId))
        if (std::shared_ptr<model::InventoryItem> item = game->getItem(itemId)) found = item->defaultAction();
    }
    if (!found) found = model::Action::create();
    action = found->clone();
    action->populateDefaultResponse(std::string("item"), true);
  } else {
    return;
  }
  RoomDisplay* room = parentRoom();
  const bool hasAvatar = room && room->hasAvatar();
  // The avatar is sent to this layer unless the action's script holds the text that opts out. The
  // script is searched as compact text, so the marker counts wherever it stands but must match
  // letter for letter, without a space after the comma.
  const std::string text = platform::toCompactXmlString(action->script().node);
  if (hasAvatar && text.find("setCacheVar:WalkTo,false") == std::string::npos) {
    std::shared_ptr<pugi::xml_document> walk = geom::PuppetTween::getLayerXML(
        id(), LayerInstanceName::AVATAR, geom::PuppetTween::MOVE, true, false);
    action->setWalkTo(platform::documentElement(walk), repeat);
  }
  // The action may remove the room and this layer with it, and uiContext() is still called on the
  // layer afterwards.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  if (core::IGameController* controller = gameController()) controller->process(action);
  if (core::IContext* context = uiContext()) context->execute();
}

void PuppetLayer::_runAction() {
  if (_actionFocus && _actionIndex > -1) {
    // The index is copied and cleared before the call, so that an action that leads back here does
    // not run the same verb twice.
    const int index = _actionIndex;
    _actionIndex = -1;
    callAction(index);
  }
  _actionFocus = false;
}

// Builds a small script with one walk of the avatar to this layer and gives it to the controller.
// In a room without an avatar nothing happens.
void PuppetLayer::_walkHere() {
  RoomDisplay* room = parentRoom();
  if (!room || !room->hasAvatar()) return;
  core::IGameController* controller = gameController();
  if (!controller) return;
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_node script = doc->append_child("script");
  geom::PuppetTween::appendXML(script, std::string(geom::PuppetTween::LAYER_TARGET) + ":" + id(),
                               LayerInstanceName::AVATAR, geom::PuppetTween::MOVE, true, false);
  controller->processXML(platform::documentElement(doc), false);
}

// ------------------------------------------------------------------ pointer

void PuppetLayer::_attach() {
  RoomLayerDisplay::_attach();
  platform::ListenerOptions owned;
  owned.owner = weak_from_this();
  owned.hasOwner = true;
  _listeners += subscribe(
      platform::MouseEvent::MOUSE_UP,
      [this](platform::Event& e) {
        if (!destroyed()) _onDrop(e);
      },
      owned);
}

void PuppetLayer::_onOver(platform::Event&) {
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (!state || destroyed()) return;
  _hovering = true;
  if (core::ICursor* cursor = uiCursor()) cursor->setTooltip(state->hoverCursor());
  if (!(state->clickAction() == 0 && !_heldItem().empty())) _setContext();
  if (!state->hoverState().empty()) setImageFrame(state->hoverState());
}

void PuppetLayer::_onOut(platform::Event&) {
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (destroyed()) return;
  // Leaving before the hold is complete cancels it. Once it is complete _timerEnabled is false and
  // _actionFocus stays set, so the pointer can leave the layer while a verb is chosen.
  if (_timerEnabled) _stopHoldTimer();
  _hovering = false;
  if (core::ICursor* cursor = uiCursor()) cursor->setHover(false);
  _setContext();
  if (state && !state->hoverState().empty()) setImageFrame(state->frameLabel());
}

void PuppetLayer::_onPress(platform::Event& e) {
  // Otherwise the press would go on to the stage, where the listener added by _watchNextPress()
  // could forget it at once.
  e.stopImmediatePropagation();
  std::shared_ptr<model::RoomLayerState> state = _state();
  if (!state || destroyed()) return;
  _watchNextPress();
  const int click = state->clickAction();
  // The cases are tried in a fixed order: the click action, the held item, the hold for the verb
  // disc, the fixed verb and last a plain walk. A click index outside the action list falls
  // through to the next case.
  if (click >= 0 && click < state->actions()->numActions()) {
    platform::Timer* timer = clickTimer().get();
    // A repeat needs the shared timer still running from a press on this same layer. Quick presses
    // on A, B and A are not repeats, because the id stored at the third press is B. Each press
    // restarts the timer, so a fast series keeps counting.
    const bool repeat = timer && timer->running() && clickId() == id();
    if (timer) {
      timer->reset();
      timer->start();
    }
    clickId() = id();
    callAction(click, "", repeat);
    return;
  }
  const std::string held = _heldItem();
  if (!held.empty()) {
    callAction(-1, held);
    return;
  }
  if (ui::ActionSelect::isDynamic()) {
    // The release listener first: at the release it must run before the verb disc's own.
    if (platform::Stage* st = stage()) {
      platform::ListenerOptions owned;
      owned.owner = weak_from_this();
      owned.hasOwner = true;
      _stageRelease = st->subscribe(
          platform::MouseEvent::MOUSE_UP,
          [this](platform::Event&) {
            if (!destroyed()) _onStageRelease();
          },
          owned);
    }
    if (platform::Timer* hold = ui::ActionSelect::dynamicTimer()) {
      platform::ListenerOptions owned;
      owned.owner = weak_from_this();
      owned.hasOwner = true;
      _holdListener = hold->subscribe(
          platform::TimerEvent::TIMER_COMPLETE,
          [this](platform::Event&) {
            if (!destroyed()) _onHoldComplete();
          },
          owned);
      // Marks this layer as the one waiting on the shared timer; _stopHoldTimer() and
      // _onHoldComplete() do nothing without it.
      _timerEnabled = true;
      hold->reset();
      hold->start();
    }
    return;
  }
  core::IActionSelector* selector = uiActionSelector();
  if (selector && selector->staticActionIndex() >= 0) {
    // The focus must come before activate(), because setAction() drops an index given without it
    // and _runAction() would then find nothing to run.
    _actionFocus = true;
    selector->activate(this);
    _runAction();
    clearAction(true);
    return;
  }
  _walkHere();
}

void PuppetLayer::_stopHoldTimer() {
  if (!_timerEnabled) return;
  _timerEnabled = false;
  _holdListener.reset();
  if (platform::Timer* hold = ui::ActionSelect::dynamicTimer()) hold->reset();
}

// From here on the release runs the chosen verb instead of a walk, because _actionFocus is set.
// The flag is cleared first, so that leaving the layer no longer resets the timer.
void PuppetLayer::_onHoldComplete() {
  if (!_timerEnabled) return;
  _timerEnabled = false;
  _holdListener.reset();
  _actionFocus = true;
  if (core::IActionSelector* selector = uiActionSelector()) selector->activate(this);
  _setContext();
}

// Ends a press made in dynamic mode, wherever the pointer is released. After a complete hold the
// chosen verb runs; after a short press the avatar walks here if the pointer is still over the
// layer; a short press released elsewhere does nothing. The listener is dropped first, so it
// serves one release, and keep holds the layer through an action that destroys it.
void PuppetLayer::_onStageRelease() {
  _stageRelease.reset();
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  if (_actionFocus) _runAction();
  else if (_hovering) _walkHere();
  if (!destroyed()) _stopHoldTimer();
}

void PuppetLayer::_watchNextPress() {
  _pressedHere = true;
  platform::Stage* st = stage();
  // _nextPress stands for both listeners, which are made and dropped together, so an active one
  // means that the pair is already in place.
  if (!st || _nextPress.active()) return;
  platform::ListenerOptions owned;
  owned.owner = weak_from_this();
  owned.hasOwner = true;
  auto forget = [this](platform::Event&) { _forgetPress(); };
  // Presses on anything below the stage pass its capture phase; a press on the bare stage is its
  // own target.
  _nextPressOnStage = st->subscribe(platform::MouseEvent::MOUSE_DOWN, forget, owned);
  owned.useCapture = true;
  _nextPress = st->subscribe(platform::MouseEvent::MOUSE_DOWN, forget, owned);
}

void PuppetLayer::_forgetPress() {
  _pressedHere = false;
  _nextPress.reset();
  _nextPressOnStage.reset();
}

// Tells a drop from the end of a click. If the press was made here, _onPress() has already dealt
// with the held item, and calling the action again would use it twice. If the press was elsewhere,
// as when an item is dragged in, the item is used now. The flag is read before _forgetPress()
// clears it.
void PuppetLayer::_onDrop(platform::Event&) {
  const bool pressedHere = _pressedHere;
  _forgetPress();
  if (pressedHere) return;
  const std::string held = _heldItem();
  if (!held.empty()) callAction(-1, held);
}

AvatarLayer::AvatarLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room)
    : PuppetLayer(std::move(model), room) {
  setMouseEnabled(false);
  setMouseChildren(false);
}

AvatarLayer::~AvatarLayer() = default;

// Redraws the avatar when the game changes its actor. Without a game model of this type there is
// no listener, and redraw() skips the merge in the same way.
void AvatarLayer::_attach() {
  PuppetLayer::_attach();
  auto* game = dynamic_cast<model::GameModel*>(gameModel());
  if (!game) return;
  platform::ListenerOptions owned;
  owned.owner = weak_from_this();
  owned.hasOwner = true;
  _actorListener = game->dispatcher().subscribe(
      events::ModelEvent::CHANGE_ACTOR,
      [this](platform::Event&) {
        if (!destroyed()) redraw();
      },
      owned);
}

void AvatarLayer::redraw() {
  if (!_model) return;
  if (auto* game = dynamic_cast<model::GameModel*>(gameModel())) {
    std::shared_ptr<model::Actor> actor = game->currentActorModel();
    if (actor && actor != _actorModel) {
      // The merge changes the model in the middle of a redraw, so redraws are held off until it is
      // done; the earlier setting is put back, not simply true. Comparing with _actorModel merges
      // an actor once and not at each redraw.
      const bool saved = _model->redrawEnabled;
      _model->redrawEnabled = false;
      _model->mergeActor(*actor);
      _model->redrawEnabled = saved;
      _actorModel = actor;
    }
  }
  PuppetLayer::redraw();
}

void AvatarLayer::destroy() {
  if (destroyed()) return;
  // The base goes first and marks the layer as destroyed, so a late actor change no longer redraws
  // it.
  PuppetLayer::destroy();
  _actorListener.reset();
  _actorModel.reset();
}

}  // namespace vintrel::room
