// Processes: the queue made from a script, immediate commands within the starting call, waiting
// commands, trunk / branch / orphan, skipping with closing elements, re-entry and nesting.
#include <gtest/gtest.h>

#include "control/control_fixture.h"
#include "player/control/command_name.h"
#include "player/control/unbuilt_control.h"
#include "events/vintrel_event.h"

namespace vintrel::control::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(ControlTest, VocabularyMapsEveryElementToItsHandler) {
  ASSERT_EQ(CommandName::ALL.size(), 35u);
  const std::map<std::string, std::string> built = {
      {"cache", "CacheControl"},   {"debug", "DebugControl"},   {"signal", "SignalControl"},
      {"logic", "LogicControl"},   {"method", "MethodControl"}, {"net", "NetControl"},
      {"process", "ProcessControl"}, {"scriptCall", "ScriptControl"}, {"scriptParse", "ScriptParseControl"},
      {"skip", "SkipControl"},     {"wait", "WaitControl"},     {"curtain", "CurtainControl"},
      {"layer", "LayerControl"},   {"layerBlend", "LayerBlendControl"}, {"layerSprite", "LayerSpriteControl"},
      {"layerState", "LayerStateControl"}, {"layerTween", "LayerTweenControl"}, {"dialogue", "DialogueControl"},
      {"sound", "SoundControl"},   {"context", "ContextControl"}, {"cursor", "CursorControl"},
      {"inventory", "InventoryControl"}, {"keyboard", "KeyboardControl"}, {"menu", "MenuControl"},
      {"ui", "UIControl"}, {"puppet", "PuppetControl"}, {"puppetTween", "PuppetTweenControl"},
      {"scroll", "ScrollControl"}};
  for (std::string_view name : CommandName::ALL) {
    std::string n(name);
    if (n == "script" || n == "sequence") {
      EXPECT_EQ(CommandFactory::handlerName(n), "") << n;
      continue;
    }
    std::string handler = CommandFactory::handlerName(n);
    EXPECT_FALSE(handler.empty()) << n;
    auto it = built.find(n);
    EXPECT_EQ(CommandFactory::isBuilt(n), it != built.end()) << n;
    if (it != built.end()) {
      EXPECT_EQ(handler, it->second);
    }
  }
  EXPECT_EQ(CommandFactory::handlerName("Cache"), "");  // case counts
  EXPECT_EQ(CommandFactory::unbuiltElements().size(), 35u - 2u - built.size());
}

TEST_F(ControlTest, UnbuiltHandlersCompleteAtOnceWithAWarningNamingTheElement) {
  platform::TraceCapture trace(platform::TraceLevel::Warning);
  auto p = run(R"(<script><data unload="Nada"/><cache field="after" value="1"/></script>)");
  EXPECT_TRUE(p->destroyed());
  EXPECT_EQ(var("after"), "1");
  EXPECT_TRUE(trace.contains("[DataControl] the \"data\" command is not built yet; it completes at once."));
}

TEST_F(ControlTest, ScriptFormGivesOneCommandPerDirectChildWithAHandler) {
  // script wrapper: cache and wait; sequence, unknown names, text and comments give nothing.
  {
    platform::TraceCapture trace;
    auto p = run(R"(<script>text<cache field="a" value="1"/><!-- c --><sequence><cache field="deep" value="1"/></sequence>
                    <title/><wait stageEvent="go"/><probe id="x"/></script>)");
    ASSERT_FALSE(p->destroyed());
    EXPECT_EQ(var("a"), "1");
    EXPECT_EQ(var("deep"), "<unset>");
    EXPECT_EQ(p->queueSize(), 1u);  // the probe, behind the waiting wait
    EXPECT_TRUE(trace.lines().empty());
    p->destroy();
  }
  // A root with a handler comes first, then its children with handlers.
  ProbeControl::log.clear();
  run(R"(<probe id="root"><probe id="c1"/><dia/><probe id="c2"/></probe>)");
  EXPECT_THAT(ProbeControl::log, ElementsAre("root:call", "root:stop", "root:destroy", "c1:call", "c1:stop",
                                             "c1:destroy", "c2:call", "c2:stop", "c2:destroy"));
}

