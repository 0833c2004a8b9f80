// Actions, dialogue lines and scripts: reading, clones, default responses, the walk in front and
// the quick exit.
#include <gtest/gtest.h>

#include "model/model_fixture.h"
#include "player/model/model_util.h"

namespace vintrel::model::testing {
namespace {

using platform::XmlRef;

// The id comes from the argument, so markup without an id attribute works too. The tests use
// source() after the return, so what it refers to has to outlive the local root.
std::shared_ptr<Action> readAction(const std::string& markup, const std::string& id = "act0") {
  XmlRef root = platform::parseMarkupRoot(markup);
  auto action = Action::create(id);
  action->parse(root);
  return action;
}

// Lists direct children only, in document order. A text node would show up as an empty name.
std::vector<std::string> childNames(const XmlRef& script) {
  std::vector<std::string> out;
  for (pugi::xml_node c : script.node.children()) out.push_back(c.name());
  return out;
}

class ActionTest : public ModelTest {
 protected:
  // The tests look up items and response sets, so the game has to be loaded first. A fatal failure
  // here makes the test framework skip the test body.
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_TRUE(loadGame());
  }
};

TEST_F(ActionTest, ReadsTitleScriptParamsAndLines) {
  auto action = readAction(
      "<action id='act0'><title><es>Mirar</es><en>Look</en></title>"
      "<script><params walkTo='none' quickExit='0'/><signal/><params/><wait/></script>"
      "<dialog><dia puppet='p' frame='f' sound='s:1' color='0xFF0000' plot='12.7,40'><es>uno</es><en>one</en></dia>"
      "<note/></dialog><dialog><dia><en>two</en></dia></dialog></action>");
  // The key is static and shared by all models. It is set after the action was read but before the
  // title and subtitles are asked for.
  DataModel::setLanguageKey("en");
  EXPECT_EQ(action->title(), "Look");
  // Both params elements are gone from the model's script, and the first one, with its attributes,
  // is what params() returns. In the same way the note element is no line, so the two dialog
  // elements give two lines in all.
  EXPECT_EQ(childNames(action->script()), (std::vector<std::string>{"signal", "wait"}));
  ASSERT_TRUE(action->params());
  EXPECT_STREQ(action->params().node.attribute("walkTo").value(), "none");
  ASSERT_EQ(action->numDialogue(), 2);
  auto line = action->getDialogueQueue()[0];
  EXPECT_EQ(line->puppet(), "p");
  EXPECT_EQ(line->frame(), "f");
  EXPECT_EQ(line->sound(), "s:1");
  EXPECT_EQ(line->color(), 0xFF0000u);
  EXPECT_EQ(line->subtitle(), "one");
  ASSERT_TRUE(line->position());
  EXPECT_EQ(*line->position(), (platform::Point{12, 40}));
  EXPECT_EQ(action->getDialogueQueue()[1]->color(), 0u);  // absent in a read line
  EXPECT_EQ(Dialogue::make()->color(), 0xFFFFFFu);         // built in code
  // The model's script is a copy: changing it leaves the file alone.
  EXPECT_TRUE(action->source().node.child("script").child("params"));
}

TEST_F(ActionTest, LinePositionsAndCreation) {
  struct Case {
    const char* plot;
    bool set;
    double x, y;
  };
  // Both halves must begin with a number: "12.7,40" drops the fraction and gives 12 and 40, and
  // "-3,5px" reads 5 and ignores the rest. With a half missing or not numeric there is no position
  // at all, rather than one with a zero in it.
  for (const Case& c : {Case{"12.7,40", true, 12, 40}, Case{"-3,5px", true, -3, 5}, Case{"12", false, 0, 0},
                        Case{"", false, 0, 0}, Case{"a,5", false, 0, 0}, Case{"5,", false, 0, 0}}) {
    auto line = Dialogue::make();
    line->parsePosition(c.plot);
    EXPECT_EQ(line->position().has_value(), c.set) << c.plot;
    // The check above does not stop the test when it fails, so the optional is tested again before
    // it is dereferenced.
    if (c.set && line->position()) {
      EXPECT_EQ(*line->position(), (platform::Point{c.x, c.y})) << c.plot;
    }
  }
  // Creation gives null unless the element is named dia and has content, so callers must check the
  // result.
  EXPECT_FALSE(Dialogue::create(platform::parseMarkupRoot("<dia/>")));
  EXPECT_FALSE(Dialogue::create(platform::parseMarkupRoot("<line><en>x</en></line>")));
  EXPECT_TRUE(Dialogue::create(platform::parseMarkupRoot("<dia><en>x</en></dia>")));

  auto line = Dialogue::make("_avatar");
  DataModel::setLanguageKey("es");
  line->parseSubtitle("Hola & adiós");
  EXPECT_EQ(line->subtitle(), "Hola & adiós");
  // Three forms are accepted: plain text, in which a bare ampersand is allowed, language elements
  // side by side, and a whole dia element. With the key "es" the second form gives "uno"; the
  // third has no such child, so its first child "solo" is taken.
  line->parseSubtitle("<es>uno</es><en>one</en>");
  EXPECT_EQ(line->subtitle(), "uno");
  line->parseSubtitle("<dia><en>solo</en></dia>");
  EXPECT_EQ(line->subtitle(), "solo");
  line->parseSubtitle("<es>broken");  // not markup: the line keeps its text
  EXPECT_EQ(line->subtitle(), "solo");
}

TEST_F(ActionTest, DefaultResponsesFillActionsWithoutLines) {
  // act0 of item A has no lines; main/act0 has three: exactly one is taken.
  auto look = game().getItem("A")->actions()->getAction("act0")->clone();
  // Without a set id the current response set is used, which is "main" here, and the action's own
  // id picks the entry in it. The work is done on a clone, so the item's own action stays without
  // lines.
  look->populateDefaultResponse();
  ASSERT_EQ(look->numDialogue(), 1);
  const std::string text = look->getDialogueQueue()[0]->subtitle();
  // The pick is random, so each of the three lines has to be accepted.
  EXPECT_TRUE(text == "Nada uno." || text == "Nada dos." || text == "Nada tres.") << text;
  // The line is a clone, not the response set's own.
  for (auto& own : game().getResponse("main")->getAction("act0")->getDialogueQueue())
    EXPECT_NE(own, look->getDialogueQueue()[0]);

  // An action with a line is left alone, also with forcePlayback.
  auto talk = game().getItem("A")->actions()->getAction("act1")->clone();
  auto before = talk->getDialogueQueue();
  talk->populateDefaultResponse("item", true);
  EXPECT_EQ(talk->getDialogueQueue(), before);
  EXPECT_EQ(childNames(talk->script()), std::vector<std::string>{"dialogue"});

  // Item use: the set id "item" with forcePlayback puts the playing command first, once.
  auto use = Action::create();
  use->populateDefaultResponse("item", true);
  ASSERT_EQ(use->numDialogue(), 1);
  EXPECT_EQ(use->getDialogueQueue()[0]->subtitle(), "Ahí no.");
  EXPECT_EQ(childNames(use->script()), std::vector<std::string>{"dialogue"});
  EXPECT_STREQ(use->script().node.child("dialogue").attribute("play").value(), "*");

  // Only a direct child of the script counts as the playing command. The one nested in logic does
  // not, so another is put in front; the one after wait does, although it is not first, and
  // nothing is added.
  auto nested = readAction("<action><title/><script><logic><dialogue play='*'/></logic></script></action>", "");
  nested->populateDefaultResponse("item", true);
  EXPECT_EQ(childNames(nested->script()), (std::vector<std::string>{"dialogue", "logic"}));
  auto direct = readAction("<action><title/><script><wait/><dialogue play='1'/></script></action>", "");
  direct->populateDefaultResponse("item", true);
  EXPECT_EQ(childNames(direct->script()), (std::vector<std::string>{"wait", "dialogue"}));

  // A set without lines for that id, or no such id: nothing is added.
  auto quiet = Action::create("act9");
  // Forced playback depends on a line having been found. With none, no playing command is added
  // and no script element comes into being.
  quiet->populateDefaultResponse(std::nullopt, true);
  EXPECT_EQ(quiet->numDialogue(), 0);
  EXPECT_FALSE(quiet->hasScriptElement());
}

TEST_F(ActionTest, CloneReReadsItsSource) {
  auto model = game().getItem("A")->actions()->getAction("act0");
  model->populateDefaultResponse();  // changes the model's own action
  ASSERT_EQ(model->numDialogue(), 1);
  model->script().node.append_child("extra");
  // The clone starts from the source element, so neither the line filled in above nor the appended
  // "extra" reaches it. Changes made to a model at run time are therefore lost in its clones.
  auto copy = model->clone();
  EXPECT_EQ(copy->numDialogue(), 0);
  EXPECT_EQ(childNames(copy->script()), std::vector<std::string>{"dialogue"});
  EXPECT_EQ(copy->id(), "act0");
  EXPECT_EQ(copy->index(), 0);
  // Separate documents mean that an edit to one script cannot show up in the other.
  EXPECT_NE(copy->script().doc, model->script().doc);

  // Built in code: the same line objects and a copy of the script.
  auto built = Action::create("x", 4);
  built->addDialogue(Dialogue::make("_avatar"));
  built->addScript(platform::parseMarkupRoot("<script><wait/></script>"));
  // An action built in code has no element to read again, so its parts are taken over directly.
  // The line objects are shared: setDialoguePosition on the twin would move the lines of the first
  // action as well.
  auto twin = built->clone();
  EXPECT_EQ(twin->index(), 4);
  EXPECT_EQ(twin->getDialogueQueue(), built->getDialogueQueue());
  EXPECT_NE(twin->script().node, built->script().node);
  EXPECT_EQ(childNames(twin->script()), std::vector<std::string>{"wait"});
  EXPECT_FALSE(Action::create()->clone()->hasScriptElement());
}

TEST_F(ActionTest, AddScriptAndRandomLines) {
  auto action = Action::create();
  // The result is never a null element, but while no script has been added, whatever is appended
  // to it is lost. Use addScript to keep something.
  EXPECT_STREQ(action->script().node.name(), "script");  // a new empty one, not kept
  EXPECT_FALSE(action->hasScriptElement());
  XmlRef own = platform::parseMarkupRoot("<script><b/></script>");
  action->addScript(own);
  EXPECT_EQ(action->script().node, own.node);  // the element itself
  // The flag true puts the new element in front, and without it the element goes to the end: b
  // becomes a, b and then a, b, c.
  action->addScript(platform::parseMarkupRoot("<a/>"), true);
  action->addScript(platform::parseMarkupRoot("<c/>"));
  EXPECT_EQ(childNames(action->script()), (std::vector<std::string>{"a", "b", "c"}));
  // The name of the script's root matches as well as the name of a child.
  EXPECT_TRUE(action->hasScript("script"));
  EXPECT_TRUE(action->hasScript("c"));

  EXPECT_EQ(action->getRandomDialogue(), nullptr);
  auto only = Dialogue::make("p");
  action->addDialogue(only);
  // Repeated because the choice is random; with a single line each draw must give that line.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(action->getRandomDialogue(), only);
  action->setDialoguePosition(platform::Point{3, 4});
  EXPECT_EQ(*only->position(), (platform::Point{3, 4}));
  action->setDialoguePosition(std::nullopt);
  EXPECT_FALSE(only->position());
}

TEST_F(ActionTest, WalkInFrontAndQuickExit) {
  const XmlRef walk = platform::parseMarkupRoot("<puppetTween target='_avatar' to='layer:door'/>");
  struct Case {
    const char* name;
    const char* script;
    bool repeat;
    std::vector<std::string> result;  // the script's root then its children
  };
  // A quick exit needs the repeat flag, a game element with a room attribute, and no
  // quickExit='0'. It then replaces the whole script by the last such element: of room A, actor x
  // and room B, the one with B remains. Otherwise the walk is put in front, unless walkTo is
  // 'none'. That setting stops the walk only, not the quick exit.
  const std::vector<Case> cases = {
      {"walk first", "<script><wait/></script>", false, {"script", "puppetTween", "wait"}},
      {"repeat exits by the last room change",
       "<script><game room='A'/><wait/><game actor='x'/><game room='B' skipRoomExit='1'/><wait/></script>",
       true, {"game"}},
      {"repeat without a room change walks",
       "<script><game actor='x'/></script>", true, {"script", "puppetTween", "game"}},
      {"no quick exit walks", "<script><params quickExit='0'/><game room='A'/></script>", true,
       {"script", "puppetTween", "game"}},
      {"no walk", "<script><params walkTo='none'/><wait/></script>", false, {"script", "wait"}},
      {"no walk but quick exit", "<script><params walkTo='none'/><game room='A'/></script>", true, {"game"}},
  };
  for (const Case& c : cases) {
    auto action = readAction(std::string("<action><title/>") + c.script + "</action>");
    // One walk element serves all cases, so it has to be copied into the script and not used up.
    action->setWalkTo(walk, c.repeat);
    XmlRef s = action->script();
    // The root's name is compared too, since after a quick exit the root is the game element
    // itself and has no children.
    std::vector<std::string> got{s.node.name()};
    for (auto& n : childNames(s)) got.push_back(n);
    EXPECT_EQ(got, c.result) << c.name;
    // Rooms A and B would give the same list of names, so only the attribute shows that the last
    // change was taken.
    if (std::string(c.name) == "repeat exits by the last room change") {
      EXPECT_STREQ(s.node.attribute("room").value(), "B");
    }
  }
}

}  // namespace
}  // namespace vintrel::model::testing
