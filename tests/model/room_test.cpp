// Rooms, layers, layer states and dialogue trees: the file format, reading through the game
// state, writes made before the file is read, recorded state steps, notices, loading once.
#include <gtest/gtest.h>

#include "model/model_fixture.h"
#include "platform/trace.h"
#include "player/model/model_util.h"

namespace vintrel::model::testing {
namespace {

using events::ModelEvent;
using platform::TraceCapture;
using utils::Value;

// Checks how a room combines three sources: built-in defaults, the room's XML file and the values
// stored in the live game state. Most tests fetch a room, load it, then change it through its
// layers, states or dialogue trees and look at both the getters and the stored keys. A stored
// value wins over the file, and the file over the default. Other tests write before the file is
// read, hold back the read, or supply bad files and ids. Listeners are attached just before the
// step being measured, because a notice sent earlier is lost to them.
class RoomTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_TRUE(loadGame());
  }
  // Relies on the read finishing inside load(), so it is for tests that leave the loader's
  // scheduler alone. The listener has to exist before load(), which may send "modelReady" before
  // it returns. A room loaded already reports ready again, so repeated calls pass as well.
  std::shared_ptr<Room> loaded(const std::string& id = "Taller") {
    auto room = game().getRoom(id);
    Heard ready(*room, {ModelEvent::MODEL_READY});
    room->load();
    EXPECT_EQ(ready.count(ModelEvent::MODEL_READY), 1) << id;
    return room;
  }
  // Paths follow the model: "rooms.Taller.puerta.abierta" is a state of a layer, and
  // "rooms.Taller.trees.charla._1" a topic of a tree. The session is looked up at each call, so a
  // call after newData() sees the new game state.
  fileio::Cache roomState(const std::string& path) { return session().getNamespace(path); }
};

TEST_F(RoomTest, ReadsTheRoomFile) {
  auto room = loaded();
  EXPECT_TRUE(room->isLoaded());
  EXPECT_EQ(room->id(), "Taller");
  EXPECT_EQ(room->grid(), "main,nothing,sinPalo");
  EXPECT_EQ(room->coreLibs(), "lib/Taller.alb");
  EXPECT_EQ(room->voiceLibs(), "voice/Taller.alb");
  EXPECT_EQ(room->prerenderScript(), "_prerender");
  EXPECT_EQ(room->enterScript(), "llegar");
  EXPECT_EQ(room->exitScript(), "_exit");
  EXPECT_EQ(room->cleanupScript(), "_cleanup");
  EXPECT_EQ(room->soundtrack1(), "lib/Musica.alb:Taller");
  EXPECT_EQ(room->soundtrack2(), "_null");

  // Layers in ascending depth.
  ASSERT_EQ(room->numLayers(), 4);
  std::vector<std::string> order;
  for (auto& l : room->layers()) order.push_back(l->id());
  EXPECT_EQ(order, (std::vector<std::string>{"_bg", "_avatar", "todo", "puerta"}));
  EXPECT_EQ(room->getLayerAt(3)->depth(), 10);
  // An index past the end gives null and, unlike a lookup by an unknown id, creates no layer.
  EXPECT_EQ(room->getLayerAt(4), nullptr);
  EXPECT_EQ(room->backgroundLayer()->type(), "background");
  ASSERT_TRUE(room->hasAvatar());
  EXPECT_EQ(room->avatarLayer()->type(), "avatar");
  EXPECT_EQ(room->getLayer("todo")->type(), "puppet");  // the default

  // Positions, scripts, filters.
  auto door = room->getPosition("puerta");
  ASSERT_TRUE(door);
  EXPECT_EQ(door->point(), (platform::Point{120, 540}));
  EXPECT_EQ(door->turnView(), 4);
  EXPECT_TRUE(door->filter().scaleEnabled);
  EXPECT_DOUBLE_EQ(door->filter().scale, 0.8);
  // The parts of a filter are switched on separately, so setting a scale leaves the rate off.
  EXPECT_FALSE(door->filter().rateEnabled);
  EXPECT_TRUE(door->hasScript());
  auto window = room->getPosition("ventana");
  EXPECT_EQ(window->turnView(), 0);
  EXPECT_FALSE(window->hasScript());
  // A position without a script still hands out an empty script element, so hasScript() is the
  // test to use, not a check of the node.
  EXPECT_STREQ(window->script().node.name(), "script");
  // Lookups of unknown positions, scripts and filters return null and add nothing. Layers behave
  // differently, as the end of this test shows.
  EXPECT_EQ(room->getPosition("roof"), nullptr);
  EXPECT_FALSE(room->hasPosition("roof"));
  EXPECT_EQ(room->getScript("nothing"), nullptr);
  EXPECT_FALSE(room->hasScript("nothing"));
  EXPECT_TRUE(room->getScript("llegar")->hasElement());
  ASSERT_TRUE(room->getFilter("fondo"));
  EXPECT_DOUBLE_EQ(room->getFilter("fondo")->omegaPole().scale, 1);
  EXPECT_EQ(room->getFilter("none"), nullptr);

  // An unknown layer is created empty at the end of the list.
  auto extra = room->getLayer("extra");
  // The lookup itself added the layer, so this has to come after the checks that count four.
  EXPECT_EQ(room->numLayers(), 5);
  EXPECT_EQ(room->getLayerAt(4), extra);
  EXPECT_EQ(extra->state(), "base");
}

