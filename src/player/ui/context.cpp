/*
 * Composes the line of text that names what the pointer is on and what would be done with it, from
 * a noun, a verb and the item held by the cursor. setSummary does the composing and remembers noun
 * and verb, so refresh can run it again when something else changes. execute shows the highlight
 * colour for a set time and freezes the text meanwhile; summaries arriving then are stored and
 * appear when the highlight ends.
 */
#include "player/ui/context.h"

#include "player/core/iui_layers.h"
#include "player/model/game_model.h"
#include "player/system/system_params.h"
#include "utils/convert.h"

namespace vintrel::ui {

using system::SystemParams;

namespace {

// The search goes on behind the inserted text, so a replacement that contains the placeholder
// cannot loop forever.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

Context::Context(std::shared_ptr<platform::TextField> field)
    : UIText(std::move(field)),
      _normalColor(SystemParams::contextOffColor),
      _highlightColor(SystemParams::contextOnColor),
      _highlightTimer(SystemParams::contextOnSeconds * 1000) {}

Context::~Context() = default;

void Context::setFormat(const std::string& format) {
  // Any unknown format falls back to NONE.
  _format = format == ContextFormat::UPPER_CASE || format == ContextFormat::LOWER_CASE ? format : ContextFormat::NONE;
}

void Context::setNormalColor(std::uint32_t color) {
  _normalColor = color;
  _applyColor();
}

void Context::setHighlightColor(std::uint32_t color) {
  _highlightColor = color;
  _applyColor();
}

void Context::_applyColor() { setTextColor(_highlighted ? _highlightColor : _normalColor); }

void Context::setStaticVerb(const std::string& verb) {
  _staticVerb = verb;
  refresh();
}

void Context::setSummary(const std::string& noun, const std::string& verbGiven, const std::string& itemDialect) {
  std::string verb = verbGiven;
  core::ICursor* cursor = uiCursor();
  const bool holding = cursor && cursor->hasItemTooltip();
  // A verb picked on the bar outranks the given one, but not while an item is held.
  if (!holding && !_staticVerb.empty()) verb = _staticVerb;
  if (!_highlighted) {
    model::GameModel* game = model::GameModel::getInstance();
    std::string text;
    if (!holding) {
      // A noun alone is shown as it is, and a static verb alone likewise. Only both together fill
      // the game's verb pattern, and neither gives an empty line.
      if (!noun.empty() && verb.empty()) text = noun;
      else if (noun.empty() && !_staticVerb.empty()) text = _staticVerb;
      else if (!noun.empty() && !verb.empty()) {
        text = game ? game->verbDialect() : std::string();
        replaceAll(text, NOUN, noun);
        replaceAll(text, VERB, verb);
      }
    } else if (!noun.empty() || SystemParams::inventoryTouchEnabled) {
      // A dialect passed by the caller goes before the game's own; with neither, the text is
      // empty.
      text = !itemDialect.empty() ? itemDialect : game ? game->itemDialect() : std::string();
      replaceAll(text, NOUN, noun);
      replaceAll(text, ITEM, cursor->itemTitle());
    } else {
      text = cursor->itemTitle();
    }
    if (_format == ContextFormat::UPPER_CASE) text = utils::toUpperCase(text);
    else if (_format == ContextFormat::LOWER_CASE) text = utils::toLowerCase(text);
    setHtmlText(text);
  }
  // Stored even during a highlight, so the refresh at its end shows the latest noun and verb.
  _noun = noun;
  _verb = verb;
}

void Context::refresh() { setSummary(_noun, _verb); }

void Context::execute() {
  // A second call during the highlight neither restarts nor extends it.
  if (_highlightTimer.running()) return;
  _highlighted = true;
  _applyColor();
  std::weak_ptr<platform::EventDispatcher> self = weak_from_this();
  // If the timer cannot start, the highlight ends at once instead of staying on. The weak
  // reference keeps a late callback from touching a destroyed object.
  if (!_highlightTimer.start([this, self] {
        if (!self.expired()) _onHighlightEnd();
      }))
    _onHighlightEnd();
}

void Context::_onHighlightEnd() {
  // Must precede refresh, because setSummary leaves the text alone while the flag is set.
  _highlighted = false;
  _applyColor();
  _highlightTimer.stop();
  refresh();
}

void Context::clear() {
  _noun.clear();
  _verb.clear();
  _staticVerb.clear();
  refresh();
}

void Context::destroy() {
  // Stopped before the base is torn down, so no callback recolours the field afterwards.
  _highlightTimer.stop();
  _highlighted = false;
  UIText::destroy();
}

}  // namespace vintrel::ui
