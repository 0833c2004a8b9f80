/*
 * Runs game logic against texts held in memory. SetUp puts the XML texts into the registry's file
 * table; a test then calls loadGame for the full model or emptyGame for a bare store, and sets and
 * reads variables through the small helpers. The language key, the grid activity and the random
 * source are static and outlive a test, so SetUp and TearDown both set them. The fakes give mostly
 * fixed answers, with a few public fields that a test can set.
 */
#pragma once
// A registry with a game-state store on memory records, the real game model on a small game
// (given here as text), the least controller and an enabled least debug console, and stand-ins
// for the pointer layer and the room display that a test puts in when it needs them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trace.h"
#include "player/core/least/least_services.h"
#include "player/events/model_event.h"
#include "player/fileio/fileio.h"
#include "player/fileio/memory_store.h"
#include "player/fileio/game_cache.h"
#include "player/logic/logic_methods.h"
#include "player/logic/logic_parser.h"
#include "player/model/data_model.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"
#include "player/data_registry.h"
#include "player/registry.h"
#include "player/room/grid_activity.h"
#include "utils/value.h"
#include "player/ui/game_debugger.h"

namespace vintrel::logic::testing {

// A global file with two inventories (one holding an item twice) and one room with a layer
// whose visibility is off, a layer with two states and a dialogue tree.
inline const char* kGlobalXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<global id="logic-test" compact="1">
  <config actor="hero" room="Altar" language="es"/>
  <verbDialect><es>#verb #noun</es></verbDialect>
  <itemDialect><es>Usar #item con #noun</es></itemDialect>
  <actors><actor id="hero" inventory="heroInv" response="main">Hero</actor></actors>
  <items>
    <item id="Rana"><title><es>rana</es></title></item>
    <item id="Copas"><title><es>copas</es></title></item>
    <item id="Vela"><title><es>vela</es></title></item>
  </items>
  <inventories>
    <inventory id="heroInv" items="Rana,Vela"/>
    <inventory id="corbiskInv" items="Copas,Vela,Copas"/>
  </inventories>
  <responses><response id="main"/></responses>
</global>)";

// The id is also used in the file key, the global config and loadGame, so change them together.
// The two states of Puerta differ in x, 700 and 710, so a change of state shows in the position;
// the three topics cover an enabled, a disabled and an omitted one.
inline const char* kRoomXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<room id="Altar">
  <layers>
    <layer id="DulcePuppetVentana" type="puppet" depth="3" visible="0" state="base">
      <states><state id="base" x="10"><title><es>ventana</es></title><actions/><items/><vars/></state></states>
    </layer>
    <layer id="Puerta" type="puppet" depth="4" state="cerrada">
      <states>
        <state id="cerrada" x="700" y="400" frame="cerrada" alpha="0.5"><title><es>puerta</es></title><actions/><items/><vars/></state>
        <state id="abierta" x="710" y="400" frame="abierta"><title><es>abierta</es></title><actions/><items/><vars/></state>
      </states>
    </layer>
  </layers>
  <trees>
    <tree id="charla">
      <tier key="r" id="inicio">
        <topic id="hola" key="1"><title><es>Hola</es></title><script/></topic>
        <topic id="adios" key="2" enabled="0"><title><es>Adios</es></title><script/></topic>
        <topic id="nunca" key="3" omit="1"><title><es>Nunca</es></title><script/></topic>
      </tier>
    </tree>
  </trees>
</room>)";

// Remembers nothing but the item id; the other setters are dropped, so setWait(true) leaves wait()
// false.
class FakeCursor : public core::ICursor, public platform::EventDispatcher {
 public:
  // The fake is its own dispatcher, so a test can send events straight through it.
  platform::EventDispatcher& dispatcher() override { return *this; }
  std::shared_ptr<platform::Sprite> display() const override { return nullptr; }
  double showSeconds() const override { return 1; }
  void setShowSeconds(double) override {}
  double hideSeconds() const override { return 1; }
  void setHideSeconds(double) override {}
  bool enabled() const override { return true; }
  void setEnabled(bool) override {}
  std::string tweenType() const override { return "alpha"; }
  void setTweenType(const std::string&) override {}
  void show(bool) override {}
  void hide(bool) override {}
  void toggle(bool) override {}
  bool hover() const override { return false; }
  void setHover(bool) override {}
  bool wait() const override { return false; }
  void setWait(bool) override {}
  bool systemWait() const override { return false; }
  void setSystemWait(bool) override {}
  bool hasCustomTooltip() const override { return false; }
  bool hasItemTooltip() const override { return !item.empty(); }
  std::string itemId() const override { return item; }
  std::string itemTitle() const override { return item; }
  bool visible() const override { return true; }
  void setVisible(bool) override {}
  void setTooltip(const std::string&) override {}
  void loadItem(const std::string& id) override { item = id; }
  // Shares the field with loadItem, so a display id also reads as an item and turns hasItemTooltip
  // on.
  void loadDisplay(const std::string& id) override { item = id; }
  void setItemFrame(const std::string&) override {}
  void clearItem() override { item.clear(); }
  std::string item;
};