TEST_F(ControlTest, FactoryFailureWritesTheDebugLineAndTheScriptGoesOn) {
  debugger->setEnabled(true);
  platform::TraceCapture trace;
  EXPECT_EQ(CommandFactory::create(xml("<script/>"), nullptr), nullptr);
  EXPECT_TRUE(trace.lines().empty());
  run(R"(<script><probe id="bad" throws="1"/><cache field="after" value="1"/></script>)");
  EXPECT_EQ(var("after"), "1");
  EXPECT_TRUE(trace.contains("[CommandFactory] Error while trying to create command \"probe\""));
  EXPECT_THAT(debugger->lines, ElementsAre("[CommandFactory] Error while trying to create command \"probe\""));
}

TEST_F(ControlTest, ImmediateScriptRunsWithinTheStartingCall) {
  auto p = run(R"(<script><cache field="a" value="1"/><cache field="b" value="2"/><cache field="c" value="3"/></script>)");
  EXPECT_EQ(var("a"), "1");
  EXPECT_EQ(var("b"), "2");
  EXPECT_EQ(var("c"), "3");
  EXPECT_TRUE(p->destroyed());
  EXPECT_EQ(processes().size(), 0u);
  EXPECT_EQ(processes().trunkId(), "");
}

TEST_F(ControlTest, TheQueueIsTheScriptAsItWasAddedWhateverIsAddedToItLater) {
  // Handlers made at once (probe), made when their turn comes (cache, logic), unknown elements
  // and comments between them; an element added to the script while it runs is not run.
  platform::XmlRef script = xml(R"(<script><cache field="a" value="1"/><!-- c --><title/>
      <cache field="b" value="2"/><probe id="p1"/><logic eval="[a] EQ 1"><cache field="in" value="1"/></logic>
      <wait seconds="1"/><cache field="c" value="3"/><title/><cache field="d" value="4"/><probe id="p2"/></script>)");
  ProbeControl::log.clear();
  auto p = Process::createXML(script);
  EXPECT_EQ(var("a"), "1");
  EXPECT_EQ(var("b"), "2");
  EXPECT_EQ(var("in"), "1");
  EXPECT_EQ(var("c"), "<unset>");
  EXPECT_EQ(p->queueSize(), 3u);  // c, d and p2
  script.node.append_copy(xml(R"(<cache field="late" value="1"/>)").node);
  script.node.prepend_copy(xml(R"(<cache field="early" value="1"/>)").node);
  frames(40);
  EXPECT_EQ(var("c"), "3");
  EXPECT_EQ(var("d"), "4");
  EXPECT_EQ(var("late"), "<unset>");
  EXPECT_EQ(var("early"), "<unset>");
  std::vector<std::string> calls;
  for (auto& l : ProbeControl::log)
    if (l.ends_with(":call")) calls.push_back(l);
  EXPECT_THAT(calls, ElementsAre("p1:call", "p2:call"));
  EXPECT_TRUE(p->destroyed());
}

TEST_F(ControlTest, IdsCountUpWhateverTheKindAndAreNotReused) {
  auto a = run("<script/>");
  auto b = run(R"(<script><wait stageEvent="go"/></script>)", true);
  auto c = run(R"(<script><wait stageEvent="go"/></script>)", true, true);
  auto d = run("<script/>");
  EXPECT_EQ(a->id(), "p0");
  EXPECT_EQ(b->id(), "p1");
  EXPECT_EQ(c->id(), "p2");
  EXPECT_EQ(d->id(), "p3");
  EXPECT_THAT(processes().ids(), ElementsAre("p1", "p2"));
}

