// Partial redraw: a frame drawn only where things changed equals the frame drawn whole.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/render.h"
#include "platform/stage.h"
#include "platform/text_field.h"

using namespace vintrel::platform;

namespace {

constexpr int kW = 320, kH = 200;

std::shared_ptr<BitmapData> pattern(int w, int h, std::uint32_t seed, bool holes) {
  auto d = std::make_shared<BitmapData>(w, h, 0);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t a = holes && ((x / 7 + y / 5) % 3 == 0) ? 0x60 : 0xFF;
      if (holes && (x / 11 + y / 13) % 4 == 0) a = 0;
      d->setPixel32(x, y, (a << 24) | (rng() & 0xFFFFFF));
    }
  return d;
}

std::shared_ptr<Shape> box(double w, double h, std::uint32_t rgb, double alpha = 1) {
  auto s = Shape::create();
  s->graphics().beginFill(rgb, alpha);
  s->graphics().drawRoundRect(0, 0, w, h, 6, 6);
  s->graphics().endFill();
  s->graphics().lineStyle(2, 0xFFFFFF);
  s->graphics().drawCircle(w / 2, h / 2, std::min(w, h) / 3);
  return s;
}

ColorTransform tint(double r, double g, double b, double off = 0) {
  ColorTransform c;
  c.redMultiplier = r;
  c.greenMultiplier = g;
  c.blueMultiplier = b;
  c.redOffset = off;
  return c;
}

// A small room: a background, two layers with alpha, a tinted actor holding a smoothed bitmap, a
// blurred sprite, a cached group, a clipped strip, a masked picture, a subtitle.
struct Scene {
  Stage stage{kW, kH};
  std::shared_ptr<Bitmap> background, layerA, layerB, actorArt, maskedPic;
  std::shared_ptr<Sprite> actor, blurred, cached, strip, world;
  std::shared_ptr<Shape> blurredBox, cachedBox, stripBox, mask, loose;
  std::shared_ptr<TextField> subtitle;

  Scene() {
    background = Bitmap::create(pattern(kW, kH, 1, false));
    stage.addChild(background);
    world = Sprite::create();
    stage.addChild(world);
    layerA = Bitmap::create(pattern(kW, kH, 2, true));
    layerA->setAlpha(0.6);
    world->addChild(layerA);
    actor = Sprite::create();
    actorArt = Bitmap::create(pattern(40, 70, 3, true), true);
    actor->addChild(actorArt);
    actor->setPosition(50.5, 60.25);
    actor->setScale(0.8);
    actor->setColorTransform(tint(0.9, 0.7, 1.0, 20));
    world->addChild(actor);
    blurred = Sprite::create();
    blurredBox = box(30, 20, 0x2080FF);
    blurred->addChild(blurredBox);
    blurred->setFilters({BlurFilter{6, 6, 2}});
    blurred->setPosition(150, 40);
    world->addChild(blurred);
    cached = Sprite::create();
    cachedBox = box(25, 25, 0xFF4020, 0.8);
    cached->addChild(cachedBox);
    cached->addChild(box(10, 40, 0x40FF40));
    cached->setCacheAsBitmap(true);
    cached->setPosition(220, 120);
    world->addChild(cached);
    strip = Sprite::create();
    stripBox = box(120, 30, 0xFFFF00);
    strip->addChild(stripBox);
    strip->setScrollRect(Rect{10, 0, 60, 25});
    strip->setPosition(20, 150);
    world->addChild(strip);
    layerB = Bitmap::create(pattern(kW, kH, 4, true));
    layerB->setAlpha(0.3);
    layerB->setVisible(false);
    world->addChild(layerB);
    maskedPic = Bitmap::create(pattern(60, 60, 5, false));
    maskedPic->setPosition(240, 20);
    world->addChild(maskedPic);
    mask = Shape::create();
    mask->graphics().beginFill(0xFF0000);
    mask->graphics().drawCircle(270, 50, 22);
    mask->graphics().endFill();
    world->addChild(mask);
    maskedPic->setMask(mask);
    subtitle = TextField::create();
    TextFormat fmt;
    fmt.font = "Verdana";
    fmt.size = 14;
    fmt.color = 0xFFFFFF;
    subtitle->setDefaultTextFormat(fmt);
    subtitle->setAutoSize(TextFieldAutoSize::Left);
    subtitle->setText("The bell rings twice.");
    subtitle->setPosition(90, 175);
    stage.addChild(subtitle);
    loose = box(16, 16, 0xFF00FF, 0.7);
    loose->setPosition(5, 5);
    stage.addChild(loose);
  }
};

