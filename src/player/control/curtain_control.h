#pragma once
// `curtain`: fades the full-display curtain. The target opacity is read with the element:
// `blackout` (when present: 1 when true, else 0), else `to` (the number its text begins with; a
// negative value or no number means no fade). On the call `color` sets the curtain's colour;
// when there is a target and the curtain is not there, the fade starts over `seconds` (-1 or
// absent: the curtain's last show or hide time; 0, empty or not a number: at once; the curtain
// takes the time in proportion to the distance still to go). With `waitForComplete` (default on)
// the command waits for the curtain's "uiTweenComplete" with keyboard input switched off, and
// switches it back on afterwards only when it was this command that switched it off.
//
// Skipped before its call it sets the opacity at once and completes; skipped while it waits the
// fade ends at once and it completes. Stop stops the fade where it is; resume fades on to the
// target over the curtain's last show or hide time. Destroying a waiting command stops listening.
#include <string>

#include "platform/events.h"
#include "player/control/command.h"

namespace vintrel::control {

class CurtainControl final : public ProcessCommand {
 public:
  void parse(const platform::XmlRef& element) override;
  std::string toString() const override { return "[CurtainControl]"; }
  void stop() override;
  void resume() override;
  void destroy() override;

  // The opacity the command fades to; negative for none.
  double target() const { return _target; }
  bool waitForComplete() const { return _wait; }

 protected:
  void _run() override;
  void _skipBeforeCall() override;
  void _skipAfterCall() override;

 private:
  void _onFaded();
  void _keysBack();

  double _target = -1;
  bool _wait = true;
  bool _waiting = false;
  bool _keysOff = false;
  platform::Subscription _faded;
};

}  // namespace vintrel::control
