/*
 * Shows and hides one display object by driving a single number, the tween value, from 0 to 1 as
 * its alpha or its scale. Every change of that number passes through _attachBy(), which puts the
 * display in as a child above 0 and takes it out at 0, so a hidden layer holds no display. Showing
 * and hiding either tween the value or set it at once, and then send their event. Starting a new
 * change stops the running tween first.
 */
#include "player/ui/ui_layer.h"

#include <algorithm>

#include "menu/ivp_game_menu.h"
#include "platform/movie_clip.h"
#include "player/events/ui_event.h"
#include "player/tween/tween_core.h"
#include "utils/display_util.h"

namespace vintrel::ui {

using events::UIEvent;

namespace {
constexpr const char* VALUE = "value";
}

UILayer::UILayer(std::shared_ptr<platform::Sprite> display) : _display(std::move(display)) {
  if (!_display) _display = platform::Sprite::create();
  if (auto* clip = dynamic_cast<platform::MovieClip*>(_display.get())) clip->stop();
  // The layer's own surface takes no presses; its children do.
  setMouseEnabled(false);
  // The box as it will stand once the display is the layer's child: the display keeps its place
  // and scale from its movie.
  const platform::Matrix place = _display->localMatrix();
  if (auto rect = _display->getChildByName(UIInstanceName::RECT)) {
    // A rect of 100 by 50 at the origin, in a display at 20, 30 with scale 2, gives a box of 200
    // by 100 at 20, 30. The rect only marks the area, so it is removed afterwards.
    _boundingBox = place.applyBounds(rect->getBounds(_display.get()));
    _display->removeChild(rect.get());
  } else {
    _boundingBox = place.applyBounds(_display->getBounds(_display.get()));
  }
}

UILayer::~UILayer() = default;

// Any other name is ignored and the current type stays.
void UILayer::setTweenType(const std::string& type) {
  if (type == UITweenType::ALPHA || type == UITweenType::SCALE) _tweenType = type;
}

bool UILayer::visibility() const { return _display && _display->parent() == this; }

// Acts only when the value crosses between 0 and above, so the steps of a running tween do not
// attach the display or initialize a menu again.
void UILayer::_attachBy(double value) {
  if (!_display) return;
  if (value > 0 && !visibility()) {
    addChild(_display);
    // The menu file's root prepares itself and its first screen each time it is put in.
    if (auto* menuRoot = dynamic_cast<menu::IVPGameMenu*>(_display.get())) menuRoot->initialize();
    _onDisplayAttached();
  } else if (value == 0 && visibility()) {
    removeChild(_display.get());
  }
}

void UILayer::setAlphaValue(double value) {
  _attachBy(value);
  _alphaValue = value;
  if (_display) _display->setAlpha(value);
}

void UILayer::setScaleValue(double value) {
  _attachBy(value);
  _scaleValue = value;
  if (_display) _display->setScale(value);
}

double UILayer::tweenValue() const { return _tweenType == UITweenType::SCALE ? _scaleValue : _alphaValue; }

void UILayer::setTweenValue(double value) {
  if (_tweenType == UITweenType::SCALE) setScaleValue(value);
  else setAlphaValue(value);
}

void UILayer::tweenTo(double target, double maxSeconds) {
  if (maxSeconds < 0) maxSeconds = _tweenTime;
  stop();
  const double current = tweenValue();
  if (current != target && maxSeconds > 0) {
    target = std::clamp(target, 0.0, 1.0);
    const double a = current < target ? current : 1 - current;
    const double b = current > target ? target : 1 - target;
    // The time shrinks with the distance left: from 0.25 to 1, a is 0.25 and b is 0, so three
    // quarters of maxSeconds are used; from 0.25 back to 0, one quarter.
    const double seconds = maxSeconds * (1 - (a + b));
    tween::TweenParams params;
    params.property(VALUE, [this] { return tweenValue(); }, [this](double v) { setTweenValue(v); });
    params.to(VALUE, target);
    std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
    params.onComplete = [this, weak] {
      // The weak pointer keeps a late completion from touching a layer that is already gone.
      if (weak.lock()) _completeTween();
    };
    _active = target > 0;
    tween::TweenCore::tween(shared(), seconds, std::move(params));
    return;
  }
  // Already at the target, or no time given: the value is set at once and the completion events
  // still go out.
  setTweenValue(target);
  _completeTween();
  _active = target > 0;
}

void UILayer::_completeTween() {
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  UIEvent done(UIEvent::TWEEN_COMPLETE);
  dispatchEvent(done);
  // Read after the first event, whose handlers may have changed it. A stop part way, such as 0.5,
  // sends neither of the two events below.
  const double v = tweenValue();
  if (v == 1) {
    UIEvent e(UIEvent::SHOW_COMPLETE);
    dispatchEvent(e);
  } else if (v == 0) {
    UIEvent e(UIEvent::HIDE_COMPLETE);
    dispatchEvent(e);
  }
}

// SHOW goes out when the fade starts, not when it ends. Without a tween no completion event is
// sent; hide() works the same way.
void UILayer::show(bool tween) {
  if (tween) {
    _tweenTime = _showSeconds;
    tweenTo(1);
  } else {
    stop();
    setTweenValue(1);
  }
  _active = true;
  UIEvent e(UIEvent::SHOW);
  dispatchEvent(e);
}

void UILayer::hide(bool tween) {
  if (tween) {
    _tweenTime = _hideSeconds;
    tweenTo(0);
  } else {
    stop();
    setTweenValue(0);
  }
  _active = false;
  UIEvent e(UIEvent::HIDE);
  dispatchEvent(e);
}

void UILayer::toggle(bool tween) {
  // Goes by the direction last asked for, not by what is on screen, so toggling during a fade-out
  // shows the layer again.
  if (_active) hide(tween);
  else show(tween);
}

void UILayer::intro() {
  hide(false);
  show();
}

void UILayer::outro() {
  show(false);
  hide();
}

// The cast gives the address of the whole object, the same from whichever base class it is called.
void UILayer::stop() { tween::TweenCore::killTweensOf(dynamic_cast<const void*>(this)); }

void UILayer::destroy() {
  // The tween's setters point into this layer, so it has to end before the display is released.
  stop();
  removeChildren();
  if (_display) utils::DisplayUtil::stopAllClips(_display.get());
  _display.reset();
  core::VPSprite::destroy();
}

}  // namespace vintrel::ui