// Renders the stage partially with `partial` and whole with a fresh renderer; the frames must match.
::testing::AssertionResult sameAsWhole(Stage& stage, Renderer& partial) {
  partial.renderIfNeeded(stage);
  Renderer whole;
  whole.setBackgroundColor(partial.backgroundColor());
  whole.render(stage);
  const BitmapData& a = partial.frame();
  const BitmapData& b = whole.frame();
  if (a.width() != b.width() || a.height() != b.height()) return ::testing::AssertionFailure() << "frame sizes differ";
  int diffs = 0, fx = -1, fy = -1;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixels()[y * a.width() + x] != b.pixels()[y * b.width() + x]) {
        if (diffs++ == 0) {
          fx = x;
          fy = y;
        }
      }
  if (diffs == 0) return ::testing::AssertionSuccess();
  char buf[160];
  std::snprintf(buf, sizeof buf, "%d pixels differ, first at (%d, %d): %08X partial, %08X whole", diffs, fx, fy,
                a.pixels()[fy * a.width() + fx], b.pixels()[fy * b.width() + fx]);
  return ::testing::AssertionFailure() << buf;
}

struct Change {
  const char* what;
  std::function<void(Scene&)> apply;
};

}  // namespace

TEST(PartialRedraw, EveryKindOfChangeGivesTheWholeFrame) {
  Scene s;
  Renderer r;
  r.render(s.stage);
  std::shared_ptr<Shape> added;
  const std::vector<Change> changes = {
      {"move", [](Scene& s) { s.actor->setPosition(80.3, 70.9); }},
      {"scale and rotation", [](Scene& s) {
         s.actor->setScale(1.1);
         s.actor->setRotation(12);
       }},
      {"mirror", [](Scene& s) { s.actor->setScaleX(-1.1); }},
      {"alpha", [](Scene& s) { s.loose->setAlpha(0.25); }},
      {"colour transform", [](Scene& s) { s.actor->setColorTransform(tint(0.2, 1, 0.5)); }},
      {"child colour in a filtered sprite", [](Scene& s) { s.blurredBox->setColorTransform(tint(1, 0.1, 0.1)); }},
      {"filtered sprite moves", [](Scene& s) { s.blurred->setPosition(170, 90); }},
      {"filters change", [](Scene& s) { s.blurred->setFilters({GlowFilter{0x00FF00, 1, 10, 10, 2, 2}}); }},
      {"filters go", [](Scene& s) { s.blurred->setFilters({}); }},
      {"shown", [](Scene& s) { s.layerB->setVisible(true); }},
      {"hidden", [](Scene& s) { s.layerB->setVisible(false); }},
      {"child of a cached group", [](Scene& s) { s.cachedBox->setX(8); }},
      {"cached group moves", [](Scene& s) { s.cached->setPosition(200.6, 130.2); }},
      {"clip frame", [](Scene& s) { s.strip->setScrollRect(Rect{40, 5, 70, 20}); }},
      {"content in a clip", [](Scene& s) { s.stripBox->setX(-15); }},
      {"bitmap content", [](Scene& s) { s.actorArt->setBitmapData(pattern(50, 50, 9, true)); }},
      {"text", [](Scene& s) { s.subtitle->setText("Twice, and the door opens wider."); }},
      {"mask moves", [](Scene& s) { s.mask->setX(-25); }},
      {"masked object's parent moves", [](Scene& s) { s.world->setX(3); }},
      {"mask released", [](Scene& s) { s.maskedPic->setMask(nullptr); }},
      {"mask set again", [](Scene& s) { s.maskedPic->setMask(s.mask); }},
      {"restacked to the top", [](Scene& s) { s.world->setChildIndex(s.actor.get(), s.world->numChildren() - 1); }},
      {"restacked to the bottom", [](Scene& s) { s.world->setChildIndex(s.cached.get(), 0); }},
      {"swapped", [](Scene& s) { s.stage.swapChildren(s.loose.get(), s.subtitle.get()); }},
      {"added", [&added](Scene& s) {
         added = box(30, 30, 0x00FFFF);
         added->setPosition(120, 100);
         s.world->addChildAt(added, 2);
       }},
      {"removed", [&added](Scene& s) { s.world->removeChild(added.get()); }},
      {"removed and destroyed", [](Scene& s) {
         s.stage.removeChild(s.loose.get());
         s.loose.reset();
       }},
      {"a new one in its place", [](Scene& s) {
         s.loose = box(20, 12, 0x8080FF);
         s.loose->setPosition(10, 8);
         s.stage.addChild(s.loose);
       }},
      {"moved to another parent", [](Scene& s) { s.actor->addChild(s.loose); }},
      {"a container removed", [](Scene& s) { s.world->removeChild(s.strip.get()); }},
      {"a container back elsewhere", [](Scene& s) {
         s.strip->setPosition(200, 160);
         s.stage.addChild(s.strip);
       }},
      {"zero scale", [](Scene& s) { s.cached->setScaleY(0); }},
      {"scale back", [](Scene& s) { s.cached->setScaleY(1); }},
      {"blend mode", [](Scene& s) { s.actor->setBlendMode(BlendMode::Multiply); }},
      {"vector drawing", [](Scene& s) {
         s.stripBox->graphics().clear();
         s.stripBox->graphics().beginFill(0x00FF80);
         s.stripBox->graphics().drawEllipse(0, 0, 90, 28);
         s.stripBox->graphics().endFill();
       }},
      {"erase child", [](Scene& s) {
         auto e = box(20, 20, 0xFFFFFF);
         e->setBlendMode(BlendMode::Erase);
         e->setPosition(60, 20);
         s.stage.addChild(e);
       }},
      {"a layer scrolls", [](Scene& s) { s.layerA->setX(-7); }},
  };
  for (const auto& c : changes) {
    c.apply(s);
    EXPECT_TRUE(sameAsWhole(s.stage, r)) << c.what;
  }
}

