/*
 * Serves one action target at a time and turns mouse events on the verb buttons into action
 * indexes. The base reads the index from a button's name, watches the art and tracks whether the
 * target still lives; the bar and the disc decide when the target hears of it. In the bar the
 * choice comes first and waits for a target, while in the disc the target comes first and the
 * choice follows the pointer. Both let go of the target in deactivate, which destroy calls before
 * it takes the listeners away.
 */
#include "player/ui/action_selector.h"

#include <cmath>
#include <cstdlib>

#include "platform/input_events.h"
#include "platform/stage.h"
#include "player/core/icontext.h"
#include "player/model/action.h"
#include "player/model/game_model.h"
#include "player/system/system_params.h"
#include "player/ui/ui_timers.h"
#include "utils/convert.h"

namespace vintrel::ui {

using platform::MouseEvent;
using system::SystemParams;

namespace {

// The one class-wide value: the settings service writes it from "actionMode" at start-up.
std::string& modeValue() { return SystemParams::actionSelectMode; }

// NaN stands for no number and becomes -1, since converting NaN to int is undefined.
int leadingIndex(std::string_view text) {
  const double v = utils::readLeadingInt(text);
  return std::isnan(v) ? -1 : static_cast<int>(v);
}

// rfind with position 0 can match only at the start, so this is a prefix test.
bool isVerbButton(const platform::DisplayObject& object) {
  return object.name().rfind(UIInstanceName::ACTION_BUTTON, 0) == 0;
}

}  // namespace

// ------------------------------------------------------------------ base

ActionSelect::ActionSelect(std::shared_ptr<platform::Sprite> art) : UILayer(std::move(art)) { setMouseEnabled(false); }

ActionSelect::~ActionSelect() = default;

const std::string& ActionSelect::mode() { return modeValue(); }

void ActionSelect::setMode(const std::string& mode) {
  if (mode == ActionSelectMode::DYNAMIC || mode == ActionSelectMode::STATIC) modeValue() = mode;
}

platform::Timer* ActionSelect::dynamicTimer() {
  // One timer for all selectors and targets, created at the first call.
  static SharedOneShot timer(HOLD_MS);
  return timer.get();
}

// "action_12" hands "12" to the parser; a name without an underscore gives -1.
int ActionSelect::_indexAfterLast(const std::string& name) {
  const auto at = name.rfind('_');
  return at == std::string::npos ? -1 : leadingIndex(std::string_view(name).substr(at + 1));
}

// "action_3_big" hands over "3". With a single underscore the part runs to the end of the name, so
// "action_3" hands over "3" as well.
int ActionSelect::_indexBetweenFirst(const std::string& name) {
  const auto first = name.find('_');
  if (first == std::string::npos) return -1;
  const auto second = name.find('_', first + 1);
  std::string_view part = std::string_view(name).substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  return leadingIndex(part);
}

// The bare pointer is used only while the weak reference beside it is alive, so callers get null
// instead of a dangling target.
core::IActionSelectable* ActionSelect::target() const {
  return _actionTarget && !_targetAlive.expired() ? _actionTarget : nullptr;
}

void ActionSelect::_setTarget(core::IActionSelectable* target) {
  _actionTarget = target;
  auto* dispatcher = dynamic_cast<platform::EventDispatcher*>(target);
  // The interface carries no ownership, so the lifetime is read from the dispatcher side of the
  // same object. The result is null when the target is no dispatcher or is not held by a
  // shared_ptr.
  std::shared_ptr<void> alive = dispatcher ? std::shared_ptr<void>(dispatcher->weak_from_this().lock()) : nullptr;
  // A target that is not a shared object is taken to live for the run.
  static const std::shared_ptr<void> forever = std::make_shared<int>(0);
  // Only a weak reference is kept, so serving a target does not prolong its life. The static
  // pointer never expires during the run.
  _targetAlive = alive ? alive : forever;
}

void ActionSelect::_dropTarget() {
  _actionTarget = nullptr;
  _targetAlive.reset();
}

// Never returns null: without a live target, or when the target has no properties, the caller gets
// a new empty object.
utils::ObjectPtr ActionSelect::actionTargetProps() const {
  if (core::IActionSelectable* t = target())
    if (utils::ObjectPtr props = t->actionProps()) return props;
  return utils::makeObject();
}

void ActionSelect::_listenToArt() {
  if (!_display) return;
  // The handlers capture this, so the subscriptions are cleared in destroy.
  _artListeners += _display->subscribe(MouseEvent::MOUSE_OVER, [this](platform::Event& e) { _onOver(e); });
  _artListeners += _display->subscribe(MouseEvent::MOUSE_OUT, [this](platform::Event& e) { _onOut(e); });
}

void ActionSelect::_onOver(platform::Event& e) {
  auto* object = dynamic_cast<platform::DisplayObject*>(e.target());
  if (!object || !isVerbButton(*object)) return;
  const int index = _indexAfterLast(object->name());
  // A button whose name yields no index is passed over, so -1 never reaches the target from here.
  if (index >= 0) _verbOver(index);
}

void ActionSelect::_onOut(platform::Event& e) {
  // Closing the selector below may release its last outside reference; this one keeps it alive
  // until the handler returns.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  // An out event from the art itself does not mean that a button was left.
  if (e.target() != _display.get()) _verbOut();
  auto* m = e.as<MouseEvent>();
  if (!m || !_display) return;
  // Out events also arrive when the pointer passes from one button to another, so the selector is
  // left only if the point lies outside the drawn shape.
  if (!_display->hitTestPoint(m->stageX, m->stageY, true)) _selectorOut();
}

void ActionSelect::_hover(bool on) {
  if (core::ICursor* cursor = uiCursor()) cursor->setHover(on);
}

void ActionSelect::_verbOver(int) { _hover(true); }

void ActionSelect::_verbOut() { _hover(false); }

void ActionSelect::destroy() {
  // Runs first, while the target can still be told and the art is still there.
  deactivate();
  _artListeners.clear();
  _dropTarget();
  UILayer::destroy();
}

// ------------------------------------------------------------------ bar

ActionSelectStatic::ActionSelectStatic(std::shared_ptr<platform::Sprite> art) : ActionSelect(std::move(art)) {
  setMouseEnabled(false);
  for (const auto& child : _display->children()) {
    auto* button = dynamic_cast<platform::DisplayObjectContainer*>(child.get());
    if (button && isVerbButton(*child)) {
      button->setMouseEnabled(true);
      // With its children off, the button itself is the event target, and that is the object whose
      // name is parsed.
      button->setMouseChildren(false);
      const std::string name = child->name();
      listenOn(*child, MouseEvent::CLICK, [this, name](platform::Event&) { select(name); });
    } else {
      child->setMouseEnabled(false);
    }
  }
  _listenToArt();
  show(false);
}

void ActionSelectStatic::select(const std::string& buttonName) {
  _selectedActionIndex = _indexBetweenFirst(buttonName);
  // Stays empty when there is no index, game or response model, which clears the verb on the
  // context line.
  std::string title;
  if (_selectedActionIndex >= 0)
    if (model::GameModel* game = model::GameModel::getInstance())
      if (auto responses = game->currentResponseModel()) title = responses->getTitleAt(_selectedActionIndex);
  if (core::IContext* context = uiContext()) context->setStaticVerb(title);
}

void ActionSelectStatic::activate(core::IActionSelectable* t) {
  if (!t) return;
  _setTarget(t);
  // Comes before reset, which sets the index to -1. With no verb chosen the target receives -1.
  t->setAction(_selectedActionIndex);
  if (_selectedActionIndex >= 0) reset();
}

void ActionSelectStatic::reset() {
  _selectedActionIndex = -1;
  if (core::IContext* context = uiContext()) context->setStaticVerb("");
}

void ActionSelectStatic::deactivate() {
  core::IActionSelectable* t = target();
  // Without a live target nothing changes, so a verb that was picked but not yet used stays
  // selected.
  if (!t) return;
  t->clearAction(true);
  _dropTarget();
  _selectedActionIndex = -1;
}

// ------------------------------------------------------------------ disc

ActionSelectDynamic::ActionSelectDynamic(std::shared_ptr<platform::Sprite> art) : ActionSelect(std::move(art)) {
  setMouseEnabled(false);
  // The buttons take no mouse events until activate turns the children on.
  setMouseChildren(false);
  _showSeconds = SystemParams::actionShowSeconds;
  _hideSeconds = SystemParams::actionHideSeconds;
  _tweenType = UITweenType::SCALE;
  setScaleValue(0);
  _display->setPosition(0, 0);
  for (const auto& child : _display->children()) {
    auto* button = dynamic_cast<platform::DisplayObjectContainer*>(child.get());
    if (button && isVerbButton(*child)) {
      button->setMouseEnabled(true);
      button->setMouseChildren(false);
    } else {
      child->setMouseEnabled(false);
    }
  }
  _listenToArt();
}

void ActionSelectDynamic::activate(core::IActionSelectable* t) {
  // While a live target is served, a second one is ignored. One that has gone does not block the
  // next.
  if (hasTarget() || !t) return;
  platform::Stage* s = stage();
  if (s) {
    const platform::Point pointer = s->pointer();
    platform::DisplayObjectContainer* p = parent();
    // The pointer is in stage coordinates, while the position counts in the parent's.
    const platform::Point at = p ? p->globalToLocal(pointer) : pointer;
    platform::DisplayObject::setPosition(at.x, at.y);
    const double magnitude = std::abs(scaleX());
    // On a stage 800 wide, a pointer at 300 gives a negative scale and one at 400 a positive one.
    // The absolute value drops the sign left by the previous opening.
    setScaleX(pointer.x < s->stageWidth() / 2.0 ? -magnitude : magnitude);
  }
  setMouseChildren(true);
  _setTarget(t);
  // The id check prevents a second listener when the disc is opened again after its target went
  // away without a deactivate.
  if (s && !_releaseListener) _releaseListener = listenOn(*s, MouseEvent::MOUSE_UP, [this](platform::Event&) { deactivate(); });
  show();
}

void ActionSelectDynamic::_verbOver(int index) {
  if (core::IActionSelectable* t = target()) t->setAction(index);
  _hover(true);
}

void ActionSelectDynamic::_verbOut() {
  if (core::IActionSelectable* t = target()) t->clearAction();
  _hover(false);
}

void ActionSelectDynamic::deactivate() {
  core::IActionSelectable* t = target();
  // A target that went away still closes the disc.
  if (!t && !_holdsTarget()) return;
  // The target's clearAction and hide run other code, which may drop the last reference to the
  // disc.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  setMouseChildren(false);
  if (t) t->clearAction(true);
  _hover(false);
  if (_releaseListener) {
    if (platform::Stage* s = stage()) s->removeEventListener(_releaseListener);
    // An id of 0 lets the next activate listen for the release again.
    _releaseListener = 0;
  }
  hide();
  _dropTarget();
}

}  // namespace vintrel::ui
