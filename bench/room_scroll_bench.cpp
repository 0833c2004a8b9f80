// Scrolling a wide room: the real room display against the same art placed by hand.
//
// The room is 1700 by 752 on a 1280 by 752 stage: a background (a picture of wall, floor and
// uprights, open above), two backdrop planes with parallax "x" (1500 and 1600 wide), a foreground plane
// 2000 wide with parallax "x", and 10 layers of 80 by 160 (2 of them floating).
//
// BM_RoomScrollFrame: a RoomDisplay of that room (built by the player's display root from a room
// file, its clips from a library service that makes them, then put on a stage of its own) is
// scrolled one pixel per frame by scrollAt, back and forth over its range, and the stage is
// rendered.
// BM_RoomScrollFrameBaseline: the same clips as plain sprites on a stage of their own, each put
// where the scroll formulas place it at that offset (the windows of the backdrops as crop
// rectangles), and the stage rendered.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_game_files.h"
#include "platform/movie_clip.h"
#include "platform/render.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/room/background_layer.h"
#include "player/room/room_display.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {
using namespace vintrel::benchfiles;

constexpr int kRoomW = 1700, kViewW = 1280, kH = 752, kLayers = 10;

// The background's picture, made once: wall, floor and uprights, open above y 300.
std::shared_ptr<platform::BitmapData> backgroundPicture() {
  static std::shared_ptr<platform::BitmapData> picture = [] {
    auto d = std::make_shared<platform::BitmapData>(kRoomW, kH, 0);
    for (int y = 300; y < kH; ++y)
      for (int x = 0; x < kRoomW; ++x) {
        std::uint32_t c = y < 540 ? 0xFF7C8594 : 0xFF4E5563;
        if (y < 540 && x % 160 < 20) c = 0xFF5A6170;
        d->setPixel32(x, y, c ^ static_cast<std::uint32_t>((x * 7 + y * 13) & 0x0F));
      }
    d->touch();
    return d;
  }();
  return picture;
}

// The art, by symbol name: a clip of one frame holding the picture or one vector shape.
platform::DisplayObjectPtr makeShape(const std::string& symbol) {
  if (symbol == "Fondo") return platform::Bitmap::create(backgroundPicture());
  auto shape = platform::Shape::create();
  platform::Graphics& g = shape->graphics();
  if (symbol == "CieloA" || symbol == "CieloB") {
    const int w = symbol == "CieloA" ? 1500 : 1600;
    g.beginFill(symbol == "CieloA" ? 0x1F4E8C : 0x9CC4E8);
    g.drawRect(0, 0, w, 320);
    g.beginFill(0x3D6B5A);
    for (int x = 0; x < w; x += 300) g.drawEllipse(x, 200, 280, 200);
  } else if (symbol == "Frente") {
    g.beginFill(0x2A2016);
    g.drawRect(0, 0, 2000, 60);
  } else {
    g.beginFill(0xA03C5A);
    g.drawRect(-40, -160, 80, 160);
  }
  g.endFill();
  return shape;
}

platform::DisplayObjectPtr makeClip(const std::string& symbol) {
  auto timeline = std::make_shared<platform::Timeline>(1);
  platform::FramePlacement p;
  p.factory = [symbol] { return makeShape(symbol); };
  timeline->addPlacement(1, p);
  return platform::MovieClip::create(timeline);
}

// Where layer i of the ten stands in the room.
platform::Point layerPoint(int i) { return {120.0 + i * 150, 560.0 + (i % 3) * 50}; }