TEST_F(RoomTest, JoinsTheWalkGridsOfItsList) {
  auto room = loaded();
  ASSERT_TRUE(room->gridData());
  EXPECT_EQ(room->gridData()->numNodes(), 3);  // main's two nodes and sinPalo's one; "nothing" skipped
  EXPECT_EQ(room->gridData()->numBoxes(), 2);
  // The joined grid is rebuilt at once, without loading the room again.
  room->setGrid("sinPalo");
  ASSERT_TRUE(room->gridData());
  EXPECT_EQ(room->gridData()->numNodes(), 1);
  EXPECT_NE(room->gridData().get(), room->getGrid("sinPalo").get());  // a copy
  // When no name in the list matches, the result is null and not an empty grid, so callers must
  // check for it.
  room->setGrid("nothing,none");
  EXPECT_EQ(room->gridData(), nullptr);
  // The list is stored as written, unknown names included.
  EXPECT_EQ(valueText(roomState("rooms.Taller").getValue("grid")), "nothing,none");
}

TEST_F(RoomTest, EveryLayerStatePropertyIsRead) {
  // The checks below use the layer's current state, "full", for which the fixture sets the
  // properties to values unlike the defaults.
  auto state = loaded()->getLayer("todo")->layerState();
  ASSERT_EQ(state->id(), "full");
  struct Expect {
    const char* property;
    Value value;
  };
  const std::vector<Expect> expected = {
      {"x", 11}, {"y", 12}, {"mapX", 13}, {"mapY", 14}, {"mapTurnTo", 3}, {"imageEnabled", false},
      {"imageX", 15}, {"imageY", 16}, {"imageScaleX", 1.5}, {"imageScaleY", 0.25}, {"frameLabel", "quieto"},
      {"framePrefix", "pre_"}, {"hoverState", "encima"}, {"restState", "reposo"}, {"moveState", "andar"},
      {"speakState", "hablar"}, {"diaRestState", "escucha"}, {"blendMode", "multiply"}, {"alpha", 0.5},
      {"bitmapCached", true}, {"hitEnabled", false}, {"hitX", 17}, {"hitY", 18}, {"hitWidth", 19},
      {"hitHeight", 20}, {"hitShape", "ellipse"}, {"rotation", 45}, {"floatEnabled", true},
      {"mouseEnabled", false}, {"hoverCursor", "mano"}, {"subtitleColor", 0xFF2A2A}, {"tweenRate", 7},
      {"clickAction", 2}, {"turnView", 5}, {"scaleFilter", "fondo"}, {"colorFilter", "_grid"},
      {"rateFilter", "fondo"}, {"blurFilter", "_grid"}, {"scrollEnabled", true}, {"parallaxAxis", "xy"},
      {"scrollMarginLeft", 21}, {"scrollMarginRight", 22}, {"scrollMarginTop", 23}, {"scrollMarginBottom", 24}};
  // Forces this table to grow with the class: a property added to properties() fails here until it
  // has a row.
  ASSERT_EQ(expected.size(), RoomLayerState::properties().size());
  for (const Expect& e : expected) {
    // An empty optional means an unknown name, so it is told apart from a property whose value is
    // 0, false or empty text.
    auto got = state->getProperty(e.property);
    ASSERT_TRUE(got) << e.property;
    EXPECT_TRUE(utils::deepEquals(*got, e.value)) << e.property << ": " << got->toText();
    // Each one differs from the built-in default, so the fixture really sets it.
    auto fresh = RoomLayerState(std::string("fresh"), {}).getProperty(e.property);
    // turnView is left out because it reads 5 on a fresh state too, so the comparison could not
    // succeed.
    if (std::string(e.property) != "turnView") {
      EXPECT_FALSE(utils::deepEquals(*fresh, e.value)) << e.property;
    }
  }
  EXPECT_EQ(state->getProperty("noSuch"), std::nullopt);
  EXPECT_EQ(state->title(), "todo");
  // The file's own value is kept as 3 even though the getter reads 5.
  EXPECT_EQ(state->fileData().turnView, 3);
  // Nothing of the file is copied into the game state.
  EXPECT_TRUE(roomState("rooms.Taller.todo.full").isEmpty());
}

