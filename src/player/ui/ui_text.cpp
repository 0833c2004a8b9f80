/*
 * Keeps two text fields in step under one widget: the constructor empties and stacks them, the
 * setters write to both, and destroy() strips them and takes them off.
 */
#include "player/ui/ui_text.h"

#include "player/logic/logic_parser.h"

namespace vintrel::ui {

UIText::UIText(std::shared_ptr<platform::TextField> textField, std::shared_ptr<platform::TextField> shadowField)
    : _main(textField ? std::move(textField) : platform::TextField::create()), _shadow(std::move(shadowField)) {
  setMouseEnabled(false);
  setMouseChildren(false);
  _main->setText("");
  _main->setMouseEnabled(false);
  // Copied before the field's own filters are cleared; the other order would lose them.
  setFilters(_main->filters());
  _main->setFilters({});
  if (_shadow) {
    _shadow->setText("");
    _shadow->setMouseEnabled(false);
    addChild(_shadow);
  }
  addChild(_main);
}

void UIText::setText(const std::string& value) {
  _main->setText(value);
  if (_shadow) _shadow->setText(value);
}

void UIText::setHtmlText(const std::string& value) {
  _main->setHtmlText(value);
  if (_shadow) _shadow->setHtmlText(value);
}

void UIText::render(const std::string& text) { setHtmlText(logic::LogicParser::parseFields(text)); }

void UIText::destroy() {
  core::VPSprite::destroy();
  for (auto* field : {&_main, &_shadow}) {
    if (!*field) continue;
    (*field)->setDefaultTextFormat(platform::TextFormat{});
    (*field)->setFilters({});
    (*field)->setText("");
  }
  // _main is kept because the setters and getters use it without a null check, while the shadow is
  // tested first.
  _shadow.reset();
  removeChildren();
}

}  // namespace vintrel::ui
