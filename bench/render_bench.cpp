// Rendering a room: the stage renderer against the same composition done with raw pixman calls.
//
// The room: a 1280x752 stage with one full-screen opaque background bitmap, 7 full-screen
// parallax layers (bitmaps with transparent areas, each at its own alpha), 5 depth-scaled actors
// (a sprite holding a smoothed bitmap, tinted by a colour transform on the sprite) and one
// subtitle text field. Every frame, every layer and actor moves and the subtitle shifts by a pixel.
//
// BM_StageRender/room moves everything and renders the stage (renderIfNeeded).
// BM_PixmanBaseline/room composites the same surfaces with the same transforms and filters into
// a 1280x752 ARGB32 image with pixman: the background copied, the layers over with a solid alpha
// mask, the actors (tinted once outside the timed loop, as the renderer caches them) scaled with
// bilinear filtering, the subtitle (rasterised once outside the loop) blitted.
// BM_StageRender/idle renders the same stage with nothing changed.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/render.h"
#include "platform/stage.h"
#include "platform/text_field.h"

using namespace vintrel::platform;

namespace {

constexpr int kW = 1280, kH = 752, kLayers = 7, kActors = 5;

std::uint32_t hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  x ^= x >> 16;
  return x;
}

std::shared_ptr<BitmapData> backgroundArt() {
  auto d = std::make_shared<BitmapData>(kW, kH, 0xFF000000);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      d->pixels()[y * kW + x] = 0xFF000000 | ((x * 255 / kW) << 16) | ((y * 255 / kH) << 8) | (hash(x + y * kW) & 0x3F);
  d->touch();
  return d;
}

// A parallax layer: bands of opaque, half-transparent and empty pixels.
std::shared_ptr<BitmapData> layerArt(int index) {
  auto d = std::make_shared<BitmapData>(kW, kH, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      int band = ((x / 37 + y / 23 + index * 3) % 5);
      std::uint32_t a = band == 0 ? 0 : band == 1 ? 0x80 : band == 2 ? 0 : 0xFF;
      std::uint32_t c = hash(index * 7919 + (x / 8) * 131 + (y / 8)) & 0xFFFFFF;
      std::uint32_t argb = (a << 24) | c;
      d->setPixel32(x, y, argb);
    }
  }
  return d;
}

// An actor: an opaque ellipse with a soft rim on a transparent ground.
std::shared_ptr<BitmapData> actorArt(int index) {
  const int w = 220, h = 440;
  auto d = std::make_shared<BitmapData>(w, h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      double r = std::sqrt(dx * dx + dy * dy);
      if (r >= 1) continue;
      std::uint32_t a = r > 0.9 ? static_cast<std::uint32_t>((1 - r) * 10 * 255) : 255;
      std::uint32_t c = 0x604030 + static_cast<std::uint32_t>(index * 0x101010) + (hash(x * 17 + y * 3) & 0x0F0F0F);
      d->setPixel32(x, y, (a << 24) | (c & 0xFFFFFF));
    }
  }
  return d;
}

ColorTransform actorTint(int i) {
  ColorTransform ct;
  ct.redMultiplier = 0.9 - 0.05 * i;
  ct.greenMultiplier = 0.8 - 0.04 * i;
  ct.blueMultiplier = 0.7 + 0.03 * i;
  ct.redOffset = 10;
  ct.blueOffset = 20;
  return ct;
}

// Where things are on frame f (shared by the stage and the pixman baseline).
int layerX(int i, long f) { return -static_cast<int>((f * (i + 1)) % 97); }
double layerAlpha(int i) { return 0.55 + 0.06 * i; }
double actorScale(int i) { return 0.5 + 0.1 * i; }
double actorX(int i, long f) { return 80 + 230 * i + 20 * std::sin(f * 0.05 + i); }
double actorY(int i) { return 240 + 50 * i; }
int subtitleX(long f) { return 200 + static_cast<int>(f & 1); }
constexpr int kSubtitleY = 660;

struct Room {
  Stage stage{kW, kH};
  std::shared_ptr<BitmapData> background = backgroundArt();
  std::vector<std::shared_ptr<BitmapData>> layerData, actorData;
  std::vector<std::shared_ptr<Bitmap>> layers;
  std::vector<std::shared_ptr<Sprite>> actors;
  std::shared_ptr<TextField> subtitle;
  long frame = 0;

  Room() {
    stage.addChild(Bitmap::create(background));
    for (int i = 0; i < kLayers; ++i) {
      layerData.push_back(layerArt(i));
      auto b = Bitmap::create(layerData.back());
      b->setAlpha(layerAlpha(i));
      stage.addChild(b);
      layers.push_back(b);
    }
    for (int i = 0; i < kActors; ++i) {
      actorData.push_back(actorArt(i));
      auto s = Sprite::create();
      s->addChild(Bitmap::create(actorData.back(), true));
      s->setScale(actorScale(i));
      s->setColorTransform(actorTint(i));
      stage.addChild(s);
      actors.push_back(s);
    }
    subtitle = TextField::create();
    TextFormat fmt;
    fmt.font = "Verdana";
    fmt.size = 24;
    fmt.color = 0xFFFFFF;
    fmt.bold = true;
    subtitle->setDefaultTextFormat(fmt);
    subtitle->setAutoSize(TextFieldAutoSize::Left);
    subtitle->setText("You will not leave this chapel until the bell rings twice.");
    subtitle->setY(kSubtitleY);
    stage.addChild(subtitle);
    place();
  }

