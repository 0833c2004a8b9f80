// The handlers of the flow, logic and variable commands: each attribute as a table of attribute
// text and expected effect, their skip behaviour and their trace lines.
#include <gtest/gtest.h>

#include <fstream>

#include "control/control_fixture.h"
#include "platform/web.h"
#include "platform_io/test_http_server.h"
#include "player/control/flow_controls.h"
#include "player/control/logic_controls.h"
#include "player/model/dialogue.h"

namespace vintrel::control::testing {
namespace {

using ::testing::ElementsAre;

// --- cache

struct CacheCase {
  // Null is kept apart from an empty string: with null the loop leaves the variable cleared
  // instead of seeding it.
  const char* before;  // nullptr: unset
  // Spliced as it stands into the cache element. The loop puts field="v" in front unless this text
  // already contains "field=".
  const char* attributes;
  // Compared with var("v"), so removal and emptiness differ: value="" on "a" gives "<unset>",
  // while removing "b" from the list "b" leaves an empty text that is still set.
  const char* after;  // "<unset>": removed or never set
};

// The number rows fix how old text is read: "12px" counts as 12 and "1.5" as 1, so adding 1 gives
// 13 and 2, and "abc" counts as 0. The result itself may have a fraction, as 7 divided by 2 gives
// 3.5. The sort rows fix text order, not number order: "10" comes before "9", and "B" before "a".
TEST_F(ControlTest, CacheAttributes) {
  const CacheCase cases[] = {
      {nullptr, R"(value="a")", "a"},
      {"a", R"(value="")", "<unset>"},
      {nullptr, R"(value="")", "<unset>"},
      {nullptr, R"(value="a" add="b")", "a,b"},
      {nullptr, R"(add="b" sort="c")", "c"},
      {nullptr, R"(math="+1")", "1"},
      {"7", R"(math="/2")", "3.5"},
      {"7", R"(math="-10")", "-3"},
      {"6", R"(math="*3")", "18"},
      {"12px", R"(math="+1")", "13"},
      {"1.5", R"(math="+1")", "2"},
      {"5", R"(math="/0")", "Infinity"},
      {"abc", R"(math="+2")", "2"},
      {nullptr, R"(math="+x")", ""},
      {"4", R"(math="%2")", "4"},
      {"4", R"(math="")", "4"},
      {"ab", R"(append="cd")", "abcd"},
      {nullptr, R"(append="cd")", "cd"},
      {nullptr, R"(add="x")", "x"},
      {"x", R"(add="y")", "x,y"},
      {"9", R"(sort="10")", "10,9"},
      {"b,a", R"(sort="")", "a,b"},
      {"a,c", R"(sort="B")", "B,a,c"},
      {"a,,b,c,b", R"(remove="b")", "a,c"},
      {"b", R"(remove="b")", ""},
      {"x", R"(append="1" add="2")", "x,2"},  // each starts from the same text; the last decides
      {"x", R"(value="y" append="1")", "y1"},  // value is stored first
      {"keep", R"(field="" value="z")", "keep"},
  };
  for (const CacheCase& c : cases) {
    // The rows share one variable, so without this a null row would start from the result of the
    // row before it.
    vars().clearValue("v");
    if (c.before) vars().setValue("v", c.before);
    std::string attrs = c.attributes;
    // The last row brings its own empty field attribute. Adding a second one would give the
    // element two, and the row could no longer show that an empty field leaves "v" at "keep".
    std::string field = attrs.find("field=") == std::string::npos ? R"(field="v" )" : "";
    run("<script><cache " + field + attrs + "/></script>");
    EXPECT_EQ(var("v"), c.after) << (c.before ? c.before : "(unset)") << " " << c.attributes;
  }
  // Without field nothing happens.
  run(R"(<script><cache value="z"/></script>)");
  EXPECT_EQ(var(""), "<unset>");
}

// Follows a counter from unset to removed. The first increment counts the missing value as 0, and
// the later ones read what the previous command stored, so three give "3" and the comparison with
// 2 holds.
TEST_F(ControlTest, CacheCounterReadsBackInLogic) {
  run(R"(<script><cache field="n" math="+1"/><cache field="n" math="+1"/><cache field="n" math="+1"/>
          <logic eval="[n] GT 2"><cache field="big" value="1"/></logic></script>)");
  EXPECT_EQ(var("n"), "3");
  EXPECT_EQ(var("big"), "1");
  EXPECT_TRUE(controller->logicEval("[n] EQ 3"));
  run(R"(<script><cache field="n" value=""/></script>)");
  // A removed variable is filled in as empty text, not as the word "<unset>", which comes from the
  // fixture's var() helper.
  EXPECT_EQ(controller->logicParse("[n]"), "");
}

// --- logic

struct LogicCase {
  const char* body;
  const char* expected;  // the value of "out" afterwards
};

// The bodies append to "out" instead of setting it, so a second branch running by mistake would
// show. In the elseif row both elseif conditions are true, and running both would give "e1e2"
// instead of "e1".
TEST_F(ControlTest, LogicBranches) {
  vars().setValue("yes", "1");
  // The less obvious rows: parse runs before eval, so the flag it sets to 9 is seen by the
  // condition; an if without eval counts as false; an elseif chain with no if in front runs
  // nothing, not even its else; and an if inside a logic that has its own eval does not run.
  const LogicCase cases[] = {
      {R"(<logic eval="[yes] EQ 1"><cache field="out" append="t"/></logic>)", "t"},
      {R"(<logic eval="[yes] EQ 2"><cache field="out" append="t"/></logic>)", "<unset>"},
      {R"(<logic parse="{setCacheVar:flag,9}" eval="[flag] EQ 9"><cache field="out" append="p"/></logic>)", "p"},
      {R"(<logic><if eval="[yes] EQ 2"><cache field="out" append="if"/></if>
             <elseif eval="[yes] EQ 1"><cache field="out" append="e1"/></elseif>
             <elseif eval="true"><cache field="out" append="e2"/></elseif>
             <else><cache field="out" append="else"/></else></logic>)", "e1"},
      {R"(<logic><if eval="[yes] EQ 1"><cache field="out" append="if"/></if><else><cache field="out" append="else"/></else></logic>)",
       "if"},
      {R"(<logic><if eval="false"><cache field="out" append="if"/></if><else><cache field="out" append="else"/></else></logic>)",
       "else"},
      {R"(<logic><if><cache field="out" append="if"/></if><else><cache field="out" append="else"/></else></logic>)", "else"},
      {R"(<logic><elseif eval="true"><cache field="out" append="e"/></elseif><else><cache field="out" append="x"/></else></logic>)",
       "<unset>"},
      {R"(<logic eval="true"><logic eval="true"><cache field="out" append="n"/></logic><cache field="out" append="m"/></logic>)",
       "nm"},
      {R"(<logic eval="true"><if eval="true"><cache field="out" append="inner"/></if></logic>)", "<unset>"},
      {R"(<logic eval="[yes] EQ 1"><cache field="out" append="a"/></logic><cache field="out" append="b"/>)", "ab"},
  };
  for (const LogicCase& c : cases) {
    // Append would otherwise pile up across rows. The flag is cleared too, because the parse row
    // sets it, while "yes" is left alone as the input shared by the rows.
    vars().clearValue("out");
    vars().clearValue("flag");
    run(std::string("<script>") + c.body + "</script>");
    EXPECT_EQ(var("out"), c.expected) << c.body;
  }
}

TEST_F(ControlTest, LogicConditionsAreEvaluatedWhenRunAndTheScriptIsNotChanged) {
  platform::XmlRef script = xml(R"(<script><cache field="go" value="1"/>
      <logic eval="[go] EQ 1"><cache field="out" value="ran"/></logic></script>)");
  // Text form taken before the run. The condition depends on a value stored by the command in
  // front of it, so it can't be settled while the script is read, and the comparison below shows
  // that running it leaves the markup as it was.
  std::string before = platform::toXmlString(script);
  Process::createXML(script);
  EXPECT_EQ(var("out"), "ran");
  EXPECT_EQ(platform::toXmlString(script), before);
  // Every tried condition runs its calls; those after the first true one are not tried.
  run(R"(<script><logic><if eval="{setCacheVar:a,1}"/><elseif eval="true"/><elseif eval="{setCacheVar:b,1}"/></logic></script>)");
  // Trace: the first condition sets a but does not count as true, the second is true and ends the
  // search, so the call that would set b is not reached.
  EXPECT_EQ(var("a"), "1");
  EXPECT_EQ(var("b"), "<unset>");
}

// The process stands at its first wait when it is skipped, so the logic is still queued. Its
// condition is evaluated all the same, the cache inside still stores its value, and the
// three-second wait ends without a frame being stepped.
TEST_F(ControlTest, SkippingBeforeALogicStillEvaluatesAndSkipsItsBlock) {
  auto p = run(R"(<script><wait stageEvent="go"/>
      <logic eval="true"><cache field="inBlock" value="1"/><wait seconds="3"/><probe id="q"/></logic>
      <probe id="after"/></script>)");
  ProbeControl::log.clear();
  p->skip();
  EXPECT_EQ(var("inBlock"), "1");
  // The order shows that the block goes in front of the commands after the logic, and that a
  // skipped command is destroyed before the next one is handled. No "call" entry appears, so
  // neither probe was started.
  EXPECT_THAT(ProbeControl::log, ElementsAre("q:skipBefore", "q:destroy", "after:skipBefore", "after:destroy"));
  EXPECT_TRUE(p->destroyed());
}

// --- skip

TEST_F(ControlTest, SkipElementShapes) {
  std::vector<std::string> heard;
  auto s1 = runtime->stage().subscribe("vintrelSequenceStart", [&](platform::Event& e) { heard.push_back(e.type()); });
  auto s2 = runtime->stage().subscribe("vintrelSequenceEnd", [&](platform::Event& e) { heard.push_back(e.type()); });
  // A skip element with neither children nor the _end attribute announces nothing and leaves the
  // button disabled.
  run(R"(<script><skip/></script>)");
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(skipButton->enabled());
  // Enabled by hand, so that the disabled state checked below must come from the _end element. Its
  // attribute value is empty, so its presence is what counts.
  skipButton->setEnabled(true);
  run(R"(<script><skip _end=""/></script>)");
  EXPECT_THAT(heard, ElementsAre("vintrelSequenceEnd"));
  EXPECT_FALSE(skipButton->enabled());
  heard.clear();
  // With children the element brackets them: start event, the children, end event. The button is
  // disabled again once the block has closed.
  run(R"(<script><skip><cache field="a" value="1"/></skip></script>)");
  EXPECT_THAT(heard, ElementsAre("vintrelSequenceStart", "vintrelSequenceEnd"));
  EXPECT_EQ(var("a"), "1");
  EXPECT_FALSE(skipButton->enabled());
}

TEST_F(ControlTest, WaitForSequenceEndCompletesWhenABlockElsewhereCloses) {
  // The second argument makes this a branch, so it can keep waiting beside the script started
  // next.
  run(R"(<script><wait stageEvent="vintrelSequenceEnd"/><cache field="heard" value="1"/></script>)", true);
  auto p = run(R"(<script><skip><wait stageEvent="never"/></skip></script>)");
  // The block has opened but not closed, so the listener must still be waiting here.
  EXPECT_EQ(var("heard"), "<unset>");
  // Skipping ends the inner wait, which lets the block reach its end. The closing event then
  // completes the wait in the other process before skip() returns.
  p->skip();
  EXPECT_EQ(var("heard"), "1");
}

// --- process

TEST_F(ControlTest, ProcessElement) {
  // Without attributes: a branch; the owning script goes on while the branch waits.
  auto owner = run(R"(<script><process><wait stageEvent="go"/><cache field="branch" value="1"/></process>
                      <cache field="owner" value="1"/><wait stageEvent="hold"/></script>)");
  EXPECT_EQ(var("owner"), "1");
  EXPECT_EQ(var("branch"), "<unset>");
  EXPECT_EQ(processes().size(), 2u);
  // The owner is still the trunk, so the new process was added beside it and did not take its
  // place.
  EXPECT_EQ(processes().trunkId(), owner->id());
  stageEvent("go");
  EXPECT_EQ(var("branch"), "1");

  // A first child logic with a false condition runs none of its children; the others run once.
  run(R"(<script><process><logic eval="false"><cache field="no" value="1"/></logic>
          <cache field="n" math="+1"/><cache field="m" math="+1"/></process></script>)");
  EXPECT_EQ(var("no"), "<unset>");
  // Counted with +1 so that a second run of the children would show as "2".
  EXPECT_EQ(var("n"), "1");
  EXPECT_EQ(var("m"), "1");

  // orphan="1" survives a clear; trunk="true" becomes the trunk.
  run(R"(<script><process orphan="1"><wait stageEvent="go"/><cache field="orphan" value="1"/></process></script>)", true);
  Process::clear();
  stageEvent("go");
  EXPECT_EQ(var("orphan"), "1");
  auto t = run(R"(<script><process trunk="true"><wait stageEvent="go"/></process></script>)", true);
  ASSERT_NE(processes().trunk(), nullptr);
  // The trunk is the process made by the element, not the one that contained it. The containing
  // script is run as a branch so that it does not become the trunk itself.
  EXPECT_NE(processes().trunk(), t);
  // Other flag texts are false.
  Process::clearTrunk();
  run(R"(<script><process trunk="yes"><wait stageEvent="go"/></process></script>)", true);
  EXPECT_EQ(processes().trunk(), nullptr);
}

// Covers two ways to reach a process element: by running up to it, where the new process receives
// the owner's dialogue lines, and by skipping past it while it is still queued.
TEST_F(ControlTest, ProcessElementHandsOnTheLinesAndIsSkippedWithTheNewProcess) {
  auto action = model::Action::create();
  action->addScript(xml(R"(<script><wait stageEvent="go"/><process><wait stageEvent="inner"/><cache field="x" value="1"/></process></script>)"));
  auto line = model::Dialogue::make("_avatar");
  action->addDialogue(line);
  auto owner = Process::create(action);
  ASSERT_EQ(owner->dialogue().size(), 1u);
  // Completes the owner's wait. The process element then creates the branch, and the owner has
  // nothing left to do and ends.
  stageEvent("go");
  auto ids = processes().ids();
  ASSERT_EQ(ids.size(), 1u);  // the owner ended; the new branch waits
  auto branch = processes().get(ids[0]);
  ASSERT_NE(branch, nullptr);
  ASSERT_EQ(branch->dialogue().size(), 1u);
  EXPECT_EQ(branch->dialogue()[0], line);

  // Skipped while queued: the new process starts and is skipped at once.
  auto p = run(R"(<script><wait stageEvent="go"/><process><cache field="a" value="1"/><wait stageEvent="w"/>
                  <cache field="b" value="1"/></process></script>)");
  p->skip();
  EXPECT_EQ(var("a"), "1");
  EXPECT_EQ(var("b"), "1");
  // Both the skipped script and the process it created are gone. The one left is still waiting for
  // "inner", which this test does not send.
  EXPECT_EQ(processes().size(), 1u);  // only the earlier branch
}

// --- scriptParse

TEST_F(ControlTest, ScriptParseFillsEscapedFieldsAndReadsOnlyText) {
  vars().setValue("who", "Rana");
  // Put into the template unescaped, this text would close the value attribute and add two more
  // cache elements. The checks below expect it to arrive whole as one value, with "injected"
  // unset.
  vars().setValue("evil", R"(x"/><cache field="injected" value="1"/><cache field="y" value=")");
  // The template is written with entities so that the outer parser sees text, not elements. A
  // field between %* and *% is evaluated, its result is escaped, and the filled text is then
  // parsed as commands.
  run(R"(<script><scriptParse>&lt;cache field="name" value="%*[who]*%"/&gt;&lt;cache field="evilOut" value="%*[evil]*%"/&gt;</scriptParse>
          <cache field="after" value="1"/></script>)");
  EXPECT_EQ(var("name"), "Rana");
  EXPECT_EQ(var("evilOut"), R"(x"/><cache field="injected" value="1"/><cache field="y" value=")");
  EXPECT_EQ(var("injected"), "<unset>");
  EXPECT_EQ(var("after"), "1");
  // A character-data template; the block runs before the commands after it.
  run(R"(<script><scriptParse><![CDATA[<cache field="order" append="1"/>]]></scriptParse><cache field="order" append="2"/></script>)");
  EXPECT_EQ(var("order"), "12");
  // Element content is not a template.
  run(R"(<script><scriptParse><cache field="child" value="1"/></scriptParse></script>)");
  EXPECT_EQ(var("child"), "<unset>");
  // A value that looks like a field is not read again.
  vars().setValue("field", "%*plain*%");
  // The value is itself shaped like a field. Filling is a single pass, so it comes out as plain
  // text.
  run(R"(<script><scriptParse>&lt;cache field="l" value="%*[field]*%"/&gt;</scriptParse></script>)");
  EXPECT_EQ(var("l"), "%*plain*%");
}

TEST_F(ControlTest, ScriptParseWithABadTemplate) {
  platform::TraceCapture trace;
  run(R"(<script><scriptParse>&lt;cache field="a"</scriptParse><cache field="after" value="1"/></script>)");
  EXPECT_TRUE(trace.contains("invalid parse expression."));
  // A template that can't be parsed costs its own commands but not the script: the next command
  // still runs.
  EXPECT_EQ(var("after"), "1");
  trace.clear();
  // Placed between one pair of script tags, this text would balance into two root elements. It has
  // to be reported like the cut-off template above.
  run(R"(<script><scriptParse>&lt;/script&gt;&lt;script&gt;</scriptParse></script>)");
  EXPECT_TRUE(trace.contains("invalid parse expression."));
  // Spaces just inside the markers are dropped and the result is escaped, so the quotes become
  // entities. An opening marker without its closing one stays in the text unchanged.
  EXPECT_EQ(ScriptParseControl::fillFields("a %* 'x y' *% b %*unclosed"), "a &apos;x y&apos; b %*unclosed");
}

// --- scriptCall

TEST_F(ControlTest, ScriptCallRunsStoredScriptsWithArguments) {
  // Loads the room's file first, since the room attribute below names a script stored there.
  enterRoom();
  // The global script is named first but the room script runs first. The stored scripts add "r"
  // and "g" to "order" and the command after the call adds ".", giving "rg.".
  run(R"(<script><scriptCall global="setVar" room="roomScript" v="three"/><cache field="order" append="."/></script>)");
  EXPECT_EQ(var("fromGlobal"), "three");
  EXPECT_EQ(var("fromRoom"), "three");
  EXPECT_EQ(var("order"), "rg.");  // the room script first
  // Argument values are escaped.
  run(R"(<script><scriptCall global="setVar" v="a&quot;/&gt;&lt;cache field=&quot;injected&quot; value=&quot;1"/></script>)");
  EXPECT_EQ(var("fromGlobal"), R"(a"/><cache field="injected" value="1)");
  EXPECT_EQ(var("injected"), "<unset>");
  // The stored script is not changed.
  EXPECT_NE(platform::toXmlString(game().getScript("setVar")->script()).find("@v"), std::string::npos);
}

TEST_F(ControlTest, ScriptCallWithAMissingReference) {
  enterRoom();
  platform::TraceCapture trace;
  // The two references are looked up separately: the missing global one is reported, and the room
  // script still runs with its argument.
  run(R"(<script><scriptCall global="nothing" room="roomScript" v="x"/><cache field="after" value="1"/></script>)");
  EXPECT_TRUE(trace.contains("[ScriptControl] invalid script reference."));
  EXPECT_EQ(var("fromRoom"), "x");
  EXPECT_EQ(var("after"), "1");
  trace.clear();
  run(R"(<script><scriptCall room="nothing"/></script>)");
  EXPECT_TRUE(trace.contains("[ScriptControl] invalid script reference."));
}

// --- method

TEST_F(ControlTest, MethodDefineCallClear) {
  // Other attributes on the defining element are defaults for the @ names in its body, and
  // attributes on a call override them. The script is kept in a variable because its markup is
  // inspected after the run.
  platform::XmlRef script = xml(R"(<script><method define="m" who="nobody"><cache field="@who" value="@what"/></method>
      <method call="m" who="x" what="1"/><method call="m" what="2"/><method call="m" define="ignored" what="3"/></script>)");
  Process::createXML(script);
  EXPECT_EQ(var("x"), "1");
  // The first call gives its own who and writes to x. The other two fall back to "nobody", storing
  // 2 and then 3.
  EXPECT_EQ(var("nobody"), "3");
  EXPECT_TRUE(game().methodology()->hasMethod("m"));
  // When an element has both call and define, the call wins and nothing is registered.
  EXPECT_FALSE(game().methodology()->hasMethod("ignored"));
  // The defining element itself was renamed.
  EXPECT_EQ(std::string(script.node.first_child().name()), "script");
  // After the clear, a call by the old name has no effect, so "nobody" keeps its 3 instead of
  // becoming 4. A name that was never defined is passed over in the same way.
  run(R"(<script><method clear="m"/><method call="m" what="4"/><method call="undefined"/></script>)");
  EXPECT_FALSE(game().methodology()->hasMethod("m"));
  EXPECT_EQ(var("nobody"), "3");
}

TEST_F(ControlTest, MethodCallRunsAsABranchOrAsTheTrunk) {
  run(R"(<script><method define="w"><wait stageEvent="go"/><cache field="w" append="1"/></method></script>)");
  // Without a branch attribute the method runs beside the caller: the caller goes on to set
  // "after" although the method is waiting.
  auto trunk = run(R"(<script><method call="w"/><cache field="after" value="1"/><wait stageEvent="hold"/></script>)");
  EXPECT_EQ(var("after"), "1");
  EXPECT_EQ(processes().size(), 2u);
  EXPECT_EQ(processes().trunkId(), trunk->id());
  stageEvent("go");
  EXPECT_EQ(var("w"), "1");
  // branch "0" from inside the trunk ends the rest of that trunk.
  auto t2 = run(R"(<script><method call="w" branch="0"/><cache field="rest" value="1"/></script>)");
  EXPECT_TRUE(t2->destroyed());
  EXPECT_EQ(var("rest"), "<unset>");
  ASSERT_NE(processes().trunk(), nullptr);
  EXPECT_TRUE(processes().trunk()->dialogue().empty());
}

// --- wait

struct WaitCase {
  const char* attributes;
  // 0 is a real timer that ends on a later frame, so it must not be confused with -1.
  double delayMs;  // -1: no timer
  bool event;
};

// Whole leading digits are used and the rest is dropped: "1.5" gives 1000 ms and "2s" gives 2000.
// Hexadecimal is read too, negative values are raised to 0, and text without a number sets no
// timer, leaving the event, if there is one, to end the wait.
TEST_F(ControlTest, WaitReadsSecondsAsAWholeNumber) {
  const WaitCase cases[] = {
      {R"(seconds="3")", 3000, false},      {R"(seconds="1.5")", 1000, false}, {R"(seconds="2s")", 2000, false},
      {R"(seconds="-4")", 0, false},        {R"(seconds="0x2")", 2000, false}, {R"(seconds="")", -1, false},
      {R"(seconds="x" stageEvent="e")", -1, true}, {R"(stageEvent="e")", -1, true}, {"", -1, false},
  };
  for (const WaitCase& c : cases) {
    auto w = std::make_shared<WaitControl>();
    // The command is only initialised and never run, so no owning process is passed.
    w->init(xml(std::string("<wait ") + c.attributes + "/>"), nullptr);
    EXPECT_EQ(w->delayMs(), c.delayMs) << c.attributes;
    EXPECT_EQ(w->hasStageEvent(), c.event) << c.attributes;
  }
}

TEST_F(ControlTest, WaitTimersAndEvents) {
  // 1.5 seconds wait one second.
  run(R"(<script><wait seconds="1.5"/><cache field="a" value="1"/></script>)");
  // At 25 ms a frame this is 975 ms, just short of the second. The next frame reaches 1000 ms.
  frames(39);
  EXPECT_EQ(var("a"), "<unset>");
  frames(1);
  EXPECT_EQ(var("a"), "1");
  // A negative or zero wait completes on a later frame, never inside its own call.
  auto p = run(R"(<script><wait seconds="-1"/><cache field="b" value="1"/><wait seconds="0"/><cache field="c" value="1"/></script>)");
  EXPECT_EQ(var("b"), "<unset>");
  frames(1);
  EXPECT_EQ(var("b"), "1");
  // The second wait starts during the frame that ended the first, and needs a further frame of its
  // own.
  EXPECT_EQ(var("c"), "<unset>");
  frames(1);
  EXPECT_EQ(var("c"), "1");
  EXPECT_TRUE(p->destroyed());
  // Neither attribute: at once.
  run(R"(<script><wait/><cache field="d" value="1"/></script>)");
  EXPECT_EQ(var("d"), "1");
  // An event bubbling up to the stage completes it too.
  run(R"(<script><wait stageEvent="bubbly"/><cache field="e" value="1"/></script>)");
  auto child = std::make_shared<platform::Sprite>();
  runtime->stage().addChild(child);
  // The second argument makes the event bubble, which it must do to reach the stage from the child
  // it is dispatched on. The fixture's stageEvent() dispatches on the stage directly.
  platform::Event bubbly("bubbly", true);
  child->dispatchEvent(bubbly);
  EXPECT_EQ(var("e"), "1");
}

TEST_F(ControlTest, WaitSkipped) {
  // Waiting: completes at once; queued: dropped.
  auto p = run(R"(<script><skip><wait seconds="30"/><wait stageEvent="x"/><cache field="a" value="1"/></skip>
                  <cache field="b" value="1"/></script>)");
  // At this point the 30-second wait is running and the other is queued. One call gets past both,
  // and the commands inside and after the block still take effect.
  p->skip();
  EXPECT_EQ(var("a"), "1");
  EXPECT_EQ(var("b"), "1");
  EXPECT_TRUE(p->destroyed());
}

// --- signal

TEST_F(ControlTest, SignalCompletesWaitsElsewhere) {
  // Both listeners append to the same variable, so the result "12" shows that each was woken once,
  // in the order in which they were started.
  run(R"(<script><wait stageEvent="madeUp"/><cache field="heard" append="1"/></script>)", true);
  run(R"(<script><wait stageEvent="madeUp"/><cache field="heard" append="2"/></script>)", true);
  std::vector<bool> bubbles;
  auto sub = runtime->stage().subscribe("madeUp", [&](platform::Event& e) { bubbles.push_back(e.bubbles()); });
  run(R"(<script><signal stageEvent="madeUp"/><cache field="after" value="1"/></script>)");
  EXPECT_EQ(var("heard"), "12");
  // One signal gives one event on the stage, and it does not bubble.
  EXPECT_THAT(bubbles, ElementsAre(false));
  EXPECT_EQ(processes().size(), 0u);
  // A signal without an event name, and one that no process waits for, both complete at once and
  // do not hold up the script.
  run(R"(<script><signal/><signal stageEvent="nobody"/><cache field="end" value="1"/></script>)");
  EXPECT_EQ(var("end"), "1");
}

// --- net

TEST_F(ControlTest, NetReadsItsAttributes) {
  using Vars = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(NetControl::parseVars("a:1,b:2"), (Vars{{"a", "1"}, {"b", "2"}}));
  // An entry without a colon is dropped, "b:" keeps an empty value, and a repeated name stays a
  // single entry holding its last value, here 3.
  EXPECT_EQ(NetControl::parseVars("a:1:extra,noColon,b:,a:3"), (Vars{{"a", "3"}, {"b", ""}}));
  EXPECT_EQ(NetControl::parseVars(""), Vars{});
  // Only the word "post" in upper or lower case selects POST among these texts. The others, "PUT"
  // and the empty text included, count as not POST.
  EXPECT_TRUE(NetControl::isPost("POST"));
  EXPECT_TRUE(NetControl::isPost("post"));
  EXPECT_FALSE(NetControl::isPost("get"));
  EXPECT_FALSE(NetControl::isPost("PUT"));
  EXPECT_FALSE(NetControl::isPost(""));
  EXPECT_TRUE(NetControl::isWebAddress("https://example.org/x"));
  EXPECT_TRUE(NetControl::isWebAddress("HTTP://example.org"));
  EXPECT_FALSE(NetControl::isWebAddress("file:///etc/passwd"));
  EXPECT_FALSE(NetControl::isWebAddress("javascript:alert(1)"));
  EXPECT_FALSE(NetControl::isWebAddress("http://"));
  EXPECT_FALSE(NetControl::isWebAddress("; rm -rf /"));
}

TEST_F(ControlTest, NetSendsThroughTheWebClient) {
  // Guards the request list, which the server's handler fills while the test reads it.
  std::mutex m;
  std::vector<vintrel::testing::TestHttpServer::Request> got;
  vintrel::testing::TestHttpServer server([&](const vintrel::testing::TestHttpServer::Request& r) {
    std::lock_guard<std::mutex> lock(m);
    got.push_back(r);
    return vintrel::testing::TestHttpServer::Response{};
  });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  // Steps the client until n requests have arrived and none is pending. It gives up quietly after
  // 400 rounds, so a request that never comes shows as a wrong count in the size check below.
  auto pump = [&](std::size_t n) {
    for (int i = 0; i < 400; ++i) {
      {
        // Held just for the check and released before waiting, otherwise the handler could not add
        // its request in the meantime.
        std::lock_guard<std::mutex> lock(m);
        if (got.size() >= n && runtime->web().pending() == 0) return;
      }
      runtime->web().waitForActivity(10);
      frames(1);
    }
  };
  run("<script><net pingURL=\"" + base + "/get\" vars=\"a:1,b:x y\" method=\"get\"/><cache field=\"after\" value=\"1\"/></script>");
  // Checked before any pumping: the command completes as soon as the request is handed over,
  // without waiting for the reply.
  EXPECT_EQ(var("after"), "1");
  // Waits for the first request before sending the second, so that got[0] is the GET and got[1]
  // the POST.
  pump(1);
  run("<script><net pingURL=\"" + base + "/post\" vars=\"a:1,b:2\" method=\"post\"/></script>");
  pump(2);
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].method, "GET");
  // With GET the variables go into the query, form-encoded, so the space in "x y" becomes a plus
  // sign. With POST they go into the body and the target is not relied on.
  EXPECT_EQ(got[0].target, "/get?a=1&b=x+y");
  EXPECT_EQ(got[1].method, "POST");
  EXPECT_EQ(got[1].body, "a=1&b=2");
}

