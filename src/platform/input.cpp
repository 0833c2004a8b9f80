// Pointer and keyboard dispatch on the stage: hit testing with the per-object pointer switches and
// hit areas, press/release/click, over/out rising through ancestors, key events at the focus.
#include <algorithm>
#include <cctype>

#include "platform/stage.h"

namespace vintrel::platform {

namespace {

// The scroll rectangle is tested in the object's own space, the mask through stage coordinates.
// Both searches below call this before looking at content, so a rejected container hides its whole
// subtree.
bool maskOrClipRejects(const DisplayObject& obj, Point local) {
  if (const auto& sr = obj.scrollRect()) {
    if (!sr->contains(local.x, local.y)) return true;
  }
  if (const auto& m = obj.mask()) {
    Point g = obj.localToGlobal(local);
    if (!m->hitTestPoint(g.x, g.y, true)) return true;
  }
  return false;
}

// Whether anything drawn in obj's subtree lies under the point (own space).
bool anythingHit(const DisplayObject& obj, Point local) {
  if (!obj.visible() || obj.hasDegenerateScale()) return false;
  if (maskOrClipRejects(obj, local)) return false;
  if (obj.hitTestContent(local, true)) return true;
  if (obj.isContainer()) {
    for (const auto& c : static_cast<const DisplayObjectContainer&>(obj).children()) {
      if (!c->visible() || c->hasDegenerateScale()) continue;
      // The inverse of the child's matrix takes the point from this object's space to the child's:
      // with a child moved by (10, 5), the point (12, 9) becomes (2, 4). A collapsed scale has no
      // inverse, which is why such children are skipped first.
      if (anythingHit(*c, c->localMatrix().inverted().apply(local))) return true;
    }
  }
  return false;
}

// The target under the point inside obj (own space), or null.
DisplayObject* findTarget(DisplayObject& obj, Point local) {
  if (!obj.visible() || obj.hasDegenerateScale()) return nullptr;
  if (maskOrClipRejects(obj, local)) return nullptr;
  if (!obj.isContainer()) {
    // Shapes, bitmaps and text: text fields are targets themselves; others defer to the parent.
    if (!obj.hitTestContent(local, true)) return nullptr;
    // An interactive leaf with its mouse switch off yields null, so the search goes on to whatever
    // lies beneath it.
    if (obj.isInteractive()) return obj.mouseEnabled() ? &obj : nullptr;
    return &obj;  // the caller turns this into the container
  }
  auto& box = static_cast<DisplayObjectContainer&>(obj);
  // A hit area replaces the sprite's own drawing and children altogether: inside it the sprite is
  // the target if it takes input, and outside it nothing in the sprite is.
  if (auto* sprite = dynamic_cast<Sprite*>(&box); sprite && sprite->hitArea()) {
    const auto& area = sprite->hitArea();
    Point g = obj.localToGlobal(local);
    if (area->hitTestPoint(g.x, g.y, true)) return box.mouseEnabled() ? &box : nullptr;
    return nullptr;
  }
  // With mouseChildren off the subtree acts as one surface: a drawn spot anywhere in it gives the
  // container itself.
  if (!box.mouseChildren()) {
    if (!box.mouseEnabled()) return nullptr;
    return anythingHit(box, local) ? &box : nullptr;
  }
  // Children from the top down.
  auto kids = box.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    DisplayObject& c = **it;
    if (!c.visible() || c.hasDegenerateScale()) continue;
    DisplayObject* t = findTarget(c, c.localMatrix().inverted().apply(local));
    if (!t) continue;
    if (!t->isInteractive()) {
      // A plain drawing inside this container: the container is the target when it takes input.
      if (box.mouseEnabled()) return &box;
      continue;
    }
    return t;
  }
  // The container's own drawing lies beneath its children, so it is tried only after none of them
  // gave a target.
  if (box.mouseEnabled() && box.hitTestContent(local, true)) return &box;
  return nullptr;
}

// Target first, outermost ancestor last; null gives an empty chain. updateOver depends on this
// order: it reads the old target from the front and walks backwards to go from parent to child.
std::vector<DisplayObject*> chainOf(DisplayObject* target) {
  std::vector<DisplayObject*> chain;
  for (DisplayObject* o = target; o; o = o->parent()) chain.push_back(o);
  return chain;
}

}  // namespace

