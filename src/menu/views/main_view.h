#pragma once
// The main screen: Continue (at its first showing) or Resume, New Game, Load, Save, Options,
// Credits; Quit stays hidden.
//
// The first button reads Continue and is enabled while an auto-save exists at the screen's first
// showing of the run; at every later showing it reads Resume and is enabled while a game runs.
// Continue continues the auto-saved game and closes the menu; Resume only closes it.
#include <memory>

#include "menu/views/panel_view.h"

namespace vintrel::platform {
class TextField;
}

namespace vintrel::menu {

class ButtonControl;

class MainView final : public PanelView {
 public:
  static constexpr int CONTINUTE_NEW = 0, CONTINUTE_YES = 1, CONTINUTE_NO = -1;

  explicit MainView(platform::TimelinePtr timeline);
  int continueStatus() const { return _continueStatus; }

 protected:
  void _enableControls(bool enable) override;
  void _setLabels() override;
  void _populate() override;

 private:
  void resume();
  void newGame();

  int _continueStatus = CONTINUTE_NEW;
  std::shared_ptr<platform::TextField> _info;
  std::shared_ptr<ButtonControl> _resume, _new, _load, _save, _options, _help, _quit;
};

}  // namespace vintrel::menu
