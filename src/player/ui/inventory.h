#pragma once
// The inventory bar: the items of the current inventory in the slots of the interface file's
// "uiInventory" part, a page at a time.
//
// The part's children named "item_N" give the slot places (N after the last "_"; a later place
// with the same N wins); every place is stopped, hidden and takes no pointer input, and a slot is
// put at each numbered place, in order of N, gaps skipped. "scroll_prev" and "scroll_next" page
// back and on; every other child is decoration. With s slots and n items the last page is
// floor(max(0, n - 1) / s) and slot j of page p shows item p x s + j. A part without slot places
// has no slots, and page and last page stay 0.
//
// The bar follows the model's current inventory ("changeInventory", then that collection's
// "updateDisplay"). Entering it while it is not active (hidden, or still fading out) runs the
// over script as a branch and, with dynamic display, shows it; leaving its drawn shape runs the
// out script and, with dynamic display, hides it ("dynamicItem": only while an item is held). With
// dynamic display a press inside the room display (seen on its way down, before the room's own
// listeners) hides it; presses on the interface leave it open.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/markup.h"
#include "player/core/iui_layers.h"
#include "player/ui/inventory_slot.h"
#include "player/ui/ui_layer.h"

namespace vintrel::model {
class InventoryCollection;
}

namespace vintrel::ui {

class Inventory : public UILayer, public core::IInventory {
 public:
  static constexpr const char* DISPLAY_STATIC = "static";
  static constexpr const char* DISPLAY_DYNAMIC = "dynamic";
  static constexpr const char* DISPLAY_DYNAMIC_ITEM = "dynamicItem";
  static constexpr const char* SHOW_NOTICE = "vintrelInventoryShow";
  static constexpr const char* HIDE_NOTICE = "vintrelInventoryHide";

  explicit Inventory(std::shared_ptr<platform::Sprite> art = nullptr);
  ~Inventory() override;

  bool dynamicDisplay() const override { return _dynamicDisplay; }
  void setDynamicDisplay(bool value) override;
  void setMouseOver(const platform::XmlRef& script) override { _overScript = script; }
  void setMouseOut(const platform::XmlRef& script) override { _outScript = script; }
  void scrollTo(const std::string& target) override;
  void show(bool tween = true) override;
  void hide(bool tween = true) override;

  int numSlots() const { return static_cast<int>(_slots.size()); }
  const std::vector<std::shared_ptr<InventorySlot>>& slots() const { return _slots; }
  int page() const { return _scrollIndex; }
  int lastPage() const { return _scrollMax; }
  bool dynamicItem() const { return _dynamicItem; }
  const std::shared_ptr<platform::Sprite>& prevButton() const { return _scrollPrev; }
  const std::shared_ptr<platform::Sprite>& nextButton() const { return _scrollNext; }
  // Page buttons that work.
  bool prevShown() const;
  bool nextShown() const;
  void pagePrev();
  void pageNext();

  void destroy() override;

 protected:
  void _init() override;

 private:
  void _scan();
  void _setUpButton(const std::shared_ptr<platform::Sprite>& button, bool next);
  void _onChangeInventory();
  void _redraw(bool pagesSet = false);
  void _onOver();
  void _onOut(platform::Event& e);
  void _onStagePress(platform::Event& e);
  void _watchPresses(bool on);
  void _runScript(const platform::XmlRef& script);
  void _notice(const char* type);

  std::shared_ptr<model::InventoryCollection> _model;
  std::vector<std::shared_ptr<InventorySlot>> _slots;
  std::shared_ptr<platform::Sprite> _scrollPrev, _scrollNext;
  int _scrollIndex = 0;
  int _scrollMax = 0;
  platform::XmlRef _overScript, _outScript;
  bool _dynamicDisplay = false;
  bool _dynamicItem = false;
  platform::Subscription _modelListener, _collectionListener;
  platform::ListenerId _pressWatch = 0;
};

}  // namespace vintrel::ui
