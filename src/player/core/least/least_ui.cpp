#include "player/core/least/least_ui.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"
#include "player/core/igame_display.h"
#include "player/core/shell_interfaces.h"
#include "player/events/ui_event.h"

namespace vintrel::core {

using events::UIEvent;

// ------------------------------------------------------------------ layer base

template <class I>
LeastLayer<I>::LeastLayer(double initialValue)
    : content_(platform::Sprite::create()), value_(initialValue), active_(initialValue > 0) {
  applyValue(initialValue);
}

template <class I>
void LeastLayer<I>::setTweenType(const std::string& t) {
  if (t != "alpha" && t != "scale") return;
  if (t == tweenType_) return;
  tweenType_ = t;
  // The other property returns to its resting value.
  setAlpha(1);
  setScale(1);
  applyValue(value_);
}

template <class I>
void LeastLayer<I>::applyValue(double v) {
  v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
  value_ = v;
  if (tweenType_ == "scale") setScale(v);
  else setAlpha(v);
  if (v > 0 && !attached_) {
    attached_ = true;
    addChild(content_);
    contentAttached();
  } else if (v <= 0 && attached_) {
    attached_ = false;
    removeChild(content_.get());
  }
}

template <class I>
void LeastLayer<I>::completeTween() {
  UIEvent done(UIEvent::TWEEN_COMPLETE);
  dispatchEvent(done);
  if (value_ >= 1) {
    UIEvent e(UIEvent::SHOW_COMPLETE);
    dispatchEvent(e);
  } else if (value_ <= 0) {
    UIEvent e(UIEvent::HIDE_COMPLETE);
    dispatchEvent(e);
  }
}

template <class I>
void LeastLayer<I>::show(bool tween) {
  active_ = true;
  applyValue(1);
  if (tween) completeTween();
  UIEvent e(UIEvent::SHOW);
  dispatchEvent(e);
}

template <class I>
void LeastLayer<I>::hide(bool tween) {
  active_ = false;
  applyValue(0);
  if (tween) completeTween();
  UIEvent e(UIEvent::HIDE);
  dispatchEvent(e);
}

template class LeastLayer<ICurtain>;
template class LeastLayer<ICursor>;
template class LeastLayer<IInventory>;
template class LeastLayer<ITreeMenu>;
template class LeastLayer<IGameMenu>;
template class LeastLayer<ISkipButton>;
template class LeastLayer<ISubtitle>;
template class LeastLayer<IActionSelector>;
template class LeastLayer<IUILayer>;

// ------------------------------------------------------------------ curtain

LeastCurtain::LeastCurtain(int width, int height, std::uint32_t color)
    : LeastLayer<ICurtain>(1), width_(width), height_(height), color_(color) {
  redraw();
  // Opaque, and it blocks the pointer while shown: the content takes the presses.
  content_->setMouseChildren(false);
}

void LeastCurtain::setFillColor(std::uint32_t color) {
  color_ = color & 0xFFFFFF;
  redraw();
}

void LeastCurtain::setSize(int width, int height) {
  width_ = width;
  height_ = height;
  redraw();
}

void LeastCurtain::redraw() {
  auto& g = content_->graphics();
  g.clear();
  g.beginFill(color_, 1.0);
  g.drawRect(0, 0, width_, height_);
  g.endFill();
}

void LeastCurtain::tweenTo(double value, double) {
  if (!std::isfinite(value)) return;
  applyValue(value);
  active_ = value_ > 0;
  completeTween();
}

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

// ------------------------------------------------------------------ game menu

void LeastGameMenu::contentAttached() {
  if (initialised_) return;
  initialised_ = true;
  if (auto* splash = findAncestor<ISplashScreen>(root())) splash->removeSplash();
}

// ------------------------------------------------------------------ skip button

void LeastSkipButton::setEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  if (IGameDisplay* d = gameDisplay()) d->setMouseChildren(!v);
  if (ICursor* c = uiCursor()) c->setSystemWait(v);
  if (v) show(false);
  else hide(false);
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
  auto layer = std::make_shared<LeastLayer<IUILayer>>(1);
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
