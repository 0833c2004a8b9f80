/*
 * Turns tree menu requests into trace lines and keeps named, empty layouts, changing the id map
 * and the child list together so that each id has one layer on the display.
 */
#include "player/core/least/least_ui.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"
#include "player/core/igame_display.h"
#include "player/events/ui_event.h"

namespace vintrel::core {

// ------------------------------------------------------------------ tree menu

void LeastTreeMenu::load(const std::string& treeId, const std::string&) {
  platform::Trace::warning("[TreeMenu] dialogue tree \"" + treeId + "\" cannot open: there are no rooms yet.");
}

void LeastTreeMenu::populate(const std::string&) {
  platform::Trace::write(platform::TraceLevel::Info, "[TreeMenu] cannot populate menu without first loading a tree.");
}

// ------------------------------------------------------------------ layouts

std::shared_ptr<IUILayer> LeastLayoutManager::addLayout(const std::string& id, int index) {
  // A known id gives back its existing layer; the index is then ignored and the layer is not
  // moved.
  if (auto it = layouts_.find(id); it != layouts_.end()) return it->second;
  auto layer = std::make_shared<ui::UILayer>();
  layer->show(false);
  layer->setName(id);
  layouts_[id] = layer;
  // The index is held within the child range: with two children, 9 becomes 2 and -1 becomes 0.
  addChildAt(layer, std::clamp(index, 0, numChildren()));
  platform::Trace::warning("[LayoutManager] layout \"" + id + "\" is empty: rooms cannot be shown yet.");
  return layer;
}

void LeastLayoutManager::removeLayout(const std::string& id) {
  auto it = layouts_.find(id);
  if (it == layouts_.end()) return;
  // This copy keeps the layer alive once the map entry is gone, through removeChild and destroy.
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
