// The vocabularies of the logic language: the built-in values, and every method with its
// argument counts, read against a small game.
#include <gtest/gtest.h>

#include "logic/logic_fixture.h"
#include "player/logic/logic_values.h"
#include "player/model/methodology.h"
#include "player/model/room.h"

namespace vintrel::logic::testing {
namespace {

using Lines = std::vector<std::string>;

// Checks the methods and built-in values of the logic language by evaluating expression strings
// and comparing the returned text exactly. SetUp runs afresh for each test, loads the game and
// makes hero the current actor, so _current in an expression stands for the room Altar or the
// inventory heroInv, depending on the method. Where failures matter, run pairs the result with the
// trace lines written on the way, since a refused call gives an empty text and says why only in
// the trace. Lookup tests also compare stateText before and after, because reading must not change
// the game state.
class LogicGameTest : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    loadGame();
    game().setCurrentActor("hero");  // and with it the inventory heroInv
  }
  // parse, with the trace lines it wrote.
  std::pair<std::string, Lines> run(const std::string& expression) {
    // Declared before parse so that it catches the lines parse writes, and local so that the lines
    // of one run do not mix with those of the next.
    platform::TraceCapture trace;
    std::string result = LogicParser::parse(expression);
    return {result, trace.texts()};
  }
};

// Walks the method table itself, so a method added there is checked with its own argument counts
// without a new row here.
TEST_F(LogicGameTest, EveryMethodRefusesTooFewAndTooManyArguments) {
  for (const LogicMethodInfo& m : LogicMethods::methods()) {
    const std::string line = "[LogicParser] could not call method \"" + std::string(m.name) + "\".";
    // Tries one argument below the required number and one above the total. With required 2 and
    // total 3 the call is made with 1 and with 4 arguments. A method that requires none would give
    // -1, which is skipped.
    for (int count : {m.required - 1, m.total + 1}) {
      if (count < 0) continue;
      std::string args;
      // Builds the argument text: count 3 gives "a,a,a". The arguments need no meaning, as the
      // count alone must make the call fail.
      for (int i = 0; i < count; ++i) args += i ? ",a" : "a";
      // With no arguments the colon goes too, so the call reads {name} and not {name:}.
      const std::string call = "{" + std::string(m.name) + (count ? ":" + args : "") + "}";
      auto [result, trace] = run(call);
      EXPECT_EQ(result, "") << call;
      EXPECT_EQ(trace, Lines{line}) << call;
    }
  }
  // Pins the size of the table, so adding or removing a method means changing this number.
  // Fourteen of the methods have rows in the next test; echo, the fifteenth, has a test of its
  // own.
  EXPECT_EQ(LogicMethods::methods().size(), 15u);
}

