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

// ------------------------------------------------------------------ inventory, tree menu

void LeastInventory::setDynamicDisplay(bool v) {
  dynamic_ = v;
  if (v) hide(false);
  else show(false);
}

void LeastTreeMenu::load(const std::string& treeId, const std::string&) {
  platform::Trace::warning("[TreeMenu] dialogue tree \"" + treeId + "\" cannot open: there are no rooms yet.");
}

void LeastTreeMenu::populate(const std::string&) {
  platform::Trace::write(platform::TraceLevel::Info, "[TreeMenu] cannot populate menu without first loading a tree.");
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

// ------------------------------------------------------------------ layouts

std::shared_ptr<IUILayer> LeastLayoutManager::addLayout(const std::string& id, int index) {
  if (auto it = layouts_.find(id); it != layouts_.end()) return it->second;
  auto layer = std::make_shared<ui::UILayer>();
  layer->show(false);
  layer->setName(id);
  layouts_[id] = layer;
  addChildAt(layer, std::clamp(index, 0, numChildren()));
  platform::Trace::warning("[LayoutManager] layout \"" + id + "\" is empty: rooms cannot be shown yet.");
  return layer;
}

void LeastLayoutManager::removeLayout(const std::string& id) {
  auto it = layouts_.find(id);
  if (it == layouts_.end()) return;
  auto layer = it->second;
  layouts_.erase(it);
  removeChild(layer.get());
  layer->destroy();
}

std::shared_ptr<IUILayer> LeastLayoutManager::getLayout(const std::string& id) const {
  auto it = layouts_.find(id);
  return it == layouts_.end() ? nullptr : it->second;
}

}  // namespace vintrel::core