TEST_F(RoomTest, StateElementsParamsChildrenAndConversions) {
  auto door = loaded()->getLayer("puerta");
  // The order is that of the file, and a state's index is its place in this list.
  EXPECT_EQ(door->stateOrder(), (std::vector<std::string>{"cerrada", "abierta", "rota"}));
  auto closed = door->getState("cerrada");
  EXPECT_EQ(closed->index(), 0);
  EXPECT_EQ(closed->clickAction(), -1);  // from param
  EXPECT_EQ(closed->title(), "puerta");
  EXPECT_EQ(closed->actions()->numActions(), 3);
  EXPECT_EQ(closed->actions()->getTitleAt(2), "Usar");
  EXPECT_TRUE(closed->itemActions()->hasAction("A"));
  auto props = closed->actionProps();
  ASSERT_TRUE(props);
  EXPECT_STREQ(props.node.attribute("kind").value(), "door");
  EXPECT_NE(closed->actionProps().node, props.node);  // a fresh copy each time

  auto open = door->getState("abierta");
  EXPECT_EQ(open->x(), 710);               // param wins over state
  EXPECT_FALSE(open->imageEnabled());      // an empty img reads false
  EXPECT_EQ(open->index(), 1);
  EXPECT_EQ(door->getState("rota")->title(), "");

  auto unknown = door->getState("ajar");
  // An unknown state is still returned, filled with defaults, but it stays out of the order: its
  // index is -1 and the count below remains 3.
  EXPECT_EQ(unknown->index(), -1);
  EXPECT_EQ(unknown->actions()->numActions(), 0);
  EXPECT_EQ(unknown->title(), "");
  EXPECT_EQ(unknown->restState(), "rest");
  EXPECT_EQ(door->numStateIndices(), 3);

  // turnView always reads 5; writing it stores "turn".
  open->setTurnView(3);
  EXPECT_EQ(open->turnView(), 5);
  EXPECT_EQ(roomState("rooms.Taller.puerta.abierta").getValue("turn"), Value(3));
  // The layer-state command's names and conversions.
  EXPECT_TRUE(open->setProperty("subtitleColor", "0xFF2A2A"));
  EXPECT_EQ(open->subtitleColor(), 0xFF2A2Au);
  EXPECT_TRUE(open->setProperty("x", "12.9"));
  EXPECT_EQ(open->x(), 12);
  EXPECT_TRUE(open->setProperty("hitEnabled", ""));
  EXPECT_FALSE(open->hitEnabled());
  EXPECT_TRUE(open->setProperty("y", "high"));
  EXPECT_EQ(open->y(), 0);
  EXPECT_FALSE(open->setProperty("img", "1"));  // attribute names are not property names
  // Writing the file value removes the key.
  open->setX(710);
  EXPECT_FALSE(roomState("rooms.Taller.puerta.abierta").hasValue("x"));
}