TEST_F(ControlTest, NetRefusesAndReportsWhatItCannotSend) {
  platform::TraceCapture trace(platform::TraceLevel::Warning);
  // The two addresses are checked independently, so both refusals are traced and the script still
  // runs on.
  run(R"(<script><net openURL="file:///etc/passwd" pingURL="ftp://example.org/"/><cache field="after" value="1"/></script>)");
  EXPECT_EQ(var("after"), "1");
  EXPECT_TRUE(trace.contains("[NetControl] refused to open \"file:///etc/passwd\": not an http or https address."));
  EXPECT_TRUE(trace.contains("[NetControl] refused to send to \"ftp://example.org/\": not an http or https address."));
  // A request that fails is reported once the client gives up; nothing waits for it.
  trace.clear();
  // Relies on nothing listening on this local port, so that the connection fails.
  run(R"(<script><net pingURL="http://127.0.0.1:9/nothing"/></script>)");
  for (int i = 0; i < 400 && runtime->web().pending(); ++i) {
    runtime->web().waitForActivity(10);
    frames(1);
  }
  // Matches just the start of the message, so the test does not depend on the reason given after
  // it.
  EXPECT_TRUE(trace.containsSubstring("[NetControl] request to \"http://127.0.0.1:9/nothing\" failed"));
}

TEST_F(ControlTest, NetOpensPagesWithoutAShell) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vintrel-control-browser";
  std::filesystem::create_directories(dir);
  std::filesystem::path out = dir / "opened.txt";
  // The directory name is fixed, so a file left by an earlier run could otherwise make the test
  // pass without a launch.
  std::filesystem::remove(out);
  std::filesystem::path program = dir / "browser.sh";
  {
    // The inner block closes the stream before the program is launched. Until then the script may
    // not be fully written, and Linux refuses to execute a file that is open for writing.
    std::ofstream f(program);
    // Writes its first argument exactly as received, without a newline. An address split or
    // altered on the way would therefore differ from the expected text.
    f << "#!/bin/sh\nprintf '%s' \"$1\" > '" << out.string() << "'\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  platform::setBrowserProgram(program.string());
  run(R"(<script><net openURL="https://example.org/a?b=1;touch%20x" target="_blank"/></script>)");
  // The launch runs separately from the script, so the output file can be read only after this
  // returns.
  platform::waitForBrowserLaunches();
  // The browser program is a global setting that TearDown does not reset. Later tests would
  // otherwise keep starting the script above.
  platform::setBrowserProgram("xdg-open");
  std::ifstream in(out);
  std::string opened((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The semicolon and the "%20" arrive untouched in one argument, so the address was not
  // interpreted as a command line.
  EXPECT_EQ(opened, "https://example.org/a?b=1;touch%20x");
}

// --- debug

struct DebugCase {
  const char* attributes;
  // The expected calls in order. A missing attribute makes no call, while an empty or unknown flag
  // text makes one with 0.
  std::vector<std::string> calls;
  // False where display is show, hide or toggle: the command then stays open, and an echo on the
  // same element is not performed. An unknown display text such as "open" is passed over and the
  // echo goes ahead.
  bool completes;
};

TEST_F(ControlTest, DebugAttributes) {
  const DebugCase cases[] = {
      {R"(echo="RidavEvuv")", {"echo:RidavEvuv"}, true},
      {R"(enabled="1" echo="hi")", {"enabled:1", "echo:hi"}, true},
      {R"(stats="true" enabled="0")", {"stats:1", "enabled:0"}, true},
      {R"(stats="" enabled="yes")", {"stats:0", "enabled:0"}, true},
      {R"(enabled="1" display="show" echo="not printed")", {"enabled:1", "show"}, false},
      {R"(display="hide")", {"hide"}, false},
      {R"(display="toggle")", {"toggle"}, false},
      {R"(display="open" echo="x")", {"echo:x"}, true},
      {"", {}, true},
  };
  for (const DebugCase& c : cases) {
    debugger->calls.clear();
    auto p = run(std::string("<script><debug ") + c.attributes + "/></script>");
    EXPECT_EQ(debugger->calls, c.calls) << c.attributes;
    EXPECT_EQ(p->destroyed(), c.completes) << c.attributes;
    // Ends the processes that the display rows leave waiting, so they do not carry over into the
    // next row.
    p->destroy();
  }
  // An echo before the console is enabled prints nothing.
  debugger->setEnabled(false);
  debugger->lines.clear();
  run(R"(<script><debug echo="early"/><debug enabled="1"/><debug echo="late"/></script>)");
  // The recorder notes every echo in calls but adds to lines only while enabled, which is why
  // "early" is missing here.
  EXPECT_THAT(debugger->lines, ElementsAre("late"));
}

}  // namespace
}  // namespace vintrel::control::testing