TEST_F(ControlTest, WaitingCommandResumesTheQueueFromItsCompletion) {
  auto p = run(R"(<script><cache field="a" value="1"/><wait seconds="1"/><cache field="b" value="2"/>
                  <probe id="w" waits="1"/><cache field="c" value="3"/></script>)");
  EXPECT_EQ(var("a"), "1");
  EXPECT_EQ(var("b"), "<unset>");
  frames(39);  // 975 ms
  EXPECT_EQ(var("b"), "<unset>");
  frames(1);
  EXPECT_EQ(var("b"), "2");
  EXPECT_EQ(var("c"), "<unset>");
  ProbeControl* probe = ProbeControl::find("w");
  ASSERT_NE(probe, nullptr);
  probe->finish();  // completion from outside any call of the process
  EXPECT_EQ(var("c"), "3");
  EXPECT_TRUE(p->destroyed());
}

TEST_F(ControlTest, ACompletionHeardByTheProcessLetsTheCommandGoStopFirst) {
  run(R"(<script><probe id="w" waits="1"/><probe id="q"/></script>)");
  ProbeControl::log.clear();
  ProbeControl::find("w")->finish();
  EXPECT_THAT(ProbeControl::log, ElementsAre("w:stop", "w:destroy", "q:call", "q:stop", "q:destroy"));
  // A completion while queued reaches no one.
  auto p = run(R"(<script><wait stageEvent="go"/><probe id="queued" waits="1"/><cache field="x" value="1"/></script>)");
  ProbeControl::find("queued")->finish();
  EXPECT_EQ(var("x"), "<unset>");
  EXPECT_EQ(p->queueSize(), 2u);
}

TEST_F(ControlTest, NewTrunkReplacesTheTrunk) {
  auto first = run(R"(<script><wait stageEvent="go"/><cache field="first" value="1"/></script>)");
  EXPECT_TRUE(first->isTrunk());
  auto second = run(R"(<script><wait stageEvent="go"/><cache field="second" value="1"/></script>)");
  EXPECT_TRUE(first->destroyed());
  EXPECT_TRUE(second->isTrunk());
  EXPECT_EQ(processes().trunkId(), second->id());
  stageEvent("go");
  EXPECT_EQ(var("first"), "<unset>");
  EXPECT_EQ(var("second"), "1");
  // An empty trunk ends the running trunk and leaves none.
  auto third = run(R"(<script><wait stageEvent="go"/></script>)");
  auto empty = run(R"(<script><sequence/></script>)");
  EXPECT_TRUE(third->destroyed());
  EXPECT_TRUE(empty->destroyed());
  EXPECT_EQ(processes().trunkId(), "");
  EXPECT_EQ(processes().size(), 0u);
}

TEST_F(ControlTest, BranchesRunBesideTheTrunk) {
  auto trunk = run(R"(<script><wait stageEvent="t"/><cache field="trunk" value="1"/></script>)");
  // The branch waits, then starts a new trunk from inside itself.
  auto branch = run(R"(<script><wait stageEvent="b"/><process trunk="1"><cache field="newTrunk" value="1"/>
                       <wait stageEvent="t"/></process><wait stageEvent="b2"/><cache field="branch" value="1"/></script>)",
                    true);
  EXPECT_FALSE(trunk->destroyed());
  EXPECT_FALSE(branch->isTrunk());
  stageEvent("b");
  EXPECT_TRUE(trunk->destroyed());
  EXPECT_FALSE(branch->destroyed());
  EXPECT_EQ(var("newTrunk"), "1");
  auto newTrunk = processes().trunk();
  ASSERT_NE(newTrunk, nullptr);
  EXPECT_NE(newTrunk, branch);
  stageEvent("b2");
  EXPECT_EQ(var("branch"), "1");
  EXPECT_EQ(var("trunk"), "<unset>");
}

TEST_F(ControlTest, OrphansSurviveAClearButNotANewTrunk) {
  auto trunk = run(R"(<script><wait stageEvent="go"/></script>)");
  auto branch = run(R"(<script><wait stageEvent="go"/></script>)", true);
  auto orphan = run(R"(<script><wait stageEvent="go"/><cache field="orphan" value="1"/></script>)", true, true);
  auto excluded = run(R"(<script><wait stageEvent="go"/></script>)", true);
  Process::clear(excluded.get());
  EXPECT_TRUE(trunk->destroyed());
  EXPECT_TRUE(branch->destroyed());
  EXPECT_FALSE(orphan->destroyed());
  EXPECT_FALSE(excluded->destroyed());
  EXPECT_EQ(processes().trunkId(), "");
  stageEvent("go");
  EXPECT_EQ(var("orphan"), "1");

  auto orphanTrunk = run(R"(<script><wait stageEvent="go"/></script>)", false, true);
  Process::clear();
  EXPECT_FALSE(orphanTrunk->destroyed());
  run("<script/>");
  EXPECT_TRUE(orphanTrunk->destroyed());
}