TEST_F(RoomTest, NotificationRules) {
  auto room = loaded();
  auto door = room->getLayer("puerta");
  auto closed = door->getState("cerrada");
  auto open = door->getState("abierta");
  // The layer passes on the notices of its current state, so one setter can be heard on both
  // listeners.
  Heard layer(*door, {ModelEvent::UPDATE_DISPLAY});
  // This hears "cerrada" alone, so rows that change "abierta" expect 0 state notices even when the
  // layer sends one.
  Heard state(*closed, {ModelEvent::UPDATE_DISPLAY});
  struct Case {
    const char* name;
    std::function<void()> op;
    int layerNotices;
    int stateNotices;
  };
  // The rows run in order on the same door, and each starts from what the earlier ones left, so
  // they cannot be moved or run alone. Setting x to 5 twice gives a notice both times: the state
  // setter does not skip an equal value, while setting the layer to its current state is silent.
  const std::vector<Case> cases = {
      {"state setter of the current state", [&] { closed->setX(5); }, 1, 1},
      {"the same value again", [&] { closed->setX(5); }, 1, 1},
      {"another state's setter is silent on the layer", [&] { open->setY(3); }, 0, 0},
      {"visible", [&] { door->setVisible(false); }, 1, 0},
      {"visible back to the file value", [&] { door->setVisible(true); }, 1, 0},
      {"render", [&] { door->setRender(false); }, 0, 0},
      {"omit", [&] { door->setOmit(true); }, 0, 0},
      {"the current state again", [&] { door->setState("cerrada"); }, 0, 0},
      {"suppressed", [&] {
         // The flag silences the layer's own setters and what it would pass on from its state. A
         // direct update() and a rebinding to a new game state still get through, as the next two
         // rows show.
         door->redrawEnabled = false;
         door->setState("abierta");
         door->setVisible(false);
         door->layerState()->setX(1);
       }, 0, 0},
      {"update while suppressed", [&] { door->update(); }, 1, 0},
      {"rebinding while suppressed", [&] { store().newData(); }, 1, 0},
      {"restored: a state change", [&] {
         // The new game state has put the door back on "cerrada", so going to "abierta" is a real
         // change and gives one notice.
         door->redrawEnabled = true;
         door->setState("abierta");
       }, 1, 0},
      {"next state", [&] { EXPECT_TRUE(door->nextState()); }, 1, 0},
      {"old current state is no longer forwarded", [&] { open->setX(2); }, 0, 0},
      {"next state past the end", [&] { EXPECT_FALSE(door->nextState()); }, 0, 0},
  };
  for (const Case& c : cases) {
    // Drops what earlier rows left behind, so each count belongs to one row.
    layer.take();
    state.take();
    c.op();
    EXPECT_EQ(layer.count(ModelEvent::UPDATE_DISPLAY), c.layerNotices) << c.name;
    EXPECT_EQ(state.count(ModelEvent::UPDATE_DISPLAY), c.stateNotices) << c.name;
  }
  EXPECT_EQ(door->state(), "rota");
  // From "rota" at index 2 the first two steps succeed, reaching 1 and then 0, and the third
  // fails. The && chain is therefore false only after the door has arrived at "cerrada".
  EXPECT_FALSE(door->prevState() && door->prevState() && door->prevState());
  EXPECT_EQ(door->state(), "cerrada");
  EXPECT_FALSE(door->prevState());
  EXPECT_FALSE(door->omit());  // the game state was replaced above
}

TEST_F(RoomTest, StateChangesAreStoredAndRenderReadsFalseWhileOmitted) {
  auto door = loaded()->getLayer("puerta");
  // Taken before the writes, yet it shows them: the handle looks at the live namespace and is not
  // a snapshot.
  auto ns = roomState("rooms.Taller.puerta");
  door->setState("abierta");
  door->setState("cerrada");  // the file's state: stored all the same
  // The current state keeps its key even when it equals the file's, unlike values such as omit
  // below, whose key goes away.
  EXPECT_EQ(ns.getValue("state"), Value("cerrada"));
  door->setOmit(true);
  // render is not written here; its getter gives false as long as omit is set, and true again
  // afterwards.
  EXPECT_FALSE(door->render());
  EXPECT_EQ(ns.getValue("omit"), Value(true));
  door->setOmit(false);
  EXPECT_TRUE(door->render());
  EXPECT_FALSE(ns.hasValue("omit"));
  // A current state outside the order: next takes the first listed state, prev stays.
  door->setState("base");
  // "base" is accepted although the file does not list it. With an index of -1, next goes to 0,
  // which is "cerrada", and prev has nowhere to go.
  EXPECT_EQ(door->currentStateIndex(), -1);
  EXPECT_FALSE(door->prevState());
  EXPECT_TRUE(door->nextState());
  EXPECT_EQ(door->state(), "cerrada");
  EXPECT_EQ(door->regPoint(), (platform::Point{700, 400}));
}

TEST_F(RoomTest, WritesBeforeTheFileIsReadAreStoredAndWin) {
  auto room = game().getRoom("Taller");
  ASSERT_FALSE(room->isLoaded());
  EXPECT_TRUE(session().hasNamespace("rooms.Taller"));  // bound at creation
  // Values equal to the built-in defaults are stored all the same...
  room->setEnterScript("_enter");
  room->getLayer("todo")->setVisible(true);
  room->getLayer("todo")->getState("full")->setX(0);
  room->getLayer("puerta")->setState("abierta");
  // Trees and topics not read yet are created on request, so a script can switch off a topic in a
  // room that has not been loaded.
  room->getTree("charla")->getTopicById("_3")->setEnabled(false);
  EXPECT_EQ(roomState("rooms.Taller").getValue("enter"), Value("_enter"));
  EXPECT_EQ(roomState("rooms.Taller.todo").getValue("vis"), Value(true));
  EXPECT_EQ(roomState("rooms.Taller.todo.full").getValue("x"), Value(0));

  // ...and win over the file's values once it is read.
  room->load();
  ASSERT_TRUE(room->isLoaded());
  EXPECT_EQ(room->enterScript(), "_enter");
  EXPECT_TRUE(room->getLayer("todo")->visible());
  EXPECT_EQ(room->getLayer("todo")->layerState()->x(), 0);
  EXPECT_EQ(room->getLayer("puerta")->state(), "abierta");
  // The state chosen early is joined with its data from the file: the frame label can only be
  // known after the read.
  EXPECT_EQ(room->getLayer("puerta")->layerState()->frameLabel(), "abierta");
  EXPECT_FALSE(room->getTree("charla")->getTopicById("_3")->enabled());

  // After the read, the file value removes the key.
  room->getLayer("todo")->getState("full")->setX(11);
  EXPECT_FALSE(roomState("rooms.Taller.todo.full").hasValue("x"));
  room->setEnterScript("llegar");
  EXPECT_FALSE(roomState("rooms.Taller").hasValue("enter"));
}

