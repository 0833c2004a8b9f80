// The game model: the global file, the start-up step and its failures, the values it keeps in
// the game state, the current models, lookups, combinations, methods and key records.
#include <gtest/gtest.h>

#include "model/model_fixture.h"
#include "platform/trace.h"
#include "player/events/startup_event.h"
#include "player/model/model_util.h"
#include "utils/convert.h"

namespace vintrel::model::testing {
namespace {

using events::ModelEvent;
using events::StartupEvent;
using platform::TraceCapture;
using utils::Value;

class GameModelTest : public ModelTest {
 protected:
  // Fetches the namespace on each call instead of keeping it, so a check after a load or a new
  // game sees the current state.
  fileio::Cache global() { return session().getNamespace("global"); }
};

TEST_F(GameModelTest, LoadsTheGlobalFileAndTheSettingsRecord) {
  // The failure event is listened for as well, so the exact comparison below also shows that no
  // failure was reported. take() empties the record; later checks start from nothing.
  Heard heard(game(), {ModelEvent::MODEL_READY, StartupEvent::STEP_FAILED});
  game().load();
  EXPECT_EQ(heard.take(), std::vector<std::string>{ModelEvent::MODEL_READY});
  EXPECT_TRUE(game().isReady());

  const GameModelData& d = game().data();
  EXPECT_EQ(d.id, "model-test");
  EXPECT_EQ(game().stageWidth(), 1280);
  EXPECT_EQ(game().stageHeight(), 752);
  EXPECT_EQ(game().coreLibs(), "lib/a.alb,lib/b.alb");
  EXPECT_EQ(game().voiceLibs(), "voice/v.alb");
  EXPECT_EQ(game().gameTitle(), "Prueba");
  EXPECT_EQ(game().authorName(), "Equipo");
  EXPECT_EQ(d.actor, "hero");      // config wins over global
  EXPECT_FALSE(d.subtitles);        // an empty boolean reads false
  EXPECT_TRUE(game().systemVoiceEnabled());
  EXPECT_DOUBLE_EQ(d.subtitleSpeed, 0.75);
  EXPECT_FALSE(platform::markupIndent());  // compact="1"
  // The settings record is kept under "vintrel-" followed by the game's id.
  EXPECT_TRUE(stores->records.count("vintrel-model-test"));
  EXPECT_TRUE(session().hasNamespace("global"));

  // No language chosen in the settings record: texts come from their first child.
  EXPECT_EQ(DataModel::languageKey(), "");
  EXPECT_EQ(game().verbDialect(), "#verb #noun");
  Heard lang(game(), {ModelEvent::CHANGE_LANGUAGE});
  // Texts are picked by the key when they are asked for, so the dialects change at once without
  // reading the file again.
  game().setCurrentLanguage("en");
  EXPECT_EQ(lang.count(ModelEvent::CHANGE_LANGUAGE), 1);
  EXPECT_EQ(game().verbDialect(), "#verb the #noun");
  EXPECT_EQ(game().itemDialect(), "Use #item with #noun");
  EXPECT_EQ(valueText(global().getValue("language")), "en");
  game().setCurrentLanguage("es");  // the file's language: no key
  EXPECT_FALSE(global().hasValue("language"));

  // A second load is refused.
  TraceCapture trace;
  game().load();
  EXPECT_TRUE(trace.containsSubstring("loaded once"));
}

TEST_F(GameModelTest, TheChosenLanguageOfTheSettingsRecordApplies) {
  auto record = utils::makeObject();
  record->set("id", Value("model-test"));
  record->set("language", Value("en"));
  // The record has to be in place before loading, since the language is taken from it during the
  // load.
  stores->records["vintrel-model-test"] = record;
  ASSERT_TRUE(loadGame());
  EXPECT_EQ(DataModel::languageKey(), "en");
  EXPECT_EQ(game().getItem("A")->title(), "thing A");
}

TEST_F(GameModelTest, ValuesLiveInTheGameStateAsDeviationsFromTheFile) {
  ASSERT_TRUE(loadGame());
  Heard heard(game(), {ModelEvent::CHANGE_VOLUME, ModelEvent::CHANGE_ROOM});
  game().setSoundfxVolume(0.8);
  // Only a value that differs from the file is stored: 0.8 is written as a key, while going back
  // to the file's 0.5 removes it and the getter falls back to the file.
  EXPECT_DOUBLE_EQ(valueNumber(global().getValue("soundfx")), 0.8);
  game().setSoundfxVolume(0.5);  // the file's value removes the key
  EXPECT_FALSE(global().hasValue("soundfx"));
  EXPECT_DOUBLE_EQ(game().soundfxVolume(), 0.5);
  game().setSoundtrackVolume(0.25);
  game().setVoiceVolume(0.3);
  EXPECT_DOUBLE_EQ(game().voiceVolume(), 0.3);
  // The four writes are 0.8, 0.5 and the two for soundtrack and voice. Listeners must therefore
  // expect the event without a change of value.
  EXPECT_EQ(heard.count(ModelEvent::CHANGE_VOLUME), 4);  // every write, changed or not

  EXPECT_EQ(game().currentRoom(), "Taller:puerta");  // the position is not split off here
  game().setCurrentRoom("Taller:puerta");
  game().setCurrentRoom("Cocina");
  // The first call sets the room that is already current and still sends the event, so the count
  // is 2 and not 1.
  EXPECT_EQ(heard.count(ModelEvent::CHANGE_ROOM), 2);
  EXPECT_EQ(valueText(global().getValue("room")), "Cocina");

  EXPECT_TRUE(game().voiceEnabled());
  game().setVoiceEnabled(false);
  // The voice switch is stored under the key "talkie", which is the name to look for in saved
  // data.
  EXPECT_EQ(global().getValue("talkie"), Value(false));
  EXPECT_FALSE(game().subtitleEnabled());
  game().setSubtitleSpeed(0.75);
  EXPECT_FALSE(global().hasValue("subtitleSpeed"));

  // A new game starts from the file again.
  Heard refresh(game(), {ModelEvent::UPDATE_DISPLAY, ModelEvent::CHANGE_ROOM});
  store().newData();
  // The room goes from "Cocina" back to the file's value, yet no room event is sent. Listeners
  // have to read everything again on the display event.
  EXPECT_EQ(refresh.take(), std::vector<std::string>{ModelEvent::UPDATE_DISPLAY});
  EXPECT_EQ(game().currentRoom(), "Taller:puerta");
  EXPECT_TRUE(game().voiceEnabled());
}

TEST_F(GameModelTest, TheCurrentActorCarriesItsInventoryAndResponseSet) {
  ASSERT_TRUE(loadGame());
  EXPECT_EQ(game().currentResponse(), "");
  EXPECT_EQ(game().currentResponseModel(), game().getResponse("main"));  // "main" while none is set
  EXPECT_EQ(game().currentActorModel()->id(), "hero");

  Heard heard(game(), {ModelEvent::CHANGE_ACTOR, ModelEvent::CHANGE_INVENTORY, ModelEvent::CHANGE_RESPONSE});
  game().setCurrentActor("sidekick");
  // The order matters to listeners: the actor is announced first, then the inventory and the
  // response set that come with it.
  EXPECT_EQ(heard.take(), (std::vector<std::string>{ModelEvent::CHANGE_ACTOR, ModelEvent::CHANGE_INVENTORY,
                                                    ModelEvent::CHANGE_RESPONSE}));
  EXPECT_EQ(game().currentInventory(), "sideInv");
  EXPECT_EQ(game().currentResponseModel()->id(), "side");
  game().setCurrentActor("sidekick");  // again: all three again
  EXPECT_EQ(heard.take().size(), 3u);

  // Unknown ids are ignored, without events.
  game().setCurrentActor("nobody");
  game().setCurrentInventory("noInv");
  game().setCurrentResponse("noSet");
  EXPECT_TRUE(heard.take().empty());
  // The setters accept existing ids only. This differs from the lookups, where an unknown id gives
  // a new empty model.
  EXPECT_EQ(game().currentActor(), "sidekick");

  // A change of the current actor's inventory follows; another actor's does not.
  game().getActor("sidekick")->setInventory("heroInv");
  EXPECT_EQ(game().currentInventory(), "heroInv");
  game().getActor("hero")->setResponse("side");
  game().getActor("hero")->setInventory("sideInv");
  EXPECT_EQ(game().currentInventory(), "heroInv");

  EXPECT_EQ(game().currentInventoryModel()->id(), "heroInv");
  EXPECT_TRUE(game().currentInventoryModel()->dialogueOverItem());
}

TEST_F(GameModelTest, DefinitionsAndLookups) {
  ASSERT_TRUE(loadGame());
  auto hero = game().getActor("hero");
  EXPECT_EQ(hero->asset(), "lib/a.alb:Hero");
  EXPECT_EQ(hero->regX(), 3);
  EXPECT_EQ(hero->regY(), -4);
  EXPECT_EQ(hero->subtitleColor(), 0xFFFF00u);

  auto a = game().getItem("A");
  EXPECT_EQ(a->asset(), "lib/a.alb:ItemA");
  EXPECT_EQ(a->frameLabel(), "normal");
  EXPECT_EQ(a->hoverFrameLabel(), "over");
  EXPECT_TRUE(a->bitmapCached());
  EXPECT_EQ(a->actions()->numActions(), 3);
  EXPECT_EQ(a->actions()->getTitleAt(1), "Hablar con");
  ASSERT_TRUE(a->defaultAction());
  // The default action is found by its place in the list, counted from 0, so this is the third of
  // the three.
  EXPECT_EQ(a->defaultAction()->index(), 2);
  auto b = game().getItem("B");
  EXPECT_FALSE(b->bitmapCached());
  EXPECT_TRUE(b->autoHitArea());  // empty counts as absent
  EXPECT_EQ(b->defaultAction(), nullptr);

  // Lookups of unknown ids give empty models that stay.
  EXPECT_FALSE(game().hasScript("later"));
  auto later = game().getScript("later");
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->hasElement());
  // The lookup itself added the model. To find out whether the game defines something, ask the has
  // function before the get function.
  EXPECT_TRUE(game().hasScript("later"));
  EXPECT_TRUE(game().getActor("ghost")->asset().empty());
  EXPECT_TRUE(game().getInventory("ghostInv")->contents().empty());
  // Looking up a room gives its model but does not load the room's file.
  EXPECT_FALSE(game().getRoom("Nowhere")->isLoaded());
  EXPECT_TRUE(game().hasRoom("Nowhere"));

