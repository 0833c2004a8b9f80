#pragma once
// The real player on a copy of tests/fixtures/ui/game, its library files packed from the folders
// under tests/fixtures/ui/lib, with the real library service and the real display root: the
// pointer, verb selector, context line and inventory over the fixture interface file. A test may
// give its own settings file; the actor (and so the inventory) is set by the start-up script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "controller/controller_rig.h"
#include "platform/render.h"
#include "platform/stage.h"
#include "player/media/library_pack.h"
#include "player/model/inventory_collection.h"
#include "player/system/system_params.h"
#include "player/ui/action_selector.h"
#include "player/ui/context.h"
#include "player/ui/cursor.h"
#include "player/ui/inventory.h"

namespace vintrel::ui::testing {

class UiGame {
 public:
  explicit UiGame(const std::string& settings = "") {
    namespace fs = std::filesystem;
    const fs::path fixtures = fs::path(VINTREL_FIXTURES) / "ui";
    dir_ = folder_.path() / "game";
    fs::copy(fixtures / "game", dir_, fs::copy_options::recursive);
    fs::create_directories(dir_ / "lib");
    for (const auto& entry : fs::directory_iterator(fixtures / "lib")) {
      std::string error;
      auto bytes = media::packFolder(entry.path(), &error);
      EXPECT_TRUE(bytes) << error;
      if (bytes) std::ofstream(dir_ / "lib" / (entry.path().filename().string() + ".alb"), std::ios::binary) << *bytes;
    }
    if (!settings.empty()) std::ofstream(dir_ / "xml" / "system.xml") << "<system>" << settings << "</system>";
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  controller::testing::TempDir folder_;
  std::filesystem::path dir_;
};

// Settings as a list of elements, e.g. "<invenMode>dynamic</invenMode>".
class PointerRig {
 public:
  explicit PointerRig(const std::string& settings = "") : game_(settings), rig_(options(game_.dir())) {}

  static controller::testing::Rig::Options options(const std::filesystem::path& dir) {
    controller::testing::Rig::Options o;
    o.gameDir = dir;
    o.realLibrary = true;
    o.tweens = true;
    return o;
  }

  controller::testing::Rig& rig() { return rig_; }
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
  std::uint32_t pixel(int x, int y) {
    platform::Runtime& rt = rig_.runtime();
    rt.renderer().render(rt.stage());
    return rt.renderer().getPixel32(x, y) & 0xFFFFFF;
  }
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
