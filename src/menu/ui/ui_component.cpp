/*
 * Keeps a widget's size and style and repaints it when they change, and draws a plain filled
 * rectangle. UIComponent's setters store the value and go through draw(), which needs a style and
 * a component not yet destroyed. UIRect has neither test: its setters call _redraw even when they
 * ignored a non-finite value.
 */
#include "menu/ui/ui_component.h"

#include <cmath>

namespace vintrel::menu {

UIComponent::UIComponent() = default;
UIComponent::~UIComponent() = default;

void UIComponent::destroy() {
  destroyed_ = true;
  style_.reset();
}

void UIComponent::setWidth(double w) {
  // NaN and infinities leave the old size without a redraw; truncation goes towards zero, so 10.9
  // is stored as 10.
  if (!std::isfinite(w)) return;
  width_ = std::trunc(w);
  draw();
}

void UIComponent::setHeight(double h) {
  if (!std::isfinite(h)) return;
  height_ = std::trunc(h);
  draw();
}

void UIComponent::setStyle(UIStylePtr style) {
  style_ = std::move(style);
  draw();
}

void UIComponent::update() { dispatchEvent(CHANGE, false); }

void UIComponent::draw() {
  if (!destroyed_ && style_) _redraw();
}

platform::ListenerId listenWhileAlive(platform::EventDispatcher& owner, platform::EventDispatcher& target,
                                      const std::string& type, platform::EventListener fn, bool useCapture) {
  platform::ListenerOptions options;
  options.useCapture = useCapture;
  // The weak pointer does not keep the owner alive, and it is empty until a shared pointer holds
  // the owner, so the owner's constructor is too early to listen.
  options.owner = owner.weak_from_this();
  options.hasOwner = true;
  return target.addEventListener(type, std::move(fn), options);
}

void UIComponent::onAddedToStage() {
  if (destroyed_) return;
  if (!firstAdded_) {
    // Set before _finit so that being added again from inside it cannot run it twice.
    firstAdded_ = true;
    _finit();
  }
  _init();
}

void UIComponent::onRemovedFromStage() {
  if (!destroyed_) _uninit();
}

// ------------------------------------------------------------------ rectangle

UIRect::UIRect(std::uint32_t color, double alpha, double width, double height)
    : color_(color), fillAlpha_(std::isfinite(alpha) ? alpha : 1) {
  if (std::isfinite(width)) width_ = std::trunc(width);
  if (std::isfinite(height)) height_ = std::trunc(height);
  // During construction this reaches UIRect's own _redraw, not a derived override.
  if (width_ * height_ > 0) _redraw();
}

void UIRect::setColor(std::uint32_t c) {
  color_ = c & 0xFFFFFF;
  _redraw();
}

void UIRect::setFillAlpha(double a) {
  if (std::isfinite(a)) fillAlpha_ = a;
  _redraw();
}

void UIRect::setWidth(double w) { redraw(w, height_); }
void UIRect::setHeight(double h) { redraw(width_, h); }

void UIRect::redraw(double width, double height) {
  if (std::isfinite(width)) width_ = std::trunc(width);
  if (std::isfinite(height)) height_ = std::trunc(height);
  _redraw();
}

void UIRect::_redraw() {
  auto& g = graphics();
  g.clear();
  if (width_ * height_ <= 0) return;
  g.beginFill(color_, fillAlpha_);
  g.drawRect(0, 0, width_, height_);
  g.endFill();
}

}  // namespace vintrel::menu