TEST_F(RoomTest, StateStepsRecordedBeforeTheFileAreReplayedOnce) {
  auto room = game().getRoom("Taller");
  auto door = room->getLayer("puerta");
  // No states are known yet, so the step cannot be taken and the result is false. It is recorded
  // instead, as ",+" for next and ",-" for prev.
  EXPECT_FALSE(door->nextState());
  EXPECT_FALSE(door->nextState());
  EXPECT_FALSE(door->prevState());
  EXPECT_FALSE(door->nextState());
  EXPECT_EQ(door->indexing(), ",+,+,-,+");
  // Recording a step leaves the current state alone until the file has been read.
  EXPECT_EQ(door->state(), "base");

  Heard notices(*door, {ModelEvent::UPDATE_DISPLAY});
  room->load();
  EXPECT_EQ(door->state(), "rota");  // cerrada, +abierta, +rota, -abierta, +rota
  // Cleared after the replay, so a later load cannot take the same steps again.
  EXPECT_EQ(door->indexing(), "");
  EXPECT_EQ(roomState("rooms.Taller.puerta").getValue("indexing"), Value(""));  // stored although empty
  // One notice for the rebinding after parsing and one for the replayed steps.
  EXPECT_EQ(notices.count(ModelEvent::UPDATE_DISPLAY), 2);
  // Every parsed layer holds the empty key.
  EXPECT_EQ(roomState("rooms.Taller.todo").getValue("indexing"), Value(""));

  // A layer whose file lists no states drops its steps.
  files["xml/Bare.xml"] = "<room><layers><layer id='l'/></layers></room>";
  auto bare = game().getRoom("Bare");
  // The step is recorded as for the door, but this file gives no order in which to replay it.
  bare->getLayer("l")->nextState();
  bare->load();
  EXPECT_EQ(bare->getLayer("l")->indexing(), "");
  EXPECT_EQ(bare->getLayer("l")->state(), "base");
}

TEST_F(RoomTest, ARoomIsParsedOnceAndReportsReadyAtEveryLoad) {
  std::vector<std::function<void()>> queue;
  // Holds each read in the queue until the test runs it, so the room can be observed between
  // load() and the end of the read.
  XMLLoader::setScheduler([&](std::function<void()> fn) { queue.push_back(std::move(fn)); });
  auto room = game().getRoom("Taller");
  Heard ready(*room, {ModelEvent::MODEL_READY});
  room->load();
  room->load();  // while the read is under way
  EXPECT_EQ(ready.count(ModelEvent::MODEL_READY), 0);
  EXPECT_TRUE(room->isLoading());
  // The second load() joined the read under way and queued none of its own.
  ASSERT_EQ(queue.size(), 1u);
  queue[0]();
  // Both load() calls are answered by this single notice.
  EXPECT_EQ(ready.count(ModelEvent::MODEL_READY), 1);
  EXPECT_EQ(reads["xml/Taller.xml"], 1);
  EXPECT_EQ(room->numLayers(), 4);

  // Loaded: "modelReady" before load() returns; a listener added afterwards misses it.
  room->load();
  EXPECT_EQ(ready.count(ModelEvent::MODEL_READY), 2);
  // Listeners must be attached before load(): the notice is not repeated for those who come later.
  Heard late(*room, {ModelEvent::MODEL_READY});
  EXPECT_EQ(late.count(ModelEvent::MODEL_READY), 0);
  EXPECT_EQ(reads["xml/Taller.xml"], 1);
  EXPECT_EQ(queue.size(), 1u);
}