// Falls back to the stage itself, so the result is not null and callers use it unchecked. A plain
// drawing placed directly on the stage is passed over.
DisplayObject* Stage::hitTarget(double x, double y) const {
  auto* self = const_cast<Stage*>(this);
  auto kids = children_;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    DisplayObject& c = **it;
    if (!c.visible() || c.hasDegenerateScale()) continue;
    DisplayObject* t = findTarget(c, c.localMatrix().inverted().apply({x, y}));
    if (t && t->isInteractive()) return t;
  }
  return self;
}

// buttonDown_ is read here, so pointerDown and pointerUp set it before calling: MOUSE_DOWN carries
// true, MOUSE_UP and CLICK false. localX and localY stay 0 until fillLocal runs.
std::shared_ptr<MouseEvent> Stage::makeMouse(const char* type, double x, double y, bool touch) const {
  auto e = std::make_shared<MouseEvent>(type, true);
  e->stageX = x;
  e->stageY = y;
  e->buttonDown = buttonDown_;
  e->fromTouch = touch;
  return e;
}

namespace {
void fillLocal(MouseEvent& e, const DisplayObject* target) {
  Point l = target->globalToLocal({e.stageX, e.stageY});
  e.localX = l.x;
  e.localY = l.y;
}
}  // namespace

// overChain_ remembers what was under the pointer, as weak references, target first. A null target
// means nothing is there now: the chain ends empty and no over events follow.
void Stage::updateOver(DisplayObject* target, const MouseEvent& base) {
  std::vector<DisplayObject*> oldChain;
  for (auto& w : overChain_) {
    auto s = w.lock();
    if (s) oldChain.push_back(static_cast<DisplayObject*>(s.get()));
  }
  DisplayObject* oldTarget = oldChain.empty() ? nullptr : oldChain.front();
  if (oldTarget == target) return;
  std::vector<DisplayObject*> newChain = chainOf(target);
  auto keepAlive = [](DisplayObject* o) { return o->shared(); };
  // The chains are raw pointers and handlers may remove objects from the tree, so these references
  // keep both chains alive until the method returns.
  std::vector<DisplayObjectPtr> hold;
  for (auto* o : oldChain) hold.push_back(keepAlive(o));
  for (auto* o : newChain) hold.push_back(keepAlive(o));

  if (oldTarget && oldTarget->stage() == this) {
    MouseEvent out(MouseEvent::MOUSE_OUT, true);
    out.stageX = base.stageX;
    out.stageY = base.stageY;
    out.buttonDown = buttonDown_;
    out.relatedObject = target;
    fillLocal(out, oldTarget);
    oldTarget->dispatchEvent(out);
    // ROLL_OUT runs from the deepest object outwards and skips shared ancestors. Going from A to
    // its sibling B inside P, A hears ROLL_OUT and B hears ROLL_OVER, while P hears neither.
    for (auto* o : oldChain) {
      if (std::find(newChain.begin(), newChain.end(), o) != newChain.end()) continue;
      MouseEvent r(MouseEvent::ROLL_OUT, false);
      r.stageX = base.stageX;
      r.stageY = base.stageY;
      r.relatedObject = target;
      o->dispatchEvent(r);
    }
  }
  // Stored before the over events are sent, so a handler that brings control back into this method
  // is compared with the new target.
  overChain_.clear();
  for (auto* o : newChain) overChain_.push_back(o->weak_from_this());
  if (target) {
    MouseEvent over(MouseEvent::MOUSE_OVER, true);
    over.stageX = base.stageX;
    over.stageY = base.stageY;
    over.buttonDown = buttonDown_;
    over.relatedObject = oldTarget;
    fillLocal(over, target);
    target->dispatchEvent(over);
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
      if (std::find(oldChain.begin(), oldChain.end(), *it) != oldChain.end()) continue;
      MouseEvent r(MouseEvent::ROLL_OVER, false);
      r.stageX = base.stageX;
      r.stageY = base.stageY;
      r.relatedObject = oldTarget;
      (*it)->dispatchEvent(r);
    }
  }
}

