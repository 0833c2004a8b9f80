#pragma once
// The curtain: a rectangle over the whole design area in one colour that fades the game in and
// out. Opaque and attached from its construction; drawn the first time it is on the stage and
// cached as a bitmap from then on. While its value is above 0 its rectangle catches every press
// aimed at what lies beneath it.
#include <cstdint>

#include "player/core/iui_layers.h"
#include "player/ui/ui_layer.h"

namespace vintrel::ui {

class Curtain : public UILayer, public core::ICurtain {
 public:
  Curtain();

  void tweenTo(double target, double seconds = -1) override { UILayer::tweenTo(target, seconds); }
  void stop() override { UILayer::stop(); }
  double alpha() const override { return alphaValue(); }
  std::uint32_t fillColor() const override { return _color; }
  // Stores the colour and draws again at once.
  void setFillColor(std::uint32_t color) override;

 protected:
  void _finit() override;

 private:
  void _draw();
  std::uint32_t _color;
};

}  // namespace vintrel::ui
