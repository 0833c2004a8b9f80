// The dialogue-tree menu's options and the debug console's frame, through the real player in the
// application shell: the main object with its option strip and bottom gradient over the player,
// the display root with every interface layer, and a room of 40 layers in the real room display
// (the tavern's background, the avatar and 38 of the tavern's props), whose tree "charla" has a
// root tier of 12 topics, each title with a logic field.
//
// BM_TreePopulate/12: `populate` of that tier on the open tree (the options made with their
// logic fields filled, the layer shown, the options handed to the option strip) and the next
// frame of the player, which draws them. Its baseline BM_TreeTextBaseline/12 puts 12 platform
// text fields of the same texts, font and width, stacked, where the strip stands on the same
// stage, and runs the same frame.
// BM_ConsoleFrame/shown: one frame of the player in that room with the debug console shown and
// its meter on, where nothing else changes (the meter writes its figures once a second), drawn
// as the renderer draws a frame: only what changed. Its baseline BM_ConsoleFrame/full is the same
// frame with the whole stage drawn again.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "bench_shell_player.h"
#include "menu/game_menu.h"
#include "platform/text_field.h"
#include "player/ui/game_debugger.h"
#include "player/ui/tree_menu.h"

using namespace vintrel;

namespace {

constexpr int kTopics = 12;
constexpr int kProps = 38;
constexpr int kScreenWidth = 1280;
// The tavern's props that stand still.
const char* const kProp[] = {"MesaVikingos", "SillaOlaf", "Diana", "SacacorchosObj",
                             "HachaObj",     "MesaDulce", "SillaDulce", "SillaCorbisk"};

std::string topicTitle(int i) { return "Pregunta n\u00famero %*{math:" + std::to_string(i) + "+1}*% sobre la torre"; }
std::string shownTitle(int i) { return "\u2022 Pregunta n\u00famero " + std::to_string(i + 1) + " sobre la torre"; }

std::string tavernFile() {
  std::ostringstream o;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<room coreLibs=\"lib/Barra.alb\" sound1=\"_null\" sound2=\"_null\">"
       "<positions><position id=\"barra\" x=\"1100\" y=\"640\" turn=\"7\"/></positions>"
       "<scripts><script id=\"_enter\"><curtain blackout=\"0\" seconds=\"0\"/></script></scripts><layers>"
       "<layer id=\"_bg\" type=\"background\" asset=\"lib/Barra.alb:FondoBarra\" depth=\"0\"><states>"
       "<state id=\"base\" hitW=\"1280\" hitH=\"752\"><title><es>la taberna</es></title><actions/><items/><vars/>"
       "</state></states></layer>"
       "<layer id=\"_avatar\" type=\"avatar\" depth=\"1\"><states><state id=\"base\" x=\"1100\" y=\"640\">"
       "<title/><actions/><items/><vars/></state></states></layer>";
  for (int n = 0; n < kProps; ++n)
    o << "<layer id=\"prop" << n << "\" type=\"prop\" asset=\"lib/Barra.alb:" << kProp[n % 8] << "\" depth=\"" << n + 2
      << "\"><states><state id=\"base\" x=\"" << 60 + (n % 10) * 125 << "\" y=\"" << 180 + (n / 10) * 150
      << "\" hit=\"0\"><title/><actions/><items/><vars/></state></states></layer>";
  o << "</layers><trees><tree id=\"charla\"><tier key=\"r\">";
  for (int i = 0; i < kTopics; ++i)
    o << "<topic id=\"t" << i << "\" key=\"" << i + 1 << "\"><title><es>" << topicTitle(i)
      << "</es></title><script/></topic>";
  o << "</tier></tree></trees></room>\n";
  return o.str();
}

const char* kGlobalFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<global id=\"bench-tree\" stageWidth=\"1280\" stageHeight=\"752\" langOptions=\"es\" coreLibs=\"lib/corbisk.alb\">"
    "<config actor=\"Corbisk\" room=\"Taberna:barra\" language=\"es\" voices=\"0\"/>"
    "<verbDialect><es>#verb #noun</es></verbDialect><itemDialect><es>Usar #item con #noun</es></itemDialect>"
    "<actors><actor id=\"Corbisk\" asset=\"lib/corbisk.alb:Corbisk\" inventory=\"inv\" response=\"main\">Corbisk"
    "</actor></actors><inventories><inventory id=\"inv\" items=\"\"/></inventories>"
    "<responses><response id=\"main\"/></responses>"
    "<scripts><script id=\"_onStartUp\"><game actor=\"Corbisk\"/></script></scripts></global>\n";

// The application shell on the tavern with its room shown and the curtain lifted; `error` says
// what did not come up.
struct TavernPlayer : benchfiles::ShellPlayer {
  TavernPlayer()
      : ShellPlayer({.xml = {{"global.xml", kGlobalFile}, {"Taberna.xml", tavernFile()}},
                     .bundled = {"Pellimor.alb", "lib/ui.alb", "lib/menu.alb", "lib/Barra.alb", "lib/corbisk.alb"},
                     .shell = true}) {
    if (auto* menu = registry->gameMenu(); menu && error.empty()) menu->hide(false);
    // The curtain lifts and the pointer fades in.
    enterRoom("Taberna:barra", 60);
  }
  ui::TreeMenu& treeMenu() { return *dynamic_cast<ui::TreeMenu*>(registry->treeMenu()); }
  // A frame of the player: input, timers, clips, tweens, and the render of what changed.
  void frame(bool full = false) {
    if (full) renderer().invalidateAll();
    runtime->step();
  }
};

bool ready(benchmark::State& state, TavernPlayer& p) {
  if (p.error.empty()) return true;
  state.SkipWithError(p.error.c_str());
  return false;
}

// Opens the tree once and leaves it open; the options are on show.
bool openTree(benchmark::State& state, TavernPlayer& p) {
  if (!p.treeMenu().tree()) p.run("<script><tree load=\"charla\"/></script>");
  const auto& strip = p.shell->scroller();
  // The strip holds the options and its backing.
  if (p.treeMenu().menuList().options().size() == static_cast<std::size_t>(kTopics) && strip->visible() &&
      strip->content()->numChildren() == kTopics + 1)
    return true;
  state.SkipWithError("the tree did not open with its 12 options in the strip");
  return false;
}

void BM_TreePopulate(benchmark::State& state) {
  TavernPlayer p;
  if (!ready(state, p) || !openTree(state, p)) return;
  for (auto _ : state) {
    p.treeMenu().populate("r");
    p.frame();
  }
  state.counters["options"] = static_cast<double>(p.treeMenu().menuList().options().size());
  state.counters["drawn"] = static_cast<double>(p.renderer().changedRects().size());
}

void BM_TreeTextBaseline(benchmark::State& state) {
  TavernPlayer p;
  if (!ready(state, p)) return;
  // Where the strip stands, above the player.
  auto holder = platform::Sprite::create();
  holder->setY(p.shell->scroller()->bounds().y);
  p.shell->addChild(holder);
  for (auto _ : state) {
    holder->removeChildren();
    double y = 0;
    for (int i = 0; i < kTopics; ++i) {
      auto field = platform::TextField::create();
      platform::TextFormat format;
      format.font = "Verdana";
      format.size = kScreenWidth / 26.0;
      format.color = 0xFFFFFF;
      field->setDefaultTextFormat(format);
      field->setMultiline(true);
      field->setWordWrap(true);
      field->setAutoSize(platform::TextFieldAutoSize::Left);
      field->setHtmlText(shownTitle(i));
      field->setWidth(kScreenWidth);
      field->setY(y);
      y += field->height();
      holder->addChild(field);
    }
    p.frame();
  }
}

void BM_ConsoleFrame(benchmark::State& state, bool full) {
  TavernPlayer p;
  if (!ready(state, p)) return;
  p.run("<script><debug enabled=\"1\" display=\"show\"/></script>");
  auto* debugger = dynamic_cast<ui::GameDebugger*>(p.registry->debug());
  if (!debugger || !debugger->console() || !debugger->console()->stage()) {
    state.SkipWithError("the console did not show");
    return;
  }
  debugger->setStatsEnabled(true);
  debugger->echo("[CommandFactory] Error while trying to create command \"foo\"");
  p.frame(true);
  for (auto _ : state) p.frame(full);
  state.counters["changed"] = static_cast<double>(p.renderer().changedRects().size());
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BM_TreePopulate/12", BM_TreePopulate)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_TreeTextBaseline/12", BM_TreeTextBaseline)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ConsoleFrame/shown", [](benchmark::State& s) { BM_ConsoleFrame(s, false); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_ConsoleFrame/full", [](benchmark::State& s) { BM_ConsoleFrame(s, true); })
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