TEST_F(ControlTest, SkipRunsThroughABlockToItsClosingElement) {
  platform::EventDispatcher& stage = runtime->stage();
  std::vector<std::string> heard;
  auto s1 = stage.subscribe(events::VintrelEvent::SEQUENCE_START, [&](platform::Event& e) { heard.push_back(e.type()); });
  auto s2 = stage.subscribe(events::VintrelEvent::SEQUENCE_END, [&](platform::Event& e) { heard.push_back(e.type()); });
  auto p = run(R"(<script><cache field="a" value="1"/>
      <skip><probe id="B" waits="1"/><cache field="c" value="1"/><wait stageEvent="never"/><probe id="C"/></skip>
      <cache field="d" value="1"/></script>)");
  EXPECT_TRUE(skipButton->enabled());
  EXPECT_THAT(heard, ElementsAre("vintrelSequenceStart"));
  ProbeControl::log.clear();
  Process::skipAll();
  // B is skipped while active and let go at the closing element; C is skipped while queued.
  EXPECT_THAT(ProbeControl::log, ElementsAre("B:skipAfter", "C:skipBefore", "C:destroy", "B:stop", "B:destroy"));
  EXPECT_EQ(var("c"), "1");
  EXPECT_EQ(var("d"), "1");
  EXPECT_FALSE(skipButton->enabled());
  EXPECT_THAT(heard, ElementsAre("vintrelSequenceStart", "vintrelSequenceEnd"));
  EXPECT_TRUE(p->destroyed());
}

TEST_F(ControlTest, NestedAndStackedClosingElements) {
  auto p = run(R"(<script>
      <skip>
        <cache field="a" value="1"/>
        <skip><wait stageEvent="inner"/><cache field="b" value="1"/></skip>
        <wait stageEvent="outer"/><cache field="c" value="1"/>
      </skip>
      <cache field="d" value="1"/></script>)");
  EXPECT_EQ(var("a"), "1");
  // Queue: the inner block's cache b and closing element, then the outer block's rest.
  Process::skipAll();
  EXPECT_EQ(var("b"), "1");  // skipped cache still applies
  EXPECT_EQ(var("c"), "<unset>");
  EXPECT_FALSE(p->destroyed());  // stopped at the inner closing element, waiting on "outer"
  EXPECT_FALSE(skipButton->enabled());
  Process::skipAll();
  EXPECT_EQ(var("c"), "1");
  EXPECT_EQ(var("d"), "1");
  EXPECT_TRUE(p->destroyed());

  // A block met while still queued is expanded and the walk stops at its own closing element.
  auto q = run(R"(<script><wait stageEvent="first"/>
      <skip><probe id="in"/><skip><probe id="deeper"/></skip><probe id="tail"/></skip>
      <probe id="after"/></script>)");
  ProbeControl::log.clear();
  Process::skipAll();
  EXPECT_THAT(ProbeControl::log, ElementsAre("in:skipBefore", "in:destroy", "deeper:skipBefore", "deeper:destroy",
                                             "tail:call", "tail:stop", "tail:destroy", "after:call", "after:stop",
                                             "after:destroy"));
  EXPECT_TRUE(q->destroyed());
}

TEST_F(ControlTest, SkipWithoutClosingElementEndsTheProcess) {
  auto p = run(R"(<script><wait stageEvent="go"/><cache field="a" value="1"/><wait seconds="5"/>
                  <net pingURL="http://127.0.0.1:9/"/><debug echo="skipped"/></script>)");
  debugger->setEnabled(true);
  platform::TraceCapture trace;
  p->skip();
  EXPECT_TRUE(p->destroyed());
  EXPECT_EQ(var("a"), "1");                                 // cache runs its work when skipped
  EXPECT_THAT(debugger->lines, ElementsAre("skipped"));     // so does debug
  EXPECT_FALSE(trace.containsSubstring("[NetControl]"));    // net does nothing
}

