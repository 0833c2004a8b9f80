// The menu kit: a drag move of the credits box, and filling a saved-games list.
//
// BM_ScrollTextDrag/bitmap moves the content of a ScrollText holding the bundled credits four
// times over by one pixel (the content's y, the viewport showing its bitmap copy) and renders the
// frame. BM_ScrollTextDrag/live makes the same move with a viewport that shows the same content
// live, and draws the text of the box's window again at every move, as a scroller without a
// copy of its content must (left to itself the renderer would blit the text field's own cached
// surface, which is such a copy again).
// BM_ListPopulate/5 empties a list, adds five English saved-game items and renders one frame;
// BM_ListTextBaseline/5 renders five rich-text fields of the same labels and size once.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "menu/format/menu_format.h"
#include "menu/ui/list.h"
#include "menu/ui/touch_scroller.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/text_field.h"
#include "platform/trace.h"

using namespace vintrel;

namespace {

std::string bundledCredits() {
  std::ifstream in(std::string(VINTREL_FIXTURES) + "/../../game/xml/system.xml");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string xml = ss.str();
  auto a = xml.find("<legal>"), b = xml.find("</legal>");
  menu::MenuFormat format;
  if (a != std::string::npos && b != std::string::npos) format.setLegalText(xml.substr(a, b + 8 - a));
  std::string once = format.legalText();
  return once + once + once + once;
}

struct Rig {
  platform::Runtime rt{[] {
    platform::RuntimeConfig c;
    c.headless = true;
    return c;
  }()};
  Rig() { rt.makeCurrent(); }
  platform::Stage& stage() { return rt.stage(); }
  platform::Renderer& renderer() { return rt.renderer(); }
};

// Moves the content up and down by a pixel in the middle of the text, rendering each move.
// With a text, its part inside the window is drawn again after every move.
void dragMoves(benchmark::State& state, Rig& rig, const std::shared_ptr<platform::Sprite>& content,
               menu::ScrollViewport& viewport, const platform::TextField* text = nullptr) {
  platform::BitmapData window(static_cast<int>(menu::ScrollText::WIDTH), static_cast<int>(menu::ScrollText::HEIGHT));
  double y = -300;
  content->setY(y);
  viewport.refresh();
  rig.renderer().render(rig.stage());
  int i = 0;
  for (auto _ : state) {
    content->setY(y + (++i & 1));
    viewport.refresh();
    if (text) {
      window.fill(0);
      platform::Renderer::drawObject(
          *text, window, platform::Matrix::translation(content->x() + text->x(), content->y() + text->y()));
    }
    rig.renderer().renderIfNeeded(rig.stage());
  }
  const auto& stats = rig.renderer().stats();
  state.counters["pixels"] = static_cast<double>(stats.pixels);
  state.counters["builds"] = stats.cacheBuilds;
  state.counters["height"] = content->height();
}

void BM_ScrollTextDrag_bitmap(benchmark::State& state) {
  Rig rig;
  auto box = std::make_shared<menu::ScrollText>();
  box->setPosition(490, 200);
  rig.stage().addChild(box);
  box->setText(bundledCredits());
  dragMoves(state, rig, box->content(), *box->viewport());
}

void BM_ScrollTextDrag_live(benchmark::State& state) {
  Rig rig;
  // The same box, with its content shown live through a second viewport.
  auto box = std::make_shared<menu::ScrollText>();
  box->setText(bundledCredits());
  auto holder = platform::Sprite::create();
  holder->setPosition(490, 200);
  rig.stage().addChild(holder);
  auto live = std::make_shared<menu::ScrollViewport>(box->content(), box->bounds(), false);
  holder->addChild(live);
  dragMoves(state, rig, box->content(), *live, box->field().get());
}

std::vector<std::string> savedLabels() {
  return {"Autoguardado<br>12/03/2024 - 10:00:00PM", "Barra de la posada<br>11/03/2024 - 09:12:40PM",
          "Cocina<br>10/03/2024 - 08:01:02AM", "Tienda de Lady Carmina<br>09/03/2024 - 07:30:00PM",
          "Cumbre<br>08/03/2024 - 06:45:10AM"};
}

void BM_ListPopulate(benchmark::State& state) {
  Rig rig;
  menu::MenuFormat format;
  auto list = std::make_shared<menu::List>(format.listStyle());
  list->setPosition(370, 170);
  list->setWidth(540);
  list->setHeight(380);
  rig.stage().addChild(list);
  auto labels = savedLabels();
  for (auto _ : state) {
    list->removeAll();
    for (int i = 0; i < state.range(0); ++i)
      list->addItem(menu::ListItem(labels[i % labels.size()], std::to_string(i), "", "en"));
    rig.renderer().renderIfNeeded(rig.stage());
  }
  state.counters["pixels"] = static_cast<double>(rig.renderer().stats().pixels);
  state.counters["objects"] = rig.renderer().stats().objects;
  state.counters["builds"] = rig.renderer().stats().cacheBuilds;
}

void BM_ListTextBaseline(benchmark::State& state) {
  Rig rig;
  menu::UIStyle style;
  auto labels = savedLabels();
  for (auto _ : state) {
    auto holder = platform::Sprite::create();
    holder->setPosition(370, 170);
    for (int i = 0; i < state.range(0); ++i) {
      auto field = platform::TextField::create();
      field->setDefaultTextFormat(style.cellTextFormat);
      field->setMultiline(true);
      field->setAutoSize(platform::TextFieldAutoSize::Left);
      field->setHtmlText(menu::ListItem::englishRoomNames(labels[i % labels.size()]));
      field->setPosition(6, 1 + 70 * i);
      holder->addChild(field);
    }
    rig.stage().addChild(holder);
    rig.renderer().renderIfNeeded(rig.stage());
    rig.stage().removeChild(holder.get());
  }
  state.counters["pixels"] = static_cast<double>(rig.renderer().stats().pixels);
  state.counters["objects"] = rig.renderer().stats().objects;
  state.counters["builds"] = rig.renderer().stats().cacheBuilds;
}

}  // namespace

BENCHMARK(BM_ScrollTextDrag_bitmap)->Name("BM_ScrollTextDrag/bitmap");
BENCHMARK(BM_ScrollTextDrag_live)->Name("BM_ScrollTextDrag/live");
BENCHMARK(BM_ListPopulate)->Arg(5);
BENCHMARK(BM_ListTextBaseline)->Arg(5);
