/*
 * Reads the target opacity when the command is made, and on the call recolours the curtain and
 * fades it. A waiting command lives by two flags: _waiting, which lets one completion through, and
 * _keysOff, which records that this command owes the keyboard its input back. The fade's event, a
 * skip and destroy() each settle both flags.
 */
#include "player/control/curtain_control.h"

#include <cmath>

#include "player/core/ikeyboard_input.h"
#include "player/core/iui_layers.h"
#include "player/events/ui_event.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using utils::XmlUtil;

void CurtainControl::parse(const platform::XmlRef& element) {
  ProcessCommand::parse(element);
  pugi::xml_node node = element.node;
  _wait = XmlUtil::readFlag(node, "waitForComplete", true);
  if (auto blackout = XmlUtil::attribute(node, "blackout")) {
    _target = XmlUtil::parseBoolean(*blackout, false) ? 1 : 0;
  } else if (auto to = XmlUtil::attribute(node, "to")) {
    const double v = utils::readLeadingFloat(*to);
    // Caps the target at 1 and folds bad input into -1, the mark for no fade: "1.5" gives 1,
    // "0.25" stays 0.25, "-0.5" gives -1.
    _target = std::isnan(v) || v < 0 ? -1 : std::min(v, 1.0);
  }
}

void CurtainControl::_run() {
  core::ICurtain* curtain = uiCurtain();
  pugi::xml_node node = sourceNode();
  if (!curtain) {
    _complete();
    return;
  }
  // Applied before the target is tested, so an element without a fade can still change the colour.
  if (auto color = XmlUtil::attribute(node, "color")) curtain->setFillColor(utils::readUint32(*color));
  double seconds = -1;
  if (auto text = XmlUtil::attribute(node, "seconds")) {
    seconds = utils::readNumber(*text);
    if (std::isnan(seconds)) seconds = 0;
  }
  if (_target < 0 || curtain->alpha() == _target) {
    _complete();
    return;
  }
  if (!_wait) {
    curtain->tweenTo(_target, seconds);
    _complete();
    return;
  }
  if (core::IKeyboardInput* keys = uiKeyboard(); keys && keys->enabled()) {
    keys->setEnabled(false);
    _keysOff = true;
  }
  // The flag and the subscription both come before tweenTo(), so a completion sent from inside
  // that call is heard and not ignored by _onFaded().
  _waiting = true;
  std::weak_ptr<platform::EventDispatcher> self = weak_from_this();
  _faded = curtain->dispatcher().subscribe(events::UIEvent::TWEEN_COMPLETE, [this, self](platform::Event&) {
    if (!self.expired()) _onFaded();
  });
  curtain->tweenTo(_target, seconds);
}

void CurtainControl::_onFaded() {
  if (!_waiting) return;
  // Cleared first because a skip can arrive twice: once through an event sent by tweenTo() and
  // once through its own direct call. The second finds the flag down and returns, so the command
  // completes once.
  _waiting = false;
  _faded.reset();
  // Input comes back before completion is reported, so the next command finds the keyboard as it
  // was before the fade.
  _keysBack();
  _complete();
}

void CurtainControl::_keysBack() {
  if (!_keysOff) return;
  _keysOff = false;
  if (core::IKeyboardInput* keys = uiKeyboard()) keys->setEnabled(true);
}

void CurtainControl::_skipBeforeCall() {
  if (core::ICurtain* curtain = uiCurtain(); curtain && _target >= 0) curtain->tweenTo(_target, 0);
  _complete();
}

void CurtainControl::_skipAfterCall() {
  if (!_waiting) return;
  if (core::ICurtain* curtain = uiCurtain()) curtain->tweenTo(_target, 0);
  // A curtain that sends nothing for a jump still ends the wait.
  _onFaded();
}

void CurtainControl::stop() {
  if (!_waiting) return;
  if (core::ICurtain* curtain = uiCurtain()) curtain->stop();
}

void CurtainControl::resume() {
  if (!_waiting) return;
  if (core::ICurtain* curtain = uiCurtain()) curtain->tweenTo(_target);
}

void CurtainControl::destroy() {
  _faded.reset();
  _waiting = false;
  _keysBack();
  ProcessCommand::destroy();
}

}  // namespace vintrel::control