TEST_F(RoomTest, UnreadableRoomsAreEmptyAndStillReady) {
  // One file is cut off and so cannot be parsed; the other is well-formed but has the wrong root
  // element.
  files["xml/Broken.xml"] = "<room><layers>";
  files["xml/Odd.xml"] = "<global/>";
  struct Case {
    const char* id;
    const char* trace;
    bool read;
  };
  // "Taller:puerta" passes the id check and fails as a file that cannot be read. "../Taller" and
  // the empty id are refused before any read, so their last field is false.
  for (const Case& c : {Case{"Missing", "[Room] xml/Missing.xml could not be read; the room is empty.", true},
                        Case{"Broken", "[Room] xml/Broken.xml could not be read; the room is empty.", true},
                        Case{"Odd", "[Room] xml/Odd.xml: the root element is <global>, not <room>; the room is empty.",
                             true},
                        Case{"Taller:puerta", "[Room] xml/Taller:puerta.xml could not be read", true},
                        Case{"../Taller", "[Room] \"../Taller\" is not a room file id", false},
                        Case{"", "[Room] \"\" is not a room file id", false}}) {
    TraceCapture trace;
    reads.clear();
    auto room = game().getRoom(c.id);
    // Created before the load, to show that a failed read does not throw away what scripts have
    // already set up.
    room->getLayer("kept")->setState("x");
    Heard ready(*room, {ModelEvent::MODEL_READY});
    room->load();
    // A failed room still reports ready, so code waiting for the notice can go on.
    EXPECT_EQ(ready.count(ModelEvent::MODEL_READY), 1) << c.id;
    EXPECT_TRUE(room->isLoaded()) << c.id;
    EXPECT_TRUE(trace.containsSubstring(c.trace)) << c.id;
    // reads was cleared for this room, so it is empty exactly when no read was tried; failed
    // attempts count as reads.
    EXPECT_EQ(reads.empty(), !c.read) << c.id;
    EXPECT_EQ(room->numLayers(), 1) << c.id;  // layers made by scripts stay
    EXPECT_EQ(room->getLayer("kept")->state(), "x");
    EXPECT_EQ(room->backgroundLayer(), nullptr);
    EXPECT_EQ(room->gridData(), nullptr);
    // With no file and nothing stored, the built-in default is left.
    EXPECT_EQ(room->enterScript(), "_enter");
  }
}

TEST_F(RoomTest, RoomIdsAreNamesAndOnlyPathLikeIdsAreRefused) {
  const std::string file = R"(<room><layers><layer id="_bg" type="background"/><layer id="cofre"/></layers></room>)";
  for (const std::string id : {"Baño", "Torre.2", "Símbolo1", "con espacio"}) {
    files["xml/" + id + ".xml"] = file;
    // Captures from warning level, so an empty list means the id was accepted without complaint.
    TraceCapture trace(platform::TraceLevel::Warning);
    auto room = loaded(id);
    EXPECT_TRUE(trace.lines().empty()) << id;
    ASSERT_NE(room->backgroundLayer(), nullptr) << id;
    EXPECT_EQ(room->numLayers(), 2) << id;
  }
  struct Refused {
    // A std::string, because one of the ids contains a zero character, which would end a plain C
    // string.
    std::string id;
    std::string shown;
  };
  // The length of 3 keeps the zero character and the b after it. Control characters appear in the
  // message as escapes, so a line break in an id cannot split the trace line.
  for (const Refused& c : {Refused{"../x", "../x"}, Refused{"a/b", "a/b"}, Refused{"a\\b", "a\\b"},
                           Refused{std::string("a\0b", 3), "a\\x00b"}, Refused{"a\nb", "a\\x0Ab"},
                           Refused{"..", ".."}}) {
    // A valid file is supplied even for refused ids. An empty room can then only come from the
    // refusal, not from a missing file.
    files["xml/" + c.id + ".xml"] = file;
    reads.clear();
    TraceCapture trace;
    auto room = loaded(c.id);
    ASSERT_EQ(trace.lines().size(), 1u) << c.shown;
    EXPECT_TRUE(trace.containsSubstring("[Room] \"" + c.shown + "\" is not a room file id")) << c.shown;
    EXPECT_TRUE(reads.empty()) << c.shown;
    EXPECT_TRUE(room->isLoaded()) << c.shown;
    EXPECT_EQ(room->backgroundLayer(), nullptr) << c.shown;
  }
}