std::string roomXml() {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><room><layers>";
  s += benchLayer("cieloA", "plane", "CieloA", 0, "parallax=\"x\" hitW=\"1500\" hitH=\"752\" mouse=\"0\"");
  s += benchLayer("cieloB", "plane", "CieloB", 1, "parallax=\"x\" hitW=\"1600\" hitH=\"752\" mouse=\"0\"");
  s += benchLayer("_bg", "background", "Fondo", 2, "hitW=\"1700\" hitH=\"752\"");
  for (int i = 0; i < kLayers; ++i) {
    platform::Point p = layerPoint(i);
    s += benchLayer("capa" + std::to_string(i), "prop", "Capa", 3 + i,
                    "x=\"" + std::to_string(static_cast<int>(p.x)) + "\" y=\"" + std::to_string(static_cast<int>(p.y)) +
                        "\" hit=\"0\"" + (i < 2 ? " float=\"1\"" : ""));
  }
  s += benchLayer("frente", "plane", "Frente", 3 + kLayers, "y=\"692\" parallax=\"x\" hitW=\"2000\" hitH=\"60\" mouse=\"0\"");
  return s + "</layers></room>";
}

const fs::path& gameDir() {
  static TempGameFolder game("scroll", {{"global.xml", globalFile("bench-scroll", "Ancha")}, {"Ancha.xml", roomXml()}});
  return game.dir();
}

// One pixel a frame, back and forth over 0..420.
int nextOffset(int& offset, int& step) {
  if (offset + step < 0 || offset + step > kRoomW - kViewW) step = -step;
  offset += step;
  return offset;
}

void BM_RoomScrollFrame(benchmark::State& state) {
  platform::TraceLevel level = platform::Trace::level();
  platform::Trace::setLevel(platform::TraceLevel::Error);
  {
    BenchPlayer player(gameDir(), kViewW, kH, [] { return std::make_shared<BenchArtLibrary>(makeClip); });
    player.enter("Ancha");
    room::RoomDisplay* room = player.room();
    if (!room || !room->loaded() || room->background()->roomWidth() != kRoomW) {
      state.SkipWithError("the room was not built");
    } else {
      // The room alone on a stage, as the baseline's art is.
      std::shared_ptr<platform::DisplayObject> keep = room->shared();
      auto stage = std::make_shared<platform::Stage>(kViewW, kH);
      stage->addChild(keep);
      platform::Renderer renderer;
      renderer.render(*stage);
      int offset = 0, step = 1;
      for (auto _ : state) {
        room->background()->scrollAt({static_cast<double>(nextOffset(offset, step)), 0});
        renderer.render(*stage);
        benchmark::DoNotOptimize(renderer.getPixel32(0, 0));
      }
    }
  }
  platform::Trace::setLevel(level);
}
BENCHMARK(BM_RoomScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_RoomScrollFrameBaseline(benchmark::State& state) {
  auto stage = std::make_shared<platform::Stage>(kViewW, kH);
  auto skyA = makeClip("CieloA"), skyB = makeClip("CieloB"), ground = makeClip("Fondo"), front = makeClip("Frente");
  auto floats = platform::Sprite::create();
  std::vector<platform::DisplayObjectPtr> layers;
  for (int i = 0; i < kLayers; ++i) {
    auto clip = makeClip("Capa");
    clip->setPosition(layerPoint(i).x, layerPoint(i).y);
    floats->addChild(clip);
  }
  floats->addChild(front);
  front->setY(692);
  for (auto& o : {skyA, skyB, ground}) stage->addChild(o);
  stage->addChild(floats);
  platform::Renderer renderer;
  renderer.render(*stage);
  int offset = 0, step = 1;
  const double range = kRoomW - kViewW;
  for (auto _ : state) {
    const double s = nextOffset(offset, step), p = s / range;
    skyA->setScrollRect(platform::Rect{std::floor((1500 - kViewW) * p), 0, double(kViewW), double(kH)});
    skyB->setScrollRect(platform::Rect{std::floor((1600 - kViewW) * p), 0, double(kViewW), double(kH)});
    ground->setX(-s);
    floats->setX(-s);
    front->setX(std::floor((kRoomW - 2000) * p));
    renderer.render(*stage);
    benchmark::DoNotOptimize(renderer.getPixel32(0, 0));
  }
}
BENCHMARK(BM_RoomScrollFrameBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
