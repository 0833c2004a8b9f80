// The pointer over a room through the real player: the display root with every interface layer
// over a room of 40 layers in the real room display (a background, the avatar and 38 puppet hot
// spots with the item pictures of the bundled game), the inventory open on 8 filled slots.
//
// Frames are drawn as the frame loop draws them: only what changed since the last frame.
// BM_PointerFrame/move moves the pointer 5 pixels inside one hot spot and renders the frame.
// Its baseline BM_PointerFrame/full makes the same move and renders the same stage fully redrawn.
// BM_HoverChange moves the pointer from one hot spot to the next (out of one, over the other: the
// pointer frame and the context line change) and renders the frame; its baseline is
// BM_PointerFrame/full. The counters say what the last frame drew again.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "bench_shell_player.h"
#include "menu/game_menu.h"
#include "player/ui/context.h"
#include "player/ui/cursor.h"
#include "player/ui/inventory.h"
#include "player/ui/inventory_slot.h"

using namespace vintrel;

namespace {

const char* const kPictures[] = {"Cupido", "Hacha", "Jabon", "Pluma", "Rata", "Sacacorchos", "Tablas", "Vaso",
                                 "Vaso2", "Vaso3", "Zanahoria", "Llave", "TapaBarrica", "NotaDesahucio", "Ranita",
                                 "Cuchillo", "ColaPescado", "Escupidera", "Bocado", "Langosta"};
constexpr int kPictureCount = sizeof(kPictures) / sizeof(kPictures[0]);
constexpr int kHotSpots = 38;

// Hot spot n: its picture's top left corner.
int spotX(int n) { return 40 + (n % 10) * 120; }
int spotY(int n) { return 120 + (n / 10) * 110; }

std::string globalFile() {
  std::ostringstream o;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<global id=\"bench-pointer\" stageWidth=\"1280\" stageHeight=\"752\" langOptions=\"en\" "
       "coreLibs=\"lib/ObjetosEp1.alb,lib/corbisk.alb\">"
       "<config actor=\"Corbisk\" room=\"Puntero:centro\" language=\"en\" voices=\"0\"/>"
       "<verbDialect><en>#verb #noun</en></verbDialect><itemDialect><en>Use #item with #noun</en></itemDialect>"
       "<actors><actor id=\"Corbisk\" asset=\"lib/corbisk.alb:Corbisk\" inventory=\"inv\" response=\"main\">Corbisk</actor>"
       "</actors><items>";
  std::string contents;
  for (int i = 0; i < 8; ++i) {
    o << "<item id=\"obj" << i << "\" asset=\"lib/ObjetosEp1.alb:" << kPictures[i] << "\"><title><en>thing " << i
      << "</en></title></item>";
    contents += (i ? "," : "") + std::string("obj") + std::to_string(i);
  }
  o << "</items><inventories><inventory id=\"inv\" hoverStyle=\"glow\" hoverColor=\"0xFFFFFF\" items=\"" << contents
    << "\"/></inventories><responses><response id=\"main\"/></responses>"
       "<scripts><script id=\"_onStartUp\"><game actor=\"Corbisk\"/></script></scripts></global>\n";
  return o.str();
}

std::string roomFile() {
  std::ostringstream o;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<room coreLibs=\"lib/AltoTorre.alb\" sound1=\"_null\" sound2=\"_null\">"
       "<positions><position id=\"centro\" x=\"640\" y=\"600\" turn=\"5\"/></positions>"
       "<scripts><script id=\"_enter\"><curtain blackout=\"0\" seconds=\"0\"/></script></scripts><layers>"
       "<layer id=\"_bg\" type=\"background\" asset=\"lib/AltoTorre.alb:FondoAltoTorre\" depth=\"0\"><states>"
       "<state id=\"base\" hitW=\"1280\" hitH=\"752\"><title><en>the tower</en></title><actions/><items/><vars/></state>"
       "</states></layer>"
       "<layer id=\"_avatar\" type=\"avatar\" depth=\"1\"><states><state id=\"base\" x=\"640\" y=\"600\" mouse=\"0\">"
       "<title/><actions/><items/><vars/></state></states></layer>";
  for (int n = 0; n < kHotSpots; ++n) {
    o << "<layer id=\"cosa" << n << "\" type=\"puppet\" asset=\"lib/ObjetosEp1.alb:" << kPictures[n % kPictureCount]
      << "\" depth=\"" << n + 2 << "\"><states><state id=\"base\" x=\"" << spotX(n) << "\" y=\"" << spotY(n)
      << "\" frame=\"normal\" hitW=\"90\" hitH=\"90\" onclick=\"-1\"><title><en>thing " << n
      << "</en></title><actions>";
    for (int v = 0; v < 3; ++v)
      o << "<action id=\"act" << v << "\"><title><en>verb " << v << "</en></title><script><params walkTo=\"none\"/>"
        << "<cache field=\"Hecho\" value=\"" << n << "\"/></script></action>";
    o << "</actions><items/><vars/></state></states></layer>";
  }
  o << "</layers></room>\n";
  return o.str();
}

// The player on the pointer game with its room shown, the curtain lifted and the pointer over a
// hot spot; `error` says what did not come up.
struct PointerPlayer : benchfiles::ShellPlayer {
  PointerPlayer()
      : ShellPlayer({.xml = {{"global.xml", globalFile()},
                             {"Puntero.xml", roomFile()},
                             {"system.xml", "<system><invenMode>static</invenMode><actionMode>dynamic</actionMode></system>"}},
                     .bundled = {"lib/ui.alb", "lib/menu.alb", "lib/ObjetosEp1.alb", "lib/AltoTorre.alb", "lib/corbisk.alb"}}) {
    if (!error.empty()) return;
    if (auto* menu = registry->gameMenu()) menu->hide(false);
    // The curtain lifts and the pointer fades in.
    enterRoom("Puntero:centro", 60);
    // The pointer over a hot spot names it on the context line and takes the hover look.
    pointAt(1, 0);
    for (int i = 0; i < 60; ++i) runtime->step();
    auto* line = dynamic_cast<ui::Context*>(registry->context());
    auto* cursor = dynamic_cast<ui::Cursor*>(registry->cursor());
    if (error.empty() && (!line || !cursor || line->text() != "thing 1" || !cursor->hover()))
      error = "the hot spot does not answer the pointer";
    auto* inventory = dynamic_cast<ui::Inventory*>(registry->inventory());
    int filled = 0;
    if (inventory)
      for (const auto& slot : inventory->slots()) filled += slot->itemId().empty() ? 0 : 1;
    if (error.empty() && (!inventory || !inventory->active() || filled != 8))
      error = "the inventory is not open on 8 filled slots";
  }
  // What the last frame drew again.
  void count(benchmark::State& state) {
    state.counters["rects"] = renderer().stats().rects;
    state.counters["pixels"] = static_cast<double>(renderer().stats().pixels);
    state.counters["objects"] = renderer().stats().objects;
  }
  // Inside hot spot n, 5 pixels to the right on odd steps.
  void pointAt(int n, int step) { stage().pointerMove(spotX(n) + 30 + (step & 1) * 5, spotY(n) + 40); }
};

// The one player of these benchmarks with the pointer on hot spot 0 and the stage drawn, or null
// (the benchmark skipped) when it did not come up.
PointerPlayer* onFirstSpot(benchmark::State& state) {
  static PointerPlayer p;
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return nullptr;
  }
  p.pointAt(0, 0);
  p.renderer().render(p.stage());
  return &p;
}

void pointerFrame(benchmark::State& state, bool full) {
  PointerPlayer* p = onFirstSpot(state);
  if (!p) return;
  int step = 0;
  for (auto _ : state) {
    p->pointAt(0, ++step);
    if (full) p->renderer().invalidateAll();
    p->renderer().renderIfNeeded(p->stage());
  }
  p->count(state);
}

void hoverChange(benchmark::State& state) {
  PointerPlayer* p = onFirstSpot(state);
  if (!p) return;
  int step = 0;
  for (auto _ : state) {
    ++step;
    p->pointAt(step & 1, 0);
    p->renderer().renderIfNeeded(p->stage());
  }
  p->count(state);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BM_PointerFrame/move", [](benchmark::State& s) { pointerFrame(s, false); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_PointerFrame/full", [](benchmark::State& s) { pointerFrame(s, true); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_HoverChange", hoverChange)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