TEST_F(RoomTest, RoomValuesNotifyOnEveryChangeAlsoBackToTheFileValue) {
  auto room = loaded();
  Heard heard(*room, {ModelEvent::UPDATE_DISPLAY});
  // Unlike a layer state's x, a room value is compared first, so writing it a second time sends
  // nothing.
  room->setSoundtrack1("lib/Otra.alb:Musica");
  EXPECT_EQ(heard.count(ModelEvent::UPDATE_DISPLAY), 1);
  room->setSoundtrack1("lib/Otra.alb:Musica");  // no change
  EXPECT_EQ(heard.count(ModelEvent::UPDATE_DISPLAY), 1);
  room->setSoundtrack1("lib/Musica.alb:Taller");  // back to the file value: a change
  EXPECT_EQ(heard.count(ModelEvent::UPDATE_DISPLAY), 2);
  // Going back to the file value removes the key and still counts as a change, because the value
  // read by the getter is different.
  EXPECT_FALSE(roomState("rooms.Taller").hasValue("sound1"));
  room->setSoundtrack1("lib/Musica.alb:Taller");  // still the file value: nothing
  EXPECT_EQ(heard.count(ModelEvent::UPDATE_DISPLAY), 2);
  // A new game state: the room binds to it and redraws.
  room->setCoreLibs("lib/x.alb");
  store().newData();
  // The third notice comes from setCoreLibs() and the fourth from binding to the new game state.
  EXPECT_EQ(heard.count(ModelEvent::UPDATE_DISPLAY), 4);
  // The change was stored only in the replaced game state, so the file value is read again.
  EXPECT_EQ(room->coreLibs(), "lib/Taller.alb");
  EXPECT_TRUE(session().hasNamespace("rooms.Taller.puerta"));  // the layers bound again after it
}

TEST_F(RoomTest, PrerenderRunsTheStoredScriptAsABranch) {
  auto room = loaded();
  room->prerender();
  ASSERT_EQ(controller->scripts.size(), 1u);
  // Compares the nodes themselves, not their text: the controller must receive the element held by
  // the room.
  EXPECT_EQ(controller->scripts[0].node, room->getScript("_prerender")->script().node);  // no copy
  EXPECT_TRUE(controller->branches[0]);
  room->setPrerenderScript("none");
  // The name now matches no script, so nothing is passed on and the count stays at 1.
  room->prerender();
  EXPECT_EQ(controller->scripts.size(), 1u);
}

TEST_F(RoomTest, TheAvatarLayerTakesOverTheActor) {
  auto avatar = loaded()->avatarLayer();
  // Listening begins before the merge, which changes several values but must send no notice for
  // them.
  Heard heard(*avatar, {ModelEvent::UPDATE_DISPLAY});
  avatar->mergeActor(*game().getActor("hero"));
  EXPECT_EQ(avatar->asset(), "lib/a.alb:Hero");
  EXPECT_EQ(avatar->layerState()->imageX(), 3);
  EXPECT_EQ(avatar->layerState()->imageY(), -4);
  EXPECT_EQ(avatar->layerState()->subtitleColor(), 0xFFFF00u);
  EXPECT_EQ(heard.count(ModelEvent::UPDATE_DISPLAY), 0);
  // Redrawing must be enabled after the merge, or later changes to the avatar would go
  // unannounced.
  EXPECT_TRUE(avatar->redrawEnabled);
}

