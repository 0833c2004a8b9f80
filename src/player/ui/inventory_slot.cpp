/*
 * Shows the clip of one inventory item and turns presses, drags and chosen verbs into actions for
 * the game controller. Content enters through load(), which keeps the model, clip, hit area and
 * visibility in step. Hovering records the item id in the game system, and a slot being dragged
 * reads it back on release to learn what lies under the pointer. Both action paths work on a copy:
 * find the action, clone it, fill in its response, set the dialogue position, then run it.
 */
#include "player/ui/inventory_slot.h"

#include "platform/input_events.h"
#include "platform/stage.h"
#include "player/core/action_properties.h"
#include "player/core/icontext.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_display.h"
#include "player/core/igame_library.h"
#include "player/core/igame_system.h"
#include "player/core/iui_layers.h"
#include "player/model/action.h"
#include "player/model/game_model.h"
#include "player/model/inventory_collection.h"
#include "player/model/inventory_combo.h"
#include "player/model/inventory_item.h"
#include "player/ui/action_selector.h"
#include "utils/display_util.h"

namespace vintrel::ui {

using platform::MouseEvent;

// The first _display is an empty clip that is never added as a child. The hit area is a child from
// the start, but invisible and closed to the pointer itself.
InventorySlot::InventorySlot() : _display(platform::MovieClip::create()), _hitArea(platform::Sprite::create()) {
  setMouseEnabled(true);
  setMouseChildren(false);
  static_cast<platform::MovieClip&>(*_display).stop();
  _hitArea->setVisible(false);
  _hitArea->setMouseEnabled(false);
  addChild(_hitArea);
  setVisible(false);
  listenOn(*this, MouseEvent::MOUSE_OVER, [this](platform::Event&) { _onOver(); });
  listenOn(*this, MouseEvent::MOUSE_OUT, [this](platform::Event&) { _onOut(); });
  listenOn(*this, MouseEvent::MOUSE_DOWN, [this](platform::Event& e) { _onPress(e); });
}

InventorySlot::~InventorySlot() = default;

std::string InventorySlot::itemId() const { return _model ? _model->id() : ""; }

// An id the game does not have, or no game model at all, loads null and so empties the slot.
void InventorySlot::loadItem(const std::string& itemId) {
  model::GameModel* game = model::GameModel::getInstance();
  load(game && game->hasItem(itemId) ? game->getItem(itemId) : nullptr);
}

void InventorySlot::_removeClip() {
  if (_display) {
    utils::DisplayUtil::stopAllClips(_display.get());
    // The parent is checked because the clip made in the constructor was never added here. _asset
    // is cleared together with the clip, so the next load() cannot mistake an old address for a
    // clip still present.
    if (_display->parent() == this) removeChild(_display.get());
  }
  _display.reset();
  _asset.clear();
}

// Null empties and hides the slot. Caching is switched off before the content changes and comes
// back only for an item that asks for it.
void InventorySlot::load(const ItemPtr& item) {
  setCacheAsBitmap(false);
  if (item) {
    _model = item;
    // An item with the same asset keeps the existing clip, which is then only sent back to frame
    // 1. A redraw of an unchanged page thus fetches nothing from the library.
    if (item->asset() != _asset || !_display) {
      _removeClip();
      _asset = item->asset();
      if (!_asset.empty()) {
        if (core::IGameLibrary* library = gameLibrary()) _display = library->getClipByAddress(_asset);
        // Without a library, or when it returns no clip, an empty one stands in. An item with an
        // empty asset has no display at all, which the code below allows for.
        if (!_display) _display = platform::MovieClip::create();
        addChild(_display);
      }
    }
    if (auto* clip = dynamic_cast<platform::MovieClip*>(_display.get())) clip->gotoAndStop(1);
    // Must follow the jump to frame 1, as the rectangle is measured from the clip as it then
    // stands.
    _redoHitArea();
    if (item->bitmapCached()) {
      utils::DisplayUtil::stopAllClips(this);
      setCacheAsBitmap(true);
    }
  } else {
    _model.reset();
    _removeClip();
    _redoHitArea();
  }
  setVisible(_model != nullptr);
}

// The old rectangle is removed first, so each early return leaves the slot without a separate hit
// area.
void InventorySlot::_redoHitArea() {
  _hitArea->graphics().clear();
  setHitArea(nullptr);
  if (!_model || !_model->autoHitArea() || !_display || _display->parent() != this) return;
  // Bounds are taken in the slot's own coordinates because the rectangle is drawn in a direct
  // child of the slot. The fill has zero alpha, so it adds nothing to see.
  const platform::Rect box = _display->getBounds(this);
  if (box.isEmpty()) return;
  auto& g = _hitArea->graphics();
  g.beginFill(0x000000, 0);
  g.drawRect(box.x, box.y, box.width, box.height);
  g.endFill();
  setHitArea(_hitArea);
}

// ------------------------------------------------------------------ context and verbs

utils::ObjectPtr InventorySlot::actionProps() const {
  return core::ActionProperties::create(core::ActionProperties::TYPE_ITEM, itemId());
}

// An index is accepted only while the slot has the action focus; setAction(2) without it stores
// -1.
void InventorySlot::setAction(int index) {
  _actionIndex = _actionFocus ? index : -1;
  _setContext();
}

// Without releaseFocus only the verb is dropped and the item's title stays in the context line.
// With it the title goes too, unless the pointer is over the slot.
void InventorySlot::clearAction(bool releaseFocus) {
  if (releaseFocus) _actionFocus = false;
  _actionIndex = -1;
  _setContext();
}

// Rebuilds the whole line from the current state, so it must be called after a change to the hover
// flag, focus or index. An index with no action behind it gives an empty verb.
void InventorySlot::_setContext() {
  core::IContext* context = uiContext();
  if (!context) return;
  if (!_model) {
    context->setSummary("", "");
    return;
  }
  const std::string noun = _hovering || _actionFocus ? _model->title() : "";
  std::string verb;
  if (_actionIndex >= 0)
    if (auto action = _model->actions()->getActionAt(_actionIndex)) verb = action->title();
  context->setSummary(noun, verb);
}

void InventorySlot::_onOver() {
  core::ICursor* cursor = uiCursor();
  // The item the pointer is already holding is not marked as hovered or selected, so a slot does
  // not offer itself as a partner for its own item.
  if (cursor && _model && cursor->itemId() == _model->id()) return;
  if (cursor) cursor->setHover(true);
  _hovering = true;
  _setContext();
  if (core::IGameSystem* system = gameSystem()) system->setInventoryItemSelected(itemId());
}

void InventorySlot::_onOut() {
  if (core::ICursor* cursor = uiCursor()) cursor->setHover(false);
  if (core::IGameSystem* system = gameSystem()) system->setInventoryItemSelected(std::nullopt);
  _hovering = false;
  _setContext();
}

// ------------------------------------------------------------------ presses

void InventorySlot::_onPress(platform::Event& e) {
  // The actions run below may release the slot, so this reference keeps it alive to the end of the
  // handler.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  core::ICursor* cursor = uiCursor();
  if (cursor && cursor->hasItemTooltip()) {
    if (cursor->itemId() != itemId()) {
      // Stopped before the combination runs, since that call may change what the pointer holds.
      e.stopImmediatePropagation();
      callItemCombo(cursor->itemId());
    }
    return;
  }
  if (!_model) return;
  if (ActionSelect::isDynamic()) {
    if (!cursor) return;
    cursor->loadDisplay(_model->id());
    cursor->setVisible(true);
    // The release can happen anywhere, so it is listened for on the stage. A nonzero _dropListener
    // prevents a second registration.
    if (platform::Stage* s = stage(); s && !_dropListener)
      _dropListener = listenOn(*s, MouseEvent::MOUSE_UP, [this](platform::Event&) { _onDrop(); });
    return;
  }
  core::IActionSelector* selector = uiActionSelector();
  if (selector && selector->staticActionIndex() >= 0) {
    // Focus has to be set before activate(), because setAction() refuses an index without it. It
    // is tested again afterwards, as clearAction(true) may have withdrawn it in between.
    _actionFocus = true;
    selector->activate(this);
    if (_actionFocus && _actionIndex >= 0) {
      callAction(_actionIndex);
      clearAction();
    }
    _actionFocus = false;
    clearAction(true);
  } else if (cursor) {
    cursor->loadItem(_model->id());
  }
}

void InventorySlot::_onDrop() {
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  // The listener serves one release only; setting the id to 0 also lets the next press start a new
  // drag.
  if (platform::Stage* s = stage()) s->removeEventListener(_dropListener);
  _dropListener = 0;
  if (core::IGameSystem* system = gameSystem()) {
    std::optional<std::string> under = system->inventoryItemSelected();
    // Releasing over nothing, over an empty id or over the item's own slot combines nothing. The
    // pointer lets go of the item in each case.
    if (under && !under->empty() && *under != itemId()) {
      system->setInventoryItemSelected(std::nullopt);
      callItemCombo(*under);
    }
  }
  if (core::ICursor* cursor = uiCursor()) cursor->clearItem();
}

void InventorySlot::_place(const ActionPtr& action) {
  std::optional<platform::Point> point;
  model::GameModel* game = model::GameModel::getInstance();
  auto inventory = game ? game->currentInventoryModel() : nullptr;
  if (inventory && inventory->dialogueOverItem()) {
    auto* root = dynamic_cast<platform::DisplayObject*>(gameDisplay());
    const platform::Rect box = getBounds(root);
    // The point is centred across the slot and 10 above its top edge: a box at 40, 100 with width
    // 60 gives 70, 90. When the option is off, the empty point is still passed on.
    point = platform::Point{box.x + box.width / 2, box.y - 10};
  }
  action->setDialoguePosition(point);
}

void InventorySlot::_run(const ActionPtr& action) {
  if (core::IGameController* controller = gameController()) controller->process(action);
}

// When no combination exists, the partner's default action is used, not this slot's. After a drop
// the partner is the item under the pointer; after a press with a held item it is the held one.
void InventorySlot::callItemCombo(const std::string& pairWith) {
  model::GameModel* game = model::GameModel::getInstance();
  ActionPtr found;
  if (_model && game) {
    if (auto combo = game->getItemCombo(_model->id(), pairWith)) found = combo->action();
    else if (game->hasItem(pairWith)) found = game->getItem(pairWith)->defaultAction();
  }
  // The response and position are written to the clone, so the model's action stays unchanged for
  // its next use. If nothing was found, a new action carries the "item" response.
  ActionPtr action = found ? found->clone() : model::Action::create();
  action->populateDefaultResponse(std::string("item"), true);
  _place(action);
  _run(action);
}

// An empty slot, a negative index or an index without an action does nothing, and the context line
// is not executed either.
void InventorySlot::callAction(int index) {
  if (!_model || index < 0) return;
  ActionPtr found = _model->actions()->getActionAt(index);
  if (!found) return;
  ActionPtr action = found->clone();
  action->populateDefaultResponse();
  _place(action);
  _run(action);
  if (core::IContext* context = uiContext()) context->execute();
}

void InventorySlot::destroy() {
  // Leaving the parent may drop the last reference, so one is held here. lock() gives null instead
  // of throwing when no shared owner exists.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  if (_dropListener) {
    // Done while the slot is still attached to its parent, because the stage is needed to remove
    // the listener.
    if (platform::Stage* s = stage()) s->removeEventListener(_dropListener);
    _dropListener = 0;
  }
  _model.reset();
  _removeClip();
  setHitArea(nullptr);
  if (auto* p = parent()) p->removeChild(this);
  core::VPSprite::destroy();
}

}  // namespace vintrel::ui
