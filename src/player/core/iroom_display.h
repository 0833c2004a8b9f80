#pragma once
// The room on screen as the script engine and the logic values reach it: the room display, its
// layers, its puppet layers (layers that walk, turn and speak) and its scrolling. The room
// presentation implements them. Every layer display is also a platform display object
// (displayObject()), so callers may set its blend mode, opacity and filters directly.
//
// Views: 1 up, 2 up-right, 3 right, 4 down-right, 5 down, 6 down-left, 7 left, 8 up-left; -1 as
// an argument leaves the view as it is.
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/geometry.h"
#include "platform/movie_clip.h"

namespace vintrel::model {
class RoomLayer;
}
namespace vintrel::geom {
class PuppetTween;
}

namespace vintrel::core {

class IRoomScroll;
class IRoomLayerDisplay;
class IPuppetDisplay;

class IRoomDisplay {
 public:
  virtual ~IRoomDisplay() = default;
  virtual platform::EventDispatcher& dispatcher() = 0;

  // Whether the room's layers take pointer input.
  virtual bool mouseChildren() const = 0;
  virtual void setMouseChildren(bool value) = 0;
  // The room's background layer; null until the room display is built.
  virtual IRoomScroll* scroll() const = 0;
  // Exactly that id; null when the room has no shown layer of that id.
  virtual IRoomLayerDisplay* getLayer(const std::string& id) const = 0;
  // Puppet layers only (including "_avatar"); null otherwise.
  virtual IPuppetDisplay* getPuppet(const std::string& id) const = 0;
};

class IRoomLayerDisplay {
 public:
  virtual ~IRoomLayerDisplay() = default;
  virtual platform::EventDispatcher& dispatcher() = 0;
  virtual platform::DisplayObject& displayObject() = 0;

  virtual std::shared_ptr<model::RoomLayer> model() const = 0;
  // The clip of the current state's asset; null when the address gives nothing.
  virtual std::shared_ptr<platform::MovieClip> image() const = 0;
  virtual platform::Point position() const = 0;
  virtual void setPosition(const platform::Point& point) = 0;
  virtual std::string floatBehind() const = 0;
  virtual void setFloatBehind(const std::string& layerId) = 0;
  virtual int frameOffset() const = 0;
  virtual void setFrameOffset(int offset) = 0;
  virtual bool invertTurn() const = 0;
  virtual void setInvertTurn(bool value) = 0;
  virtual bool visible() const = 0;
  virtual void setVisible(bool value) = 0;
  // The layer's bounds in the coordinates of the given display object.
  virtual platform::Rect getRect(const platform::DisplayObject* space) const = 0;
  virtual void setImageFrame(const std::string& frameLabel, int turnView = -1) = 0;
  // Writes position, view and frame label into the layer's current state, without redrawing.
  virtual void cacheDisplay() = 0;
};

class IPuppetDisplay : public virtual IRoomLayerDisplay {
 public:
  virtual void callAction(int index = -1, const std::string& itemId = "", bool repeat = false) = 0;
  // Replaces the walker's queue; "puppetTweenComplete" when it is done.
  virtual void tween(const geom::PuppetTween& param) = 0;
  virtual void stopTween() = 0;
  virtual void resumeTween() = 0;
  // Ends the walk at once where it would end; no "puppetTweenComplete".
  virtual void skipTween() = 0;
  virtual void clearTween() = 0;
  virtual void moveTo(const platform::Point& target) = 0;
  virtual void setRestState(int turnView = -1) = 0;
  virtual void setMoveState(int turnView = -1) = 0;
  virtual void setSpeakState(const std::string& frame = "", int turnView = -1) = 0;
};

// Not an event dispatcher.
class IRoomScroll {
 public:
  virtual ~IRoomScroll() = default;
  virtual int roomWidth() const = 0;
  virtual int roomHeight() const = 0;
  virtual int scrollRangeX() const = 0;
  virtual int scrollRangeY() const = 0;
  virtual int scrollX() const = 0;
  virtual int scrollY() const = 0;
  virtual bool scrollEnabled() const = 0;
  // Each coordinate limited to 0..its range; "roomScroll" when the view moved.
  virtual void scrollAt(const platform::Point& upperLeft) = 0;
};

}  // namespace vintrel::core
