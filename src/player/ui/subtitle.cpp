/*
 * Lays out one dialogue line and places it on screen. The text is formatted first because its
 * measured width and height feed the placement; an anchor is then picked from the screen centre,
 * the speaker's layer or the line's own position, and clamped. The text object's origin is its top
 * centre, so the layer's x is the middle of the line.
 */
#include "player/ui/subtitle.h"

#include <algorithm>
#include <cmath>

#include "player/core/igame_display.h"
#include "player/core/iroom_display.h"
#include "player/model/dialogue.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "player/system/system_params.h"

namespace vintrel::ui {

using system::SystemParams;

// ------------------------------------------------------------------ text

SubtitleText::SubtitleText(std::shared_ptr<platform::TextField> textField,
                           std::shared_ptr<platform::TextField> shadowField)
    : UIText(std::move(textField), std::move(shadowField)) {
  for (auto* field : {&_main, &_shadow}) {
    if (!*field) continue;
    (*field)->setY(0);
    (*field)->setSelectable(false);
    (*field)->setAutoSize(platform::TextFieldAutoSize::Center);
  }
  // Read once, before reset() widens the fields; reading it again later would add the 10 pixels
  // anew for each line.
  _baseWidth = static_cast<int>(std::lround(_main->boxWidth()));
  reset();
}

void SubtitleText::_centre() {
  // A width of 301 gives x = -151, since lround takes 150.5 away from zero. The shadow field lands
  // on the same spot as the main one.
  _main->setX(-std::lround(_main->width() / 2));
  if (_shadow) _shadow->setPosition(_main->x(), _main->y());
}

void SubtitleText::reset() {
  _main->setTextColor(0xFFFFFF);
  for (auto* field : {&_main, &_shadow}) {
    if (!*field) continue;
    (*field)->setMultiline(true);
    (*field)->setWordWrap(true);
    (*field)->setWidth(_baseWidth + 10);
  }
  _centre();
}

void SubtitleText::formatTitle(const std::string& text) {
  // The line before may have left wrapping off and the fields narrow; the line count below means
  // something only at the full wrapping width.
  reset();
  render(text);
  if (_main->numLines() == 1) {
    for (auto* field : {&_main, &_shadow}) {
      if (!*field) continue;
      (*field)->setMultiline(false);
      (*field)->setWordWrap(false);
    }
    _centre();
  }
}

// ------------------------------------------------------------------ layer

Subtitle::Subtitle(std::shared_ptr<platform::TextField> textField, std::shared_ptr<platform::TextField> shadowField)
    : UILayer(std::make_shared<SubtitleText>(std::move(textField), std::move(shadowField))),
      _text(std::static_pointer_cast<SubtitleText>(_display)),
      _padding(SystemParams::subtitlePadding),
      _overhead(SystemParams::subtitleOverhead) {
  setMouseChildren(false);
  _showSeconds = SystemParams::subtitleShowSeconds;
  _hideSeconds = SystemParams::subtitleHideSeconds;
  hide(false);
}

void Subtitle::setDisplay(const model::Dialogue& dialogue) {
  if (!_text) return;
  // Sets the fade value back to 0, so the old line is not seen jumping to the new place and the
  // new one fades in from nothing.
  if (visibility()) hide(false);
  core::IGameDisplay* root = gameDisplay();
  const int width = root ? root->displayWidth() : 1024;
  const int height = root ? root->displayHeight() : 768;
  int x0 = width / 2, y0 = height / 2;
  _text->formatTitle(dialogue.subtitle());
  const int halfW = _text->textWidth() / 2;
  const int textH = _text->textBoxHeight();

  core::IRoomLayerDisplay* speaker = dialogue.puppet().empty() ? nullptr : getRoomLayer(dialogue.puppet());
  std::shared_ptr<model::RoomLayer> layerModel = speaker ? speaker->model() : nullptr;
  if (speaker && root) {
    const platform::Rect r = speaker->getRect(root);
    x0 = static_cast<int>(r.x + r.width / 2);
    // With the speaker's top at 300, an overhead of 20 and a text 40 high, y0 is 240 and the text
    // ends at 280.
    y0 = static_cast<int>(r.y - _overhead - textH);
    const auto& state = layerModel ? layerModel->layerState() : nullptr;
    _text->setTextColor(state ? state->subtitleColor() : dialogue.color());
  } else {
    _text->setTextColor(dialogue.color());
  }
  if (const auto& at = dialogue.position()) {
    x0 = static_cast<int>(at->x);
    y0 = static_cast<int>(at->y - textH);
  }
  // In a width of 1024, with a half width of 200 and padding 10, x stays within 210 to 814, so an
  // anchor at 50 moves to 210.
  setPosition(platform::Point{static_cast<double>(std::max(halfW + _padding, std::min(x0, width - halfW - _padding))),
                              static_cast<double>(std::max(_padding, std::min(y0, height - textH - _padding)))});
  show();
}

void Subtitle::clearDisplay() { hide(); }

}  // namespace vintrel::ui