TEST_F(ControlTest, ACompletionDuringTheSkipWalkIsIgnored) {
  // The active wait completes when skipped; the walk, not that completion, decides what runs.
  auto p = run(R"(<script><skip><wait stageEvent="go"/><probe id="x"/><probe id="w" waits="1"/></skip>
                  <probe id="after"/></script>)");
  ProbeControl::log.clear();
  p->skip();
  EXPECT_THAT(ProbeControl::log, ElementsAre("x:skipBefore", "x:destroy", "w:skipBefore", "w:destroy", "after:call",
                                             "after:stop", "after:destroy"));
}

TEST_F(ControlTest, SkipAllOnlyTheTrunkWhenAsked) {
  auto trunk = run(R"(<script><wait stageEvent="go"/><cache field="t" value="1"/></script>)");
  auto branch = run(R"(<script><wait stageEvent="go"/><cache field="b" value="1"/></script>)", true);
  Process::skipAll(false);
  EXPECT_TRUE(trunk->destroyed());
  EXPECT_FALSE(branch->destroyed());
  EXPECT_EQ(var("t"), "1");
  EXPECT_EQ(var("b"), "<unset>");
}

TEST_F(ControlTest, AProcessDestroyedByItsOwnCommandTakesNoFurtherStep) {
  // A trunk that starts a new trunk from inside itself.
  auto old = run(R"(<script><process trunk="1"><cache field="inner" value="1"/></process>
                  <cache field="after" value="1"/></script>)");
  EXPECT_TRUE(old->destroyed());
  EXPECT_EQ(var("inner"), "1");
  EXPECT_EQ(var("after"), "<unset>");

  // A command that destroys its own process and then goes on with its own work.
  CommandFactory::setHandler("selfDestruct", "SelfDestruct", [] {
    struct SelfDestruct : ProcessCommand {
      void _run() override {
        if (auto p = parentProcess()) p->destroy();
        _complete();
        if (!parentProcess() && !sourceXML()) ProbeControl::log.push_back("released");
      }
    };
    return std::make_shared<SelfDestruct>();
  });
  ProbeControl::log.clear();
  auto p = run(R"(<script><selfDestruct/><probe id="never"/></script>)");
  EXPECT_TRUE(p->destroyed());
  EXPECT_THAT(ProbeControl::log, ElementsAre("never:destroy", "released"));

  // The skip button pressed from inside a running command of the skipped process.
  CommandFactory::setHandler("pressSkip", "PressSkip", [] {
    struct PressSkip : ProcessCommand {
      void _run() override {
        Process::skipAll();
        _complete();
      }
    };
    return std::make_shared<PressSkip>();
  });
  auto q = run(R"(<script><skip><pressSkip/><cache field="s" value="1"/></skip><cache field="t" value="1"/></script>)");
  EXPECT_EQ(var("s"), "1");
  EXPECT_EQ(var("t"), "1");
  EXPECT_TRUE(q->destroyed());
}

TEST_F(ControlTest, StackedBlocksRunNextInOrderAndLaterStacksGoFirst) {
  CommandFactory::setHandler("stackTwo", "StackTwo", [] {
    struct StackTwo : ProcessCommand {
      void _run() override {
        auto p = parentProcess();
        p->addScript(platform::parseMarkupRoot(R"(<script><probe id="a1"/><probe id="a2"/></script>)"), true);
        p->addScript(platform::parseMarkupRoot(R"(<script><probe id="b1"/></script>)"), true);
        _complete();
      }
    };
    return std::make_shared<StackTwo>();
  });
  ProbeControl::log.clear();
  run(R"(<script><stackTwo/><probe id="tail"/></script>)");
  std::vector<std::string> calls;
  for (auto& l : ProbeControl::log)
    if (l.ends_with(":call")) calls.push_back(l);
  EXPECT_THAT(calls, ElementsAre("b1:call", "a1:call", "a2:call", "tail:call"));
}

