#pragma once
// The real player on a copy of tests/fixtures/ui/game with its library files packed, with the
// real library service and the real display root: the pointer, verb selector, context line and
// inventory over the fixture interface file. A test may give its own settings file; the actor
// (and so the inventory) is set by the start-up script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "controller/packed_game.h"
#include "player/model/inventory_collection.h"
#include "player/system/system_params.h"
#include "player/ui/action_selector.h"
#include "player/ui/context.h"
#include "player/ui/cursor.h"
#include "player/ui/inventory.h"

namespace vintrel::ui::testing {

// The fixture game, with its own settings file when given.
class UiGame : public controller::testing::PackedGame {
 public:
  explicit UiGame(const std::string& settings = "") : PackedGame("ui") {
    if (!settings.empty()) std::ofstream(dir() / "xml" / "system.xml") << "<system>" << settings << "</system>";
  }
};

// Settings as a list of elements, e.g. "<invenMode>dynamic</invenMode>".
class PointerRig {
 public:
  explicit PointerRig(const std::string& settings = "") : game_(settings), rig_(game_.options()) {}

  controller::testing::Rig& rig() { return rig_; }
  const std::filesystem::path& gameDir() const { return game_.dir(); }
  platform::Stage& stage() { return rig_.runtime().stage(); }
  Cursor& cursor() { return *dynamic_cast<Cursor*>(rig_.registry().cursor()); }
  Context& context() { return *dynamic_cast<Context*>(rig_.registry().context()); }
  Inventory& inventory() { return *dynamic_cast<Inventory*>(rig_.registry().inventory()); }
  ActionSelect& selector() { return *dynamic_cast<ActionSelect*>(rig_.registry().actionSelector()); }
  std::shared_ptr<model::InventoryCollection> items() { return rig_.game().currentInventoryModel(); }
  // Frames of 25 ms.
  void frames(int n) { rig_.frames(n); }
  void ms(int n) { rig_.frames(n / 25); }
  void move(double x, double y) { stage().pointerMove(x, y); }
  void press(double x, double y) { stage().pointerDown(x, y); }
  void release(double x, double y) { stage().pointerUp(x, y); }
  void click(double x, double y) {
    press(x, y);
    release(x, y);
  }
  void run(const std::string& script) { rig_.run(script); }
  std::string var(const std::string& name) { return rig_.var(name); }
  std::uint32_t pixel(int x, int y) { return controller::testing::renderedPixel(rig_, x, y); }
  // The stage point of a slot's centre.
  platform::Point slotCentre(int slot) {
    auto& s = *inventory().slots().at(slot);
    const platform::Rect box = s.getBounds(&stage());
    return {box.x + box.width / 2, box.y + box.height / 2};
  }

 private:
  UiGame game_;
  controller::testing::Rig rig_;
};

}  // namespace vintrel::ui::testing
