/*
 * Scrolls one content object by keeping a bar's thumb and the content's position in step. Layout
 * runs from content to bar: the pane's _redraw passes the frame and content sizes to configure,
 * which sizes and places the thumb and decides whether the bar shows. User input runs the other
 * way: a press or drag moves the thumb, the bar reports a change, and the pane's update turns
 * scroll() into a content position. The bar and its arrows share one style record. Presses last
 * until a MOUSE_UP on the stage, so their listeners must be taken off the stage when the press or
 * the bar ends.
 */
#include "menu/ui/scroll_pane.h"

#include <algorithm>
#include <cmath>

#include "platform/frame_loop.h"
#include "platform/input_events.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/text_field.h"

namespace vintrel::menu {

using platform::MouseEvent;

// ------------------------------------------------------------------ arrow

ScrollArrow::ScrollArrow(UIStylePtr style) : triangle_(platform::Shape::create()) {
  // The triangle takes no pointer events of its own, so hovering over it still counts as hovering
  // over the arrow box.
  setMouseChildren(false);
  on(MouseEvent::ROLL_OVER, [this](platform::Event&) {
    hovered_ = true;
    draw();
  });
  on(MouseEvent::ROLL_OUT, [this](platform::Event&) {
    hovered_ = false;
    draw();
  });
  addChild(triangle_);
  setStyle(std::move(style));
}

void ScrollArrow::destroy() {
  UIComponent::destroy();
  removeEventListeners(MouseEvent::ROLL_OVER);
  removeEventListeners(MouseEvent::ROLL_OUT);
  removeChild(triangle_.get());
}

void ScrollArrow::_redraw() {
  const UIStyle& s = *style_;
  double w = s.scrollWidth - 2 * s.scrollBorderSize;
  auto& g = graphics();
  g.clear();
  g.beginFill(hovered_ ? s.arrowBgColorOn : s.arrowBgColorOff);
  g.drawRect(0, 0, w, s.arrowHeight);
  g.endFill();
  // The padding sets the triangle's size. With a box 18 wide and 16 high, side padding 4 and top
  // and bottom padding 5 each, p is 6, r is trunc(9 - 4) = 5 and the tip lies at (9, 4.5).
  double p = s.arrowHeight - (s.arrowPadTop + s.arrowPadBottom);
  double r = std::trunc(w / 2 - s.arrowPadX);
  double top = s.arrowPadTop - 0.5;
  auto& t = triangle_->graphics();
  t.clear();
  t.beginFill(hovered_ ? s.arrowPointerColorOn : s.arrowPointerColorOff);
  t.moveTo(w / 2, top);
  t.lineTo(w / 2 + r, top + p);
  t.lineTo(w / 2 - r, top + p);
  t.lineTo(w / 2, top);
  t.endFill();
}

// ------------------------------------------------------------------ bar

ScrollBar::ScrollBar(UIStylePtr style)
    : track_(platform::Sprite::create()),
      thumb_(std::make_shared<UIRect>(style->scrollBarColor)),
      up_(std::make_shared<ScrollArrow>(style)),
      down_(std::make_shared<ScrollArrow>(style)) {
  if (auto* rt = platform::Runtime::current()) {
    timer_ = platform::Timer::create(rt->loop().timers(), REPEAT_MS, 0);
    timer_->on(platform::TimerEvent::TIMER, [this](platform::Event&) { step(); });
  }
  track_->on(MouseEvent::MOUSE_DOWN, [this](platform::Event&) { pressTrack(); });
  thumb_->setMouseEnabled(style->scrollDragEnabled);
  listenToThumb();
  up_->on(MouseEvent::MOUSE_DOWN, [this](platform::Event&) { pressArrow(-1); });
  down_->on(MouseEvent::MOUSE_DOWN, [this](platform::Event&) { pressArrow(1); });
  addChild(track_);
  addChild(thumb_);
  addChild(up_);
  addChild(down_);
  // Comes last because setStyle passes the style to both arrows and takes over the pointer.
  setStyle(std::move(style));
}

ScrollBar::~ScrollBar() {
  // The release listener sits on the stage, which can outlive the bar, and its handler uses this
  // bar.
  if (auto s = releaseStage_.lock()) s->removeEventListener(releaseListener_);
}

void ScrollBar::listenToThumb() {
  thumbPress_ = thumb_->on(MouseEvent::MOUSE_DOWN, [this](platform::Event&) { pressThumb(); });
}

void ScrollBar::destroy() {
  UIComponent::destroy();
  removeChildren();
  if (timer_) timer_->stop();
  if (following_) removeEventListener(frameListener_);
  following_ = false;
  if (auto s = releaseStage_.lock()) s->removeEventListener(releaseListener_);
  releaseStage_.reset();
  timer_.reset();
  track_->removeAllEventListeners();
  thumb_->removeEventListener(thumbPress_);
  up_->removeAllEventListeners();
  down_->removeAllEventListeners();
  up_->destroy();
  down_->destroy();
}

void ScrollBar::setWidth(double w) {
  // Infinite values and NaN have no valid conversion to int, so they leave the width as it was.
  if (!std::isfinite(w)) return;
  if (style_) style_->scrollWidth = static_cast<int>(std::trunc(w));
  width_ = std::trunc(w);
  draw();
}

void ScrollBar::setStyle(UIStylePtr style) {
  up_->setStyle(style);
  down_->setStyle(style);
  UIComponent::setStyle(std::move(style));
}

void ScrollBar::setScrollButton(std::shared_ptr<UIRect> thumb) {
  if (!thumb || destroyed()) return;
  thumb->setPosition(thumb_->x(), thumb_->y());
  thumb->redraw(thumb_->width(), thumb_->height());
  // Removed by its id, so listeners that others put on the old thumb stay.
  thumb_->removeEventListener(thumbPress_);
  removeChild(thumb_.get());
  thumb_ = std::move(thumb);
  listenToThumb();
  addChild(thumb_);
}

double ScrollBar::scroll() const {
  if (rangeHeight_ <= 0) return 0;
  return (thumb_->y() - rangeTop_) / rangeHeight_;
}

void ScrollBar::setScroll(double value) {
  // NaN needs its own test because it compares false with everything and would pass the range
  // check.
  if (std::isnan(value) || value > 1) {
    setVisible(false);
    return;
  }
  value = std::max(value, 0.0);
  // Rounds to a whole pixel, so scroll() may return a slightly different value. With rangeTop_ 12
  // and rangeHeight_ 88, 0.5 puts the thumb at 56, and 0.3 puts it at 38, which reads back as 26 /
  // 88, about 0.295.
  thumb_->setY(rangeTop_ + std::floor(rangeHeight_ * value + 0.5));
  setVisible(style_ && style_->scrollEnabled);
}

// Turns the content's offset into a thumb size and position. For a frame of 100, content of 400
// and contentY of -150, the ratio is 0.25 and the value 150 / 300 = 0.5. The ratio is stored and
// drawn first because setScroll places the thumb within the range that _redraw derives from it.
void ScrollBar::configure(double frameHeight, double contentHeight, double contentY) {
  if (!(contentHeight > frameHeight)) {
    setVisible(false);
    return;
  }
  ratio_ = frameHeight / contentHeight;
  draw();
  double value = std::abs(contentY) / (contentHeight - frameHeight);
  // A value above 1 is kept from setScroll, which would hide the bar; the thumb then stays where
  // it was.
  if (!(value > 1)) setScroll(value);
  setVisible(style_ && style_->scrollEnabled);
}

void ScrollBar::_redraw() {
  const UIStyle& s = *style_;
  double W = s.scrollWidth, b = s.scrollBorderSize, a = s.arrowHeight, H = height_;
  auto& g = graphics();
  g.clear();
  g.beginFill(s.scrollBorderColor);
  g.drawRect(0, 0, W, H);
  g.endFill();
  double w = W - 2 * b;
  // A bar too low for its arrows has no room for a track.
  double k = std::max(0.0, H - (4 * b + 2 * a));
  track_->setPosition(b, a + 2 * b);
  auto& t = track_->graphics();
  t.clear();
  if (k > 0 && w > 0) {
    t.beginFill(s.scrollWellColor);
    t.drawRect(0, 0, w, k);
    t.endFill();
  }
  double thumbHeight = std::trunc(k * ratio_);
  thumb_->setX(b);
  thumb_->redraw(w, thumbHeight);
  rangeTop_ = a + 2 * b;
  rangeHeight_ = k - thumbHeight;
  up_->setPosition(b, b);
  // The down arrow is the up arrow's drawing flipped by a scaleY of -1, so it extends upwards from
  // its y, which is therefore the bottom edge inside the border.
  down_->setPosition(b, H - b);
  down_->setScaleY(-1);
  up_->setStyle(style_);
  down_->setStyle(style_);
}

void ScrollBar::placeThumb(double y) {
  y = std::trunc(y);
  // The inner max keeps the upper limit from falling below rangeTop_ when the range is negative.
  y = std::max(rangeTop_, std::min(y, rangeTop_ + std::max(0.0, rangeHeight_)));
  thumb_->setY(y);
}

void ScrollBar::pressTrack() {
  placeThumb(pointerY() - thumb_->height() / 2);
  update();
}

void ScrollBar::pressArrow(int direction) {
  listenForRelease();
  if (timer_) {
    // Starts the interval afresh, so the first repeat comes a full REPEAT_MS after this press.
    timer_->reset();
    timer_->start();
  }
  direction_ = direction;
  step();
}

void ScrollBar::step() {
  placeThumb(thumb_->y() + direction_ * (style_ ? style_->scrollIncrement : 0));
  update();
}

void ScrollBar::pressThumb() {
  listenForRelease();
  // Keeps the grabbed point under the pointer: a press at 70 on a thumb at 56 stores 14, and
  // moving the pointer to 90 puts the thumb at 76.
  grabOffset_ = pointerY() - thumb_->y();
  // A second press during a drag only renews the offset; another frame listener would overwrite
  // the stored id and the first could no longer be removed.
  if (!following_) {
    following_ = true;
    frameListener_ = on(platform::StageEvent::ENTER_FRAME, [this](platform::Event&) {
      double y = pointerY() - grabOffset_;
      thumb_->setY(std::max(rangeTop_, std::min(y, rangeTop_ + std::max(0.0, rangeHeight_))));
      update();
    });
  }
  update();
}

void ScrollBar::listenForRelease() {
  // While a release listener is already on a living stage it serves later presses too, so at most
  // one is held.
  if (!stage() || releaseStage_.lock()) return;
  releaseListener_ = listenOn(*stage(), MouseEvent::MOUSE_UP, [this](platform::Event&) { endPress(); });
  releaseStage_ = stage()->weak_from_this();
}

void ScrollBar::endPress() {
  if (auto s = releaseStage_.lock()) s->removeEventListener(releaseListener_);
  releaseStage_.reset();
  if (timer_) timer_->stop();
  if (following_) {
    following_ = false;
    removeEventListener(frameListener_);
    update();
  }
}

// ------------------------------------------------------------------ pane

ScrollPane::ScrollPane(UIStylePtr style) : clip_(platform::Sprite::create()) {
  if (!style) style = std::make_shared<UIStyle>();
  bar_ = std::make_shared<ScrollBar>(style);
  barListener_ = bar_->on(CHANGE, [this](platform::Event&) { update(); });
  addChild(clip_);
  addChild(bar_);
  setStyle(std::move(style));
}

ScrollPane::~ScrollPane() = default;

// Leaves the members null, which is why _redraw, update and setStyle test them before use.
void ScrollPane::destroy() {
  UIComponent::destroy();
  removeChildren();
  if (bar_) {
    bar_->removeEventListener(barListener_);
    bar_->destroy();
  }
  if (content_ && clip_) clip_->removeChild(content_.get());
  content_.reset();
  bar_.reset();
  clip_.reset();
}

void ScrollPane::setStyle(UIStylePtr style) {
  if (bar_) bar_->setStyle(style);
  UIComponent::setStyle(std::move(style));
}

void ScrollPane::setContent(platform::DisplayObjectPtr content) {
  // The parameter holds its own reference, so passing the current content again survives the
  // clear.
  clear();
  if (!content || destroyed()) return;
  content_ = std::move(content);
  content_->setPosition(0, 0);
  clip_->addChild(content_);
  draw();
}

void ScrollPane::clear() {
  if (!content_) return;
  // The content may have been given another parent meanwhile; it is then released but left where
  // it is.
  if (content_->parent() == clip_.get()) clip_->removeChild(content_.get());
  content_.reset();
  draw();
}

void ScrollPane::reset() {
  if (!content_) return;
  content_->setY(0);
  draw();
}

double ScrollPane::frameWidth() const { return frameWidth_; }

void ScrollPane::setFrameWidth(double w) { setWidth(w + (style_ ? style_->scrollWidth : 0)); }

double ScrollPane::contentWidth() const { return content_ ? content_->width() : 0; }
double ScrollPane::contentHeight() const { return content_ ? content_->height() : 0; }

void ScrollPane::_redraw() {
  if (!bar_ || !clip_) return;
  bar_->setX(width_ - style_->scrollWidth);
  bar_->setHeight(height_);
  if (auto field = std::dynamic_pointer_cast<platform::TextField>(content_)) {
    int n = field->numLines(), m = field->maxScrollV();
    bar_->configure(n - m, n, field->scrollV() - 1);
  } else if (content_) {
    bar_->configure(height_, content_->height(), content_->y());
  } else {
    bar_->configure(height_, 0, 0);
  }
  // The bar must be configured before this, since that decides its visibility. A hidden bar gives
  // its strip back to the content.
  frameWidth_ = bar_->visible() ? bar_->x() : width_;
  clip_->setScrollRect(platform::Rect{0, 0, frameWidth_, height_});
}

void ScrollPane::update() {
  if (!content_ || !bar_) return;
  double c = bar_->scroll();
  if (auto field = std::dynamic_pointer_cast<platform::TextField>(content_)) {
    field->setScrollV(static_cast<int>(std::floor(field->maxScrollV() * c + 0.5)));
  } else {
    // The reverse of configure: with a height of 100, content of 400 and a scroll of 0.5, y
    // becomes -300 * 0.5 = -150.
    content_->setY(std::floor((height_ - content_->height()) * c + 0.5));
  }
}

}  // namespace vintrel::menu
