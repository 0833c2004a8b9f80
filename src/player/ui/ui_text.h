#pragma once
// A text widget over a main text field and an optional shadow field beneath it. Neither the
// widget nor its fields take pointer input; the main field's filters move to the widget, so they
// apply to both fields. `text` and `htmlText` go to both fields, `textColor` to the main one only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/text_field.h"
#include "player/core/vp_sprite.h"

namespace vintrel::ui {

class UIText : public core::VPSprite {
 public:
  // No main field: a new empty one. Both fields' texts are emptied.
  explicit UIText(std::shared_ptr<platform::TextField> textField = nullptr,
                  std::shared_ptr<platform::TextField> shadowField = nullptr);

  std::string text() const { return _main->text(); }
  void setText(const std::string& value);
  std::string htmlText() const { return _main->htmlText(); }
  void setHtmlText(const std::string& value);
  std::uint32_t textColor() const { return _main->textColor(); }
  void setTextColor(std::uint32_t rgb) { _main->setTextColor(rgb); }
  int textWidth() const { return static_cast<int>(_main->textWidth()); }
  int textHeight() const { return static_cast<int>(_main->textHeight()); }
  const std::shared_ptr<platform::TextField>& textField() const { return _main; }
  const std::shared_ptr<platform::TextField>& textFieldShadow() const { return _shadow; }
  bool textEnabled() const { return _textEnabled; }
  void setTextEnabled(bool v) { _textEnabled = v; }

  // The HTML text of both fields becomes the text with its "%*...*%" fields evaluated.
  void render(const std::string& text);

  void destroy() override;

 protected:
  std::shared_ptr<platform::TextField> _main;
  std::shared_ptr<platform::TextField> _shadow;
  bool _textEnabled = true;
};

}  // namespace vintrel::ui
