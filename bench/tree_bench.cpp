// The dialogue-tree menu's options and the debug console's frame.
//
// BM_TreePopulate/12: a tier of 12 topics (titles with a logic field) reset into the option list,
// its options handed to the dialogue-option strip, and one frame rendered.
// BM_TreeTextBaseline/12: 12 plain text fields of the same texts, font and width, stacked on a
// stage and rendered once.
// BM_ConsoleFrame/shown: one frame of a stage of 40 layers with the debug console shown and its
// meter on (the meter writes its frame time every frame), drawn as the renderer draws a frame:
// only what changed. BM_ConsoleFrame/full: the same frame with the whole stage drawn again.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/ui/touch_scroller.h"
#include "platform/display.h"
#include "platform/markup.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/text_field.h"
#include "platform/trace.h"
#include "player/model/dialogue_tree.h"
#include "player/ui/game_debugger.h"
#include "player/ui/tree_menu.h"

using namespace vintrel;

namespace {

constexpr int kScreenWidth = 1280;

struct Rig {
  platform::TraceCapture quiet{platform::TraceLevel::Error};
  platform::Runtime rt{[] {
    platform::RuntimeConfig c;
    c.headless = true;
    return c;
  }()};
  Rig() { rt.makeCurrent(); }
  platform::Stage& stage() { return rt.stage(); }
  platform::Renderer& renderer() { return rt.renderer(); }
};

std::string title(int i) { return "Pregunta n\u00famero %*{math:" + std::to_string(i) + "+1}*% sobre la torre"; }

std::shared_ptr<model::DialogueTree> tierOf(int topics) {
  std::string xml = "<tree id=\"charla\"><tier key=\"r\">";
  for (int i = 0; i < topics; ++i)
    xml += "<topic id=\"t" + std::to_string(i) + "\" key=\"" + std::to_string(i + 1) + "\"><title><es>" + title(i) +
           "</es><en>x</en></title><script/></topic>";
  xml += "</tier></tree>";
  auto tree = model::DialogueTree::create("charla", nullptr);
  tree->parse(platform::parseMarkupRoot(xml));
  return tree;
}

void BM_TreePopulate(benchmark::State& state) {
  Rig rig;
  const int n = static_cast<int>(state.range(0));
  auto tree = tierOf(n);
  auto topics = tree->getTier("r");
  auto list = std::make_shared<ui::TreeMenuList>(kScreenWidth);
  auto strip = std::make_shared<menu::ScrollMenuOptions>(0, 494, kScreenWidth, 258);
  rig.stage().addChild(strip);
  for (auto _ : state) {
    list->reset(topics);
    strip->setText(list->getOptionFields());
    rig.renderer().render(rig.stage());
  }
  state.counters["options"] = static_cast<double>(list->options().size());
}
BENCHMARK(BM_TreePopulate)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_TreeTextBaseline(benchmark::State& state) {
  Rig rig;
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i) texts.push_back("\u2022 Pregunta n\u00famero " + std::to_string(i + 1) + " sobre la torre");
  auto holder = platform::Sprite::create();
  holder->setY(494);
  rig.stage().addChild(holder);
  for (auto _ : state) {
    holder->removeChildren();
    double y = 0;
    for (const std::string& text : texts) {
      auto field = platform::TextField::create();
      platform::TextFormat format;
      format.font = "Verdana";
      format.size = kScreenWidth / 26.0;
      format.color = 0xFFFFFF;
      field->setDefaultTextFormat(format);
      field->setMultiline(true);
      field->setWordWrap(true);
      field->setAutoSize(platform::TextFieldAutoSize::Left);
      field->setHtmlText(text);
      field->setWidth(kScreenWidth);
      field->setY(y);
      y += field->height();
      holder->addChild(field);
    }
    rig.renderer().render(rig.stage());
  }
}
BENCHMARK(BM_TreeTextBaseline)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_ConsoleFrame(benchmark::State& state, bool full) {
  Rig rig;
  platform::Stage& stage = rig.stage();
  // 40 layers: a full-screen backdrop and 39 panels across it.
  for (int i = 0; i < 40; ++i) {
    auto layer = platform::Sprite::create();
    auto& g = layer->graphics();
    g.beginFill(0x203040 + static_cast<std::uint32_t>(i) * 0x030201);
    if (i == 0) g.drawRect(0, 0, 1280, 752);
    else g.drawRect(0, 0, 120, 200);
    g.endFill();
    if (i) layer->setPosition((i * 97) % 1160, (i * 53) % 552);
    stage.addChild(layer);
  }
  auto console = std::make_shared<ui::DebuggerConsole>();
  console->stats(true);
  console->echo("[CommandFactory] Error while trying to create command \"foo\"");
  stage.addChild(console);
  rig.renderer().render(stage);
  double t = 0;
  for (auto _ : state) {
    t += 25;
    console->meter()->update(t);
    if (full) rig.renderer().invalidateAll();
    benchmark::DoNotOptimize(rig.renderer().renderIfNeeded(stage));
  }
}
BENCHMARK_CAPTURE(BM_ConsoleFrame, shown, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConsoleFrame, full, true)->Unit(benchmark::kMicrosecond);

}  // namespace
