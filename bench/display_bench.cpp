// One frame of the game screen: the real display root with every interface layer built against
// the same room display and subtitle alone on the stage.
//
// The room: a 2560x752 backdrop bitmap scrolled by a pixel every frame under a half-transparent
// 1280x752 plane that moves at half the speed, as a room wider than the screen scrolls. The
// subtitle: one two-line line of the interface's subtitle field (800 pixels wide, 24 pixels),
// shown.
//
// BM_DisplayRootFrame/room: the registry's display root loaded (curtain, verb selector, subtitle,
// skip button, tree menu, context line, inventory, layouts, menu host and pointer built, the
// curtain lifted), the room at its bottom, the line on the subtitle; the room scrolls and the
// stage renders (renderIfNeeded).
// BM_DisplayRootFrameBaseline/room: the same room and a text field with the same line alone on a
// stage; the room scrolls and the stage renders.
// BM_DisplayRootFrame/idle: the display root with nothing changing.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/render.h"
#include "platform/stage.h"
#include "platform/text_field.h"
#include "platform/trace.h"
#include "player/core/least/least_services.h"
#include "player/display/game_display.h"
#include "player/model/dialogue.h"
#include "player/registry.h"
#include "player/ui/curtain.h"
#include "player/ui/subtitle.h"

using namespace vintrel;
using namespace vintrel::platform;

namespace {

constexpr int kW = 1280, kH = 752;
constexpr const char* kLine = "La torre cruje con el viento, y desde aqui arriba se ve todo el valle hasta el mar.";

std::shared_ptr<BitmapData> art(int w, int h, bool opaque, std::uint32_t seed) {
  auto d = std::make_shared<BitmapData>(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t a = opaque ? 0xFF : (((x / 40 + y / 30) % 3) == 0 ? 0x90 : 0);
      d->setPixel32(x, y, (a << 24) | ((x * 255 / w) << 16) | ((y * 255 / h) << 8) | ((seed * 37 + x / 16) & 0xFF));
    }
  return d;
}

// The scrolling room.
struct Room {
  std::shared_ptr<Sprite> root = Sprite::create();
  std::shared_ptr<Bitmap> backdrop = Bitmap::create(art(2 * kW, kH, true, 1));
  std::shared_ptr<Bitmap> plane = Bitmap::create(art(kW, kH, false, 2));
  int step = 0;
  Room() {
    root->addChild(backdrop);
    root->addChild(plane);
  }
  void scroll() {
    step = (step + 1) % kW;
    backdrop->setX(-step);
    plane->setX(-(step / 2));
  }
};

std::shared_ptr<TextField> subtitleField() {
  auto field = TextField::create();
  TextFormat format;
  format.font = "Verdana";
  format.size = 24;
  format.color = 0xFFFFFF;
  field->setDefaultTextFormat(format);
  field->setMultiline(true);
  field->setWordWrap(true);
  field->setSize(800, 140);
  return field;
}

// The registry with the least services and the real display root on a stage.
struct Screen {
  TraceCapture quiet{TraceLevel::Error};
  Stage stage{kW, kH};
  std::unique_ptr<Registry> registry;
  std::shared_ptr<display::GameDisplay> root;
  Room room;
  Screen() {
    ServiceFactories f = ServiceFactories::defaults();
    f.cache = nullptr;
    f.model = [] { return std::make_shared<core::LeastGameModel>(); };
    f.library = [] { return std::make_shared<core::LeastGameLibrary>(); };
    f.controller = [] { return std::make_shared<core::LeastGameController>(); };
    f.sound = [] { return std::make_shared<core::LeastGameSound>(); };
    registry = std::make_unique<Registry>(f);
    registry->setStage(&stage);
    root = std::static_pointer_cast<display::GameDisplay>(registry->displayPtr());
    root->load();
    stage.addChild(root);
    // The interface's subtitle field in place of the empty one the missing interface file gave.
    auto subtitle = std::make_shared<ui::Subtitle>(subtitleField(), nullptr);
    auto* old = dynamic_cast<DisplayObject*>(registry->subtitle());
    root->addChildAt(subtitle, root->getChildIndex(old));
    root->removeChild(old);
    registry->setSubtitle(subtitle);
    registry->curtain()->hide(false);
    root->addChildAt(room.root, 0);
    auto line = model::Dialogue::make("", "", "", {}, 0xFFFF00);
    line->parseSubtitle(kLine);
    subtitle->setDisplay(*line);
  }
  ~Screen() { stage.removeChildren(); }
};

void BM_DisplayRootFrame(benchmark::State& state, bool idle) {
  Screen screen;
  Renderer renderer;
  renderer.render(screen.stage);
  for (auto _ : state) {
    if (!idle) screen.room.scroll();
    benchmark::DoNotOptimize(renderer.renderIfNeeded(screen.stage));
  }
}
BENCHMARK_CAPTURE(BM_DisplayRootFrame, room, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DisplayRootFrame, idle, true)->Unit(benchmark::kMicrosecond);

void BM_DisplayRootFrameBaseline(benchmark::State& state) {
  Stage stage{kW, kH};
  Room room;
  stage.addChild(room.root);
  auto field = subtitleField();
  field->setHtmlText(kLine);
  field->setTextColor(0xFFFF00);
  field->setPosition(240, 300);
  stage.addChild(field);
  Renderer renderer;
  renderer.render(stage);
  for (auto _ : state) {
    room.scroll();
    benchmark::DoNotOptimize(renderer.renderIfNeeded(stage));
  }
  stage.removeChildren();
}
BENCHMARK(BM_DisplayRootFrameBaseline)->Name("BM_DisplayRootFrameBaseline/room")->Unit(benchmark::kMillisecond);

}  // namespace
