// The debug console: the service's switches, the panel's layout, the meter, the typed script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/vintrel_event.h"
#include "platform/input_events.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/ui/game_debugger.h"
#include "ui_rig.h"

namespace vintrel::ui {
namespace {

using testing::Rig;

// Works only while the registry's debug service is a GameDebugger: the cast result is used without
// a check.
GameDebugger& debuggerOf(Rig& rig) { return *dynamic_cast<GameDebugger*>(rig.registry->debug()); }

// Finds a direct child by address and gives -1 when there is none. Addresses are compared as void
// pointers, so the child should come as a pointer to the same object base the list holds.
int indexIn(platform::DisplayObjectContainer& root, const void* child) {
  for (int i = 0; i < root.numChildren(); ++i)
    if (root.children()[i].get() == child) return i;
  return -1;
}

TEST(GameDebugger, SilentWhileDisabledThenShownBeneathThePointer) {
  Rig rig;
  GameDebugger& debug = debuggerOf(rig);
  debug.echo("nada");
  debug.show();
  debug.toggle();
  EXPECT_EQ(debug.console(), nullptr);
  // The switch is remembered while there is no console and applied when enabling makes one, so the
  // meter starts hidden.
  debug.setStatsEnabled(false);
  EXPECT_FALSE(debug.statsEnabled());

  debug.setEnabled(true);
  ASSERT_TRUE(debug.console());
  // Enabling makes the console but does not show it; the first echo puts it on the root.
  EXPECT_EQ(debug.console()->parent(), nullptr);
  EXPECT_FALSE(debug.console()->meter()->visible());  // the stored meter setting applies
  debug.echo("uno");
  auto* pointer = dynamic_cast<platform::DisplayObject*>(rig.registry->cursor());
  ASSERT_EQ(debug.console()->parent(), rig.root.get());
  EXPECT_EQ(indexIn(*rig.root, debug.console().get()), indexIn(*rig.root, pointer) - 1);
  EXPECT_EQ(debug.console()->outputField()->text(), "uno");
  debug.echo("dos");
  EXPECT_EQ(debug.console()->outputField()->text(), "uno\ndos");

  // Something put on top of the pointer: a second show puts the console back beneath it.
  rig.root->addChild(platform::Sprite::create());
  // Lifts the console above both the new sprite and the pointer, so the next show really has to
  // move it.
  rig.root->setChildIndex(debug.console().get(), rig.root->numChildren() - 1);
  debug.show();
  EXPECT_EQ(indexIn(*rig.root, debug.console().get()), indexIn(*rig.root, pointer) - 1);

  debug.hide();
  EXPECT_EQ(debug.console()->parent(), nullptr);
  // Hiding also empties the output, so the toggle below brings back a blank console.
  EXPECT_EQ(debug.console()->outputField()->text(), "");
  debug.toggle();
  EXPECT_EQ(debug.console()->parent(), rig.root.get());
  EXPECT_EQ(debug.console()->outputField()->text(), "");

  // Holds on to the console so that it can still be asked about its state after the service drops
  // it.
  auto first = debug.console();
  // Enabling twice keeps the same console and whatever it shows.
  debug.setEnabled(true);
  EXPECT_EQ(debug.console(), first);
  debug.setEnabled(false);
  EXPECT_EQ(debug.console(), nullptr);
  EXPECT_TRUE(first->destroyed());
  EXPECT_EQ(first->parent(), nullptr);
  // Text echoed while disabled is lost, not kept for the next console, but the meter setting is:
  // the new console comes up empty with its meter visible.
  debug.echo("perdido");
  debug.setStatsEnabled(true);
  debug.setEnabled(true);
  EXPECT_NE(debug.console(), first);
  EXPECT_EQ(debug.console()->outputField()->text(), "");
  EXPECT_TRUE(debug.console()->meter()->visible());
}

TEST(DebuggerConsole, TheMeterSwitchMovesTheInputAndShortensThePanel) {
  Rig rig;
  // In place before the console is made, because the notice comes from its constructor.
  platform::TraceCapture trace;
  DebuggerConsole console;
  // The test game has no game file: the console makes its own fields and says so.
  EXPECT_TRUE(trace.containsSubstring("[DebuggerConsole] the game file has no DebuggerText"));
  EXPECT_EQ(console.x(), 15);
  EXPECT_EQ(console.y(), 15);
  const double inputY = console.inputField()->y(), height = console.panelHeight();
  EXPECT_EQ(inputY, 18 + 5 + 90 + 5);
  console.stats(false);
  // The 95 is the 90 + 5 of the sum above: the input moves up from 118 to 23, and the panel loses
  // the same height.
  EXPECT_EQ(console.inputField()->y(), inputY - 95);
  EXPECT_EQ(console.panelHeight(), height - 95);
  // The buttons follow the last field: the output once it holds text.
  const double buttonsY = console.runButton()->y();
  console.echo("una l\u00ednea");
  // The buttons are placed anew on every echo that changes the output's height, so their position
  // is read after it.
  EXPECT_GT(console.runButton()->y(), buttonsY);
  EXPECT_EQ(console.runButton()->y(), console.outputField()->y() + console.outputField()->height() + 5);
  EXPECT_EQ(console.clearButton()->x() + console.clearButton()->buttonWidth(),
            console.outputField()->x() + console.outputField()->width());
}

TEST(DebuggerStats, SamplesAtMostOnceASecond) {
  Rig rig;
  auto meter = std::make_shared<DebuggerStats>();
  rig.root->addChild(meter);
  // 41 frames of 25 ms at 40 frames a second: the sample at 1025 ms.
  for (int i = 1; i <= 40; ++i) meter->update(25.0 * i);
  // 40 updates have reached 1000 ms exactly, and that is not yet enough: a sample needs more than
  // a second.
  EXPECT_EQ(meter->fpsField()->text(), "FPS: ");
  meter->update(1025);
  EXPECT_EQ(meter->fpsField()->text(), "FPS: 41 / 40");
  // The time since the previous update: 1025 - 1000.
  EXPECT_EQ(meter->msField()->text(), "MS: 25");
  // A reference, not a copy, so the checks after the next sample read the graph as it is then.
  const auto& graph = *meter->graph();
  // The mask drops the alpha byte, so only the colour is compared.
  EXPECT_EQ(graph.getPixel32(0, 0) & 0xFFFFFF, 0xFFFF00u);   // capped at 50
  // 50 - 12.5 gives 37.5, which lands on row 38.
  EXPECT_EQ(graph.getPixel32(0, 38) & 0xFFFFFF, 0x00FF00u);  // 50 - 25 / 2
  EXPECT_GT(meter->memory(), 0);
  EXPECT_EQ(meter->memoryField()->text().rfind("MEM: ", 0), 0u);
  EXPECT_EQ(meter->versionField()->text().rfind("Vintrel", 0), 0u);
  // The next frames count, the next sample waits a second; the graph moves one pixel per sample.
  meter->update(1060);
  // 1060 - 1025. This field follows every update here, while the frame count keeps the last
  // sample's text.
  EXPECT_EQ(meter->msField()->text(), "MS: 35");
  EXPECT_EQ(meter->fpsField()->text(), "FPS: 41 / 40");
  meter->update(2100);
  // Two updates since the last sample, at 1060 and 2100 ms. The new sample pushes the earlier one
  // from column 0 to column 1.
  EXPECT_EQ(meter->fpsField()->text(), "FPS: 2 / 40");
  EXPECT_EQ(graph.getPixel32(1, 0) & 0xFFFFFF, 0xFFFF00u);
}

TEST(DebuggerConsole, RunSendsTheTypedScriptAndKeepsMalformedText) {
  Rig rig;
  GameDebugger& debug = debuggerOf(rig);
  debug.setEnabled(true);
  debug.show();
  DebuggerConsole& console = *debug.console();
  std::vector<std::string> sent;
  auto sub = rig.stage->subscribe(events::VintrelEvent::SCRIPT, [&](platform::Event& e) {
    auto* ve = e.as<events::VintrelEvent>();
    // Inside the lambda a failed ASSERT returns from the lambda alone; the test goes on and fails
    // again on the list of sent scripts.
    ASSERT_TRUE(ve && ve->hasScript());
    EXPECT_TRUE(ve->branchProcess());
    sent.push_back(platform::toCompactXmlString(ve->script().node));
  });
  // Sends just the press, with no release or click: the buttons act on mouse down.
  auto press = [&](platform::DisplayObject& button) {
    platform::MouseEvent down(platform::MouseEvent::MOUSE_DOWN);
    button.dispatchEvent(down);
  };
  console.inputField()->setText("<script><cache field=\"a\" value=\"1\"/></script>");
  press(*console.runButton());
  // Cut off in the middle of an attribute: nothing is sent, and the text stays in the field to be
  // corrected.
  console.inputField()->setText("<script><cache field=");
  press(*console.runButton());
  EXPECT_EQ(console.inputField()->text(), "<script><cache field=");
  // Empty input is not malformed: it is sent as an empty script, the second entry in the list
  // below.
  console.inputField()->setText("");
  press(*console.runButton());
  EXPECT_EQ(sent, (std::vector<std::string>{"<script><cache field=\"a\" value=\"1\"/></script>", "<script/>"}));

  console.echo("x");
  console.inputField()->setText("y");
  press(*console.clearButton());
  EXPECT_EQ(console.inputField()->text(), "");
  EXPECT_EQ(console.outputField()->text(), "");

  // Keys typed into the field stop there.
  int heard = 0;
  auto keys = rig.stage->subscribe(platform::KeyboardEvent::KEY_DOWN, [&](platform::Event&) { ++heard; });
  // With the field focused the key goes to it and the stage's listener hears nothing; without
  // focus the same key is heard once.
  rig.stage->setFocus(console.inputField().get());
  rig.stage->keyDown(65, 'a', "A", false, false, false);
  EXPECT_EQ(heard, 0);
  rig.stage->setFocus(nullptr);
  rig.stage->keyDown(65, 'a', "A", false, false, false);
  EXPECT_EQ(heard, 1);
}

TEST(DebuggerConsole, TheHeaderDragsThePanelWhichKeepsItsPlace) {
  Rig rig;
  GameDebugger& debug = debuggerOf(rig);
  debug.setEnabled(true);
  debug.show();
  DebuggerConsole& console = *debug.console();
  // The header's middle, in stage coordinates.
  platform::Point at = console.header()->localToGlobal({40, 9});
  rig.stage->pointerMove(at.x, at.y);
  rig.stage->pointerDown(at.x, at.y);
  EXPECT_EQ(rig.stage->hitTarget(at.x, at.y), console.header().get());
  // The panel follows by the pointer's movement, not to its position: from (15, 15) by (100, 50)
  // to (115, 65).
  rig.stage->pointerMove(at.x + 100, at.y + 50);
  EXPECT_NEAR(console.x(), 115, 1e-6);
  EXPECT_NEAR(console.y(), 65, 1e-6);
  rig.stage->pointerUp(at.x + 100, at.y + 50);
  // After the release the pointer moves alone; a drag that was still on would carry the panel
  // along.
  rig.stage->pointerMove(at.x + 300, at.y + 300);
  EXPECT_NEAR(console.x(), 115, 1e-6);
  debug.hide();
  debug.show();
  EXPECT_NEAR(console.x(), 115, 1e-6);
}

}  // namespace
}  // namespace vintrel::ui
