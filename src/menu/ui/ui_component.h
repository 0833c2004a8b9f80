#pragma once
// The base of the menu's drawn widgets, and the filled rectangle the scroll bar's thumb is.
//
// A UIComponent has a logical size (100 by 100 when made; whole pixels, truncated) that it draws
// to, never its drawn bounds, and a style record held by reference. Setting the size or the style
// draws again (_redraw). Life-cycle hooks: _finit on the first addition to the stage, then _init
// on every addition, _uninit on every removal; destroy() ends them and drops the style, and a
// destroyed component is not drawn again. update() sends the plain change event (not bubbling).
#include <cstdint>
#include <string>

#include "menu/ui/ui_style.h"
#include "platform/display.h"

namespace vintrel::menu {

// A listener on another dispatcher (the stage, a timer) that is skipped once `owner` is gone, so
// the handler may capture the owner.
platform::ListenerId listenWhileAlive(platform::EventDispatcher& owner, platform::EventDispatcher& target,
                                      const std::string& type, platform::EventListener fn, bool useCapture = false);

class UIComponent : public platform::Sprite {
 public:
  static constexpr const char* CHANGE = "change";

  UIComponent();
  ~UIComponent() override;

  virtual void destroy();
  bool destroyed() const { return destroyed_; }

  double width() const override { return width_; }
  double height() const override { return height_; }
  // Stored truncated to a whole pixel, then drawn; a value that is not a number is ignored.
  void setWidth(double w) override;
  void setHeight(double h) override;

  const UIStylePtr& style() const { return style_; }
  virtual void setStyle(UIStylePtr style);

  // Sends the change event from the widget.
  virtual void update();

 protected:
  virtual void _finit() {}
  virtual void _init() {}
  virtual void _uninit() {}
  virtual void _redraw() {}
  // _redraw unless destroyed.
  void draw();

  platform::ListenerId listenOn(platform::EventDispatcher& target, const std::string& type, platform::EventListener fn,
                                bool useCapture = false) {
    return listenWhileAlive(*this, target, type, std::move(fn), useCapture);
  }

  void onAddedToStage() override;
  void onRemovedFromStage() override;

  double width_ = 100, height_ = 100;
  UIStylePtr style_;

 private:
  bool firstAdded_ = false;
  bool destroyed_ = false;
};

// A filled rectangle: colour and alpha over (0, 0, width, height).
class UIRect : public platform::Sprite {
 public:
  // Draws at once only when width x height > 0.
  explicit UIRect(std::uint32_t color = 0x000000, double alpha = 1, double width = 0, double height = 0);

  std::uint32_t color() const { return color_; }
  void setColor(std::uint32_t c);
  // The fill's alpha (the object's own alpha stays 1). A value that is not a number is ignored,
  // and the rectangle draws all the same; so for the sizes.
  double fillAlpha() const { return fillAlpha_; }
  void setFillAlpha(double a);
  double width() const override { return width_; }
  double height() const override { return height_; }
  void setWidth(double w) override;
  void setHeight(double h) override;
  // Stores both sizes and draws.
  void redraw(double width, double height);
  // redraw with the stored size.
  void refresh() { redraw(width_, height_); }

 protected:
  virtual void _redraw();

 private:
  std::uint32_t color_;
  double fillAlpha_;
  double width_ = 0, height_ = 0;
};

}  // namespace vintrel::menu