void Stage::pointerMove(double x, double y, bool touch) {
  pointer_ = {x, y};
  DisplayObject* target = hitTarget(x, y);
  auto hold = target->shared();
  auto e = makeMouse(MouseEvent::MOUSE_MOVE, x, y, touch);
  updateOver(target, *e);
  // An over or out handler may have taken the target off the stage; the move is then dropped.
  if (target->stage() != this) return;
  fillLocal(*e, target);
  target->dispatchEvent(*e);
}

void Stage::pointerDown(double x, double y, bool touch) {
  pointer_ = {x, y};
  buttonDown_ = true;
  DisplayObject* target = hitTarget(x, y);
  auto hold = target->shared();
  auto e = makeMouse(MouseEvent::MOUSE_DOWN, x, y, touch);
  updateOver(target, *e);
  if (target->stage() != this) return;
  // A weak reference, so a press does not keep its object alive. pointerUp compares it with the
  // release target to choose between CLICK and RELEASE_OUTSIDE.
  pressTarget_ = target->weak_from_this();
  if (target != focus() && target != this) {
    // A press elsewhere takes the keyboard focus away from a text field.
    if (focus() && !target->isInteractive()) setFocus(nullptr);
  }
  fillLocal(*e, target);
  target->dispatchEvent(*e);
}

void Stage::pointerUp(double x, double y, bool touch) {
  pointer_ = {x, y};
  buttonDown_ = false;
  DisplayObject* target = hitTarget(x, y);
  auto hold = target->shared();
  auto e = makeMouse(MouseEvent::MOUSE_UP, x, y, touch);
  updateOver(target, *e);
  if (target->stage() != this) return;
  fillLocal(*e, target);
  target->dispatchEvent(*e);
  // The press is used up here, before any further event. Press and release on A give A a CLICK;
  // press on A and release on B give A a RELEASE_OUTSIDE; a release without a recorded press gives
  // neither.
  auto pressed = pressTarget_.lock();
  pressTarget_.reset();
  auto* pressObj = static_cast<DisplayObject*>(pressed.get());
  // The stage is checked again because a MOUSE_UP handler may have removed the target; the branch
  // below then fails too and neither event is sent.
  if (pressObj == target && target->stage() == this) {
    auto c = makeMouse(MouseEvent::CLICK, x, y, touch);
    fillLocal(*c, target);
    target->dispatchEvent(*c);
  } else if (pressObj && pressObj->stage() == this) {
    auto r = makeMouse(MouseEvent::RELEASE_OUTSIDE, x, y, touch);
    fillLocal(*r, pressObj);
    pressObj->dispatchEvent(*r);
  }
  if (touch) {
    // A finger lifted leaves nothing under the pointer.
    MouseEvent base(MouseEvent::MOUSE_OUT);
    base.stageX = x;
    base.stageY = y;
    updateOver(nullptr, base);
  }
}

void Stage::pointerWheel(double x, double y, int delta) {
  pointer_ = {x, y};
  DisplayObject* target = hitTarget(x, y);
  auto hold = target->shared();
  auto e = makeMouse(MouseEvent::MOUSE_WHEEL, x, y, false);
  e->delta = delta;
  fillLocal(*e, target);
  target->dispatchEvent(*e);
}

void Stage::pointerLeave() {
  MouseEvent base(MouseEvent::MOUSE_OUT);
  base.stageX = pointer_.x;
  base.stageY = pointer_.y;
  updateOver(nullptr, base);
  Event e(StageEvent::MOUSE_LEAVE);
  dispatchEvent(e);
}

