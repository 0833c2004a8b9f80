// Scene extras on a headless stage against the same drawing done straight with cairo and pixman.
//
// BM_FireFrame/LlamaAntorchasPasillo: one tick of a 1280x752 stage holding the three-fire host
// (its effects step and redraw their canvases) and the render of what changed.
// BM_FireBaseline/LlamaAntorchasPasillo: the same particles stepped and drawn with the same cairo
// calls straight into three 200x150 images, composited with pixman into a 1280x752 image at the
// host's three places.
// BM_CreditsFrame: one tick and render while the shipped credits rise (the field is laid out once
// a pass; each frame moves its canvas up two pixels).
// BM_CreditsBaseline: the same text rasterised once, then composited with pixman at its new place
// each iteration into a 1280x752 image, after clearing what the stage's renderer draws again: the
// text's old and new places.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "content/content_behaviours.h"
#include "content/credits.h"
#include "content/fire_hosts.h"
#include "platform/fire_effect.h"
#include "platform/frame_loop.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/text_field.h"
#include "platform/trace.h"

using namespace vintrel;

namespace {

constexpr int kW = 1280, kH = 752;

pixman_image_t* imageOf(platform::BitmapData& d) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, d.width(), d.height(), d.pixels(), d.stride());
}

void clearRect(pixman_image_t* dst, int x, int y, int w, int h) {
  pixman_color_t black{0, 0, 0, 0xFFFF};
  pixman_box32_t box{std::max(x, 0), std::max(y, 0), std::min(x + w, kW), std::min(y + h, kH)};
  if (box.x1 >= box.x2 || box.y1 >= box.y2) return;
  pixman_image_fill_boxes(PIXMAN_OP_SRC, dst, &black, 1, &box);
}

void BM_FireFrame(benchmark::State& state) {
  platform::TraceCapture quiet(platform::TraceLevel::Error);
  platform::RuntimeConfig config;
  platform::Runtime rt(config);
  auto host = std::make_shared<content::FireHost>(nullptr, *content::findFireHost("LlamaAntorchasPasillo"),
                                                  std::weak_ptr<const media::SymbolSpace>());
  rt.stage().addChild(host);
  for (int i = 0; i < 60; ++i) rt.step();  // the fires reach their full amounts
  for (auto _ : state) {
    rt.step();
    benchmark::DoNotOptimize(rt.renderer().frame().pixels()[0]);
  }
}
BENCHMARK(BM_FireFrame)->Name("BM_FireFrame/LlamaAntorchasPasillo")->Unit(benchmark::kMicrosecond);

void BM_FireBaseline(benchmark::State& state) {
  const auto& spec = *content::findFireHost("LlamaAntorchasPasillo");
  platform::RandomSource random(7);
  std::vector<platform::FireParticles> fires;
  std::vector<platform::BitmapData> canvases;
  for (const auto& f : spec.fires) {
    fires.emplace_back(f.width, f.height);
    fires.back().setEmitter(f.xFrom, f.xTo, f.baseY);
    fires.back().setParticles(f.flame, f.smoke);
    canvases.emplace_back(f.width, f.height, 0);
  }
  for (int i = 0; i < 60; ++i)
    for (auto& f : fires) f.step(random);
  platform::BitmapData frame(kW, kH, 0xFF000000);
  pixman_image_t* dst = imageOf(frame);
  std::vector<pixman_image_t*> srcs;
  for (auto& c : canvases) srcs.push_back(imageOf(c));
  for (auto _ : state) {
    for (std::size_t i = 0; i < fires.size(); ++i) {
      fires[i].step(random);
      fires[i].paint(canvases[i]);
      const auto& f = spec.fires[i];
      int x = static_cast<int>(f.x), y = static_cast<int>(f.y);
      clearRect(dst, x, y, f.width, f.height);
      pixman_image_composite32(PIXMAN_OP_OVER, srcs[i], nullptr, dst, 0, 0, 0, 0, x, y, f.width, f.height);
    }
    benchmark::DoNotOptimize(frame.pixels()[0]);
  }
  for (auto* s : srcs) pixman_image_unref(s);
  pixman_image_unref(dst);
}
BENCHMARK(BM_FireBaseline)->Name("BM_FireBaseline/LlamaAntorchasPasillo")->Unit(benchmark::kMicrosecond);

// A game folder holding the shipped credits file.
struct CreditsGame {
  std::filesystem::path dir;
  CreditsGame() {
    dir = std::filesystem::temp_directory_path() / ("vintrel-bench-credits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "xml");
    std::filesystem::copy_file(std::filesystem::path(VINTREL_FIXTURES) / "../../game/xml/credits.xml",
                               dir / "xml/credits.xml", std::filesystem::copy_options::overwrite_existing);
  }
  ~CreditsGame() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_CreditsFrame(benchmark::State& state) {
  platform::TraceCapture quiet(platform::TraceLevel::Error);
  CreditsGame game;
  platform::RuntimeConfig config;
  config.gameDir = game.dir;
  platform::Runtime rt(config);
  auto credits = std::make_shared<content::Credits>();
  rt.stage().addChild(credits);
  rt.step();
  for (auto _ : state) {
    rt.step();
    if (credits->canvas() && credits->canvas()->y() < -2000) credits->canvas()->setY(kH);  // keep it rising on screen
    benchmark::DoNotOptimize(rt.renderer().frame().pixels()[0]);
  }
}
BENCHMARK(BM_CreditsFrame)->Unit(benchmark::kMicrosecond);

void BM_CreditsBaseline(benchmark::State& state) {
  platform::TraceCapture quiet(platform::TraceLevel::Error);
  CreditsGame game;
  platform::RuntimeConfig config;
  config.gameDir = game.dir;
  platform::Runtime rt(config);
  content::Credits credits;  // reads the file; its field is built on the stage only
  auto field = platform::TextField::create();
  platform::TextFormat format;
  format.font = "Arial";
  format.color = 0xFFFFFF;
  format.bold = true;
  format.align = platform::TextAlign::Center;
  field->setDefaultTextFormat(format);
  field->setMultiline(true);
  field->setWordWrap(true);
  field->setWidth(credits.values().textFldWidth);
  field->setAutoSize(platform::TextFieldAutoSize::Center);
  field->setHtmlText(credits.values().texttoscroll);
  platform::BitmapData text(static_cast<int>(field->width()) + 4, static_cast<int>(field->height()) + 4, 0);
  platform::Renderer::drawObject(*field, text, platform::Matrix::translation(2, 2));
  pixman_image_t* src = imageOf(text);
  platform::BitmapData frame(kW, kH, 0xFF000000);
  pixman_image_t* dst = imageOf(frame);
  int x = 640 - text.width() / 2, y = kH;
  for (auto _ : state) {
    y -= 2;
    if (y < -2000) y = kH;
    clearRect(dst, x, y, text.width(), text.height() + 2);  // the old place and the new one
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, x, y, text.width(), text.height());
    benchmark::DoNotOptimize(frame.pixels()[0]);
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
BENCHMARK(BM_CreditsBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
