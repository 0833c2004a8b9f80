#pragma once
// The menu's screen controls: behaviours bound by class name to the control symbols of the menu
// file, built over the symbol's art. Each finds its named parts in its own children and uses the
// symbol's numbered frames for its looks; the art comes from the menu file.
//
// - HeaderControl: a title (uiHeaderText, sized to its text about its centre); it takes no
//   pointer input, so presses reach what lies beneath.
// - ButtonControl and the language buttons: frames OUT 1, OVER 2, DOWN 3, DISABLED 4. Activation
//   is the click event; over and out send the bubbling menu events "vintrelMenuOver" and
//   "vintrelMenuOut" while enabled. A disabled button takes no pointer input and keeps the hovered
//   state last seen while it was enabled.
// - ToggleControl: frame (on ? 3 : 1) + (hovered ? 1 : 0); a press flips it, then the change event.
// - PickerControl: steps through its options at each press, wrapping, then the change event.
// - SliderControl: a value from 0 to 1 set by dragging on its range (uiSliderRange, also its hit
//   area); the change event once at the release that ends each press.
// Every control but the header takes pointer input as a whole; their parts never do.
#include <memory>
#include <string>
#include <vector>

#include "platform/movie_clip.h"
#include "platform/text_field.h"

namespace vintrel::menu {

// The shared base: a halted clip with helpers for its parts.
class MenuControl : public platform::MovieClip {
 public:
  static constexpr const char* CHANGE = "change";
  explicit MenuControl(platform::TimelinePtr timeline);

 protected:
  std::shared_ptr<platform::TextField> textPart(const char* name) const;
  std::string partText(const char* name) const;
  void setPartText(const char* name, const std::string& text);
  // The part serves as the hit area, hidden and halted on its first frame.
  void useHitArea(const char* name);
};

class HeaderControl : public MenuControl {
 public:
  explicit HeaderControl(platform::TimelinePtr timeline);
  std::string label() const { return partText("uiHeaderText"); }
  void setLabel(const std::string& text) { setPartText("uiHeaderText", text); }
};

class ButtonControl : public MenuControl {
 public:
  static constexpr int OUT = 1, OVER = 2, DOWN = 3, DISABLED = 4;
  explicit ButtonControl(platform::TimelinePtr timeline);

  std::string label() const { return partText("uiLabelText"); }
  void setLabel(const std::string& text) { setPartText("uiLabelText", text); }
  // Enables or disables the button: its pointer input follows, and its look shows OVER, OUT or
  // DISABLED.
  void setMouseEnabled(bool enabled);
  bool enabled() const { return enabled_; }
  bool hovered() const { return hovered_; }

 private:
  void over();
  void out();
  void sendMenuEvent(const char* type);

  bool enabled_ = true;
  bool hovered_ = false;
};

class LanguageESControl final : public ButtonControl {
 public:
  using ButtonControl::ButtonControl;
};

class LanguageENControl final : public ButtonControl {
 public:
  using ButtonControl::ButtonControl;
};

class ToggleControl final : public MenuControl {
 public:
  explicit ToggleControl(platform::TimelinePtr timeline);
  std::string label() const { return partText("uiLabelText"); }
  void setLabel(const std::string& text) { setPartText("uiLabelText", text); }
  bool selected() const { return on_; }
  // Stores the state and draws; sends nothing.
  void setSelected(bool on);

 private:
  void show();
  bool on_ = false;
  bool hovered_ = false;
};

class PickerControl final : public MenuControl {
 public:
  explicit PickerControl(platform::TimelinePtr timeline);
  std::string label() const { return partText("uiLabelText"); }
  void setLabel(const std::string& text) { setPartText("uiLabelText", text); }
  // Appends an option, its label upper-cased; the first option added is selected.
  void addOption(const std::string& label, const std::string& value);
  // Replaces the option labels in option order, unchanged; labels beyond the options are ignored
  // and options beyond the labels keep theirs.
  void swapLabels(const std::vector<std::string>& labels);
  // No options: selection -1; an index outside the options selects the first.
  void setIndex(int index);
  int selectedIndex() const { return index_; }
  // The selected option's value, "" when none.
  std::string value() const;
  // Selects the first option of that value, else the first option.
  void setValue(const std::string& value);
  const std::vector<std::string>& optionLabels() const { return labels_; }

 private:
  std::vector<std::string> labels_, values_;
  int index_ = -1;
};

class SliderControl final : public MenuControl {
 public:
  explicit SliderControl(platform::TimelinePtr timeline);
  std::string label() const { return partText("uiLabelText"); }
  void setLabel(const std::string& text) { setPartText("uiLabelText", text); }
  double percent() const { return value_; }
  // Clamped to 0..1, stored, the knob placed; sends nothing. Not a number is ignored.
  void setPercent(double value);
  bool following() const { return following_; }

 private:
  void follow();
  void release();

  double value_ = 0;
  bool following_ = false;
  platform::ListenerId frameListener_ = 0, releaseListener_ = 0;
  std::weak_ptr<platform::EventDispatcher> releaseStage_;
};

// Binds the menu file's root, screen, control, scroller and background classes to their
// behaviours. Idempotent.
void defineMenuBehaviours();

}  // namespace vintrel::menu
