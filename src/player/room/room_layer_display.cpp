/*
 * Shows one room layer from its model: a model update or the first stage entry leads to redraw(),
 * which copies the stored state onto the sprite, its hit area and its image. The image is fetched
 * from the library by address and kept until the address changes, while its frame is chosen
 * through setImageFrame(), which remembers label and view. cacheDisplay() works the other way and
 * writes the shown position, view and frame back into the state. After destroy() the model is gone
 * and the accessors answer with empty values.
 */
#include "player/room/room_layer_display.h"

#include <cctype>
#include <cmath>
#include <exception>

#include "platform/input_events.h"
#include "platform/movie_clip.h"
#include "platform/trace.h"
#include "player/core/igame_library.h"
#include "player/events/model_event.h"
#include "player/events/room_event.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "player/room/background_layer.h"
#include "player/room/layer_constants.h"
#include "player/room/plane_layer.h"
#include "utils/convert.h"
#include "utils/display_util.h"

namespace vintrel::room {

namespace {
// Lets the accessors that return a reference answer without a model; a temporary string would
// leave the caller a dangling reference.
const std::string kEmpty;

// The leading digits of a frame text as a number; false when it does not begin with a digit.
bool leadingNumber(const std::string& text, long& out) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  long n = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    // Digits stop counting once n reaches 100000000, so n stays below 1000000000 and cannot
    // overflow a 32-bit long: "12345678901" gives 123456789. Text after the digits is ignored, so
    // "12b" gives 12.
    if (n < 100000000) n = n * 10 + (c - '0');
  }
  out = n;
  return true;
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

RoomLayerDisplay::RoomLayerDisplay(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room)
    : RoomObject(room), _model(std::move(model)), _hitArea(platform::Shape::create()) {
  // The layer itself is the pointer target.
  setMouseChildren(false);
}

RoomLayerDisplay::~RoomLayerDisplay() = default;

std::shared_ptr<RoomLayerDisplay> RoomLayerDisplay::create(const std::shared_ptr<model::RoomLayer>& model,
                                                           RoomDisplay* room) {
  // A missing model or a type not named here gives a plain RoomLayerDisplay.
  const std::string& type = model ? model->type() : kEmpty;
  if (type == LayerType::PLANE) return make<PlaneLayer>(model, room, false);
  if (type == LayerType::BACKGROUND) return make<BackgroundLayer>(model, room);
  return make<RoomLayerDisplay>(model, room);
}

// Must run once a shared pointer owns the layer: inside the constructor weak_from_this() would
// still be empty and the listeners would have no owner.
void RoomLayerDisplay::_attach() {
  platform::ListenerOptions owned;
  owned.owner = weak_from_this();
  owned.hasOwner = true;
  auto handler = [this](void (RoomLayerDisplay::*fn)(platform::Event&)) {
    return [this, fn](platform::Event& e) { (this->*fn)(e); };
  };
  _listeners += subscribe(platform::MouseEvent::CLICK, handler(&RoomLayerDisplay::_onClick), owned);
  _listeners += subscribe(platform::MouseEvent::MOUSE_DOWN, handler(&RoomLayerDisplay::_onPress), owned);
  _listeners += subscribe(platform::MouseEvent::MOUSE_OVER, handler(&RoomLayerDisplay::_onOver), owned);
  _listeners += subscribe(platform::MouseEvent::MOUSE_OUT, handler(&RoomLayerDisplay::_onOut), owned);
  if (_model)
    _listeners += _model->subscribe(
        events::ModelEvent::UPDATE_DISPLAY,
        [this](platform::Event&) {
          if (!destroyed()) redraw();
        },
        owned);
}

const std::string& RoomLayerDisplay::id() const { return _model ? _model->fileData().id : kEmpty; }
const std::string& RoomLayerDisplay::type() const { return _model ? _model->type() : kEmpty; }
int RoomLayerDisplay::nativeDepth() const { return _model ? _model->depth() : 0; }

std::shared_ptr<platform::MovieClip> RoomLayerDisplay::image() const { return _image; }

void RoomLayerDisplay::_finit() {
  if (!destroyed()) redraw();
}

// The asset comes before the image settings, because _setImage() works on the clip that
// _setAsset() may just have replaced. Without a state only visibility and asset are brought up to
// date.
void RoomLayerDisplay::redraw() {
  if (!_model) return;
  setVisible(_model->visible());
  const std::shared_ptr<model::RoomLayerState>& state = _model->layerState();
  if (state) {
    // The qualified name calls the base version directly, past any override of setPosition().
    platform::DisplayObject::setPosition(state->x(), state->y());
    setRotation(state->rotation());
    _setHitArea(*state);
  }
  _setAsset();
  if (state) _setImage(*state);
}

void RoomLayerDisplay::_setHitArea(const model::RoomLayerState& state) {
  if (state.hitEnabled()) {
    // Index 0 puts the shape beneath the image. The parent test keeps a repeated redraw from
    // adding it again.
    if (_hitArea->parent() != this) addChildAt(_hitArea, 0);
    setHitArea(_hitArea);
  } else {
    if (_hitArea->parent() == this) removeChild(_hitArea.get());
    setHitArea(nullptr);
  }
  _hitArea->setPosition(state.hitX(), state.hitY());
  _hitArea->setVisible(false);
  platform::Graphics& g = _hitArea->graphics();
  // Without the clear each redraw would draw another shape over the old ones. The shape starts at
  // 0, 0 because the hit offset is already in the position of _hitArea.
  g.clear();
  g.beginFill(0x000000, 0.5);
  if (state.hitShape() == HitAreaShape::ELLIPSE) g.drawEllipse(0, 0, state.hitWidth(), state.hitHeight());
  else g.drawRect(0, 0, state.hitWidth(), state.hitHeight());
  g.endFill();
}

void RoomLayerDisplay::_setAsset() {
  const std::string& address = _model->asset();
  // An unchanged address keeps the present clip, so ordinary redraws do not fetch it again.
  if (address == _imageAsset) return;
  if (_imageDisplay) {
    utils::DisplayUtil::stopAllClips(_imageDisplay.get());
    _frameTable.clear();
    // A clip whose image is disabled has no parent here, so the parent is tested before removal.
    if (_imageDisplay->parent() == this) removeChild(_imageDisplay.get());
    _imageDisplay.reset();
    _image.reset();
  }
  // Remembered whatever comes of it: a failed address is not tried again until it changes.
  _imageAsset = address;
  if (address.empty()) return;
  if (core::IGameLibrary* library = gameLibrary()) _imageDisplay = library->getClipByAddress(address);
  if (!_imageDisplay) {
    platform::Trace::debug("[RoomLayerDisplay] layer \"" + id() + "\" has no image: \"" + address + "\" gives nothing.");
    return;
  }
  // Null for an image that is not a movie clip: it is still shown, but _gotoImageFrame() leaves it
  // alone. emplace() keeps the first frame when a label name occurs twice.
  _image = std::dynamic_pointer_cast<platform::MovieClip>(_imageDisplay);
  if (_image && _image->timeline())
    for (const platform::FrameLabel& label : _image->timeline()->labels()) _frameTable.emplace(label.name, label.frame);
}

void RoomLayerDisplay::_setImage(const model::RoomLayerState& state) {
  // Set before the return below, so a layer without an image can float too.
  _floatEnabled = state.floatEnabled();
  if (!_imageDisplay) return;
  if (state.imageEnabled()) {
    if (_imageDisplay->parent() != this) addChild(_imageDisplay);
  } else if (_imageDisplay->parent() == this) {
    // Only taken off the display; the clip stays loaded, and enabling the image puts it back
    // without a new fetch.
    removeChild(_imageDisplay.get());
  }
  _imageDisplay->setPosition(state.imageX(), state.imageY());
  _imageDisplay->setScaleX(state.imageScaleX());
  _imageDisplay->setScaleY(state.imageScaleY());
  _imageDisplay->setAlpha(state.alpha());
  _imageDisplay->setBlendModeByName(state.blendMode());
  const bool cached = state.bitmapCached();
  _imageDisplay->setCacheAsBitmap(cached);
  if (cached) utils::DisplayUtil::stopAllClips(_imageDisplay.get());
  setImageFrame(state.frameLabel(), state.turnView());
}

void RoomLayerDisplay::_updateLayering() {
  if (!_floatEnabled && _floatBehind.empty()) return;
  events::RoomEvent e(events::RoomEvent::RESTACK_LAYERS, true);
  dispatchEvent(e);
}

void RoomLayerDisplay::setFloatBehind(const std::string& layerId) {
  if (layerId == _floatBehind) return;
  // Stored before the call, because _updateLayering() reads it to decide whether a restack is
  // needed.
  _floatBehind = layerId;
  _updateLayering();
}

void RoomLayerDisplay::setFrameOffset(int offset) {
  _frameOffset = offset;
  // Applies the remembered label again, so the new offset shows at once and is not added to the
  // old one.
  setImageFrame(_frameLabel, _turnView);
}

void RoomLayerDisplay::setInvertTurn(bool value) {
  _invertTurn = value;
  setImageFrame(_frameLabel, _turnView);
}

void RoomLayerDisplay::setImageFrame(const std::string& frameLabel, int turnView) {
  try {
    _gotoImageFrame(frameLabel);
  } catch (const std::exception&) {
    platform::Trace::warning("Error trying to gotoImageFrame");
  }
  // Stored even when there is no image or the jump threw, so a later offset change and
  // cacheDisplay() work with the frame last asked for.
  _frameLabel = frameLabel;
  _turnView = turnView;
}

// 0 stands for an unknown label; _gotoImageFrame() turns it into frame 1.
int RoomLayerDisplay::_labelFrame(const std::string& label) const {
  auto it = _frameTable.find(label);
  return it == _frameTable.end() ? 0 : it->second;
}

void RoomLayerDisplay::_gotoImageFrame(const std::string& frame) {
  if (!_image) return;
  long n = 0;
  if (!leadingNumber(frame, n)) {
    n = _labelFrame(frame);
    if (n <= 0) n = 1;
  }
  // The offset counts from the requested frame and the sum is held within the clip: with 6 frames,
  // "5" and offset 2 give 7, shown as 6, while "3" and offset -4 give -1, shown as 1.
  long target = n + _frameOffset;
  const int total = _image->totalFrames();
  if (target < 1) target = 1;
  if (target > total) target = total;
  _image->gotoAndStop(static_cast<int>(target));
}

// Measures the image while it is attached, otherwise the hit box from the state, otherwise the
// layer's origin as a rectangle of no size. A null space gives global coordinates for the last
// two.
platform::Rect RoomLayerDisplay::getRect(const platform::DisplayObject* space) const {
  platform::Rect r;
  if (_imageDisplay && _imageDisplay->parent() == this) {
    r = _imageDisplay->getBounds(space);
  } else if (_model && _model->layerState()) {
    const model::RoomLayerState& s = *_model->layerState();
    platform::Rect box{static_cast<double>(s.hitX()), static_cast<double>(s.hitY()), static_cast<double>(s.hitWidth()),
                       static_cast<double>(s.hitHeight())};
    platform::Matrix m = concatenatedMatrix();
    // Goes from the layer to global coordinates and from there into the given space.
    if (space) m = m.then(space->concatenatedMatrix().inverted());
    platform::Point a = m.apply({box.x, box.y});
    // An empty box becomes a point at its transformed corner, so callers still get a place.
    r = box.isEmpty() ? platform::Rect{a.x, a.y, 0, 0} : m.applyBounds(box);
  } else {
    platform::Matrix m = concatenatedMatrix();
    if (space) m = m.then(space->concatenatedMatrix().inverted());
    platform::Point a = m.apply({0, 0});
    r = {a.x, a.y, 0, 0};
  }
  return {finiteOr(r.x, 0), finiteOr(r.y, 0), finiteOr(r.width, 0), finiteOr(r.height, 0)};
}

void RoomLayerDisplay::cacheDisplay() {
  if (!_model) return;
  const std::shared_ptr<model::RoomLayerState>& state = _model->layerState();
  if (!state) return;
  const bool saved = _model->redrawEnabled;
  // A redraw between the two setters would move the layer back to the stored y, and setY() would
  // then save that old value.
  _model->redrawEnabled = false;
  // A position that is not a number keeps the stored one.
  if (std::isfinite(x())) state->setX(utils::toInt32(x()));
  if (std::isfinite(y())) state->setY(utils::toInt32(y()));
  state->setTurnView(_turnView);
  state->setFrameLabel(_frameLabel);
  _model->redrawEnabled = saved;
}

void RoomLayerDisplay::destroy() {
  if (destroyed()) return;
  // Comes first, so that destroyed() holds during the rest and the update listener no longer
  // redraws.
  RoomObject::destroy();
  _listeners.clear();
  _removeAllChildren();
  setHitArea(nullptr);
  if (_imageDisplay) {
    _imageDisplay->setCacheAsBitmap(false);
    utils::DisplayUtil::stopAllClips(_imageDisplay.get());
  }
  _imageDisplay.reset();
  _image.reset();
  _model.reset();
  _frameTable.clear();
}

}  // namespace vintrel::room