TEST_F(LogicGameTest, MethodsGiveTheirResults) {
  // Mixes digits, upper case and lower case to show the sort order. Sorting gives 10,9,B,a,c:
  // plain text order, where "10" comes before "9" because "1" is less than "9", and capitals come
  // before small letters.
  setVar("list", "c,a,B,10,9");
  setVar("one", "solo");
  // An empty text is still a set variable. countCacheList counts it as one empty entry and
  // formatCacheList gives an empty text, while a variable that was never set makes the call fail.
  setVar("blank", "");
  // Registered so that hasMethod has one name to find; nadie in the rows below is never
  // registered.
  game().methodology()->setMethod("saludar", platform::parseMarkupRoot("<script><trace text='x'/></script>").node);
  // The trace defaults to no lines, so a row that leaves it out also demands that the call stays
  // silent.
  struct Case {
    const char* expression;
    const char* result;
    Lines trace = {};
  };
  // Some rows separate cases that look alike. A bad formula gives NaN with a line from the math
  // parser, whereas {eval:} is refused by the logic parser and gives an empty text. Copas is in
  // corbiskInv twice, so countItems gives 3 for two different items. formatCacheList puts the
  // given word before the last entry alone and commas elsewhere, and a single entry gets neither.
  const Case cases[] = {
      {"{math:1+2*3}", "7"},
      {"{math:+1}", "NaN", {"parse error [column 1]: unexpected operator"}},
      {"{eval:[one] EQ solo}", "true"},
      {"{eval:}", "", {"[LogicParser] could not call method \"eval\"."}},
      {"{hasItem:corbiskInv,Copas}", "true"},
      {"{hasItem:_current,Rana}", "true"},
      {"{hasItem:_current,Copas}", "false"},
      {"{hasAddedItem:_current,Rana}", "false"},  // defaults are not in the history
      {"{getItemsList:corbiskInv}", "Copas,Vela,Copas"},
      {"{countItems:corbiskInv}", "3"},
      {"{countItems:_current}", "2"},
      {"{hasMethod:saludar}", "true"},
      {"{hasMethod:nadie}", "false"},
      {"{getLayerProp:_current,DulcePuppetVentana,visible}", "false"},
      {"{getLayerProp:,Puerta,visible}", "true"},
      {"{getLayerProp:Altar,Puerta,state}", "cerrada"},
      {"{getLayerProp:_current,Puerta,depth}", "4"},
      {"{getLayerProp:_current,Puerta,numStateIndices}", "2"},
      {"{getLayerProp:_current,Puerta,noSuchProperty}", ""},
      {"{getLayerProp:_current,Puerta,vis}", ""},  // attribute names are not property names
      {"{getLayerStateProp:_current,Puerta,cerrada,x}", "700"},
      {"{getLayerStateProp:_current,Puerta,cerrada,alpha}", "0.5"},
      {"{getLayerStateProp:_current,Puerta,abierta,frameLabel}", "abierta"},
      {"{getLayerStateProp:_current,Puerta,abierta,imageEnabled}", "true"},
      {"{getLayerStateProp:_current,Puerta,cerrada,turnView}", "5"},
      {"{getTreeTopicEnabled:_current,charla,hola}", "true"},
      {"{getTreeTopicEnabled:Altar,charla,adios}", "false"},
      {"{getTreeTopicEnabled:_current,charla,nunca}", "false"},  // omitted
      {"{setCacheVar:nuevo,1}", "null"},
      {"{renderCacheList:list,0}", "c,a,B,10,9"},
      {"{renderCacheList:list,1}", "10,9,B,a,c"},
      {"{renderCacheList:list,1,-}", "10-9-B-a-c"},
      {"{renderCacheList:list,true}", "c,a,B,10,9"},  // only "1" sorts
      {"{countCacheList:list}", "5"},
      {"{countCacheList:blank}", "1"},
      {"{formatCacheList:list,y}", "c, a, B, 10 y 9"},
      {"{formatCacheList:one,y}", "solo"},
      {"{formatCacheList:blank,y}", ""},
  };
  for (const Case& c : cases) {
    auto [result, trace] = run(c.expression);
    EXPECT_EQ(result, c.result) << c.expression;
    EXPECT_EQ(trace, c.trace) << c.expression;
  }
  // The row for setCacheVar could show only the text "null", so the write itself is proved here.
  EXPECT_EQ(var("nuevo"), "1");
}

