#pragma once
// The options screen: volume sliders, the subtitle speed slider, the screen mode and quality
// pickers, the voice and subtitle toggles and the two language flags. Every change goes to the
// player at once (a slider at its release, a picker or toggle at its press); every showing reads
// the player's values again.
//
// The menu options choose what shows; the shown controls of the layout list are then stacked
// from y 255 down: the Spanish flag 140 below the control above it, the English flag on its row,
// every other control 90 below the one above. The pickers keep their placed positions.
#include <memory>
#include <vector>

#include "menu/views/panel_view.h"

namespace vintrel::platform {
class DisplayObject;
}

namespace vintrel::menu {

class ButtonControl;
class HeaderControl;
class PickerControl;
class SliderControl;
class ToggleControl;

class OptionsView final : public PanelView {
 public:
  static constexpr double LAYOUT_TOP = 255, SPANISH_STEP = 140, ENGLISH_STEP = 0, STEP = 90;

  explicit OptionsView(platform::TimelinePtr timeline);

 protected:
  void _enableControls(bool enable) override;
  void _setLabels() override;
  void _populate() override;

 private:
  void layout();
  void chooseLanguage(const char* language);

  std::shared_ptr<HeaderControl> _header;
  std::shared_ptr<SliderControl> _music, _fx, _voice, _speed;
  std::shared_ptr<PickerControl> _screenMode, _quality;
  std::shared_ptr<ToggleControl> _voiceOn, _subtitleOn;
  std::shared_ptr<ButtonControl> _done, _es, _en;
  std::vector<std::shared_ptr<platform::DisplayObject>> _controls;
};

}  // namespace vintrel::menu