// Goes to the focused object, or to the stage when nothing has focus. An empty keyName is filled
// from the code, so 13 arrives as "Enter"; a given name wins.
void Stage::keyDown(unsigned keyCode, unsigned charCode, const std::string& keyName, bool shift, bool ctrl, bool alt) {
  DisplayObject* target = focus();
  if (!target) target = this;
  auto hold = target->shared();
  KeyboardEvent e(KeyboardEvent::KEY_DOWN);
  e.keyCode = keyCode;
  e.charCode = charCode;
  e.keyName = keyName.empty() ? keyNameForCode(keyCode) : keyName;
  e.shiftKey = shift;
  e.ctrlKey = ctrl;
  e.altKey = alt;
  target->dispatchEvent(e);
}

void Stage::keyUp(unsigned keyCode, unsigned charCode, const std::string& keyName) {
  DisplayObject* target = focus();
  if (!target) target = this;
  auto hold = target->shared();
  KeyboardEvent e(KeyboardEvent::KEY_UP);
  e.keyCode = keyCode;
  e.charCode = charCode;
  e.keyName = keyName.empty() ? keyNameForCode(keyCode) : keyName;
  target->dispatchEvent(e);
}

// Unlike key events, text has no fallback to the stage: without a focused object it is dropped.
void Stage::textInput(const std::string& utf8) {
  DisplayObject* target = focus();
  if (!target) return;
  auto hold = target->shared();
  TextInputEvent e;
  e.text = utf8;
  target->dispatchEvent(e);
}

// ---------------------------------------------------------------- key tables

namespace {
struct KeyName {
  unsigned code;
  const char* name;
};
// Letters and digits are left out because both lookups handle them first, by their ASCII codes.
constexpr KeyName kKeys[] = {
    {8, "Backspace"},  {9, "Tab"},        {13, "Enter"},      {16, "Shift"},     {17, "Control"},
    {18, "Alt"},       {19, "Pause"},     {20, "CapsLock"},   {27, "Escape"},    {32, "Space"},
    {33, "PageUp"},    {34, "PageDown"},  {35, "End"},        {36, "Home"},      {37, "Left"},
    {38, "Up"},        {39, "Right"},     {40, "Down"},       {45, "Insert"},    {46, "Delete"},
    {96, "Numpad0"},   {97, "Numpad1"},   {98, "Numpad2"},    {99, "Numpad3"},   {100, "Numpad4"},
    {101, "Numpad5"},  {102, "Numpad6"},  {103, "Numpad7"},   {104, "Numpad8"},  {105, "Numpad9"},
    {106, "NumpadMultiply"}, {107, "NumpadAdd"}, {109, "NumpadSubtract"}, {110, "NumpadDecimal"},
    {111, "NumpadDivide"},   {112, "F1"}, {113, "F2"}, {114, "F3"}, {115, "F4"}, {116, "F5"}, {117, "F6"},
    {118, "F7"}, {119, "F8"}, {120, "F9"}, {121, "F10"}, {122, "F11"}, {123, "F12"},
    {186, "Semicolon"}, {187, "Equal"}, {188, "Comma"}, {189, "Minus"}, {190, "Period"}, {191, "Slash"},
    {192, "Backquote"}, {219, "LeftBracket"}, {220, "Backslash"}, {221, "RightBracket"}, {222, "Quote"},
};

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// A single letter, digit or space is matched first: "a" gives 65 and "7" gives 55. Other names are
// compared in lower case with the table, then with a few aliases.
unsigned keyCodeForName(const std::string& name) {
  if (name.empty()) return 0;
  if (name.size() == 1) {
    unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    if (c == ' ') return 32;
  }
  std::string n = lower(name);
  for (const auto& k : kKeys)
    if (lower(k.name) == n) return k.code;
  if (n == "return") return 13;
  if (n == "esc") return 27;
  if (n == "ctrl") return 17;
  if (n == "spacebar") return 32;
  if (n == "del") return 46;
  return 0;
}

// Aliases are not produced here: 13 gives "Enter", not "Return". Codes are not characters either:
// 97 gives "Numpad1", not "a".
std::string keyNameForCode(unsigned code) {
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return std::string(1, static_cast<char>(code));
  for (const auto& k : kKeys)
    if (k.code == code) return k.name;
  return "";
}

}  // namespace vintrel::platform