// A room that scrolls only sideways. scrollAt does nothing; a test sets x and y itself, and they
// aren't held to the ranges.
class FakeScroll : public core::IRoomScroll {
 public:
  int roomWidth() const override { return 2000; }
  int roomHeight() const override { return 752; }
  int scrollRangeX() const override { return 720; }
  int scrollRangeY() const override { return 0; }
  int scrollX() const override { return x; }
  int scrollY() const override { return y; }
  bool scrollEnabled() const override { return true; }
  void scrollAt(const platform::Point&) override {}
  int x = 0, y = 0;
};

class FakeRoomDisplay : public core::IRoomDisplay, public platform::EventDispatcher {
 public:
  platform::EventDispatcher& dispatcher() override { return *this; }
  bool mouseChildren() const override { return true; }
  void setMouseChildren(bool) override {}
  // The const_cast lets a const method hand out a changeable pointer. The display still owns the
  // scroll, so the pointer must not outlive it.
  core::IRoomScroll* scroll() const override { return built ? const_cast<FakeScroll*>(&scrollView) : nullptr; }
  // Null for every id, so code under test sees a room without layer displays.
  core::IRoomLayerDisplay* getLayer(const std::string&) const override { return nullptr; }
  core::IPuppetDisplay* getPuppet(const std::string&) const override { return nullptr; }
  bool built = true;
  FakeScroll scrollView;
};

class LogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model::DataModel::setLanguageKey("en");
    files["xml/global.xml"] = kGlobalXml;
    files["xml/Altar.xml"] = kRoomXml;
    room::GridActivity::reset();
    // Reads draw at each call, so a test can change the number midway. It holds this, hence the
    // reset in TearDown before the fixture goes.
    LogicParser::methods().mathParser().setRandom([this] { return draw; });
  }
  void TearDown() override {
    LogicParser::methods().mathParser().setRandom(nullptr);
    room::GridActivity::reset();
    model::DataModel::setLanguageKey("en");
  }

  model::GameModel& game() { return data.game(); }
  fileio::GameCache& store() { return data.store(); }

  // Loads the global file and shows the room Altar's model (read from its file).
  void loadGame() {
    // ASSERT leaves only this helper, so the calling test goes on after a failure.
    ASSERT_TRUE(data.loadGame());
    // The room is made current before it is fetched, and its file is read at once, which the last
    // check relies on.
    game().setCurrentRoom("Altar");
    game().getRoom("Altar")->load();
    ASSERT_TRUE(game().getRoom("Altar")->isLoaded());
  }
  // A game state without a game file: the store's settings read, the model bound.
  void emptyGame() {
    store().load("logic-test");
    game().setCacheEnabled(true);
  }
  // Session variables only; var reads them back as text, whatever type was set.
  void setVar(const std::string& name, utils::Value value) { store().getSessionVars().setValue(name, std::move(value)); }
  std::string var(const std::string& name) { return store().getSessionVars().getValue(name).toText(); }
  // The whole live game state as JSON text.
  std::string stateText() { return utils::toJsonText(utils::Value(store().getSession().data()), 64).value_or("?"); }

  // Must stand before data, because the factory may assign it while data is being built; declared
  // later, its own initialisation would come after that.
  std::shared_ptr<ui::TraceDebugger> debugger;  // made with the registry, below
  // No game folder: the files are the texts above.
  DataRegistry data{std::nullopt, [this] {
                      ServiceFactories f;
                      f.debug = [this] {
                        debugger = std::make_shared<ui::TraceDebugger>();
                        debugger->setEnabled(true);
                        return debugger;
                      };
                      return f;
                    }()};
  // Refers into data, so it must be declared after it; texts put here before a load are what the
  // loader finds.
  std::map<std::string, std::string>& files = data.files;
  Registry* registry = &data.registry();
  double draw = 0.5;
};

}  // namespace vintrel::logic::testing