TEST(PartialRedraw, ManyObjectsMovingAtRandom) {
  for (std::uint32_t seed : {17u, 18u, 19u, 20u, 21u}) {
    Scene s;
    std::vector<std::shared_ptr<DisplayObject>> movers = {s.actor,    s.blurred,    s.cached,   s.strip,
                                                         s.maskedPic, s.mask,       s.loose,    s.subtitle,
                                                         s.blurredBox, s.actorArt,  s.cachedBox, s.layerB};
    Renderer r;
    r.render(s.stage);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(-20, 300), frac(0, 1);
    for (int frame = 0; frame < 120; ++frame) {
      int n = 1 + static_cast<int>(rng() % 3);
      for (int i = 0; i < n; ++i) {
        auto& m = movers[rng() % movers.size()];
        switch (rng() % 7) {
          case 0: m->setPosition(pos(rng), pos(rng) * 0.6); break;
          case 1: m->setAlpha(frac(rng)); break;
          case 2: m->setVisible(!m->visible()); break;
          case 3: m->setScale(0.5 + frac(rng)); break;
          case 4: m->setRotation(360 * frac(rng)); break;
          case 5: m->setColorTransform(tint(frac(rng), frac(rng), 1, 30 * frac(rng))); break;
          default:
            if (auto* p = m->parent()) p->setChildIndex(m.get(), static_cast<int>(rng() % p->numChildren()));
        }
      }
      ASSERT_TRUE(sameAsWhole(s.stage, r)) << "seed " << seed << ", frame " << frame;
    }
  }
}

