#include "player/room/puppet_layer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/movie_clip.h"
#include "platform/trace.h"
#include "player/core/igame_model.h"
#include "player/events/model_event.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"

namespace vintrel::room {

namespace {
bool finiteColor(const platform::ColorTransform& c) {
  return std::isfinite(c.redMultiplier) && std::isfinite(c.greenMultiplier) && std::isfinite(c.blueMultiplier) &&
         std::isfinite(c.alphaMultiplier) && std::isfinite(c.redOffset) && std::isfinite(c.greenOffset) &&
         std::isfinite(c.blueOffset) && std::isfinite(c.alphaOffset);
}

// The view shown for a wanted view when the turn is inverted: 1/5, 2/4 and 6/8 swap.
int invertView(int view) {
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
}  // namespace

PuppetLayer::PuppetLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room)
    : RoomLayerDisplay(std::move(model), room),
      _gridFilter(std::make_shared<geom::Filter>(GRID, geom::FilterAxis::RADIAL)) {}

PuppetLayer::~PuppetLayer() = default;

std::shared_ptr<model::RoomLayerState> PuppetLayer::_state() const {
  return _model ? _model->layerState() : nullptr;
}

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
  _gridFilter->setAlphaPole(pole);
  _gridFilter->setOmegaPole(pole.copy());
}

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
    _imageDisplay->setFilters(std::move(list));
    _hasBlur = true;
  } else if (_hasBlur) {
    _imageDisplay->setFilters({});
    _hasBlur = false;
  }
}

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
  const long target = std::clamp<long>(static_cast<long>(frame) + _frameOffset, 1, std::max(total, 1));
  _image->gotoAndStop(static_cast<int>(target));
  return true;
}

void PuppetLayer::setImageFrame(const std::string& frameLabel, int turnView) {
  if (!_image) return;
  std::shared_ptr<model::RoomLayerState> state = _state();
  const std::string prefix = state ? state->framePrefix() : std::string();
  const double imgW = state ? state->imageScaleX() : 1.0;
  _frameLabel = frameLabel;
  const std::string label = prefix + frameLabel;
  if (turnView > -1) _turnView = turnView;
  _image->setScaleX(imgW);
  try {
    const int view = _invertTurn ? invertView(_turnView) : _turnView;
    const std::string wanted = label + std::to_string(view);
    if (_image->currentLabel() == wanted) return;
    if (_gotoLabel(wanted)) return;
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

void PuppetLayer::destroy() {
  if (destroyed()) return;
  RoomLayerDisplay::destroy();
  _scaleFilter.reset();
  _rateFilter.reset();
  _colorFilter.reset();
  _blurFilter.reset();
}

AvatarLayer::AvatarLayer(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room)
    : PuppetLayer(std::move(model), room) {
  setMouseEnabled(false);
  setMouseChildren(false);
}

AvatarLayer::~AvatarLayer() = default;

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
  PuppetLayer::destroy();
  _actorListener.reset();
  _actorModel.reset();
}

}  // namespace vintrel::room