TEST_F(LogicGameTest, ConditionsOnInventoriesAndLayers) {
  EXPECT_TRUE(LogicParser::eval("{hasItem:corbiskInv,Copas}"));
  // The call leaves the text true, and the condition rules treat true and 1 as equal. The false of
  // the hidden layer below does not equal 1.
  EXPECT_TRUE(LogicParser::eval("{hasItem:corbiskInv,Copas} EQ 1"));
  EXPECT_FALSE(LogicParser::eval("{getLayerProp:_current,DulcePuppetVentana,visible} EQ 1"));
  // Changes the layer through its model; the same condition must now turn true, so a result from
  // an earlier eval may not be reused.
  game().getRoom("Altar")->getLayer("DulcePuppetVentana")->setVisible(true);
  EXPECT_TRUE(LogicParser::eval("{getLayerProp:_current,DulcePuppetVentana,visible} EQ 1"));
  // The bracket pass runs first: the variable named by the call's text is read.
  EXPECT_FALSE(LogicParser::eval("[{getLayerProp:_current,DulcePuppetVentana,visible}] EQ 1"));

  // This is the inventory that _current names in the item methods, because SetUp made hero the
  // current actor.
  auto inventory = game().getInventory("heroInv");
  inventory->addItems("Copas");
  EXPECT_TRUE(LogicParser::eval("{hasAddedItem:_current,Copas}"));
  // Removing an item does not take it out of the history of added ones: afterwards hasAddedItem
  // still gives true for Copas while hasItem gives false.
  inventory->removeItems("Copas");
  EXPECT_TRUE(LogicParser::eval("{hasAddedItem:_current,Copas}"));
  EXPECT_FALSE(LogicParser::eval("{hasItem:_current,Copas}"));
}

