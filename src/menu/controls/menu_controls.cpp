/*
 * Turns pointer input on the menu's symbols into frames, values and events. Constructors find the
 * named parts and attach listeners; handlers change the state first, then the look, then send the
 * event, so a listener reads the new state. Setters called from code send no change event. A
 * missing part is tolerated: its text reads as empty and writes to it do nothing.
 */
#include "menu/controls/menu_controls.h"

#include <algorithm>
#include <cmath>

#include "events/vintrel_menu_event.h"
#include "menu/ui/ui_component.h"
#include "platform/input_events.h"
#include "platform/stage.h"
#include "utils/convert.h"

namespace vintrel::menu {

using platform::MouseEvent;

MenuControl::MenuControl(platform::TimelinePtr timeline) : platform::MovieClip(std::move(timeline)) {
  // The frames are looks, chosen by code.
  stop();
}

std::shared_ptr<platform::TextField> MenuControl::textPart(const char* name) const {
  // Null both when no child has the name and when the child is not a text field.
  return std::dynamic_pointer_cast<platform::TextField>(getChildByName(name));
}

std::string MenuControl::partText(const char* name) const {
  auto field = textPart(name);
  return field ? field->text() : std::string();
}

void MenuControl::setPartText(const char* name, const std::string& text) {
  if (auto field = textPart(name)) field->setText(text);
}

void MenuControl::useHitArea(const char* name) {
  auto area = getChildByName(name);
  // Without the part the control keeps the hit area it had.
  if (!area) return;
  area->setVisible(false);
  if (auto clip = std::dynamic_pointer_cast<platform::MovieClip>(area)) clip->gotoAndStop(1);
  setHitArea(area);
}

namespace {
void sizeFrom(const std::shared_ptr<platform::TextField>& field, platform::TextFieldAutoSize mode) {
  if (field) field->setAutoSize(mode);
}
}  // namespace

// ------------------------------------------------------------------ header

HeaderControl::HeaderControl(platform::TimelinePtr timeline) : MenuControl(std::move(timeline)) {
  sizeFrom(textPart("uiHeaderText"), platform::TextFieldAutoSize::Center);
  platform::MovieClip::setMouseEnabled(false);
  setMouseChildren(false);
}

// ------------------------------------------------------------------ button

ButtonControl::ButtonControl(platform::TimelinePtr timeline) : MenuControl(std::move(timeline)) {
  // With the children out of pointer input, a press on the label counts as a press on the button
  // itself.
  setMouseChildren(false);
  gotoAndStop(OUT);
  on(MouseEvent::ROLL_OVER, [this](platform::Event&) { over(); });
  on(MouseEvent::ROLL_OUT, [this](platform::Event&) { out(); });
  on(MouseEvent::MOUSE_DOWN, [this](platform::Event&) {
    if (enabled_) gotoAndStop(DOWN);
  });
  // A release shows OVER and sends the over event again, so entering, clicking and leaving gives
  // two over events and one out.
  on(MouseEvent::MOUSE_UP, [this](platform::Event&) { over(); });
  // Taken off the stage (its screen left) the pointer is no longer over it, though no pointer out
  // comes: it shows again unhovered. The screen change sends the menu's out event itself.
  on(platform::StageEvent::REMOVED_FROM_STAGE, [this](platform::Event&) {
    hovered_ = false;
    // A disabled button keeps its DISABLED frame but loses the hovered state too, so enabling it
    // later shows OUT.
    if (enabled_) gotoAndStop(OUT);
  });
}

void ButtonControl::over() {
  if (!enabled_) return;
  hovered_ = true;
  gotoAndStop(OVER);
  sendMenuEvent(events::VintrelMenuEvent::MENU_OVER);
}

void ButtonControl::out() {
  if (!enabled_) return;
  hovered_ = false;
  gotoAndStop(OUT);
  sendMenuEvent(events::VintrelMenuEvent::MENU_OUT);
}

void ButtonControl::sendMenuEvent(const char* type) {
  events::VintrelMenuEvent e(type, true);
  dispatchEvent(e);
}

void ButtonControl::setMouseEnabled(bool enabled) {
  enabled_ = enabled;
  // The qualified name reaches the base class; without it the method would call itself.
  platform::MovieClip::setMouseEnabled(enabled);
  gotoAndStop(!enabled ? DISABLED : hovered_ ? OVER : OUT);
}

// ------------------------------------------------------------------ toggle

ToggleControl::ToggleControl(platform::TimelinePtr timeline) : MenuControl(std::move(timeline)) {
  setMouseChildren(false);
  sizeFrom(textPart("uiLabelText"), platform::TextFieldAutoSize::Left);
  useHitArea("uiHitArea");
  show();
  on(MouseEvent::ROLL_OVER, [this](platform::Event&) {
    hovered_ = true;
    show();
  });
  on(MouseEvent::ROLL_OUT, [this](platform::Event&) {
    hovered_ = false;
    show();
  });
  on(MouseEvent::MOUSE_DOWN, [this](platform::Event&) {
    on_ = !on_;
    show();
    dispatchEvent(CHANGE, false);
  });
}

void ToggleControl::setSelected(bool on) {
  on_ = on;
  show();
}

// Off and not hovered is frame 1, off and hovered 2, on 3, on and hovered 4.
void ToggleControl::show() { gotoAndStop((on_ ? 3 : 1) + (hovered_ ? 1 : 0)); }

// ------------------------------------------------------------------ picker

PickerControl::PickerControl(platform::TimelinePtr timeline) : MenuControl(std::move(timeline)) {
  setMouseChildren(false);
  sizeFrom(textPart("uiLabelText"), platform::TextFieldAutoSize::Left);
  useHitArea("uiHitArea");
  gotoAndStop(1);
  on(MouseEvent::ROLL_OVER, [this](platform::Event&) { gotoAndStop(2); });
  on(MouseEvent::ROLL_OUT, [this](platform::Event&) { gotoAndStop(1); });
  on(MouseEvent::MOUSE_DOWN, [this](platform::Event&) {
    // Stepping past the end wraps through setIndex: with three options, 2 + 1 = 3 is outside and
    // selects 0.
    setIndex(index_ + 1);
    dispatchEvent(CHANGE, false);
  });
}

void PickerControl::addOption(const std::string& label, const std::string& value) {
  // labels_ and values_ run in parallel: one index serves both, so they must grow together.
  labels_.push_back(utils::toUpperCase(label));
  values_.push_back(value);
  if (index_ < 0) setIndex(0);
}

void PickerControl::swapLabels(const std::vector<std::string>& labels) {
  for (std::size_t i = 0; i < labels.size() && i < labels_.size(); ++i) labels_[i] = labels[i];
  // The selection does not change, so the label on show must be redrawn here.
  if (index_ >= 0) setPartText("uiValueText", labels_[index_]);
}

void PickerControl::setIndex(int index) {
  // Checked first, because falling back to option 0 would read past an empty list.
  if (labels_.empty()) {
    index_ = -1;
    return;
  }
  index_ = index < 0 || index >= static_cast<int>(labels_.size()) ? 0 : index;
  setPartText("uiValueText", labels_[index_]);
}

std::string PickerControl::value() const { return index_ < 0 ? std::string() : values_[index_]; }

void PickerControl::setValue(const std::string& value) {
  auto it = std::find(values_.begin(), values_.end(), value);
  setIndex(it == values_.end() ? 0 : static_cast<int>(it - values_.begin()));
}

// ------------------------------------------------------------------ slider

SliderControl::SliderControl(platform::TimelinePtr timeline) : MenuControl(std::move(timeline)) {
  setMouseChildren(false);
  sizeFrom(textPart("uiLabelText"), platform::TextFieldAutoSize::Left);
  // Unlike useHitArea this leaves the range visible, since it is also the track that is seen.
  if (auto range = getChildByName("uiSliderRange")) setHitArea(range);
  on(MouseEvent::MOUSE_DOWN, [this](platform::Event&) {
    // A second press during a drag is ignored; it would overwrite the listener ids, and the first
    // pair could no longer be removed.
    if (following_ || !stage()) return;
    following_ = true;
    frameListener_ = on(platform::StageEvent::ENTER_FRAME, [this](platform::Event&) { follow(); });
    // Listens on the stage, so letting go outside the slider ends the drag too.
    releaseListener_ = listenWhileAlive(*this, *stage(), MouseEvent::MOUSE_UP, [this](platform::Event&) { release(); });
    // The slider may be off the stage when the release comes, so the stage that holds the listener
    // is remembered, weakly.
    releaseStage_ = stage()->weak_from_this();
  });
}

void SliderControl::setPercent(double value) {
  // The clamp below would turn NaN into 0 and lose the current value.
  if (std::isnan(value)) return;
  value_ = std::max(0.0, std::min(value, 1.0));
  auto range = getChildByName("uiSliderRange");
  auto tip = getChildByName("uiSliderTip");
  if (!range || !tip) return;
  double half = tip->width() / 2;
  double x = range->x() + range->width() * value_;
  // Keeps the whole knob, placed by its centre, inside the range. With a range at 10 of width 100
  // and a knob of width 20, value 0 gives 10, moved to 20; 0.5 gives 60; 1 gives 110, moved to
  // 100. value_ itself is not altered.
  x = std::max(range->x() + half, std::min(x, range->x() + range->width() - half));
  tip->setX(x);
}

void SliderControl::follow() {
  auto range = getChildByName("uiSliderRange");
  // A range without width would make the division below meaningless.
  if (!range || range->width() <= 0) return;
  double p = (mouseX() - range->x()) / range->width();
  p = std::max(0.0, std::min(p, 1.0));
  // Near a quarter mark the value snaps to it: 0.27 becomes 0.25, while 0.29 stays. The zones do
  // not overlap, so the first match ends the search.
  for (double snap : {0.25, 0.5, 0.75}) {
    if (std::abs(p - snap) < 0.03) {
      p = snap;
      break;
    }
  }
  setPercent(p);
}

void SliderControl::release() {
  following_ = false;
  removeEventListener(frameListener_);
  if (auto s = releaseStage_.lock()) s->removeEventListener(releaseListener_);
  releaseStage_.reset();
  frameListener_ = releaseListener_ = 0;
  // Sent last, with the drag over and the listeners removed, so a handler finds the slider at rest
  // with its final value.
  dispatchEvent(CHANGE, false);
}

}  // namespace vintrel::menu
