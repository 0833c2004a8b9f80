/*
 * Turns one flag into a modal state, with the side effects run only when the value changes, so the
 * press listener is added and dropped in step with it. Presses are heard on the stage and tested
 * against the button here, so they do not depend on the display root's gate.
 */
#include "player/ui/skip_button.h"

#include "platform/input_events.h"
#include "platform/stage.h"
#include "player/control/process.h"
#include "player/core/igame_display.h"

namespace vintrel::ui {

SkipButton::SkipButton(std::shared_ptr<platform::Sprite> clip) : UILayer(std::move(clip)) {
  // The layer takes presses as one whole.
  setMouseEnabled(true);
  setMouseChildren(false);
  _tweenType = UITweenType::ALPHA;
  hide(false);
}

void SkipButton::setEnabled(bool value) {
  if (value != _enabled) {
    platform::Stage* s = stage();
    if (value) {
      if (s && !_pressListener)
        _pressListener = listenOn(*s, platform::MouseEvent::MOUSE_DOWN, [this](platform::Event&) { _onStagePress(); });
    } else if (_pressListener) {
      if (s) s->removeEventListener(_pressListener);
      _pressListener = 0;
    }
    if (core::IGameDisplay* root = gameDisplay()) root->setMouseChildren(!value);
    if (core::ICursor* cursor = uiCursor()) cursor->setSystemWait(value);
    if (value) show();
    else hide();
  }
  // Stored last, so code run by show() or hide() above still reads the old value.
  _enabled = value;
}

void SkipButton::_onStagePress() {
  platform::Stage* s = stage();
  if (!s || !visibility()) return;
  const platform::Point p = s->pointer();
  if (hitTestPoint(p.x, p.y, true)) control::Process::skipAll();
}

void SkipButton::destroy() {
  // Has to come first, while the stage can still be reached; the fade it starts is stopped by the
  // layer's destroy.
  setEnabled(false);
  UILayer::destroy();
}

}  // namespace vintrel::ui