  // Rooms: only one other than the current room is unloaded.
  game().setCurrentRoom("Nowhere");
  // The first is refused because it is the current room, the second because there is no such room.
  EXPECT_FALSE(game().unloadRoom("Nowhere"));
  EXPECT_FALSE(game().unloadRoom("Never"));
  // Holding the old model keeps its address from being used again, so the last comparison can tell
  // a new model from the old one.
  auto old = game().getRoom("Old");
  EXPECT_TRUE(game().unloadRoom("Old"));
  EXPECT_FALSE(game().hasRoom("Old"));
  EXPECT_NE(game().getRoom("Old"), old);
}

TEST_F(GameModelTest, CombinationsInBothFormsFoundInEitherOrder) {
  ASSERT_TRUE(loadGame());
  struct Case {
    const char* a;
    const char* b;
    const char* combo;  // nullptr: none
  };
  // With a primary item only pairs that include it count: A goes with B or C, but B with C gives
  // nothing. In c2 any two of D, E and F match. The pairs "x", "y_z" and "x_y", "z" both read
  // x_y_z when joined by an underscore, and both find c4.
  for (const Case& c : {Case{"A", "B", "c1"}, Case{"C", "A", "c1"}, Case{"B", "C", nullptr}, Case{"D", "E", "c2"},
                        Case{"F", "D", "c2"}, Case{"E", "F", "c2"}, Case{"x", "y_z", "c4"},  // later key wins
                        Case{"x_y", "z", "c4"}, Case{"B", "D", "c5"}, Case{"B", "E", nullptr},  // " E" keeps its space
                        Case{"A", "A", nullptr}}) {
    // A missing combination is compared as "none" on both sides, which avoids reading an id
    // through a null pointer.
    auto combo = game().getItemCombo(c.a, c.b);
    EXPECT_EQ(combo ? combo->id() : "none", c.combo ? c.combo : "none") << c.a << "+" << c.b;
  }
  auto c1 = game().getCombo("c1");
  EXPECT_EQ(c1->primary(), "A");
  EXPECT_EQ(c1->pool(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(c1->action()->id(), "");  // whatever the child's id
  EXPECT_EQ(c1->action()->index(), 0);
  EXPECT_TRUE(c1->action()->hasScript("signal"));
  EXPECT_EQ(game().getCombo("c5")->pool(), (std::vector<std::string>{"D", " E"}));
}

// One global file that must not load, with the text expected in the error. The name also becomes
// part of the test's name, so it has to be unique and made of characters the test framework allows
// there.
struct BadGlobal {
  const char* name;
  const char* text;        // nullptr: the file is missing
  const char* traceText;   // part of the error line
};

class GlobalFailureTest : public ModelTest, public ::testing::WithParamInterface<BadGlobal> {};

TEST_P(GlobalFailureTest, EndsTheStartUpStepWithAnErrorNamingFileAndElement) {
  const BadGlobal& bad = GetParam();
  // The fixture has a global file of its own, so for the missing case the path must be marked as
  // missing explicitly.
  if (bad.text) files["xml/global.xml"] = bad.text;
  else missing.insert("xml/global.xml");
  TraceCapture trace;
  std::string reason;
  Heard heard(game(), {ModelEvent::MODEL_READY});
  // A separate handler is needed because the recorder is compared by event names only, while the
  // reason is inside the event.
  auto sub = game().subscribe(StartupEvent::STEP_FAILED, [&](platform::Event& e) {
    reason = e.as<StartupEvent>()->reason();
  });
  game().load();
  EXPECT_EQ(heard.count(ModelEvent::MODEL_READY), 0);
  EXPECT_NE(reason.find(bad.traceText), std::string::npos) << reason;
  bool traced = false;
  // The level is checked along with the text, so a warning with the same words would not do.
  for (const auto& line : trace.lines())
    if (line.level == platform::TraceLevel::Error && line.text.find(bad.traceText) != std::string::npos) traced = true;
  EXPECT_TRUE(traced);
  EXPECT_FALSE(game().isReady());
}

// The cases follow the steps of a load: reading, parsing, the root's name, then the required
// elements. An empty verbDialect or itemDialect is enough to get past that check, as the last case
// shows by getting as far as the combo.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalFailureTest,
    ::testing::Values(
        BadGlobal{"Missing", nullptr, "xml/global.xml could not be read"},
        BadGlobal{"Malformed", "<global><config></global>", "xml/global.xml is not well-formed markup"},
        BadGlobal{"WrongRoot", "<room/>", "xml/global.xml: the root element is <room>"},
        BadGlobal{"NoVerbDialect", "<global><itemDialect><en>x</en></itemDialect></global>",
                  "xml/global.xml: <global> has no <verbDialect> element"},
        BadGlobal{"NoItemDialect", "<global><verbDialect><en>x</en></verbDialect></global>",
                  "xml/global.xml: <global> has no <itemDialect> element"},
        BadGlobal{"ComboWithoutAction",
                  "<global><verbDialect/><itemDialect/><combos><combo id='k' pool='a,b'/></combos></global>",
                  "xml/global.xml: <combo id=\"k\"> has no <action> element"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameModelTest, ActionsWithoutTitleOrScriptReadEmptyWithATraceLine) {
  files["xml/global.xml"] =
      "<global id='t'><verbDialect/><itemDialect/><items><item id='i'>"
      "<action id='act0'><script><signal/></script></action><action id='act1'><title>T</title></action>"
      "</item></items></global>";
  TraceCapture trace;
  ASSERT_TRUE(loadGame());
  EXPECT_TRUE(trace.contains(
      "[InventoryItem] xml/global.xml: <item id=\"i\"> has no title; its title reads empty."));
  // The item's actions are read, and reported, when first used.
  auto item = game().getItem("i");
  EXPECT_EQ(item->actions()->numActions(), 2);
  // Asks for the whole list, so that the actions have been read before their trace lines are
  // looked for.
  item->actions()->actions();
  EXPECT_TRUE(trace.contains("[Action] xml/global.xml: <action id=\"act0\"> has no title; its title reads empty."));
  EXPECT_TRUE(trace.contains("[Action] xml/global.xml: <action id=\"act1\"> has no script; its script is empty."));
  EXPECT_EQ(item->title(), "");
  EXPECT_EQ(item->actions()->getTitleAt(0), "");
  EXPECT_TRUE(item->actions()->getActionAt(0)->hasScript("signal"));
  // An action without a script still has an empty script element, so callers can go through its
  // children without a check.
  EXPECT_FALSE(hasChildElements(item->actions()->getActionAt(1)->script().node));
  // A clone reads the element again without repeating the trace line.
  trace.clear();
  item->actions()->getActionAt(0)->clone();
  EXPECT_TRUE(trace.lines().empty());
}

TEST_F(GameModelTest, MethodsKeepPercentEscapedScriptsAndSubstituteParameters) {
  ASSERT_TRUE(loadGame());
  auto& methods = *game().methodology();
  // An attribute of the definition is the default for the parameter of that name: who='a' stands
  // in for @who when the caller gives nothing.
  auto def = platform::parseMarkupRoot("<method define='say' who='a'><trace text='@who speaks'/></method>");
  methods.setMethod("say", def.node);
  EXPECT_STREQ(def.node.name(), "script");  // the given element itself is renamed
  EXPECT_TRUE(methods.hasMethod("say"));
  std::string stored = valueText(session().getNamespace("methodology").getValue("say"));
  EXPECT_EQ(stored.find('<'), std::string::npos);
  // The stored text is the escaped form of the serialised element, so unescaping gives back
  // exactly that markup. Anything that reads the namespace directly has to unescape it first.
  EXPECT_EQ(utils::percentUnescape(stored), platform::toXmlString(def.node));

  auto own = methods.getMethod("say");
  ASSERT_TRUE(own);
  EXPECT_STREQ(own.node.child("trace").attribute("text").value(), "a speaks");
  auto call = platform::parseMarkupRoot("<method call='say' who='b'/>");
  // The caller's value wins over the default, so "a speaks" becomes "b speaks".
  EXPECT_STREQ(methods.getMethod("say", call.node).node.child("trace").attribute("text").value(), "b speaks");

  // A value can never add or change elements or attributes.
  auto evil = platform::parseMarkupRoot(R"(<method call='say' who='x" onload="y"/&gt;&lt;cache field="z'/>)");
  auto safe = methods.getMethod("say", evil.node);
  ASSERT_TRUE(safe);
  // The value contains quotes and angle brackets once its entities are decoded. It is put into an
  // attribute of the parsed tree and not into markup text, so it stays one attribute value: still
  // one child, and no onload attribute.
  EXPECT_EQ(std::distance(safe.node.children().begin(), safe.node.children().end()), 1);
  EXPECT_FALSE(safe.node.child("trace").attribute("onload"));
  EXPECT_STREQ(safe.node.child("trace").attribute("text").value(), R"(x" onload="y"/><cache field="z speaks)");

  methods.clearMethod("say");
  EXPECT_FALSE(methods.hasMethod("say"));
  // A cleared method and one that never existed give the same empty result.
  EXPECT_FALSE(methods.getMethod("say"));
  EXPECT_FALSE(methods.getMethod("never"));
  // Methods live in the game state: a new game has none.
  methods.setMethod("say", def.node);
  store().newData();
  EXPECT_FALSE(methods.hasMethod("say"));
}

TEST_F(GameModelTest, ParameterScriptsTakeTheLongestNameAndSubstituteOnce) {
  ASSERT_TRUE(loadGame());
  auto greet = game().getScript("greet");
  // The values are chosen to collide: one name is the beginning of another, and one value looks
  // like a parameter. "@whom" is matched as a whole and gives "you"; "@who" gives "@what", which
  // stays as it is because the inserted text is not searched again.
  ParamTable args{{"who", "@what"}, {"what", "hi"}, {"whom", "you"}};
  auto out = greet->getParamScript(args);
  ASSERT_TRUE(out);
  EXPECT_STREQ(out.node.child("cache").attribute("field").value(), "@what");  // not substituted again
  EXPECT_STREQ(out.node.child("cache").attribute("value").value(), "hi");
  EXPECT_STREQ(out.node.child("trace").attribute("text").value(), "@what and you");  // "@whom" is not "@who" + "m"
  // The substitution works on a copy, so the same script can be used again with other arguments.
  EXPECT_STREQ(greet->script().node.child("cache").attribute("field").value(), "@who");  // the stored one stays
  EXPECT_FALSE(game().getScript("unknown")->getParamScript(args));
}

TEST_F(GameModelTest, KeyStrokesLiveInTheGameState) {
  ASSERT_TRUE(loadGame());
  // The first lookup creates the key with its defaults: enabled, no branch and no script. script()
  // still returns an empty element, so hasScript() is the way to tell.
  auto key = game().getKey("space");
  EXPECT_TRUE(key->enabled());
  EXPECT_FALSE(key->branch());
  EXPECT_FALSE(key->hasScript());
  EXPECT_STREQ(key->script().node.name(), "script");
  auto script = platform::parseMarkupRoot("<script><cache field='k' value='1 2'/></script>");
  key->setScript(script.node);
  // As with the global values, only deviations are stored: disabled differs from the default and
  // gets a key, while a branch of false is the default and gets none.
  key->setEnabled(false);
  key->setBranch(false);
  fileio::Cache ns = session().getNamespace("keyboard.space");
  EXPECT_EQ(ns.getValue("enabled"), Value(false));
  EXPECT_FALSE(ns.hasValue("branch"));
  // The script is stored percent-escaped, which covers spaces too; reading it back restores "1 2".
  EXPECT_EQ(valueText(ns.getValue("script")).find(' '), std::string::npos);
  EXPECT_STREQ(key->script().node.child("cache").attribute("value").value(), "1 2");
  game().getKey("enter");
  ASSERT_EQ(game().keyList().size(), 2u);
  // The list keeps the order of the first lookups, so "enter" comes after "space".
  EXPECT_EQ(game().keyList()[1]->id(), "enter");
}

TEST_F(GameModelTest, TheBundledGameFileLoads) {
  platform::GameFolder bundled(std::filesystem::path(VINTREL_FIXTURES) / ".." / ".." / "game");
  // The reader refers to the local folder object, so it must not be used after this test. It
  // replaces the fixture's texts and has to be set before loading.
  XMLLoader::setTextReader([&](std::string_view path) { return bundled.readText(path); });
  TraceCapture trace(platform::TraceLevel::Warning);
  ASSERT_TRUE(loadGame());
  // The message is evaluated only when the check fails, and then there is at least one text, so
  // the index is valid.
  EXPECT_TRUE(trace.lines().empty()) << trace.texts()[0];
  EXPECT_EQ(game().data().id, "vintrel-demo");
  EXPECT_EQ(game().actors().numModels(), 2);
  EXPECT_EQ(game().getActor("RuredUvaz")->regY(), -4);
  EXPECT_EQ(game().inventories().numModels(), 2);
  EXPECT_TRUE(game().hasResponse("main"));
  EXPECT_EQ(game().getResponse("main")->getTitleAt(0), "Mirar");
  EXPECT_TRUE(game().getResponse("main")->hasAction("item"));
  for (const char* id : {"_onStartUp", "_onStartGame", "_onNewGame", "_onLoadGame"}) EXPECT_TRUE(game().hasScript(id)) << id;
  EXPECT_EQ(game().getItemCombo("gancho", "cuerda")->id(), "cuerdaConGancho");
  EXPECT_EQ(game().getItemCombo("frascoVerde", "frascoAzul")->id(), "mezclaFrascos");
  EXPECT_EQ(game().currentInventoryModel()->contents().size(), 0u);  // no current actor set yet
  // Choosing the actor also switches to that actor's inventory, which is why the list is no longer
  // empty.
  game().setCurrentActor("Corbisk");
  EXPECT_EQ(game().currentInventoryModel()->getItemsList().size(), 1u);  // the flask; the rope is in the tower
  game().setCurrentLanguage("en");
  EXPECT_EQ(game().itemDialect(), "Use #item with #noun");
}

}  // namespace
}  // namespace vintrel::model::testing