TEST_F(LogicGameTest, ReadOnlyLookupsCreateNothing) {
  // Two things are guarded: the text of the game state and the number of models. A lookup could
  // add an empty namespace to the first or a new object to the second, and a check of one would
  // not notice the other.
  const std::string before = stateText();
  const int rooms = game().rooms().numModels();
  const int inventories = game().inventories().numModels();
  auto altar = game().getRoom("Altar");
  const int layers = altar->numLayers();
  // Kept so that the topics of this same tree can be checked after the lookups, without fetching
  // it again.
  auto tree = altar->getTree("charla");

  struct Case {
    const char* expression;
    const char* result;
  };
  // The expected texts are the defaults: an unknown inventory holds nothing, an unknown layer is
  // visible and in state base, an unknown state has x 0, and an unknown topic is enabled. A script
  // that misspells a name therefore gets a plausible answer and no failure.
  const Case cases[] = {
      {"{hasItem:ghostInv,Copas}", "false"},
      {"{hasAddedItem:ghostInv,Copas}", "false"},
      {"{getItemsList:ghostInv}", ""},
      {"{countItems:ghostInv}", "0"},
      // A layer, state or topic that does not exist reads as an empty one would.
      {"{getLayerProp:_current,Nadie,visible}", "true"},
      {"{getLayerProp:_current,Nadie,state}", "base"},
      {"{getLayerProp:OtraSala,Nadie,visible}", "true"},
      {"{getLayerStateProp:_current,Puerta,rota,x}", "0"},
      {"{getLayerStateProp:_current,Nadie,base,restState}", "rest"},
      {"{getLayerStateProp:OtraSala,Nadie,base,hitShape}", "rect"},
      {"{getTreeTopicEnabled:_current,charla,nadie}", "true"},
      {"{getTreeTopicEnabled:_current,nadie,nadie}", "true"},
      {"{getTreeTopicEnabled:OtraSala,charla,hola}", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogicParser::parse(c.expression), c.result) << c.expression;

  EXPECT_EQ(stateText(), before);
  EXPECT_EQ(game().rooms().numModels(), rooms);
  EXPECT_FALSE(game().hasRoom("OtraSala"));
  // _current must be turned into the room Altar before the lookup. Used as an id, it could end up
  // as a room of that name.
  EXPECT_FALSE(game().hasRoom("_current"));
  EXPECT_EQ(game().inventories().numModels(), inventories);
  EXPECT_EQ(altar->numLayers(), layers);
  EXPECT_FALSE(altar->hasTree("nadie"));
  EXPECT_FALSE(tree->containsTopicId("nadie"));
  EXPECT_FALSE(altar->getLayer("Puerta")->containsState("rota"));
}

TEST_F(LogicGameTest, LookupsReadTheGameStateOfModelsNotMadeYet) {
  // A saved game with changes to a room that has no model in this run yet.
  auto state = utils::makeObject();
  // Ids carry a leading underscore in the state, so the room Cripta sits under _Cripta and its
  // layer Reja under _Reja. Trees are gathered under _trees beside the layers, and a layer's
  // states lie inside the layer. The stored attribute vis is what the property visible reads.
  state->set("_rooms", utils::Value(utils::ObjectPtr(new utils::Object{
                           {"_Cripta", utils::Value(utils::ObjectPtr(new utils::Object{
                                           {"_Reja", utils::Value(utils::ObjectPtr(new utils::Object{
                                                         {"vis", false},
                                                         {"_base", utils::Value(utils::ObjectPtr(new utils::Object{{"x", 42}}))},
                                                     }))},
                                           {"_trees", utils::Value(utils::ObjectPtr(new utils::Object{
                                                          {"_charla", utils::Value(utils::ObjectPtr(new utils::Object{
                                                                         {"_hola", utils::Value(utils::ObjectPtr(
                                                                                       new utils::Object{{"enabled", false}}))},
                                                                     }))},
                                                      }))},
                                       }))},
                       })));
  // Fills the store alone and leaves the models as they are, which gives the situation under test:
  // data for Cripta but no room object.
  store().importData(state);
  const std::string before = stateText();
  // The stored values are chosen to differ from the defaults of a missing model, which would be
  // true, 0 and true. Getting false, 42 and false shows that the state was really read.
  EXPECT_EQ(LogicParser::parse("{getLayerProp:Cripta,Reja,visible}"), "false");
  EXPECT_EQ(LogicParser::parse("{getLayerStateProp:Cripta,Reja,base,x}"), "42");
  EXPECT_EQ(LogicParser::parse("{getTreeTopicEnabled:Cripta,charla,hola}"), "false");
  EXPECT_EQ(stateText(), before);
  EXPECT_FALSE(game().hasRoom("Cripta"));
}

TEST_F(LogicGameTest, AStateIsReadFromTheCurrentGameState) {
  auto puerta = game().getRoom("Altar")->getLayer("Puerta");
  // Puerta stands in state cerrada, so this writes to a state that is not current. The lookup must
  // still find the new value.
  puerta->getState("abierta")->setX(999);
  EXPECT_EQ(LogicParser::parse("{getLayerStateProp:_current,Puerta,abierta,x}"), "999");
  // After a new game state the state that is not current reads its file value again, and the
  // read leaves no namespace behind.
  store().importData(utils::makeObject());
  // Taken after the import, so the comparison covers just the two lookups that follow.
  const std::string before = stateText();
  // The 999 written before the import must be gone, even though the same layer and state objects
  // are still in use.
  EXPECT_EQ(LogicParser::parse("{getLayerStateProp:_current,Puerta,abierta,x}"), "710");
  EXPECT_EQ(LogicParser::parse("{getLayerStateProp:_current,Puerta,cerrada,x}"), "700");
  EXPECT_EQ(stateText(), before);
  // A later write through the model still lands in the game state.
  puerta->getState("abierta")->setX(5);
  EXPECT_EQ(LogicParser::parse("{getLayerStateProp:_current,Puerta,abierta,x}"), "5");
}

TEST_F(LogicGameTest, TreeTopicsResolveTheCurrentRoom) {
  auto topic = game().getRoom("Altar")->getTree("charla")->getTopicById("hola", false);
  // Stops the test when the topic is not found, since the next line goes through the pointer.
  ASSERT_TRUE(topic);
  topic->setEnabled(false);
  // The topic reads as true before the change, as the table of method results shows. Asking by
  // _current and by name must now both give false, so the two ways reach the same topic.
  EXPECT_EQ(LogicParser::parse("{getTreeTopicEnabled:_current,charla,hola}"), "false");
  EXPECT_EQ(LogicParser::parse("{getTreeTopicEnabled:Altar,charla,hola}"), "false");
  EXPECT_FALSE(game().hasRoom("_current"));
}

TEST_F(LogicGameTest, ListMethodsFailOnAnUnsetVariable) {
  for (const char* call : {"{renderCacheList:nope,1}", "{countCacheList:nope}", "{formatCacheList:nope,y}"}) {
    auto [result, trace] = run(call);
    EXPECT_EQ(result, "") << call;
    ASSERT_EQ(trace.size(), 1u) << call;
    // rfind with position 0 can match only at the start, so this is a prefix check. The rest of
    // the line holds the method's name, which differs from call to call.
    EXPECT_EQ(trace[0].rfind("[LogicParser] could not call method \"", 0), 0u) << call;
  }
}

TEST_F(LogicGameTest, EchoGoesToTheDebugConsoleWhileItIsEnabled) {
  // The result is "null" with the console on or off, because echo returns nothing; the trace line
  // is the one difference.
  EXPECT_EQ(run("{echo:hola}"), (std::pair<std::string, Lines>{"null", {"[GameDebugger] hola"}}));
  debugger->setEnabled(false);
  EXPECT_EQ(run("{echo:hola}"), (std::pair<std::string, Lines>{"null", {}}));
}

TEST_F(LogicGameTest, BuiltInValues) {
  // The two languages differ on purpose: the expected "en" for _vintrelVersion can come only from
  // the store, not from the "es" set on the game.
  store().setLanguage("en");
  game().setCurrentLanguage("es");  // the game state's language is not what is read
  setVar("Nivel", "Altar");
  struct Case {
    const char* name;
    const char* text;
  };
  // These are the values at rest, with no grid or position call running and no room display
  // registered: flags are false, names are empty, and views and scroll positions are -1. The last
  // two rows are an ordinary variable and an unset one, which reads as empty without a trace line.
  const Case cases[] = {
      {"_vintrelVersion", "en"}, {"_currentRoom", "Altar"},     {"_currentActor", "hero"},
      {"_currentInventory", "heroInv"}, {"_roomScrollX", "-1"}, {"_roomScrollY", "-1"},
      {"_startPosition", ""},   {"_calledByGrid", "false"},     {"_calledByPosition", "false"},
      {"_gridAt", ""},          {"_gridFrom", ""},              {"_gridFromAbove", "false"},
      {"_gridFromBelow", "false"}, {"_gridFromLeft", "false"},  {"_gridFromRight", "false"},
      {"_gridFromView", "-1"},  {"_gridTo", ""},                {"_gridToAbove", "false"},
      {"_gridToBelow", "false"}, {"_gridToLeft", "false"},      {"_gridToRight", "false"},
      {"_gridToView", "-1"},    {"Nivel", "Altar"},             {"_notBuiltIn", ""},
  };
  for (const Case& c : cases) {
    auto [result, trace] = run(std::string("[") + c.name + "]");
    EXPECT_EQ(result, c.text) << c.name;
    EXPECT_TRUE(trace.empty()) << c.name;
  }
  // The rows above cover 22 built-in names. The remaining one is _currentItemTooltip, which needs
  // a cursor and is tested separately.
  EXPECT_EQ(LogicValues::names().size(), 23u);
  EXPECT_TRUE(LogicParser::eval("[_vintrelVersion] EQ 'en'"));
}

TEST_F(LogicGameTest, WalkGridValuesHoldWhileANodeScriptStarts) {
  {
    // The arguments are the view come from, the view gone to, then the nodes at, from and to. The
    // values hold while this object lives, which is why it has a block of its own. View 2 sets the
    // flags above and right, view 6 below and left.
    room::GridActivity::GridCall call(2, 6, "b", "a", "c");
    EXPECT_EQ(LogicParser::parse("[_calledByGrid]|[_gridAt]|[_gridFrom]|[_gridTo]|[_gridFromView]|[_gridToView]"),
              "true|b|a|c|2|6");
    EXPECT_EQ(LogicParser::parse("[_gridFromAbove][_gridFromRight][_gridFromBelow][_gridFromLeft]"),
              "truetruefalsefalse");
    EXPECT_EQ(LogicParser::parse("[_gridToAbove][_gridToRight][_gridToBelow][_gridToLeft]"), "falsefalsetruetrue");
  }
  // With the call object gone the values are back at rest: "false", an empty name and "-1" join
  // into "false-1".
  EXPECT_EQ(LogicParser::parse("[_calledByGrid][_gridAt][_gridFromView]"), "false-1");
  {
    // A position call also fills _gridAt, so scripts read the place from the same value as in a
    // grid call and tell the two apart by the flags.
    room::GridActivity::PositionCall call("puerta");
    EXPECT_EQ(LogicParser::parse("[_calledByPosition]:[_gridAt]"), "true:puerta");
  }
  // Set directly and not through a call object, so the end of a block does not clear it.
  room::GridActivity::startPosition = "ventana";
  EXPECT_EQ(LogicParser::parse("[_startPosition]"), "ventana");
}

TEST_F(LogicGameTest, PointerAndRoomValuesNeedTheirLayers) {
  // Without a registered cursor the value cannot be read, which gives an empty text and a trace
  // line. A cursor that carries no item gives the same empty text but stays silent.
  auto [missing, lines] = run("[_currentItemTooltip]");
  EXPECT_EQ(missing, "");
  EXPECT_EQ(lines, Lines{"[LogicParser] could not retrieve value \"_currentItemTooltip\"."});
  auto cursor = std::make_shared<FakeCursor>();
  registry->setCursor(cursor);
  EXPECT_EQ(run("[_currentItemTooltip]"), (std::pair<std::string, Lines>{"", {}}));
  cursor->loadItem("Rana");
  EXPECT_EQ(LogicParser::parse("[_currentItemTooltip]"), "Rana");

  auto room = std::make_shared<FakeRoomDisplay>();
  // Three cases are kept apart: a display that is not built yet is a failure with a trace line, a
  // built one gives its scroll position, and having no display at all gives -1.
  room->built = false;
  registry->setRoom(room);
  EXPECT_EQ(run("[_roomScrollX]"),
            (std::pair<std::string, Lines>{"", {"[LogicParser] could not retrieve value \"_roomScrollX\"."}}));
  room->built = true;
  room->scrollView.x = 320;
  room->scrollView.y = 7;
  EXPECT_EQ(LogicParser::parse("[_roomScrollX],[_roomScrollY]"), "320,7");
  registry->setRoom(nullptr);
  EXPECT_EQ(LogicParser::parse("[_roomScrollX]"), "-1");
}

TEST_F(LogicGameTest, MathFailuresAndNumbers) {
  // Numbers become text as in JavaScript: enough digits to tell the double from its neighbours,
  // exponent form from 1e+21 on, and no sign for negative zero.
  EXPECT_EQ(LogicParser::parse("{math:0.1+0.2}"), "0.30000000000000004");
  EXPECT_EQ(LogicParser::parse("{math:10^21}"), "1e+21");
  EXPECT_EQ(LogicParser::parse("{math:-0}"), "0");
  EXPECT_EQ(LogicParser::parse("{math:0/0}|{math:1/0}|{math:-1/0}"), "NaN|Infinity|-Infinity");
  // A constant directly after a number is not read as a multiplication; the math parser reports it
  // and the result is NaN.
  auto [result, trace] = run("{math:2PI}");
  EXPECT_EQ(result, "NaN");
  EXPECT_EQ(trace, Lines{"parse error [column 3]: unexpected constant"});
  // The logic language's argument split comes first.
  EXPECT_EQ(run("{math:max(1,2)}"), (std::pair<std::string, Lines>{"", {"[LogicParser] could not call method \"math\"."}}));
  // The injected draw.
  draw = 0.25;
  // The draw of 0.25 is scaled to the range: 0.25 * 8 = 2, which floor leaves at 2. Fixing the
  // draw makes the result repeatable.
  EXPECT_EQ(LogicParser::parse("{math:floor(random(8))}"), "2");
}

}  // namespace
}  // namespace vintrel::logic::testing
