#include "player/core/least/least_ui.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"
#include "player/core/igame_display.h"
#include "player/events/ui_event.h"

namespace vintrel::core {


// ------------------------------------------------------------------ cursor

void LeastCursor::setHover(bool v) {
  hover_ = v;
  if (!v) tooltip_.clear();
}

void LeastCursor::setWait(bool v) {
  wait_ = v;
  systemWait_ = v;
}

void LeastCursor::setTooltip(const std::string& frameLabel) {
  tooltip_ = frameLabel;
  hover_ = true;
}

void LeastCursor::loadItem(const std::string& itemId) {
  platform::Trace::warning("[Cursor] item \"" + itemId + "\" cannot be held: there are no items yet.");
}

std::string LeastCursor::artFrame() const {
  if (!tooltip_.empty()) return tooltip_;
  if (systemWait()) return "wait";
  return hover_ ? "on" : "off";
}

// ------------------------------------------------------------------ inventory

void LeastInventory::setDynamicDisplay(bool v) {
  dynamic_ = v;
  if (v) hide(false);
  else show(false);
}

// ------------------------------------------------------------------ action selector

utils::ObjectPtr LeastActionSelector::actionTargetProps() const {
  if (target_)
    if (auto p = target_->actionProps()) return p;
  return utils::makeObject();
}

void LeastActionSelector::deactivate() {
  if (!target_) return;
  IActionSelectable* t = target_;
  target_ = nullptr;
  t->clearAction(true);
}

// ------------------------------------------------------------------ context

void LeastContext::setSummary(const std::string& noun, const std::string& verb, const std::string&) {
  noun_ = noun;
  verb_ = verb;
}

void LeastContext::clear() {
  noun_.clear();
  verb_.clear();
  staticVerb_.clear();
}

}  // namespace vintrel::core
