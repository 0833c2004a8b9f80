#pragma once
// The subtitle layer: the current dialogue line above the character who speaks it, in that
// character's colour, kept inside the design area.
//
// SubtitleText is the text over the interface file's "uiSubtitle" and "uiSubtitleShadow" fields,
// with its origin at the horizontal centre of the text's top edge. A line is laid out at the
// main field's width in the interface file plus 10 pixels; a line that fits on one line shrinks
// its fields to the text and stays centred. Only the main field is coloured.
//
// setDisplay(line): the line on show vanishes at once; the anchor is the centre of the design
// area, or, when the room on screen has a layer of the line's puppet id, the horizontal centre
// of that layer's bounds (in the display root's space) with the subtitle's bottom `overhead`
// pixels above its top, in the layer state's subtitle colour (else the line's own colour); a
// line with a position (`plot`) puts the subtitle's bottom centre there instead, keeping the
// colour; the result is clamped `padding` pixels inside the design area, the left and top edges
// winning; then the line fades in over showSeconds. clearDisplay() fades it out over hideSeconds.
#include <memory>

#include "platform/text_field.h"
#include "player/core/iui_layers.h"
#include "player/ui/ui_layer.h"
#include "player/ui/ui_text.h"

namespace vintrel::ui {

class SubtitleText : public UIText {
 public:
  SubtitleText(std::shared_ptr<platform::TextField> textField, std::shared_ptr<platform::TextField> shadowField);

  // Back to white, multi-line and wrapping at the base width plus 10, centred.
  void reset();
  // reset(), the text rendered, and a one-line text shrunk to itself.
  void formatTitle(const std::string& text);
  int baseWidth() const { return _baseWidth; }
  // The laid-out text's height in pixels.
  int textBoxHeight() const { return static_cast<int>(_main->height()); }

 private:
  void _centre();
  int _baseWidth = 0;
};

class Subtitle : public UILayer, public core::ISubtitle {
 public:
  Subtitle(std::shared_ptr<platform::TextField> textField, std::shared_ptr<platform::TextField> shadowField);

  void setDisplay(const model::Dialogue& dialogue) override;
  void clearDisplay() override;

  const std::shared_ptr<SubtitleText>& text() const { return _text; }
  int padding() const { return _padding; }
  int overhead() const { return _overhead; }

 private:
  std::shared_ptr<SubtitleText> _text;
  int _padding;
  int _overhead;
};

}  // namespace vintrel::ui
