// A walking frame: one puppet crossing a room of the bundled game's size, drawn where it changed
// against the same frame drawn whole.
//
// The room: a 1280 by 752 background picture, 7 full-screen plane layers with transparent areas,
// each at its own alpha, and one puppet (a smoothed 120 by 240 figure) with a depth filter for
// its scale, walking rate and colour. Its walker takes it along the room's grid, back and forth,
// 7 pixels a frame times the rate filter's value where it stands, the filters applied at every
// step; each frame is a tick of the player's frame loop.
//
// BM_WalkFrame/one renders each frame with renderIfNeeded: only the puppet's old and new places.
// BM_WalkFrame/full makes the same walk with the whole stage invalidated before each render.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench_game_files.h"
#include "platform/movie_clip.h"
#include "platform/render.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/geom/puppet_tween.h"
#include "player/model/room.h"
#include "player/room/puppet_layer.h"
#include "player/room/puppet_walker.h"
#include "player/room/room_display.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {
using namespace vintrel::benchfiles;

constexpr int kW = 1280, kH = 752, kPlanes = 7;

std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  return x ^ (x >> 16);
}

// The pictures, made once: an opaque background, planes of opaque, half-transparent and empty
// bands, and the figure (an opaque ellipse with a soft rim).
std::shared_ptr<platform::BitmapData> picture(const std::string& symbol) {
  static std::map<std::string, std::shared_ptr<platform::BitmapData>> made;
  auto& d = made[symbol];
  if (d) return d;
  if (symbol == "Fondo") {
    d = std::make_shared<platform::BitmapData>(kW, kH, 0xFF000000);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        d->pixels()[y * kW + x] = 0xFF000000 | ((x * 255 / kW) << 16) | ((y * 255 / kH) << 8) | (mix(x + y * kW) & 0x3F);
  } else if (symbol == "Figura") {
    const int w = 120, h = 240;
    d = std::make_shared<platform::BitmapData>(w, h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0), r = std::sqrt(dx * dx + dy * dy);
        if (r >= 1) continue;
        std::uint32_t a = r > 0.9 ? static_cast<std::uint32_t>((1 - r) * 10 * 255) : 255;
        d->setPixel32(x, y, (a << 24) | ((0x805030 + (mix(x * 17 + y * 3) & 0x0F0F0F)) & 0xFFFFFF));
      }
  } else {
    const int index = symbol.back() - '0';
    d = std::make_shared<platform::BitmapData>(kW, kH, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        int band = (x / 37 + y / 23 + index * 3) % 5;
        std::uint32_t a = band == 0 || band == 2 ? 0 : band == 1 ? 0x80 : 0xFF;
        d->setPixel32(x, y, (a << 24) | (mix(index * 7919 + (x / 8) * 131 + y / 8) & 0xFFFFFF));
      }
  }
  d->touch();
  return d;
}

// The art, by symbol name: a clip of one frame holding the picture (the figure smoothed, drawn
// with its feet at the origin).
platform::DisplayObjectPtr makeClip(const std::string& symbol) {
  auto timeline = std::make_shared<platform::Timeline>(1);
  platform::FramePlacement p;
  p.factory = [symbol]() -> platform::DisplayObjectPtr {
    auto bmp = platform::Bitmap::create(picture(symbol), symbol == "Figura");
    if (symbol == "Figura") bmp->setPosition(-60, -240);
    return bmp;
  };
  timeline->addPlacement(1, p);
  return platform::MovieClip::create(timeline);
}

// A floor of three boxes, one node in each, the path bending from the front left to the back
// right and down again.
std::string roomXml() {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><room grid=\"main\"><grids><grid id=\"main\"><boxes>"
      "<box x=\"0\" y=\"420\" w=\"430\" h=\"332\" nodes=\"a\"/>"
      "<box x=\"430\" y=\"420\" w=\"420\" h=\"332\" nodes=\"b\"/>"
      "<box x=\"850\" y=\"420\" w=\"430\" h=\"332\" nodes=\"c\"/></boxes><nodes>"
      "<node id=\"a\" x=\"380\" y=\"700\" join=\"b\"/><node id=\"b\" x=\"640\" y=\"460\" join=\"a,c\"/>"
      "<node id=\"c\" x=\"900\" y=\"690\" join=\"b\"/></nodes></grid></grids>"
      "<filters><filter id=\"fondo\" axis=\"y\"><pole x=\"0\" y=\"420\" scale=\"0.6\" rate=\"0.6\" color=\"0x607090\" "
      "tint=\"0.4\"/><pole x=\"0\" y=\"752\" scale=\"1\" rate=\"1\" color=\"0xFFE0C0\" tint=\"0.1\"/></filter></filters>"
      "<layers>";
  s += benchLayer("_bg", "background", "Fondo", 0, "hitW=\"1280\" hitH=\"752\"");
  for (int i = 0; i < kPlanes; ++i)
    s += benchLayer("plano" + std::to_string(i), "plane", "Plano" + std::to_string(i), 1 + i,
                    "alpha=\"" + std::to_string(0.55 + 0.06 * i) + "\" hitW=\"1280\" hitH=\"752\" mouse=\"0\"");
  s += benchLayer("figura", "puppet", "Figura", 1 + kPlanes,
                  "x=\"100\" y=\"720\" turn=\"3\" scale=\"fondo\" rate=\"fondo\" color=\"fondo\" tween=\"7\" hit=\"0\"");
  return s + "</layers></room>";
}

const fs::path& gameDir() {
  static TempGameFolder game("walk", {{"global.xml", globalFile("bench-walk", "Paseo")}, {"Paseo.xml", roomXml()}});
  return game.dir();
}

void BM_WalkFrame(benchmark::State& state, bool whole) {
  platform::TraceLevel level = platform::Trace::level();
  platform::Trace::setLevel(platform::TraceLevel::Error);
  {
    BenchPlayer player(gameDir(), kW, kH, [] { return std::make_shared<BenchArtLibrary>(makeClip); });
    player.enter("Paseo");
    room::RoomDisplay* room = player.room();
    auto* puppet = room ? dynamic_cast<room::PuppetLayer*>(room->layerDisplay("figura")) : nullptr;
    if (!puppet || !room->model() || !room->model()->getGrid("main")) {
      state.SkipWithError("the room was not built");
    } else {
      // The room alone on a stage; the player's frame loop still drives the walker.
      std::shared_ptr<platform::DisplayObject> keep = room->shared();
      auto stage = std::make_shared<platform::Stage>(kW, kH);
      stage->addChild(keep);
      platform::Renderer renderer;
      renderer.render(*stage);
      room::PuppetWalker& walker = puppet->walker();
      bool far = false;
      long pixels = 0;
      for (auto _ : state) {
        if (!walker.busy()) {
          far = !far;
          walker.queue(geom::PuppetTween(geom::PuppetTween::MOVE, far ? geom::Point{1180, 720} : geom::Point{100, 720}));
        }
        player.clock.advance(player.loop->frameIntervalMs());
        player.loop->tick();
        if (whole) renderer.invalidateAll();
        renderer.renderIfNeeded(*stage);
        pixels += renderer.stats().pixels;
        benchmark::DoNotOptimize(renderer.getPixel32(0, 0));
      }
      state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
    }
  }
  platform::Trace::setLevel(level);
}
BENCHMARK_CAPTURE(BM_WalkFrame, one, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WalkFrame, full, true)->Unit(benchmark::kMicrosecond);

}  // namespace
