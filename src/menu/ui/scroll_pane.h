#pragma once
// A pane that shows one content object (any display object, or a text field) through a
// rectangular frame and scrolls it vertically with a bar along its right edge.
//
// The bar has a track, a thumb (a UIRect) and two arrow boxes. It is shown only when the content
// is taller than the frame and the style's scrollEnabled is on. The user moves the thumb by a
// press on the track (the thumb centres on the pointer), on an arrow (a step at once, then one
// every 150 ms until the release anywhere) or by dragging the thumb (when scrollDragEnabled was on
// when the bar was made); each move ends with the bar's change event, on which the pane moves the
// content: a text field by lines, anything else by pixels.
#include <memory>

#include "menu/ui/ui_component.h"
#include "platform/timer.h"

namespace vintrel::menu {

class ScrollArrow final : public UIComponent {
 public:
  explicit ScrollArrow(UIStylePtr style);
  void destroy() override;
  bool hovered() const { return hovered_; }

 protected:
  void _redraw() override;

 private:
  bool hovered_ = false;
  std::shared_ptr<platform::Shape> triangle_;
};

class ScrollBar final : public UIComponent {
 public:
  static constexpr double REPEAT_MS = 150;

  explicit ScrollBar(UIStylePtr style);
  ~ScrollBar() override;
  void destroy() override;

  // The style's scrollWidth; setting it writes the shared style record.
  double width() const override { return style_ ? style_->scrollWidth : width_; }
  void setWidth(double w) override;
  void setStyle(UIStylePtr style) override;

  const std::shared_ptr<UIRect>& scrollButton() const { return thumb_; }
  // The rectangle takes the thumb's place, size and presses; null is ignored.
  void setScrollButton(std::shared_ptr<UIRect> thumb);

  // 0 with the thumb at the top of its range, 1 at the bottom; 0 when the range is empty.
  double scroll() const;
  // A value not above 1 places the thumb (negative values count as 0) and shows the bar when the
  // style allows it; a value above 1, or not a number, hides the bar and leaves the thumb.
  void setScroll(double value);
  void configure(double frameHeight, double contentHeight, double contentY = 0);

  double contentRatio() const { return ratio_; }
  const std::shared_ptr<platform::Sprite>& track() const { return track_; }
  const std::shared_ptr<ScrollArrow>& upArrow() const { return up_; }
  const std::shared_ptr<ScrollArrow>& downArrow() const { return down_; }
  double rangeTop() const { return rangeTop_; }
  double rangeHeight() const { return rangeHeight_; }

 protected:
  void _redraw() override;

 private:
  void listenToThumb();
  void pressTrack();
  void pressArrow(int direction);
  void pressThumb();
  void step();
  void placeThumb(double y);  // truncated and clamped to the range
  void listenForRelease();
  void endPress();
  double pointerY() const { return mouseY(); }

  std::shared_ptr<platform::Sprite> track_;
  std::shared_ptr<UIRect> thumb_;
  std::shared_ptr<ScrollArrow> up_, down_;
  std::shared_ptr<platform::Timer> timer_;
  double ratio_ = 1;
  double rangeTop_ = 0, rangeHeight_ = 0;
  int direction_ = 1;
  bool following_ = false;
  double grabOffset_ = 0;
  platform::ListenerId thumbPress_ = 0, frameListener_ = 0, releaseListener_ = 0;
  std::weak_ptr<platform::EventDispatcher> releaseStage_;
};

class ScrollPane : public UIComponent {
 public:
  // Without a style a new default one is made.
  explicit ScrollPane(UIStylePtr style = nullptr);
  ~ScrollPane() override;
  void destroy() override;
  void setStyle(UIStylePtr style) override;

  const platform::DisplayObjectPtr& content() const { return content_; }
  // Clears, then shows the object at (0, 0), clipped to the frame, beneath the bar.
  void setContent(platform::DisplayObjectPtr content);
  void clear();
  // The content back to y 0.
  void reset();

  // The visible frame's width; setting it sizes the pane to the value plus the bar's width.
  double frameWidth() const;
  void setFrameWidth(double w);
  double contentWidth() const;
  double contentHeight() const;
  const std::shared_ptr<ScrollBar>& scrollBar() const { return bar_; }

  // Moves the content to the bar's position; sends nothing.
  void update() override;

 protected:
  void _redraw() override;

 private:
  // The visible frame: a holder at (0, 0) whose scroll rectangle clips the content (cheaper to
  // draw than a mask, and it takes no presses of its own).
  std::shared_ptr<platform::Sprite> clip_;
  platform::DisplayObjectPtr content_;
  std::shared_ptr<ScrollBar> bar_;
  platform::ListenerId barListener_ = 0;
  double frameWidth_ = 0;
};

}  // namespace vintrel::menu
