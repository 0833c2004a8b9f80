#pragma once
// Flick scrollers: a tall column of content that follows the finger while it is down, stretches
// like a rubber band past either end (half as far as the finger), and on release is thrown on
// with the finger's speed, gliding to rest inside the allowed range.
//
// ScrollViewport shows the content clipped to the scroller's bounds: live (the content itself,
// whose children stay interactive) or as a bitmap copy of it, taken again only on a full refresh.
// ScrollText is the credits text box (bitmap copy); ScrollMenuOptions the dialogue-option strip
// (live). Neither tells a tap from a drag: the options keep their own presses and releases.
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/movie_clip.h"
#include "platform/text_field.h"

namespace vintrel::menu {

class ScrollViewport final : public platform::Sprite {
 public:
  // At the bounds' position and size, over the content (which is in the scroller's space).
  ScrollViewport(std::shared_ptr<platform::Sprite> content, platform::Rect bounds, bool bitmapMode);

  bool bitmapMode() const { return bitmapMode_; }
  // Shows the content where it is now; full takes a fresh bitmap copy (bitmap mode).
  void refresh(bool full = false);
  // The copy (bitmap mode), null in live mode.
  const std::shared_ptr<platform::Bitmap>& copy() const { return copy_; }
  int copiesTaken() const { return copies_; }

 private:
  std::shared_ptr<platform::Sprite> content_;
  platform::Rect bounds_;
  bool bitmapMode_;
  std::shared_ptr<platform::Bitmap> copy_;
  int copies_ = 0;
};

// A one-frame clip, so that a menu file symbol can be bound to a scroller.
class TouchScroller : public platform::MovieClip {
 public:
  ~TouchScroller() override;

  const platform::Rect& bounds() const { return bounds_; }
  const std::shared_ptr<platform::Sprite>& content() const { return content_; }
  const std::shared_ptr<ScrollViewport>& viewport() const { return viewport_; }
  bool dragging() const { return dragging_; }
  // The start speed of the last throw, in pixels per second.
  double lastThrowSpeed() const { return lastSpeed_; }
  double yOverlap() const { return yOverlap_; }

 protected:
  // msPerUnit: the release speed's time unit (1000 for per second, 100 for per tenth).
  TouchScroller(platform::Rect bounds, bool bitmapMode, double msPerUnit);
  // Builds the viewport over the content; call once the content is filled.
  void makeViewport();
  // The viewport must have been made.
  void refreshViewport(bool full = false);

  platform::Rect bounds_;
  std::shared_ptr<platform::Sprite> content_;
  std::shared_ptr<ScrollViewport> viewport_;

 private:
  void press(double stageY);
  void moveTo(double stageY);
  void releaseDrag();
  double pointerY(double stageY) const;
  double now() const;

  bool bitmapMode_;
  double msPerUnit_;
  bool dragging_ = false;
  double y1_ = 0, t1_ = 0, y2_ = 0, t2_ = 0;
  double yOffset_ = 0, yOverlap_ = 0;
  double lastSpeed_ = 0;
  platform::ListenerId moveListener_ = 0, releaseListener_ = 0;
  std::weak_ptr<platform::EventDispatcher> stage_;
};

// The credits text box: 300 by 330, the text 280 wide at (10, 10) in "verdana" 22, 0xDB9A00.
class ScrollText final : public TouchScroller {
 public:
  static constexpr double WIDTH = 300, HEIGHT = 330, MARGIN = 20;
  ScrollText();
  // The credits' simple HTML; the scroll position stays.
  void setText(const std::string& html);
  const std::shared_ptr<platform::TextField>& field() const { return field_; }

 private:
  std::shared_ptr<platform::TextField> field_;
};

// The dialogue-option strip: the options of a tier stacked from the top over a transparent
// backing 20 pixels taller than the bounds.
class ScrollMenuOptions final : public TouchScroller {
 public:
  static constexpr double BACKING_EXTRA = 20;
  ScrollMenuOptions(double x, double y, double width, double height);
  // Detaches the old options (without destroying them), stacks the new ones from the top, draws
  // the backing and puts the strip back at its top.
  void setText(const std::vector<platform::DisplayObjectPtr>& options);

 private:
  std::shared_ptr<platform::Shape> backing_;
};

}  // namespace vintrel::menu
