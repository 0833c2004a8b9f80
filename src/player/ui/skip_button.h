#pragma once
// The skip button, shown while a skippable sequence runs. Enabling it listens for presses on the
// stage, shuts the display root's pointer gate, switches the pointer's system wait look on and
// fades the button in; disabling undoes the four and fades it out. A stage press that lies on
// the button's drawn shape skips every running script (Process::skipAll). Setting the value it
// already has changes nothing but the stored flag.
#include <string>

#include "platform/events.h"
#include "player/core/iui_layers.h"
#include "player/ui/ui_layer.h"

namespace vintrel::ui {

class SkipButton : public UILayer, public core::ISkipButton {
 public:
  explicit SkipButton(std::shared_ptr<platform::Sprite> clip = nullptr);

  void setEnabled(bool value) override;
  // The enabled state released first (as disabling does), then the layer's destroy.
  void destroy() override;

  std::string toString() const { return "[SkipButton] "; }

 private:
  void _onStagePress();
  platform::ListenerId _pressListener = 0;
};

}  // namespace vintrel::ui
