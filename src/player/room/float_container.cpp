/*
 * Puts the layers above a room's background into drawing order and moves them with the
 * background's scroll. The layer vector and the child list are kept in step: adding appends to
 * both, and a restack rebuilds the vector before it moves children. Requests arrive as events
 * subscribed in _attach(), which create() calls after construction because weak_from_this() has no
 * owner inside a constructor.
 */
#include "player/room/float_container.h"

#include <algorithm>
#include <cmath>

#include "player/events/room_event.h"
#include "player/room/background_layer.h"
#include "player/room/room_display.h"
#include "player/room/room_layer_display.h"

namespace vintrel::room {

namespace {
// A layer without a readable y sorts as the highest on the screen.
double stackingY(const RoomLayerDisplay& layer) { return std::isnan(layer.y()) ? -HUGE_VAL : layer.y(); }
}  // namespace

FloatContainer::FloatContainer(RoomDisplay* room) : RoomObject(room) { setMouseEnabled(false); }

std::shared_ptr<FloatContainer> FloatContainer::create(RoomDisplay* room) {
  auto container = std::make_shared<FloatContainer>(room);
  container->_attach();
  return container;
}

void FloatContainer::_attach() {
  platform::ListenerOptions owned;
  owned.owner = weak_from_this();
  owned.hasOwner = true;
  _listeners += subscribe(
      events::RoomEvent::RESTACK_LAYERS,
      [this](platform::Event& e) {
        e.stopPropagation();
        if (!destroyed()) restack();
      },
      owned);
  RoomDisplay* room = parentRoom();
  if (room && room->background())
    _listeners += room->background()->subscribe(
        events::ScrollEvent::SCROLL,
        [this](platform::Event& e) {
          if (auto* scroll = e.as<events::ScrollEvent>()) _onScroll(*scroll);
        },
        owned);
}

void FloatContainer::addLayer(const std::shared_ptr<RoomLayerDisplay>& layer) {
  if (!layer) return;
  // The index at adding time stays with the layer and settles the last tie in restack().
  layer->modelOrder = static_cast<int>(_layers.size());
  _layers.push_back(layer);
  addChild(layer);
}

void FloatContainer::restack() {
  const int count = static_cast<int>(_layers.size());
  if (count == 0) return;
  std::vector<std::shared_ptr<RoomLayerDisplay>> sorted = _layers;
  // Sorts front to back: greater y first, then greater depth, then the layer added earlier.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    const double ay = stackingY(*a), by = stackingY(*b);
    if (ay != by) return ay > by;
    if (a->nativeDepth() != b->nativeDepth()) return a->nativeDepth() > b->nativeDepth();
    return a->modelOrder < b->modelOrder;
  });

  // cap is the highest score left for the next floating layer. With 6 layers it starts at 6000;
  // floating depths 5, 7 and 2, in sorted order, score 5000, 4999 and 2000, so each stays below
  // the one before it.
  long cap = static_cast<long>(count) * SPREAD;
  std::vector<std::shared_ptr<RoomLayerDisplay>> stack, behind;
  stack.reserve(count);
  for (const auto& layer : sorted) {
    if (!layer->floatBehind().empty()) {
      behind.push_back(layer);
      continue;
    }
    const long depthScore = static_cast<long>(layer->nativeDepth()) * SPREAD;
    if (layer->floatEnabled()) {
      const long score = std::min(cap, depthScore);
      layer->layeringScore = static_cast<int>(score);
      cap = score - 1;
    } else {
      layer->layeringScore = static_cast<int>(depthScore);
    }
    stack.push_back(layer);
  }
  std::stable_sort(stack.begin(), stack.end(),
                   [](const auto& a, const auto& b) { return a->layeringScore < b->layeringScore; });
  for (const auto& layer : behind) {
    // The search includes layers already inserted by this loop, so one such layer can stand behind
    // another placed before it.
    auto target = std::find_if(stack.begin(), stack.end(),
                               [&](const auto& other) { return other->id() == layer->floatBehind(); });
    stack.insert(target, layer);
  }

  if (stack == _layers) return;
  _layers = std::move(stack);
  ++_reorders;
  // The last layer needs no move: once the others hold their indices it is on top.
  for (int i = 0; i + 1 < count; ++i) setChildIndex(_layers[i].get(), i);
}

void FloatContainer::_onScroll(const events::ScrollEvent& e) {
  if (e.cropEnabled()) setScrollRect(e.scrollRect());
  else setPosition(-e.offsetX(), -e.offsetY());
}

void FloatContainer::destroy() {
  if (destroyed()) return;
  _listeners.clear();
  _removeAllChildren();
  _layers.clear();
  RoomObject::destroy();
}

}  // namespace vintrel::room
