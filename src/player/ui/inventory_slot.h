#pragma once
// One slot of the inventory bar: the clip of one item at its first frame, and the presses on it.
//
// A press while the pointer holds another item combines the two at once (callItemCombo with the
// held id) and no later listener sees the press; with the same item it does nothing. Otherwise,
// with the verb disc, a drag starts: the pointer shows the item's clip and the next release drops
// it - on another slot (the item under the pointer) it combines the two, on a room layer the
// layer has already used it. With the verb bar, a chosen verb runs on the item at the press;
// without one the pointer picks the item up.
//
// callItemCombo(pairWith): the combination of the two items (either order), else the default
// action of pairWith, else an empty action; cloned, given a random line of the response "item"
// with playback forced, run as a new trunk. callAction(index): the item's action at that place,
// cloned and given its default response, run as a new trunk, the context line highlighted. With
// the inventory's `diaOverItem` the lines stand 10 pixels above the slot's centre.
//
// By default (item attribute `bitmap`) the slot stops its item's clips and is drawn as a cached
// bitmap; with `hit` the slot takes the pointer over the clip's bounds, else over its drawing.
#include <memory>
#include <string>

#include "external/ivp_inventory_slot.h"
#include "platform/movie_clip.h"
#include "player/core/iaction_selectable.h"
#include "player/core/vp_sprite.h"

namespace vintrel::model {
class InventoryItem;
class Action;
}

namespace vintrel::ui {

using ItemPtr = std::shared_ptr<model::InventoryItem>;
using ActionPtr = std::shared_ptr<model::Action>;

class InventorySlot : public core::VPSprite, public core::IActionSelectable, public external::IVPInventorySlot {
 public:
  InventorySlot();
  ~InventorySlot() override;

  // --- IVPInventorySlot
  void loadItem(const std::string& itemId) override;
  void clear() override { load(nullptr); }
  void destroy() override;
  std::shared_ptr<platform::DisplayObject> displayObject() override { return shared(); }

  void load(const ItemPtr& item);
  const ItemPtr& model() const { return _model; }
  const platform::DisplayObjectPtr& display() const { return _display; }
  std::string itemId() const;
  void callAction(int index);
  void callItemCombo(const std::string& pairWith);

  // --- IActionSelectable
  utils::ObjectPtr actionProps() const override;
  void setAction(int index) override;
  void clearAction(bool releaseFocus = false) override;

  int slotId = -1;
  bool hovering() const { return _hovering; }
  bool dragging() const { return _dropListener != 0; }

 private:
  void _onOver();
  void _onOut();
  void _onPress(platform::Event& e);
  void _onDrop();
  void _setContext();
  void _redoHitArea();
  void _removeClip();
  void _place(const ActionPtr& action);
  void _run(const ActionPtr& action);

  bool _hovering = false;
  bool _actionFocus = false;
  int _actionIndex = -1;
  ItemPtr _model;
  platform::DisplayObjectPtr _display;
  std::shared_ptr<platform::Sprite> _hitArea;
  std::string _asset;
  platform::ListenerId _dropListener = 0;
};

}  // namespace vintrel::ui