TEST_F(RoomTest, DialogueTreesWithTiers) {
  auto tree = loaded()->getTree("charla");
  EXPECT_EQ(tree->getTierKey("inicio"), "r");
  EXPECT_EQ(tree->getTierKey("quien"), "r_1");
  // The empty name gives the root tier "r". An unknown name gives the second argument, here "x".
  EXPECT_EQ(tree->getTierKey(""), "r");
  EXPECT_EQ(tree->getTierKey("nada", "x"), "x");
  ASSERT_EQ(tree->getTier("r").size(), 3u);
  EXPECT_EQ(tree->getTier("r")[0]->id(), "_1");
  EXPECT_TRUE(tree->getTier("zz").empty());
  EXPECT_TRUE(tree->containsTierKey("r_1"));

  auto first = tree->getTopicById("_1");
  // "r_1" is the key of the first topic in "r" and also of the tier below it, so topics and tiers
  // are looked up separately.
  EXPECT_EQ(tree->getTopicByKey("r_1"), first);
  EXPECT_EQ(first->title(), "¿Quién eres?");
  EXPECT_EQ(first->numDialogue(), 1);
  EXPECT_FALSE(first->holdAfterPlay());
  EXPECT_EQ(first->parentRoom()->id(), "Taller");
  EXPECT_FALSE(tree->getTopicById("_4")->enabled());  // omitted
  EXPECT_FALSE(tree->getTopicById("_3")->enabled());
  // A topic without id: only by its compound key; "" gives a fresh topic each time.
  ASSERT_TRUE(tree->getTopicByKey("r_1_2"));
  EXPECT_EQ(tree->getTopicByKey("r_1_2")->gotoAfterPlay(), "inicio");
  // Since each call gives a different object, a change made to a topic fetched with "" is not seen
  // by the next caller.
  EXPECT_NE(tree->getTopicById(""), tree->getTopicById(""));
  EXPECT_FALSE(tree->containsTopicId(""));
  // With false as the second argument, an unknown id gives null instead of a new topic.
  EXPECT_EQ(tree->getTopicById("_9", false), nullptr);

  // Playing a topic: enabled takes hold, expose enables others (unknown ids ignored).
  Heard heard(*first, {ModelEvent::UPDATE_DISPLAY});
  // Expects "_1" to be switched off by its own settings and "_3", disabled until now, to be
  // switched on.
  tree->applyAfterPlay(*first);
  EXPECT_FALSE(first->enabled());
  EXPECT_TRUE(tree->getTopicById("_3")->enabled());
  // The listener is on "_1" alone, so enabling "_3" adds nothing to this count.
  EXPECT_EQ(heard.count(ModelEvent::UPDATE_DISPLAY), 1);
  EXPECT_EQ(roomState("rooms.Taller.trees.charla._1").getValue("enabled"), Value(false));
  first->setEnabled(true);  // back to the file value: a change too
  EXPECT_EQ(heard.count(ModelEvent::UPDATE_DISPLAY), 2);
  EXPECT_FALSE(tree->containsTopicId("nadie"));

  // The next tier.
  struct Case {
    const char* topicKey;
    const char* from;
    // Empty means there is no next tier, which differs from staying in the current one.
    std::optional<std::string> next;
  };
  // "r_1" leads down, because a tier with that key exists. "r_1_2" has "inicio" as its goto, whose
  // key is "r", so it returns to the root. "r_1_3" stays in "r_1".
  for (const Case& c : {Case{"r_1", "r", "r_1"}, Case{"r_2", "r", std::nullopt}, Case{"r_1_1", "r_1", "r"},
                        Case{"r_1_2", "r_1", "r"}, Case{"r_1_3", "r_1", "r_1"}}) {
    auto topic = tree->getTopicByKey(c.topicKey);
    ASSERT_TRUE(topic) << c.topicKey;
    EXPECT_EQ(tree->nextTierKey(c.from, *topic), c.next) << c.topicKey;
  }
  EXPECT_EQ(tree->nextTierKey("r_1", *first), "r_1");  // "r_1_1" names no tier: stay

  // An unknown tree is created empty.
  EXPECT_FALSE(loaded()->hasTree("otro"));
  EXPECT_TRUE(loaded()->getTree("otro")->getTier("r").empty());
}

TEST_F(RoomTest, ALayerCommandOnARoomNeverShown) {
  // A verb action in one room sets a layer state in another room.
  game().getRoom("Taller")->getLayer("puerta")->setState("rota");
  EXPECT_EQ(roomState("rooms.Taller.puerta").getValue("state"), Value("rota"));
  auto room = loaded();
  EXPECT_EQ(room->getLayer("puerta")->state(), "rota");
  // "rota" comes third in the file's order, so the index is 2: the stored name has been matched
  // with the states read later.
  EXPECT_EQ(room->getLayer("puerta")->currentStateIndex(), 2);
}

TEST_F(RoomTest, ARoomNestedPastTheMarkupLimitIsEmpty) {
  // A stored method 4,000 levels deep would be written into every save.
  std::string method;
  // The closing tags match the opening ones, so depth is the only thing wrong with this file.
  for (int i = 0; i < 4000; ++i) method += "<if logic=\"1\">";
  for (int i = 0; i < 4000; ++i) method += "</if>";
  files["xml/Hondo.xml"] = "<room><scripts><script id=\"_enter\"><method id=\"m\">" + method +
                           "</method></script></scripts></room>";
  TraceCapture trace;
  auto room = loaded("Hondo");
  EXPECT_TRUE(room->isLoaded());
  // The whole room is dropped, not just the script that is too deep.
  EXPECT_EQ(room->backgroundLayer(), nullptr);
  int deep = 0;
  for (const auto& line : trace.lines()) deep += line.text.find("nested deeper than 256 levels") != std::string::npos;
  // The depth is reported once, not for each level past the limit; the room then adds its own
  // message naming the file.
  EXPECT_EQ(deep, 1);
  EXPECT_TRUE(trace.containsSubstring("xml/Hondo.xml is not well-formed markup"));
}


}  // namespace
}  // namespace vintrel::model::testing
