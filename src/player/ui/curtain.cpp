/*
 * Fills one opaque rectangle, clearing the old drawing first so that a new colour replaces it;
 * fading is left to the layer's alpha.
 */
#include "player/ui/curtain.h"

#include "player/core/igame_display.h"
#include "player/system/system_params.h"

namespace vintrel::ui {

Curtain::Curtain() : _color(system::SystemParams::curtainColor & 0xFFFFFF) {
  _display->setMouseChildren(true);
  _tweenType = UITweenType::ALPHA;
  show(false);
}

void Curtain::_finit() {
  _draw();
  _display->setCacheAsBitmap(true);
}

void Curtain::setFillColor(std::uint32_t color) {
  // Keeps the low 24 bits: 0xFF102030 is stored as 0x102030.
  _color = color & 0xFFFFFF;
  _draw();
}

void Curtain::_draw() {
  core::IGameDisplay* root = gameDisplay();
  const double w = root ? root->displayWidth() : 1024, h = root ? root->displayHeight() : 768;
  auto& g = _display->graphics();
  g.clear();
  g.beginFill(_color, 1.0);
  g.drawRect(0, 0, w, h);
  g.endFill();
}

}  // namespace vintrel::ui