TEST_F(ControlTest, NestingStopsAtTheLimit) {
  // A method that calls itself.
  platform::TraceCapture trace(platform::TraceLevel::Warning);
  run(R"(<script><method define="m"><cache field="n" math="+1"/><method call="m"/></method><method call="m"/></script>)");
  EXPECT_TRUE(trace.contains(Process::NESTING_TOO_DEEP));
  EXPECT_EQ(var("n"), "199");
  EXPECT_EQ(processes().size(), 0u);
  // A global script that calls itself: stacked blocks, no stack growth, but no end either.
  trace.clear();
  run(R"(<script><scriptCall global="recurse"/><cache field="after" value="1"/></script>)");
  EXPECT_TRUE(trace.contains(Process::NESTING_TOO_DEEP));
  EXPECT_EQ(var("depth"), "200");
  EXPECT_EQ(var("after"), "1");
}

TEST_F(ControlTest, ScriptsThatLoopThroughWaitsAreNotCappedByTheirHistory) {
  platform::TraceCapture trace(platform::TraceLevel::Warning);
  // One script calls itself after every wait; the other does so inside a condition until 5,000.
  auto forever = run(R"(<script><scriptCall global="tick"/></script>)", true);
  auto counted = run(R"(<script><scriptCall global="tickUntil"/></script>)", true);
  frames(4999 * 40);
  EXPECT_EQ(var("ticks"), "5000");
  EXPECT_EQ(var("until"), "5000");
  EXPECT_FALSE(forever->destroyed());
  EXPECT_TRUE(counted->destroyed());
  EXPECT_FALSE(trace.contains(Process::NESTING_TOO_DEEP));
  forever->destroy();
}

TEST_F(ControlTest, EndScriptReplacesTheRestAndTheSkipKeyCallsIt) {
  auto p = run(R"(<script><wait stageEvent="go"/><cache field="rest" value="1"/></script>)");
  p->setEndScript({xml(R"(<cache field="end" value="1"/>)"), xml(R"(<wait stageEvent="go2"/>)")}, true);
  platform::KeyboardEvent other(platform::KeyboardEvent::KEY_DOWN);
  other.keyCode = 32;
  runtime->stage().dispatchEvent(other);
  EXPECT_EQ(var("end"), "<unset>");
  platform::KeyboardEvent tab(platform::KeyboardEvent::KEY_DOWN);
  tab.keyCode = 9;
  runtime->stage().dispatchEvent(tab);
  EXPECT_EQ(var("end"), "1");
  EXPECT_EQ(var("rest"), "<unset>");
  EXPECT_FALSE(p->destroyed());
  runtime->stage().dispatchEvent(tab);  // disarmed
  stageEvent("go2");
  EXPECT_TRUE(p->destroyed());
  EXPECT_EQ(var("rest"), "<unset>");
}

TEST_F(ControlTest, PauseHaltsWaitsAndPlayStartsThemAgainWithTheFullDelay) {
  auto p = run(R"(<script><wait seconds="1"/><cache field="done" value="1"/></script>)");
  frames(20);
  Process::pauseAll();
  frames(100);
  EXPECT_EQ(var("done"), "<unset>");
  Process::playAll();
  frames(39);
  EXPECT_EQ(var("done"), "<unset>");
  frames(1);
  EXPECT_EQ(var("done"), "1");
}

TEST_F(ControlTest, ARegistryThrownAwayTakesItsProcessesWithIt) {
  auto p = run(R"(<script><wait seconds="1"/><cache field="x" value="1"/></script>)");
  ASSERT_FALSE(p->destroyed());
  data.reset();
  // The next run's manager starts again at p0; the old process is gone.
  data = std::make_unique<DataRegistry>(controlFixtures());
  registry = &data->registry();
  EXPECT_EQ(ProcessManager::current().size(), 0u);
  EXPECT_TRUE(p->destroyed());
  EXPECT_EQ(ProcessManager::current().counter(), 0u);
  frames(50);  // the old timer is gone with it
}

}  // namespace
}  // namespace vintrel::control::testing
