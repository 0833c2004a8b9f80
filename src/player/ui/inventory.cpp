/*
 * Turns the interface artwork into a paged bar of item slots and keeps it in step with the current
 * inventory. The constructor hooks up pointer and model listeners and settles the display mode,
 * then _scan() swaps the named placeholders for real slots and finds the page buttons. A model
 * change goes through _onChangeInventory() to _redraw(), which fills the slots from _scrollIndex
 * and _scrollMax; the paging methods change those two fields and redraw as well. Pointer events on
 * the bar and presses in the room decide when a dynamic bar shows or hides.
 */
#include "player/ui/inventory.h"

#include <algorithm>
#include <cmath>

#include "platform/input_events.h"
#include "platform/stage.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_model.h"
#include "player/core/iroom_display.h"
#include "player/events/model_event.h"
#include "player/model/game_model.h"
#include "player/model/inventory_collection.h"
#include "player/model/inventory_item.h"
#include "player/system/system_params.h"
#include "utils/convert.h"
#include "utils/display_util.h"

namespace vintrel::ui {

using events::ModelEvent;
using platform::MouseEvent;
using system::SystemParams;

namespace {

// Searching backwards from position 0 can match only at the very start, so this is a prefix test
// that never scans the rest of the text.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "item_12" gives "12". A name without an underscore comes back whole, and one ending in an
// underscore gives an empty string, which slotNumber() refuses.
std::string afterLast(const std::string& text) {
  const auto at = text.rfind('_');
  return at == std::string::npos ? text : text.substr(at + 1);
}

// A whole number of slot order written out in full, or -1.
int slotNumber(const std::string& text) {
  if (text.empty()) return -1;
  const double v = utils::readNumber(text);
  // The upper limit also keeps the cast to int in range. "3" gives 3, while "2.5" and "-1" give -1
  // and so make no slot.
  if (!std::isfinite(v) || v < 0 || v != std::floor(v) || v > 100000) return -1;
  return static_cast<int>(v);
}

}  // namespace

Inventory::Inventory(std::shared_ptr<platform::Sprite> art) : UILayer(std::move(art)) {
  setMouseEnabled(false);
  listenOn(*this, MouseEvent::MOUSE_OVER, [this](platform::Event&) { _onOver(); });
  listenOn(*this, MouseEvent::MOUSE_OUT, [this](platform::Event& e) { _onOut(e); });
  if (core::IGameModel* game = gameModel())
    _modelListener = game->dispatcher().subscribe(ModelEvent::CHANGE_INVENTORY, [this](platform::Event&) { _onChangeInventory(); });
  _showSeconds = SystemParams::inventoryShowSeconds;
  _hideSeconds = SystemParams::inventoryHideSeconds;
  const std::string& mode = SystemParams::inventoryDisplayMode;
  // The item mode is a variant of the dynamic one, so both flags end up true for it. A mode string
  // that matches neither constant leaves the bar static.
  _dynamicItem = mode == DISPLAY_DYNAMIC_ITEM;
  const bool dynamic = mode == DISPLAY_DYNAMIC || _dynamicItem;
  _dynamicDisplay = !dynamic;  // so that the setter sees a change
  setDynamicDisplay(dynamic);
  _scan();
}

Inventory::~Inventory() = default;

void Inventory::_scan() {
  // The map does the sorting and the overwriting: children item_3, item_1, item_3 leave two
  // entries, 1 and then 3, the latter with the position of the last item_3.
  std::map<int, platform::Point> places;
  for (const auto& child : _display->children()) {
    const std::string& name = child->name();
    auto* box = dynamic_cast<platform::DisplayObjectContainer*>(child.get());
    if (box && startsWith(name, UIInstanceName::INVENTORY_SLOT)) {
      const int n = slotNumber(afterLast(name));
      if (n >= 0) places[n] = {child->x(), child->y()};
      utils::DisplayUtil::stopAllClips(child.get());
      child->setMouseEnabled(false);
      box->setMouseChildren(false);
      child->setVisible(false);
    } else if (box && startsWith(name, UIInstanceName::INVENTORY_SCROLL)) {
      auto button = std::dynamic_pointer_cast<platform::Sprite>(child);
      const std::string key = afterLast(name);
      if (button && key == UIInstanceName::SCROLL_PREV) _scrollPrev = button;
      else if (button && key == UIInstanceName::SCROLL_NEXT) _scrollNext = button;
      else child->setMouseEnabled(false);
    } else {
      child->setMouseEnabled(false);
    }
  }
  // Slots are added in a second loop because addChild() changes the child list that the first loop
  // is walking.
  for (const auto& [n, at] : places) {
    auto slot = std::make_shared<InventorySlot>();
    slot->setPosition(at.x, at.y);
    _display->addChild(slot);
    _slots.push_back(slot);
  }
  // A missing button is one that is never on screen.
  if (!_scrollPrev) _scrollPrev = platform::Sprite::create();
  if (!_scrollNext) _scrollNext = platform::Sprite::create();
  _setUpButton(_scrollPrev, false);
  _setUpButton(_scrollNext, true);
  _scrollPrev->setVisible(false);
  _scrollNext->setVisible(false);
}

void Inventory::_setUpButton(const std::shared_ptr<platform::Sprite>& button, bool next) {
  button->setMouseChildren(false);
  listenOn(*button, MouseEvent::CLICK, [this, next](platform::Event&) { next ? pageNext() : pagePrev(); });
  listenOn(*button, MouseEvent::MOUSE_OVER, [this](platform::Event&) {
    if (core::ICursor* cursor = uiCursor()) cursor->setHover(true);
  });
  listenOn(*button, MouseEvent::MOUSE_OUT, [this](platform::Event&) {
    if (core::ICursor* cursor = uiCursor()) cursor->setHover(false);
  });
}

// The bar is shown or hidden on each call, without a tween, but the stage listener is touched only
// when the value changes. The old flag must therefore still be in place at the comparison.
void Inventory::setDynamicDisplay(bool value) {
  if (value) hide(false);
  else show(false);
  if (value != _dynamicDisplay) _watchPresses(value);
  _dynamicDisplay = value;
}

// A _pressWatch of 0 means no listener, which makes repeated calls harmless in both directions:
// switching on twice registers once. Without a stage, switching on does nothing, and _init() tries
// again.
void Inventory::_watchPresses(bool on) {
  platform::Stage* s = stage();
  if (!on) {
    if (s && _pressWatch) s->removeEventListener(_pressWatch);
    _pressWatch = 0;
    return;
  }
  if (!s || _pressWatch) return;
  platform::ListenerOptions capture;
  capture.useCapture = true;
  // The owner is a weak reference, so this listener does not keep the bar alive.
  capture.owner = weak_from_this();
  capture.hasOwner = true;
  _pressWatch = s->addEventListener(MouseEvent::MOUSE_DOWN, [this](platform::Event& e) { _onStagePress(e); }, capture);
}

void Inventory::_init() {
  // A bar made before the stage was known watches from its first day on it.
  if (_dynamicDisplay) _watchPresses(true);
}

void Inventory::_onStagePress(platform::Event& e) {
  auto* room = dynamic_cast<platform::DisplayObject*>(gameRoom());
  auto* pressed = dynamic_cast<platform::DisplayObject*>(e.target());
  if (!room || !pressed) return;
  // A press counts when it hits the room display itself or something inside it. The isContainer()
  // test must come first, as the static_cast relies on it.
  if (room == pressed || (room->isContainer() && static_cast<platform::DisplayObjectContainer*>(room)->contains(pressed)))
    hide();
}

// The notice goes out after the base class has handled the call, and also for the untweened calls
// from setDynamicDisplay(). Without a stage no notice is sent.
void Inventory::show(bool tween) {
  UILayer::show(tween);
  _notice(SHOW_NOTICE);
}

void Inventory::hide(bool tween) {
  UILayer::hide(tween);
  _notice(HIDE_NOTICE);
}

void Inventory::_notice(const char* type) {
  if (platform::Stage* s = stage()) {
    platform::Event e(type);
    s->dispatchEvent(e);
  }
}

// ------------------------------------------------------------------ pointer

void Inventory::_runScript(const platform::XmlRef& script) {
  if (!script) return;
  if (core::IGameController* controller = gameController()) controller->processXML(script, true);
}

void Inventory::_onOver() {
  if (_active) return;
  // The script may drop the last outside reference to the bar, so this one keeps it alive until
  // the method returns. _active is tested again afterwards because the script may have shown the
  // bar itself.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _runScript(_overScript);
  if (_dynamicDisplay && !_active) show();
}

void Inventory::_onOut(platform::Event& e) {
  auto* m = e.as<MouseEvent>();
  if (!m) return;
  // An out event can also come from moving between parts of the bar. While the point still hits
  // the drawn shape, neither the script nor the hiding runs.
  if (visibility() && _display->hitTestPoint(m->stageX, m->stageY, true)) return;
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _runScript(_outScript);
  if (!_dynamicDisplay) return;
  core::ICursor* cursor = uiCursor();
  // Asked after the out script, so an item the script gives to or takes from the pointer counts
  // here.
  if (_dynamicItem && !(cursor && cursor->hasItemTooltip())) return;
  hide();
}

// ------------------------------------------------------------------ pages

void Inventory::_onChangeInventory() {
  // The old subscription goes first, so the previous collection can no longer trigger a redraw.
  // The page index is kept, and _redraw() lowers it if the new list has fewer pages.
  _collectionListener.reset();
  model::GameModel* game = model::GameModel::getInstance();
  _model = game ? game->currentInventoryModel() : nullptr;
  if (_model) _collectionListener = _model->subscribe(ModelEvent::UPDATE_DISPLAY, [this](platform::Event&) { _redraw(); });
  _redraw();
}

// With pagesSet the caller has already chosen both page fields and they are used as they stand;
// otherwise the last page is worked out afresh and the index is held down to it.
void Inventory::_redraw(bool pagesSet) {
  if (!_model) return;
  const auto items = _model->getItemsList();
  const int n = static_cast<int>(items.size());
  const int s = numSlots();
  if (!pagesSet) {
    // With 4 slots, 9 items give 8 / 4 = 2, so pages 0 to 2. The max() keeps an empty list on page
    // 0.
    _scrollMax = s > 0 ? std::max(0, n - 1) / s : 0;
    _scrollIndex = std::min(_scrollIndex, _scrollMax);
  }
  for (int j = 0; j < s; ++j) {
    const long at = static_cast<long>(_scrollIndex) * s + j;
    _slots[j]->slotId = static_cast<int>(at);
    // Positions outside the list load null, which empties the slot. On page 2 with 4 slots and 9
    // items, slot 0 gets item 8 and the other three are cleared.
    _slots[j]->load(at >= 0 && at < n ? items[at] : nullptr);
  }
  const bool prev = _scrollIndex > 0, next = _scrollIndex < _scrollMax;
  _scrollPrev->setVisible(prev);
  _scrollPrev->setMouseEnabled(prev);
  _scrollNext->setVisible(next);
  _scrollNext->setMouseEnabled(next);
}

// The parent test matters for the stand-alone sprites made by _scan(): _redraw() may make them
// visible, but they were never added to the bar.
bool Inventory::prevShown() const { return _scrollPrev->visible() && _scrollPrev->parent(); }
bool Inventory::nextShown() const { return _scrollNext->visible() && _scrollNext->parent(); }

// The redraw works out the last page again, so leaving the extra empty page opened by "_blank"
// also removes it: with 4 slots and 8 items, going back from page 2 makes page 1 the last.
void Inventory::pagePrev() {
  if (!_model) return;
  _scrollIndex = std::max(0, _scrollIndex - 1);
  _redraw();
}

void Inventory::pageNext() {
  if (!_model) return;
  _scrollIndex = std::min(_scrollIndex + 1, _scrollMax);
  _redraw();
}

// The target is tried as a page number, then as "_blank", then as an item id. An id that reads as
// a number is therefore taken for a page. An unknown id redraws the current page.
void Inventory::scrollTo(const std::string& target) {
  if (!_model) return;
  const int s = numSlots();
  const auto items = _model->getItemsList();
  const int n = static_cast<int>(items.size());
  const double number = utils::readLeadingInt(target);
  if (std::isfinite(number)) {
    // The clamp keeps the cast to int defined for huge numbers. A page past the end is brought
    // back by _redraw(), so 99 shows page 2 when that is the last.
    _scrollIndex = static_cast<int>(std::clamp(number, -1e9, 1e9));
    _redraw();
    return;
  }
  if (target == "_blank") {
    // This is the page where one more item would land, so n is not reduced by one: with 4 slots, 8
    // items give page 2, which is empty, and 9 items give page 2 with three free places. Only
    // _redraw(true) preserves a page past the usual last one.
    _scrollMax = _scrollIndex = s > 0 ? n / s : 0;
    _redraw(true);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (items[i]->id() != target) continue;
    _scrollMax = s > 0 ? std::max(0, n - 1) / s : 0;
    // The first matching item decides: index 6 with 4 slots is on page 1.
    _scrollIndex = s > 0 ? i / s : 0;
    _redraw(true);
    return;
  }
  _redraw();
}

// The listeners are released before the slots, so no model update or stage press can reach a bar
// that is half taken down.
void Inventory::destroy() {
  _watchPresses(false);
  _modelListener.reset();
  _collectionListener.reset();
  for (auto& slot : _slots) slot->destroy();
  _slots.clear();
  UILayer::destroy();
}

}  // namespace vintrel::ui