  void place() {
    for (int i = 0; i < kLayers; ++i) layers[i]->setX(layerX(i, frame));
    for (int i = 0; i < kActors; ++i) actors[i]->setPosition(actorX(i, frame), actorY(i));
    subtitle->setX(subtitleX(frame));
  }
};

void BM_StageRender(benchmark::State& state, bool idle) {
  Room room;
  Renderer renderer;
  renderer.render(room.stage);
  for (auto _ : state) {
    if (!idle) {
      ++room.frame;
      room.place();
    }
    benchmark::DoNotOptimize(renderer.renderIfNeeded(room.stage));
  }
  state.counters["layers"] = renderer.stats().layers;
}
BENCHMARK_CAPTURE(BM_StageRender, room, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StageRender, idle, true)->Unit(benchmark::kMicrosecond);

pixman_image_t* imageOf(BitmapData& d) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, d.width(), d.height(), d.pixels(), d.stride());
}

void BM_PixmanBaseline(benchmark::State& state) {
  Room room;  // the same art
  BitmapData frame(kW, kH, 0);
  pixman_image_t* dst = imageOf(frame);
  pixman_image_t* bg = imageOf(*room.background);
  std::vector<pixman_image_t*> layers, masks, actors;
  for (int i = 0; i < kLayers; ++i) {
    layers.push_back(imageOf(*room.layerData[i]));
    pixman_color_t c{0, 0, 0, static_cast<std::uint16_t>(std::lround(layerAlpha(i) * 0xFFFF))};
    masks.push_back(pixman_image_create_solid_fill(&c));
  }
  // Tints and text rasterised once, as the renderer keeps them.
  std::vector<BitmapData> tinted;
  for (int i = 0; i < kActors; ++i) {
    tinted.push_back(*room.actorData[i]);
    BitmapData& t = tinted.back();
    applyColorTransform(t.pixels(), t.width(), t.height(), t.stride(), actorTint(i));
  }
  for (auto& t : tinted) {
    pixman_image_t* img = imageOf(t);
    pixman_image_set_filter(img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    actors.push_back(img);
  }
  Rect tb = room.subtitle->contentBounds();
  BitmapData text(static_cast<int>(std::ceil(tb.width)) + 4, static_cast<int>(std::ceil(tb.height)) + 4, 0);
  Renderer::drawObject(*room.subtitle, text, Matrix::translation(2, 2), room.stage.quality());
  pixman_image_t* textImg = imageOf(text);

  long f = 0;
  for (auto _ : state) {
    ++f;
    pixman_image_composite32(PIXMAN_OP_SRC, bg, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    for (int i = 0; i < kLayers; ++i) {
      int x = layerX(i, f);
      pixman_image_composite32(PIXMAN_OP_OVER, layers[i], masks[i], dst, 0, 0, 0, 0, x, 0, kW, kH);
    }
    for (int i = 0; i < kActors; ++i) {
      double s = actorScale(i), x = actorX(i, f), y = actorY(i);
      // Destination pixels map back into the actor's pixels.
      pixman_transform_t t;
      pixman_transform_init_identity(&t);
      pixman_transform_init_scale(&t, pixman_double_to_fixed(1 / s), pixman_double_to_fixed(1 / s));
      pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-x / s), pixman_double_to_fixed(-y / s));
      pixman_image_set_transform(actors[i], &t);
      int w = tinted[i].width(), h = tinted[i].height();
      int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
      int x1 = static_cast<int>(std::ceil(x + w * s)), y1 = static_cast<int>(std::ceil(y + h * s));
      pixman_image_composite32(PIXMAN_OP_OVER, actors[i], nullptr, dst, x0, y0, 0, 0, x0, y0, x1 - x0, y1 - y0);
    }
    pixman_image_composite32(PIXMAN_OP_OVER, textImg, nullptr, dst, 0, 0, 0, 0, subtitleX(f) - 2, kSubtitleY - 2,
                             text.width(), text.height());
    benchmark::DoNotOptimize(frame.pixels()[f % (kW * kH)]);
  }
  for (auto* i : layers) pixman_image_unref(i);
  for (auto* i : masks) pixman_image_unref(i);
  for (auto* i : actors) pixman_image_unref(i);
  pixman_image_unref(textImg);
  pixman_image_unref(bg);
  pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanBaseline)->Name("BM_PixmanBaseline/room")->Unit(benchmark::kMillisecond);

}  // namespace
