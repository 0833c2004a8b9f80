#pragma once
// The display of one room layer in its current state: where it stands, whether it shows, which
// clip of the asset libraries it shows at which frame, with which offset, scale, opacity and
// blend, and which area takes the pointer. It redraws from its layer model on its first entry
// to the stage and on every "updateDisplay" of the model (from its construction on).
//
// Children, bottom to top: the invisible hit shape (while the state's hit flag is on; it is then
// the layer's pointer area, else the drawn image is), then the image. The layer itself is the
// pointer target: its children take no pointer input.
//
// The image is made once per asset address: an address that gives nothing is not tried again
// until the model's address changes. Frames are shown by number (the leading digits of the text),
// else by the image's label, else frame 1, moved by the frame offset, clamped to the clip and
// stopped there. A bitmap-cached image has every clip inside it stopped.
//
// Kinds are made by type through create(): "background", "plane", "puppet" and "avatar" have
// their own classes; every other type is a plain layer display.
#include <map>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/events.h"
#include "player/core/iroom_display.h"
#include "player/room/room_object.h"

namespace vintrel::model {
class RoomLayer;
class RoomLayerState;
}  // namespace vintrel::model

namespace vintrel::room {

class RoomLayerDisplay : public RoomObject, public virtual core::IRoomLayerDisplay {
 public:
  RoomLayerDisplay(std::shared_ptr<model::RoomLayer> model, RoomDisplay* room);
  ~RoomLayerDisplay() override;

  // The display for the layer's type, listening to its model.
  static std::shared_ptr<RoomLayerDisplay> create(const std::shared_ptr<model::RoomLayer>& model, RoomDisplay* room);
  // Makes a display of a given kind and starts its listeners (a display needs its shared owner
  // before it can listen).
  template <class T, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto display = std::make_shared<T>(std::forward<Args>(args)...);
    display->_attach();
    return display;
  }

  // Stacking score written by the float container.
  int layeringScore = 0;
  // The layer's place in its room's layer list, for ties in stacking.
  int modelOrder = 0;

  const std::string& id() const;
  const std::string& type() const;
  int nativeDepth() const;
  bool floatEnabled() const { return _floatEnabled; }
  int turnView() const { return _turnView; }
  const std::string& frameLabel() const { return _frameLabel; }
  const std::string& imageAsset() const { return _imageAsset; }
  // The image as a display object (also when it is not a timeline clip).
  const platform::DisplayObjectPtr& imageDisplay() const { return _imageDisplay; }
  const std::shared_ptr<platform::Shape>& hitShape() const { return _hitArea; }

  virtual void redraw();
  void destroy() override;

  // --- IRoomLayerDisplay
  platform::EventDispatcher& dispatcher() override { return *this; }
  platform::DisplayObject& displayObject() override { return *this; }
  std::shared_ptr<model::RoomLayer> model() const override { return _model; }
  std::shared_ptr<platform::MovieClip> image() const override;
  using platform::DisplayObject::setPosition;
  platform::Point position() const override { return {x(), y()}; }
  void setPosition(const platform::Point& point) override { platform::DisplayObject::setPosition(point.x, point.y); }
  std::string floatBehind() const override { return _floatBehind; }
  void setFloatBehind(const std::string& layerId) override;
  int frameOffset() const override { return _frameOffset; }
  void setFrameOffset(int offset) override;
  bool invertTurn() const override { return _invertTurn; }
  void setInvertTurn(bool value) override;
  bool visible() const override { return platform::DisplayObject::visible(); }
  void setVisible(bool value) override { platform::DisplayObject::setVisible(value); }
  platform::Rect getRect(const platform::DisplayObject* space) const override;
  void setImageFrame(const std::string& frameLabel, int turnView = -1) override;
  void cacheDisplay() override;

 protected:
  void _finit() override;
  // Starts the listeners on the model and on the layer itself.
  virtual void _attach();

  // The parts of a redraw.
  void _setHitArea(const model::RoomLayerState& state);
  void _setAsset();
  void _setImage(const model::RoomLayerState& state);
  // Sends "restackLayers" when the layer floats or stands behind another layer.
  void _updateLayering();
  // Shows a frame given as text (number or label), moved by the frame offset, and stops there.
  void _gotoImageFrame(const std::string& frame);
  // The frame of a label in the image's label table, 0 when it has none.
  int _labelFrame(const std::string& label) const;

  virtual void _onPress(platform::Event&) {}
  virtual void _onClick(platform::Event&) {}
  virtual void _onOver(platform::Event&) {}
  virtual void _onOut(platform::Event&) {}

  std::shared_ptr<model::RoomLayer> _model;
  std::shared_ptr<platform::Shape> _hitArea;
  platform::DisplayObjectPtr _imageDisplay;
  std::shared_ptr<platform::MovieClip> _image;
  std::string _imageAsset;
  std::string _frameLabel;
  std::map<std::string, int, std::less<>> _frameTable;
  int _turnView = 0;
  bool _floatEnabled = false;
  std::string _floatBehind;
  int _frameOffset = 0;
  bool _invertTurn = false;
  platform::SubscriptionSet _listeners;
};

}  // namespace vintrel::room
