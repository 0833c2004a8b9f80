#pragma once
// The context line: one line of text saying what the pointer would do - the hovered target's
// name (noun), the verb being chosen, or the phrase for using the held item on the target, made
// from the game's verb phrase ("#verb #noun") and item phrase ("Use #item with #noun").
//
// setSummary(noun, verb, itemDialect): while a highlight runs the text stays as it is and only
// the noun and verb are stored. Otherwise, without a held item the static verb (of the verb bar)
// replaces the verb when it is set; the text is the noun alone when there is no verb, the static
// verb alone when there is no noun, the verb phrase when there are both, else "". With a held
// item the text is the item phrase (the given one, else the game's) with "#noun" and then
// "#item" replaced - when there is a noun or the touch inventory is on - else the item's title.
// Then the letter case of `format` is applied and the text is shown as HTML.
//
// execute() turns the line to the highlight colour for 500 ms; a second execute() meanwhile does
// not lengthen it. At its end the normal colour comes back and the line is redrawn from what was
// stored meanwhile. The normal colour is applied only when a highlight ends or a colour is set;
// until then the line keeps the colour of its field in the interface file.
#include <cstdint>
#include <memory>
#include <string>

#include "player/core/icontext.h"
#include "player/ui/ui_text.h"
#include "player/ui/ui_timers.h"

namespace vintrel::ui {

struct ContextFormat {
  static constexpr const char* NONE = "";
  static constexpr const char* UPPER_CASE = "upper";
  static constexpr const char* LOWER_CASE = "lower";
};

class Context : public UIText, public core::IContext {
 public:
  static constexpr const char* VERB = "#verb";
  static constexpr const char* NOUN = "#noun";
  static constexpr const char* ITEM = "#item";

  explicit Context(std::shared_ptr<platform::TextField> field = nullptr);
  ~Context() override;

  platform::EventDispatcher& dispatcher() override { return *this; }
  std::string format() const override { return _format; }
  void setFormat(const std::string& format) override;
  std::uint32_t normalColor() const override { return _normalColor; }
  void setNormalColor(std::uint32_t color) override;
  std::uint32_t highlightColor() const override { return _highlightColor; }
  void setHighlightColor(std::uint32_t color) override;
  std::string staticVerb() const override { return _staticVerb; }
  void setStaticVerb(const std::string& verb) override;
  std::string verb() const override { return _verb; }
  std::string noun() const override { return _noun; }
  void setSummary(const std::string& noun, const std::string& verb = "", const std::string& itemDialect = "") override;
  void refresh() override;
  void execute() override;
  void clear() override;

  bool highlighted() const { return _highlighted; }
  void destroy() override;
  std::string toString() const { return "[Context]"; }

 private:
  void _applyColor();
  void _onHighlightEnd();

  std::string _format;
  std::uint32_t _normalColor;
  std::uint32_t _highlightColor;
  Delay _highlightTimer;
  bool _highlighted = false;
  std::string _staticVerb, _verb, _noun;
};

}  // namespace vintrel::ui
