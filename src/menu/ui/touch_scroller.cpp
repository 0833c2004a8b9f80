/*
 * Moves a column of content with the pointer and throws it on when the pointer is released. A
 * press on the viewport stops a running throw, records the starting point and listens on the
 * stage; each move repositions the content and keeps two timed samples, from which the release
 * works out the throw's speed. The content's y is the one scroll position, shared by drag, throw
 * and viewport. In bitmap mode the content itself is not on display, so each change of y must be
 * followed by a refresh. Subclasses fill the content first and then call makeViewport.
 */
#include "menu/ui/touch_scroller.h"

#include <algorithm>
#include <cmath>

#include "menu/ui/ui_component.h"
#include "platform/input_events.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/window.h"
#include "player/tween/tween_engine.h"

namespace vintrel::menu {

using platform::MouseEvent;

// ------------------------------------------------------------------ viewport

ScrollViewport::ScrollViewport(std::shared_ptr<platform::Sprite> content, platform::Rect bounds, bool bitmapMode)
    : content_(std::move(content)), bounds_(bounds), bitmapMode_(bitmapMode) {
  // The scroll rectangle starts at the bounds' corner, so that the children keep the scroller's
  // coordinates.
  setPosition(bounds.x, bounds.y);
  setScrollRect(bounds);
  // A transparent face over the bounds takes the presses the content leaves.
  graphics().beginFill(0xFFFFFF, 0);
  graphics().drawRect(bounds.x, bounds.y, bounds.width, bounds.height);
  graphics().endFill();
  if (bitmapMode_) {
    copy_ = platform::Bitmap::create(nullptr, false);
    addChild(copy_);
  } else {
    addChild(content_);
  }
  refresh(true);
}

void ScrollViewport::refresh(bool full) {
  // In live mode the content is a child of the viewport and shows its own moves.
  if (!bitmapMode_) return;
  platform::Rect b = content_->getBounds(content_.get());
  if (full || !copy_->bitmapData()) {
    int w = static_cast<int>(std::ceil(std::max(0.0, b.width)));
    int h = static_cast<int>(std::ceil(std::max(0.0, b.height)));
    auto data = std::make_shared<platform::BitmapData>(w, h, 0);
    // Content without an area still gets an empty bitmap, but nothing is drawn into it.
    if (w > 0 && h > 0)
      platform::Renderer::drawObject(*content_, *data, platform::Matrix::translation(-b.x, -b.y));
    copy_->setBitmapData(std::move(data));
    ++copies_;
  }
  // Adds back the offset removed when drawing: content whose bounds start at x -5 is drawn 5 to
  // the right, and the copy is placed 5 to the left of the content's x.
  copy_->setPosition(content_->x() + b.x, content_->y() + b.y);
}

// ------------------------------------------------------------------ drag and throw

TouchScroller::TouchScroller(platform::Rect bounds, bool bitmapMode, double msPerUnit)
    : bounds_(bounds), content_(platform::Sprite::create()), bitmapMode_(bitmapMode), msPerUnit_(msPerUnit) {}

TouchScroller::~TouchScroller() {
  if (auto s = stage_.lock()) {
    s->removeEventListener(moveListener_);
    s->removeEventListener(releaseListener_);
  }
  // The throw's onUpdate uses this scroller, and the tween or another owner may keep the content
  // alive longer, so the throw must end here.
  tween::TweenEngine::current().killTweensOf(static_cast<const void*>(content_.get()));
}

void TouchScroller::makeViewport() {
  viewport_ = std::make_shared<ScrollViewport>(content_, bounds_, bitmapMode_);
  addChild(viewport_);
  viewport_->on(MouseEvent::MOUSE_DOWN, [this](platform::Event& e) {
    if (auto* m = e.as<MouseEvent>()) press(m->stageY);
  });
}

void TouchScroller::refreshViewport(bool full) {
  if (viewport_) viewport_->refresh(full);
}

// The x of 0 has no effect on the result as long as the scroller is neither rotated nor skewed.
double TouchScroller::pointerY(double stageY) const { return globalToLocal({0, stageY}).y; }

double TouchScroller::now() const {
  if (auto* rt = platform::Runtime::current()) return rt->clock().nowMs();
  return tween::TweenEngine::current().nowMs();
}

void TouchScroller::press(double stageY) {
  // A second press during a drag is ignored, so the stage listeners are not added twice.
  if (dragging_ || !stage()) return;
  // An unfinished throw ends where it is.
  tween::TweenEngine::current().killTweensOf(content_);
  double y = content_->y(), t = now();
  y1_ = y2_ = y;
  t1_ = t2_ = t;
  yOffset_ = pointerY(stageY) - y;
  // Measured at each press, so content changed since the last drag gets the right range. Content
  // of 500 in bounds of 330 can move 170; shorter content gives 0, and both ends then coincide.
  yOverlap_ = std::max(0.0, content_->height() - bounds_.height);
  dragging_ = true;
  platform::Stage& s = *stage();
  stage_ = s.weak_from_this();
  moveListener_ = listenWhileAlive(*this, s, MouseEvent::MOUSE_MOVE, [this](platform::Event& e) {
    if (auto* m = e.as<MouseEvent>()) moveTo(m->stageY);
  });
  releaseListener_ = listenWhileAlive(*this, s, MouseEvent::MOUSE_UP, [this](platform::Event&) { releaseDrag(); });
}

void TouchScroller::moveTo(double stageY) {
  double wanted = pointerY(stageY) - yOffset_;
  double top = bounds_.y, bottom = top - yOverlap_;
  // Past an end, the content goes halfway between that end and the wanted place. With top 0 and
  // bottom -170, a wanted 40 gives 20 and a wanted -210 gives -190.
  double y = wanted > top ? (wanted + top) / 2 : wanted < bottom ? (wanted + bottom) / 2 : wanted;
  content_->setY(y);
  refreshViewport();
  double t = now();
  // The older sample is replaced only when it is more than 50 ms old, so the speed reflects the
  // end of the drag. After a press at 0 ms and moves at 60, 70 and 80 ms, the older sample is the
  // one from 60, and a release at 90 measures over 30 ms.
  if (t - t2_ > 50) {
    y2_ = y1_;
    t2_ = t1_;
    y1_ = y;
    t1_ = t;
  }
  // The move shows at once, not at the next frame (the frame's own render then finds nothing
  // changed, so the window is given the frame here).
  auto* rt = platform::Runtime::current();
  if (rt && stage() == &rt->stage() && rt->renderer().renderIfNeeded(rt->stage()) && rt->window()) {
    const auto& f = rt->renderer().frame();
    rt->window()->present(f.pixels(), f.width(), f.height(), f.stride(), rt->renderer().changedRects());
  }
}

void TouchScroller::releaseDrag() {
  dragging_ = false;
  if (auto s = stage_.lock()) {
    s->removeEventListener(moveListener_);
    s->removeEventListener(releaseListener_);
  }
  stage_.reset();
  double elapsed = now() - t2_;
  double y = content_->y();
  // A movement of 30 pixels in 60 ms gives 500 with msPerUnit_ 1000 and 50 with 100. A release in
  // the same millisecond as the sample gives 0 instead of dividing by zero.
  lastSpeed_ = elapsed > 0 ? (y - y2_) / (elapsed / msPerUnit_) : 0;
  tween::ThrowParams p;
  p.velocity = lastSpeed_;
  p.resistance = 300;
  // The same two ends as in moveTo, so content released beyond one of them is brought back within
  // the range.
  p.max = bounds_.y;
  p.min = bounds_.y - yOverlap_;
  p.minDuration = 0.3;
  p.maxDuration = 0.5;
  p.overshootTolerance = 1;
  p.ease = tween::ease::quintOut;
  // Needed in bitmap mode, where the copy would otherwise stand still while the throw moves the
  // hidden content.
  p.onUpdate = [this] { refreshViewport(); };
  tween::TweenEngine::current().throwTween(content_, "y", std::move(p));
}

// ------------------------------------------------------------------ credits text box

ScrollText::ScrollText() : TouchScroller({0, 0, WIDTH, HEIGHT}, true, 1000), field_(platform::TextField::create()) {
  platform::TextFormat format;
  format.font = "verdana";
  format.size = 22;
  format.color = 0xDB9A00;
  field_->setDefaultTextFormat(format);
  field_->setPosition(MARGIN / 2, MARGIN / 2);
  field_->setWidth(WIDTH - MARGIN);
  field_->setMultiline(true);
  field_->setWordWrap(true);
  field_->setSelectable(false);
  // With word wrap on, the width stays fixed and the field grows in height with its text, which
  // gives the content its scrolling length.
  field_->setAutoSize(platform::TextFieldAutoSize::Left);
  // The backing is drawn once, while the field is still empty.
  auto backing = platform::Shape::create();
  backing->graphics().beginFill(0xFFFFFF, 0);
  backing->graphics().drawRect(0, 0, field_->width() + MARGIN, field_->textHeight() + MARGIN);
  backing->graphics().endFill();
  content_->addChild(backing);
  content_->addChild(field_);
  makeViewport();
}

void ScrollText::setText(const std::string& html) {
  field_->setHtmlText(html);
  // The copy still shows the old text, so a new one has to be taken; a plain refresh would only
  // move it.
  refreshViewport(true);
}

// ------------------------------------------------------------------ option strip

ScrollMenuOptions::ScrollMenuOptions(double x, double y, double width, double height)
    : TouchScroller({x, y, width, height}, false, 100), backing_(platform::Shape::create()) {
  // The content starts at the bounds' corner because moveTo takes bounds_.y as its top end.
  content_->setPosition(x, y);
  makeViewport();
}

void ScrollMenuOptions::setText(const std::vector<platform::DisplayObjectPtr>& options) {
  // A throw still running would carry the new options away from the top.
  tween::TweenEngine::current().killTweensOf(content_);
  content_->removeChildren();
  auto& g = backing_->graphics();
  g.clear();
  g.beginFill(0xFFFFFF, 0);
  g.drawRect(0, 0, bounds_.width, bounds_.height + BACKING_EXTRA);
  g.endFill();
  // removeChildren took the backing off too; adding it back first keeps it beneath the options.
  content_->addChild(backing_);
  double y = 0;
  for (const auto& option : options) {
    if (!option) continue;
    option->setPosition(0, y);
    content_->addChild(option);
    double h = option->height();
    // An option without a usable height takes no space, so one NaN cannot spoil the positions
    // after it. Heights of 30, NaN and 40 put the options at 0, 30 and 30.
    y += std::isfinite(h) && h > 0 ? h : 0;
  }
  content_->setPosition(bounds_.x, bounds_.y);
  refreshViewport(true);
}

}  // namespace vintrel::menu