TEST(PartialRedraw, OnlyTheChangedRectanglesAreDrawn) {
  Scene s;
  Renderer r;
  r.render(s.stage);
  EXPECT_EQ(r.stats().rects, 1);
  EXPECT_EQ(r.stats().pixels, kW * kH);
  const int everything = r.stats().objects;
  // Nothing changed: nothing drawn.
  EXPECT_FALSE(r.renderIfNeeded(s.stage));
  // A change that shows nothing: the frame stays as it is.
  s.layerB->setX(4);
  EXPECT_TRUE(r.renderIfNeeded(s.stage));
  EXPECT_TRUE(r.changedRects().empty());
  EXPECT_EQ(r.stats().pixels, 0);
  // A small move: its old and new places, merged as they overlap.
  s.loose->setPosition(8, 6);
  EXPECT_TRUE(r.renderIfNeeded(s.stage));
  ASSERT_EQ(r.changedRects().size(), 1u);
  PixelRect m = r.changedRects()[0];
  EXPECT_LE(m.x, 5);
  EXPECT_LE(m.y, 5);
  EXPECT_GE(m.x + m.w, 8 + 16);
  EXPECT_GE(m.y + m.h, 6 + 16);
  EXPECT_LT(r.stats().pixels, 40 * 40);
  // Only what lies there is drawn: the background, the layer, the box and their containers.
  EXPECT_LE(r.stats().objects, 4);
  EXPECT_GT(everything, 10);
  // Two moves far apart: two rectangles.
  s.loose->setPosition(10, 6);
  s.cached->setX(230);
  EXPECT_TRUE(r.renderIfNeeded(s.stage));
  EXPECT_EQ(r.changedRects().size(), 2u);
  // A full-screen layer moving: the whole frame, drawn once.
  s.layerA->setX(-3);
  EXPECT_TRUE(r.renderIfNeeded(s.stage));
  ASSERT_EQ(r.changedRects().size(), 1u);
  EXPECT_EQ(r.changedRects()[0], (PixelRect{0, 0, kW, kH}));
  // invalidateAll draws everything again.
  r.invalidateAll();
  EXPECT_TRUE(r.renderIfNeeded(s.stage));
  EXPECT_EQ(r.stats().pixels, kW * kH);
}

TEST(PartialRedraw, BackgroundQualityAndSizeChangesDrawEverything) {
  Scene s;
  Renderer r;
  r.render(s.stage);
  r.setBackgroundColor(0x336699);
  s.stage.removeChild(s.background.get());
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  EXPECT_EQ(r.stats().pixels, kW * kH);
  s.stage.setQuality(StageQuality::Best);
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  EXPECT_EQ(r.stats().pixels, kW * kH);
  s.stage.resize(kW + 10, kH - 20);
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  EXPECT_EQ(r.frame().width(), kW + 10);
  s.loose->setX(40);
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  EXPECT_LT(r.stats().pixels, 2000);
}

// A backdrop of one rectangle with an opaque gradient is drawn straight into the frame at whole
// pixels, without a cached surface; off them it is rasterised once, as other drawings are. What is
// drawn again over it gives the whole frame.
TEST(PartialRedraw, AGradientBackdropIsDrawnDirectly) {
  for (double x : {10.0, 10.4}) {
    SCOPED_TRACE(x);
    Stage stage(kW, kH);
    auto backdrop = Shape::create();
    backdrop->graphics().beginGradientFill({{0x2B211A, 1, 0}, {0x0E0B09, 1, 255}},
                                           Graphics::gradientBox(kW, kH, 1.5707963267948966));
    backdrop->graphics().drawRect(0, 0, kW - 20, kH - 10);
    backdrop->graphics().endFill();
    backdrop->setPosition(x, 5);
    stage.addChild(backdrop);
    auto dot = box(16, 16, 0xFF00FF, 0.7);
    stage.addChild(dot);
    Renderer r;
    r.render(stage);
    EXPECT_EQ(r.stats().cacheBuilds, x == 10 ? 1 : 2);  // the dot's drawing (and the backdrop's)
    EXPECT_EQ(r.getPixel32(kW / 2, kH / 2) >> 24, 0xFFu);
    EXPECT_NE(r.getPixel32(kW / 2, kH / 2), 0xFF000000u);
    for (double p : {30.0, 100.5, 200.25, 305.0}) {
      dot->setPosition(p, p / 2);
      EXPECT_TRUE(sameAsWhole(stage, r)) << p;
    }
  }
}

// A gradient that varies along one axis of the frame is drawn as one strip spread by fills and
// copies: its pixels are those of cairo filling the whole rectangle, in a frame or in a cached
// layer, and again where only part of it is drawn, after it is drawn anew or tinted.
TEST(PartialRedraw, AGradientAlongOneAxisGivesCairosPixels) {
  struct Case {
    const char* what;
    double rotation;
    int width;
    bool cached;
  };
  const Case cases[] = {
      {"down, even width", 1.5707963267948966, 300, false},
      {"down, odd width", 1.5707963267948966, 301, false},
      {"across", 0, 280, false},
      {"up", -1.5707963267948966, 300, false},
      {"slanted (drawn by cairo)", 0.3, 300, false},
      {"down, in a cached layer", 1.5707963267948966, 299, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(kW, kH);
    auto backdrop = Shape::create();
    auto draw = [&](std::vector<GradientStop> stops) {
      auto& g = backdrop->graphics();
      g.clear();
      g.beginGradientFill(std::move(stops), Graphics::gradientBox(c.width, 170, c.rotation, 3, 1));
      g.drawRect(0, 0, c.width, 181);
      g.endFill();
    };
    draw({{0xE0F010, 1, 0}, {0x2B211A, 1, 90}, {0x0E0B09, 1, 200}, {0x4080FF, 1, 255}});
    const double x = 7, y = 9;
    auto holder = Sprite::create();
    holder->addChild(backdrop);
    holder->setCacheAsBitmap(c.cached);
    holder->setPosition(x, y);
    stage.addChild(holder);
    auto dot = box(16, 16, 0xFF00FF, 0.7);
    stage.addChild(dot);
    dot->setVisible(false);
    Renderer r;
    // The frame is the fill by cairo over the black background.
    auto sameAsCairo = [&]() {
      r.renderIfNeeded(stage);
      BitmapData want(kW, kH, 0xFF000000);
      cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(want.pixels()),
                                                                  CAIRO_FORMAT_ARGB32, kW, kH, want.stride());
      cairo_t* cr = cairo_create(surf);
      cairo_translate(cr, x, y);
      std::as_const(*backdrop).graphics().paint(cr, holder->colorTransform());
      cairo_destroy(cr);
      cairo_surface_destroy(surf);
      return std::memcmp(r.frame().pixels(), want.pixels(), static_cast<std::size_t>(kW) * kH * 4) == 0;
    };
    EXPECT_TRUE(sameAsCairo());

    // Parts of it drawn again: across its edges, inside it, a line of one pixel.
    dot->setVisible(true);
    for (double p : {0.0, 40.0, 151.5, 296.0}) {
      dot->setPosition(p, p / 2);
      EXPECT_TRUE(sameAsWhole(stage, r)) << p;
    }
    dot->setScaleY(1.0 / 16);
    dot->setPosition(100, 50);
    EXPECT_TRUE(sameAsWhole(stage, r));
    // Drawn anew in other colours, and tinted: nothing of the old drawing stays.
    dot->setVisible(false);
    draw({{0x102030, 1, 0}, {0xF0E0D0, 1, 255}});
    EXPECT_TRUE(sameAsCairo());
    if (!c.cached) {
      holder->setColorTransform(tint(0.5, 1, 1, 30));
      EXPECT_TRUE(sameAsCairo());
    }
  }
}

// Fills of one colour over the whole frame, one over the other (a black backdrop and a translucent
// overlay), are worked out on one pixel and filled once: the frame is the one drawing each in turn
// gives, whole or in part, whatever lies between them or clips them.
TEST(PartialRedraw, FillsCoveringTheFrameGiveThePixelsOfEachDrawnInTurn) {
  auto fill = [](std::uint32_t rgb, double alpha, Rect rc) {
    auto s = Sprite::create();
    s->graphics().beginFill(rgb, alpha);
    s->graphics().drawRect(rc.x, rc.y, rc.width, rc.height);
    s->graphics().endFill();
    return s;
  };
  const Rect frame{0, 0, kW, kH};
  struct Case {
    const char* what;
    std::function<void(Stage&)> build;
  };
  const std::vector<Case> cases = {
      {"black and a black overlay", [&](Stage& st) {
         st.addChild(box(40, 30, 0xFF0000));
         st.addChild(fill(0x000000, 1, frame));
         st.addChild(fill(0x000000, 0.75, frame));
       }},
      {"colours through a tint, edges off whole pixels", [&](Stage& st) {
         auto holder = Sprite::create();
         holder->setColorTransform(tint(0.8, 0.5, 1.2, 12));
         holder->addChild(fill(0x336699, 1, Rect{-0.5, -3.25, kW + 2.0, kH + 5.0}));
         holder->addChild(fill(0xF0A020, 0.3, frame));
         auto second = fill(0x20FF80, 0.55, Rect{-10, -10, kW + 20.0, kH + 20.0});
         second->setAlpha(0.7);
         holder->addChild(second);
         st.addChild(holder);
       }},
      {"a drawing between them", [&](Stage& st) {
         st.addChild(fill(0x102030, 1, frame));
         auto b = box(50, 40, 0xFFFF00, 0.8);
         b->setPosition(100, 60);
         st.addChild(b);
         st.addChild(fill(0x000000, 0.5, frame));
       }},
      {"an overlay over the background", [&](Stage& st) { st.addChild(fill(0xFFFFFF, 0.25, frame)); }},
      {"an overlay cut by a scroll rectangle", [&](Stage& st) {
         st.addChild(fill(0x406080, 1, frame));
         auto clip = Sprite::create();
         clip->setScrollRect(Rect{0, 0, kW - 30.0, kH});
         clip->addChild(fill(0xFFFFFF, 0.5, frame));
         st.addChild(clip);
       }},
      {"an overlay short of the frame", [&](Stage& st) {
         st.addChild(fill(0x406080, 1, frame));
         st.addChild(fill(0xFFFFFF, 0.5, Rect{0, 0, kW, kH - 1.0}));
       }},
      // A large translucent panel over what is still pending is blended into it row by row.
      {"a translucent panel over black and an overlay", [&](Stage& st) {
         st.addChild(fill(0x000000, 1, frame));
         st.addChild(fill(0x000000, 0.75, frame));
         auto panel = box(220, 150, 0x2A2218, 0.92);
         panel->setPosition(40.25, 20);
         st.addChild(panel);
         st.addChild(box(30, 20, 0x00FF00, 0.6));
       }},
      {"a panel over a backdrop by rows, with drawings and text before it", [&](Stage& st) {
         auto backdrop = Shape::create();
         backdrop->graphics().beginGradientFill({{0x2B211A, 1, 0}, {0x0E0B09, 1, 255}},
                                                Graphics::gradientBox(kW, kH, 1.5707963267948966));
         backdrop->graphics().drawRect(0, 0, kW, kH);
         backdrop->graphics().endFill();
         st.addChild(backdrop);
         auto corner = box(24, 24, 0xC0A060, 0.9);
         corner->setPosition(280, 160);
         st.addChild(corner);
         auto label = TextField::create();
         label->setText("OK");
         label->setPosition(282, 162);
         st.addChild(label);
         auto high = box(30, 30, 0x8080FF, 0.5);
         high->setPosition(150, 2);  // rows the panel below shares
         st.addChild(high);
         auto panel = box(260, 170, 0x1E1B16, 0.92);
         panel->setPosition(-30, 10);  // cut by the frame's left edge
         st.addChild(panel);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(kW, kH);
    c.build(stage);
    auto dot = box(16, 16, 0xFF00FF, 0.7);
    stage.addChild(dot);
    Renderer r;
    r.setBackgroundColor(0x203040);
    // Each drawing painted in turn over the background, by the renderer's plain path.
    auto eachInTurn = [&]() {
      BitmapData want(kW, kH, 0xFF203040);
      Renderer::drawObject(stage, want, Matrix{}, stage.quality());
      for (int i = 0; i < kW * kH; ++i)
        if (r.frame().pixels()[i] != want.pixels()[i]) {
          ADD_FAILURE() << "at " << i % kW << "," << i / kW << ": " << std::hex << r.frame().pixels()[i] << " rendered, "
                        << want.pixels()[i] << " drawn in turn";
          return false;
        }
      return true;
    };
    r.render(stage);
    EXPECT_TRUE(eachInTurn());
    // Drawn again in part: a small area, and one large enough to be folded on its own.
    dot->setPosition(30, 20);
    r.renderIfNeeded(stage);
    EXPECT_TRUE(eachInTurn());
    dot->setScale(9);
    dot->setPosition(120, 40);
    r.renderIfNeeded(stage);
    EXPECT_TRUE(eachInTurn());
  }
}

// While an opaque curtain over the whole frame stays as it is, what changes beneath it is not drawn
// again; what changes above it is, and so is everything once the curtain or its holder changes.
TEST(PartialRedraw, ChangesBeneathACurtainThatStaysAreNotDrawn) {
  Scene s;
  auto holder = Sprite::create();
  auto curtain = Sprite::create();
  curtain->graphics().beginFill(0x102030);
  curtain->graphics().drawRect(0, 0, kW, kH);
  curtain->graphics().endFill();
  curtain->setCacheAsBitmap(true);
  holder->addChild(curtain);
  s.stage.addChildAt(holder, s.stage.getChildIndex(s.subtitle.get()));
  Renderer r;
  r.render(s.stage);
  std::shared_ptr<Bitmap> added;
  struct Step {
    const char* what;
    std::function<void()> apply;
    bool drawn;  // whether anything is drawn again
  };
  const std::vector<Step> steps = {
      {"the actor moved", [&] { s.actor->setX(120); }, false},
      {"a picture added", [&] {
         added = Bitmap::create(pattern(30, 30, 9, false));
         s.world->addChild(added);
       }, false},
      {"a layer removed", [&] { s.world->removeChild(s.layerA.get()); }, false},
      {"the background taken off the stage", [&] { s.stage.removeChild(s.background.get()); }, false},
      {"the subtitle above taken off", [&] { s.stage.removeChild(s.subtitle.get()); }, true},
      {"the room tinted", [&] { s.world->setColorTransform(tint(0.5, 0.5, 0.5)); }, false},
      {"the box above moved", [&] { s.loose->setX(60); }, true},
      {"the holder tinted", [&] { holder->setColorTransform(tint(0.5, 1, 1)); }, true},
      {"the room moved under the tinted holder", [&] { s.actor->setX(150); }, false},
      {"the curtain half a pixel off", [&] { curtain->setX(0.5); }, true},
      {"the room moved while the curtain lets it show", [&] { s.actor->setX(30); }, true},
      {"the curtain back", [&] { curtain->setX(0); }, true},
      {"a layer put back", [&] { s.world->addChildAt(s.layerA, 0); }, false},
      {"the holder hidden", [&] { holder->setVisible(false); }, true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.apply();
    EXPECT_TRUE(sameAsWhole(s.stage, r));
    if (st.drawn) EXPECT_GT(r.stats().pixels, 0);
    else EXPECT_EQ(r.stats().pixels, 0);
  }
}

// A bitmap its maker marked opaque hides what lies beneath it when drawn at its own size on whole
// pixels; written to, or off whole pixels, it no longer does. Either way the frame is the whole one.
TEST(PartialRedraw, AnOpaqueBitmapHidesWhatLiesBeneath) {
  Scene s;
  auto data = std::make_shared<BitmapData>(kW, kH, 0xFF305070);
  data->markOpaque();
  auto picture = Bitmap::create(data, true);
  s.stage.addChildAt(picture, s.stage.getChildIndex(s.subtitle.get()));
  Renderer r;
  r.render(s.stage);
  EXPECT_EQ(r.stats().objects, 3);  // the picture, the subtitle and the loose box
  EXPECT_EQ(r.getPixel32(kW - 1, kH - 1), 0xFF305070u);
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  picture->setX(0.5);
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  EXPECT_GT(r.stats().objects, 10);
  picture->setX(0);
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  EXPECT_EQ(r.stats().objects, 3);
  data->setPixel32(10, 10, 0x80FFFFFF);
  picture->setBitmapData(data);
  r.invalidateAll();
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  EXPECT_GT(r.stats().objects, 10);
  EXPECT_FALSE(data->opaque());
}

// A curtain that is down hides the room beneath it: the room is not drawn, and the frame is the one
// drawing everything gives. A curtain that is not quite opaque or not quite everywhere lets it be
// drawn.
TEST(PartialRedraw, WhatAnOpaqueCurtainHidesIsNotDrawn) {
  Scene s;
  // As the game's curtain: a cached sprite holding one opaque rectangle, inside a layer of its own,
  // above the room and beneath the subtitle and a loose box.
  auto holder = Sprite::create();
  auto curtain = Sprite::create();
  auto drawCurtain = [&](bool inHalves) {
    auto& g = curtain->graphics();
    g.clear();
    g.beginFill(0x102030);
    if (inHalves) {
      // The same pixels, in two rectangles.
      g.drawRect(0, 0, kW / 2.0, kH);
      g.endFill();
      g.beginFill(0x102030);
      g.drawRect(kW / 2.0, 0, kW / 2.0, kH);
    } else {
      g.drawRect(0, 0, kW, kH);
    }
    g.endFill();
  };
  drawCurtain(false);
  curtain->setCacheAsBitmap(true);
  holder->addChild(curtain);
  s.stage.addChildAt(holder, s.stage.getChildIndex(s.subtitle.get()));

  Renderer r;
  r.render(s.stage);
  // The holder, the curtain, the subtitle and the box; the curtain's one box is filled directly,
  // without a layer.
  EXPECT_EQ(r.stats().objects, 4);
  EXPECT_EQ(r.stats().layers, 0);
  const BitmapData down = r.frame();
  EXPECT_EQ(down.getPixel32(kW - 1, kH - 1), 0xFF102030u);
  EXPECT_EQ(down.getPixel32(0, 100), 0xFF102030u);
  // Drawn in halves, which is no single cover, everything beneath is drawn to the same frame (the
  // curtain through its cached layer).
  drawCurtain(true);
  Renderer full;
  full.render(s.stage);
  EXPECT_GT(full.stats().objects, 10);
  EXPECT_GT(full.stats().layers, 0);
  EXPECT_EQ(std::memcmp(full.frame().pixels(), down.pixels(), static_cast<std::size_t>(kW) * kH * 4), 0);
  drawCurtain(false);
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  // A gradient of opaque stops covers too; one with a translucent stop does not.
  for (double alpha : {1.0, 0.98}) {
    auto& g = curtain->graphics();
    g.clear();
    g.beginGradientFill({{0x2B211A, 1, 0}, {0x0E0B09, alpha, 255}}, Graphics::gradientBox(kW, kH, 1.5707963267948966));
    g.drawRect(0, 0, kW, kH);
    g.endFill();
    EXPECT_TRUE(sameAsWhole(s.stage, r)) << alpha;
    if (alpha == 1) EXPECT_LE(r.stats().objects, 4);
    else EXPECT_GT(r.stats().objects, 10);
  }
  drawCurtain(false);
  EXPECT_TRUE(sameAsWhole(s.stage, r));

  const std::vector<Change> lifted = {
      {"the holder at half alpha", [&](Scene&) { holder->setAlpha(0.5); }},
      {"the curtain half a pixel off", [&](Scene&) { curtain->setX(0.5); }},
      {"the curtain a pixel short", [&](Scene&) { curtain->setScaleX((kW - 1.0) / kW); }},
      {"a translucent tint", [&](Scene&) {
         ColorTransform ct;
         ct.alphaMultiplier = 0.9;
         holder->setColorTransform(ct);
       }},
      {"a multiplying blend", [&](Scene&) { holder->setBlendMode(BlendMode::Multiply); }},
      {"the curtain filtered", [&](Scene&) { curtain->setFilters({BlurFilter{2, 2, 1}}); }},
      {"a scroll rectangle cutting into it", [&](Scene&) { holder->setScrollRect(Rect{0, 0, kW - 10.0, kH}); }},
  };
  // A scroll rectangle that holds the whole frame hides nothing of it.
  holder->setScrollRect(Rect{0, 0, kW, kH});
  EXPECT_TRUE(sameAsWhole(s.stage, r));
  EXPECT_LE(r.stats().objects, 4);
  for (const Change& c : lifted) {
    SCOPED_TRACE(c.what);
    c.apply(s);
    EXPECT_TRUE(sameAsWhole(s.stage, r));
    EXPECT_GT(r.stats().objects, 10);
    // Back down: the curtain's area is drawn again, the room no more.
    holder->setAlpha(1);
    holder->setColorTransform(ColorTransform{});
    holder->setBlendMode(BlendMode::Normal);
    curtain->setX(0);
    curtain->setScaleX(1);
    curtain->setFilters({});
    holder->setScrollRect(Rect{0, 0, kW, kH});
    EXPECT_TRUE(sameAsWhole(s.stage, r));
    EXPECT_LE(r.stats().objects, 4);
  }
}
