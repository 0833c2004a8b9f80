/*
 * Builds small stages in memory, renders them with a Renderer and compares single pixels with
 * values worked out by hand, covering colour, blending, filters, clipping, caching, vector
 * drawing, hit tests, bounds and PNG. Stage and renderer are made inside each test, and the
 * renderer is kept across renders where a test is about reuse. There the statistics describe the
 * latest render, so they have to be read before the next one. Colours that go through arithmetic
 * are compared with a small tolerance per channel; untouched background is compared exactly.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/render.h"
#include "platform/stage.h"
#include "platform/trace.h"

using namespace vintrel::platform;

namespace {

std::shared_ptr<BitmapData> solid(int w, int h, std::uint32_t argb) { return std::make_shared<BitmapData>(w, h, argb); }

std::shared_ptr<Shape> rectShape(double x, double y, double w, double h, std::uint32_t rgb, double alpha = 1) {
  auto s = Shape::create();
  s->graphics().beginFill(rgb, alpha);
  s->graphics().drawRect(x, y, w, h);
  s->graphics().endFill();
  return s;
}

// A painter the renderer does not know (like a text field): fills its box, counting its paints.
struct Painted : DisplayObject {
  // The bounds start at the object's own origin, so moving or scaling is left to the display
  // object's transform.
  Painted(double w, double h, std::uint32_t rgb) : w(w), h(h), rgb(rgb) {}
  Rect contentBounds() const override { return {0, 0, w, h}; }
  // The paint context is ignored, so a colour transform seen in the final pixel was applied by the
  // renderer to what was painted here, not by the painter itself.
  void paintContent(cairo_t* cr, const PaintContext&) const override {
    ++paints;
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_fill(cr);
  }
  double w, h;
  // A plain field: writing it tells nobody, so a test that changes it on a rendered object must
  // call invalidate() afterwards.
  std::uint32_t rgb;
  // Mutable because paintContent is const. The count shows how often a raster was really made,
  // while a frame drawn from a cached one leaves it unchanged.
  mutable int paints = 0;
};

struct Holder : DisplayObjectContainer {};

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2) {
  // Each byte is compared on its own, alpha included, so a red value off by one counts as 1 and
  // not as 0x10000. The first channel outside the tolerance ends the check, with both whole pixels
  // in the message.
  for (int sh = 0; sh < 32; sh += 8) {
    int a = (actual >> sh) & 0xFF, e = (expected >> sh) & 0xFF;
    if (std::abs(a - e) > tolerance) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "pixel %08X, expected %08X (+-%d)", actual, expected, tolerance);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}

std::uint32_t argb(int a, int r, int g, int b) {
  // Clamping keeps a channel out of its neighbour's bits: 300 becomes 255 instead of carrying into
  // the next byte.
  auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

int redOf(std::uint32_t p) { return (p >> 16) & 0xFF; }
int greenOf(std::uint32_t p) { return (p >> 8) & 0xFF; }

}  // namespace

// ---------------------------------------------------------------------------- colour transforms

TEST(RenderColor, MultipliersAndOffsetsOnEveryKindOfContent) {
  // On the base colour 0x806040 (128, 96, 64) these multipliers give 64, 24 and 128, which is
  // 0x401880.
  ColorTransform mult;
  mult.redMultiplier = 0.5;
  mult.greenMultiplier = 0.25;
  mult.blueMultiplier = 2;
  // Offsets are added after multiplying and the result is clamped: 128 + 16 = 144, 96 - 32 = 64,
  // and 64 + 255 stops at 255, giving 0x9040FF.
  ColorTransform offs;
  offs.redOffset = 16;
  offs.greenOffset = -32;
  offs.blueOffset = 255;
  ColorTransform tint;
  tint.setColor(0x00FF00);
  ColorTransform half;
  half.alphaMultiplier = 0.5;
  // Opaque alpha 255 becomes 127, so over black each channel keeps 127/255 of itself: 96 gives 48,
  // or 0x30. That is one step away from the plain half multiplier in the lowest channel.
  ColorTransform minus;
  minus.alphaOffset = -128;
  struct Case {
    const char* name;
    ColorTransform ct;
    std::uint32_t expect;  // over the black background
  } cases[] = {
      {"multipliers", mult, 0xFF401880}, {"offsets", offs, 0xFF9040FF},   {"tint", tint, 0xFF00FF00},
      {"alpha multiplier", half, 0xFF403020}, {"alpha offset", minus, 0xFF40301F},
  };
  // Opaque, so the bitmap hides the background until a transform lowers its alpha. The shape and
  // the painter take the colour without the alpha byte, hence the mask in their makers.
  const std::uint32_t base = 0xFF806040;
  std::function<DisplayObjectPtr()> makers[] = {
      [&] { return Bitmap::create(solid(20, 20, base)); },
      [&] { return rectShape(0, 0, 20, 20, base & 0xFFFFFF); },
      [&] { return std::make_shared<Painted>(20, 20, base & 0xFFFFFF); },
  };
  const char* kinds[] = {"bitmap", "shape", "painter"};
  for (const auto& c : cases) {
    for (int k = 0; k < 3; ++k) {
      Stage stage(40, 40);
      // A new object, stage and renderer for each pair of transform and content, so no raster made
      // for one case can answer for another.
      auto obj = makers[k]();
      obj->setPosition(10, 10);
      obj->setColorTransform(c.ct);
      stage.addChild(obj);
      Renderer r;
      r.render(stage);
      EXPECT_TRUE(near(r.getPixel32(20, 20), c.expect)) << c.name << " on " << kinds[k];
      // The point lies outside the object, which starts at (10, 10). An offset such as +255 blue
      // must not colour the transparent surroundings.
      EXPECT_EQ(r.getPixel32(5, 5), 0xFF000000u) << c.name << " on " << kinds[k];
    }
  }
}

TEST(RenderColor, TransformsConcatenateDownTheTree) {
  Stage stage(20, 20);
  auto parent = Sprite::create();
  ColorTransform p;
  p.redMultiplier = 0.5;
  parent->setColorTransform(p);
  auto child = Bitmap::create(solid(20, 20, 0xFF800000));
  ColorTransform c;
  c.redOffset = 32;
  // An offset under a multiplier shows the order of the two: child first gives (128 + 32) * 0.5 =
  // 80, or 0x50, while parent first would give 128 * 0.5 + 32 = 96, or 0x60.
  child->setColorTransform(c);
  parent->addChild(child);
  stage.addChild(parent);
  Renderer r;
  r.render(stage);
  // The child's transform first, then the parent's: (0x80 + 32) * 0.5.
  EXPECT_TRUE(near(r.getPixel32(10, 10), 0xFF500000));
  // Changing the parent's transform reaches the (cached) tinted child.
  p.redMultiplier = 1;
  parent->setColorTransform(p);
  // The same renderer draws again, so a tinted copy kept from the first render under the old
  // parent transform would still show 0x50 here instead of 0xA0.
  r.render(stage);
  EXPECT_TRUE(near(r.getPixel32(10, 10), 0xFFA00000));
}

// ---------------------------------------------------------------------------- alpha

TEST(RenderAlpha, PerObjectUnlessTheContainerIsALayer) {
  for (bool layer : {false, true}) {
    Stage stage(60, 20);
    auto box = Sprite::create();
    box->addChild(rectShape(0, 0, 30, 20, 0xFFFFFF));
    // The rectangles cover x 0..30 and 20..50, so x 25 lies in both. Separate half alphas leave
    // 0.5 + 0.5 * 0.5 = 0.75 of white, or 0xBF; one flattened layer leaves 0.5, or 0x80.
    box->addChild(rectShape(20, 0, 30, 20, 0xFFFFFF));
    box->setAlpha(0.5);
    if (layer) box->setBlendMode(BlendMode::Layer);
    stage.addChild(box);
    Renderer r;
    r.render(stage);
    EXPECT_TRUE(near(r.getPixel32(5, 10), 0xFF808080)) << layer;
    // Overlap: each child at half alpha (0xBF), or the flattened layer at half alpha.
    EXPECT_TRUE(near(r.getPixel32(25, 10), layer ? 0xFF808080 : 0xFFBFBFBF)) << layer;
    EXPECT_EQ(r.getPixel32(55, 10), 0xFF000000u);
  }
}

TEST(RenderAlpha, BitmapAlphaAndInvisibleObjects) {
  Stage stage(30, 10);
  auto a = Bitmap::create(solid(10, 10, 0xFFFFFFFF));
  // White at a quarter over black is 255 * 0.25 = 63.75, rounded to 0x40.
  a->setAlpha(0.25);
  auto hidden = Bitmap::create(solid(10, 10, 0xFFFF0000));
  hidden->setX(10);
  hidden->setVisible(false);
  auto clear = Bitmap::create(solid(10, 10, 0xFFFF0000));
  clear->setX(20);
  // Zero alpha and the visible flag are two separate ways for an object to leave no trace, so each
  // has its own ten-pixel column.
  clear->setAlpha(0);
  stage.addChild(a);
  stage.addChild(hidden);
  stage.addChild(clear);
  Renderer r;
  r.render(stage);
  EXPECT_TRUE(near(r.getPixel32(5, 5), 0xFF404040));
  EXPECT_EQ(r.getPixel32(15, 5), 0xFF000000u);
  EXPECT_EQ(r.getPixel32(25, 5), 0xFF000000u);
}

// ---------------------------------------------------------------------------- blend modes

TEST(RenderBlend, EachModeOnAKnownPairOfColours) {
  // Source and backdrop mirror each other, so the three channels test a backdrop below, equal to
  // and above the source in one pixel.
  const int B[3] = {0x40, 0x80, 0xC0}, S[3] = {0xC0, 0x80, 0x40};
  auto mul = [](double b, double s) { return b * s; };
  auto scr = [](double b, double s) { return b + s - b * s; };
  // The source picks the branch. Red, with source 0xC0 on 0x40, is screened to about 0xA1; blue,
  // with 0x40 on 0xC0, is multiplied to about 0x60. Green at 0x80 is just over a half and is
  // screened. Overlay is the same function with its arguments swapped, so there the backdrop picks
  // the branch.
  auto hard = [&](double b, double s) { return s <= 0.5 ? mul(b, 2 * s) : scr(b, 2 * s - 1); };
  struct Case {
    BlendMode mode;
    std::function<double(double, double)> f;  // backdrop, source in 0..1
  } cases[] = {
      {BlendMode::Normal, [](double, double s) { return s; }},
      {BlendMode::Layer, [](double, double s) { return s; }},
      {BlendMode::Multiply, mul},
      {BlendMode::Screen, scr},
      {BlendMode::Lighten, [](double b, double s) { return std::max(b, s); }},
      {BlendMode::Darken, [](double b, double s) { return std::min(b, s); }},
      {BlendMode::Difference, [](double b, double s) { return std::abs(b - s); }},
      {BlendMode::Add, [](double b, double s) { return std::min(1.0, b + s); }},
      {BlendMode::Subtract, [](double b, double s) { return std::max(0.0, b - s); }},
      {BlendMode::Invert, [](double b, double) { return 1 - b; }},
      {BlendMode::Overlay, [&](double b, double s) { return hard(s, b); }},
      {BlendMode::Hardlight, hard},
  };
  for (const auto& c : cases) {
    // Alpha starts full because the backdrop is opaque. The loop then places channel 0 at bit 16,
    // channel 1 at bit 8 and channel 2 at bit 0.
    std::uint32_t expect = 0xFF000000;
    for (int i = 0; i < 3; ++i)
      expect |= static_cast<std::uint32_t>(std::lround(c.f(B[i] / 255.0, S[i] / 255.0) * 255)) << (16 - 8 * i);
    // The source as a bitmap (blended directly) and as a shape inside a sprite (blended as a layer).
    for (int variant = 0; variant < 2; ++variant) {
      Stage stage(20, 20);
      stage.addChild(Bitmap::create(solid(20, 20, argb(255, B[0], B[1], B[2]))));
      DisplayObjectPtr top;
      if (variant == 0) {
        top = Bitmap::create(solid(10, 10, argb(255, S[0], S[1], S[2])));
      } else {
        auto sp = Sprite::create();
        // beginFill takes a colour without alpha, so the alpha byte is left at zero; the fill
        // itself is opaque by the default alpha of rectShape.
        sp->addChild(rectShape(0, 0, 10, 10, argb(0, S[0], S[1], S[2])));
        top = sp;
      }
      top->setBlendMode(c.mode);
      stage.addChild(top);
      Renderer r;
      r.render(stage);
      EXPECT_TRUE(near(r.getPixel32(5, 5), expect, 3)) << blendModeName(c.mode) << " variant " << variant;
      // The source is 10 pixels wide and high, so this point has backdrop alone. Modes such as
      // Invert or Darken would change it if the empty area around the source were blended too.
      EXPECT_TRUE(near(r.getPixel32(15, 15), argb(255, B[0], B[1], B[2]))) << blendModeName(c.mode);
    }
  }
}

TEST(RenderBlend, AlphaAndEraseActOnTheParentLayer) {
  for (BlendMode mode : {BlendMode::Alpha, BlendMode::Erase}) {
    Stage stage(30, 10);
    // The green has to be added first: both modes change the alpha of what the group has already
    // drawn. Where they remove it, the black background shows through.
    auto group = Sprite::create();
    group->addChild(Bitmap::create(solid(30, 10, 0xFF00FF00)));
    auto opaque = Bitmap::create(solid(10, 10, 0xFFFFFFFF));
    auto halfway = Bitmap::create(solid(10, 10, 0x80FFFFFF));
    halfway->setX(10);
    opaque->setBlendMode(mode);
    halfway->setBlendMode(mode);
    group->addChild(opaque);
    group->addChild(halfway);
    stage.addChild(group);
    Renderer r;
    r.render(stage);
    // Alpha keeps the layer in proportion to the source's alpha and Erase keeps the rest, so an
    // opaque source leaves the green whole in one mode and takes it away in the other.
    bool keep = mode == BlendMode::Alpha;
    EXPECT_TRUE(near(r.getPixel32(5, 5), keep ? 0xFF00FF00 : 0xFF000000)) << blendModeName(mode);
    // At source alpha 0x80, Alpha keeps 128/255 of the green and Erase keeps 127/255. The two
    // differ by one step, so one expected value serves both modes.
    EXPECT_TRUE(near(r.getPixel32(15, 5), 0xFF008000, 3)) << blendModeName(mode);
    // Beyond the blending objects the group is untouched, right up to their edge.
    EXPECT_TRUE(near(r.getPixel32(20, 5), 0xFF00FF00)) << blendModeName(mode);
    EXPECT_TRUE(near(r.getPixel32(25, 5), 0xFF00FF00)) << blendModeName(mode);
  }
}

TEST(RenderBlend, OwnBlendPassesKeepToTheClip) {
  for (BlendMode mode : {BlendMode::Subtract, BlendMode::Invert}) {
    Stage stage(40, 10);
    stage.addChild(Bitmap::create(solid(40, 10, 0xFF808080)));
    auto window = Sprite::create();
    // The window is half as wide as the rectangle inside it. Neither mode is one of cairo's own
    // operators, so the blended area has to be held to the clip as well.
    window->setScrollRect(Rect{0, 0, 20, 10});
    auto top = rectShape(0, 0, 40, 10, 0x404040);
    top->setBlendMode(mode);
    window->addChild(top);
    stage.addChild(window);
    Renderer r;
    r.render(stage);
    // Subtract gives 0x80 - 0x40 = 0x40. Invert gives 255 - 128 = 127, whatever the colour of the
    // source.
    EXPECT_TRUE(near(r.getPixel32(10, 5), mode == BlendMode::Subtract ? 0xFF404040 : 0xFF7F7F7F)) << blendModeName(mode);
    EXPECT_TRUE(near(r.getPixel32(30, 5), 0xFF808080)) << blendModeName(mode);
  }
}

// ---------------------------------------------------------------------------- filters

TEST(RenderFilters, BlurSpreadsByRadiusAndPasses) {
  // The stage ends with the lambda and the renderer is handed back, so callers may read its
  // finished frame but have no stage left to render.
  auto run = [](int quality) {
    Stage stage(100, 100);
    auto sq = rectShape(40, 40, 20, 20, 0xFFFFFF);
    sq->setFilters({BlurFilter{8, 8, quality}});
    stage.addChild(sq);
    auto r = std::make_unique<Renderer>();
    r->render(stage);
    return r;
  };
  // The square covers 40..60 and a blur of 8 reaches 4 pixels per pass. One pass therefore ends at
  // x 36 and two at x 32, so x 34 is black after one and lit after two.
  auto one = run(1), two = run(2);
  EXPECT_TRUE(near(one->getPixel32(50, 50), 0xFFFFFFFF));
  int edgeOut = redOf(one->getPixel32(37, 50));  // 3 px outside the left edge
  EXPECT_GT(edgeOut, 20);
  EXPECT_LT(edgeOut, 200);
  EXPECT_LT(redOf(one->getPixel32(41, 50)), 255);  // just inside, softened
  EXPECT_EQ(one->getPixel32(34, 50), 0xFF000000u);  // beyond one radius (4)
  EXPECT_GT(redOf(two->getPixel32(34, 50)), 0);     // two passes reach twice as far
  EXPECT_EQ(two->getPixel32(30, 50), 0xFF000000u);
}

TEST(RenderFilters, GlowOuterInnerAndKnockout) {
  // The square covers 30..70. Samples at x 28 and 31 lie on either side of its left edge, within
  // reach of a blur of 8, and the centre at 50 lies beyond it.
  auto run = [](bool inner, bool knockout) {
    Stage stage(100, 100);
    auto sq = rectShape(30, 30, 40, 40, 0xFF0000);
    GlowFilter g;
    g.color = 0x00FF00;
    // The blur reaches 4 pixels each way, and a strength of 2 makes the glow strong enough to pass
    // the threshold of 100 two pixels from the edge.
    g.blurX = g.blurY = 8;
    g.strength = 2;
    g.inner = inner;
    g.knockout = knockout;
    sq->setFilters({g});
    stage.addChild(sq);
    auto r = std::make_unique<Renderer>();
    r->render(stage);
    return r;
  };
  {
    auto r = run(false, false);
    std::uint32_t out = r->getPixel32(28, 50);  // 2 px outside: the glow colour
    EXPECT_GT(greenOf(out), 100);
    EXPECT_EQ(redOf(out), 0);
    EXPECT_TRUE(near(r->getPixel32(50, 50), 0xFFFF0000));
    EXPECT_TRUE(near(r->getPixel32(31, 50), 0xFFFF0000));  // the object covers its own glow
    EXPECT_EQ(r->getPixel32(10, 50), 0xFF000000u);
  }
  {
    auto r = run(false, true);
    EXPECT_GT(greenOf(r->getPixel32(28, 50)), 100);
    EXPECT_EQ(r->getPixel32(50, 50), 0xFF000000u);  // knocked out: the object itself is gone
  }
  {
    auto r = run(true, false);
    std::uint32_t edge = r->getPixel32(31, 50);
    EXPECT_GT(greenOf(edge), 100);
    EXPECT_LT(redOf(edge), 200);
    EXPECT_TRUE(near(r->getPixel32(50, 50), 0xFFFF0000));
    EXPECT_EQ(r->getPixel32(28, 50), 0xFF000000u);  // nothing outside
  }
  {
    auto r = run(true, true);
    std::uint32_t edge = r->getPixel32(31, 50);
    EXPECT_GT(greenOf(edge), 100);
    // Knockout removes the object's red even under the inner glow, so just inside the edge the
    // glow colour is left alone. The centre is black because the glow does not reach that far in.
    EXPECT_EQ(redOf(edge), 0);
    EXPECT_EQ(r->getPixel32(50, 50), 0xFF000000u);
  }
}

TEST(RenderFilters, FilteredLayerIsKeptWhileTheObjectMoves) {
  Stage stage(100, 100);
  auto holder = Sprite::create();
  auto sq = rectShape(0, 0, 20, 20, 0xFF0000);
  holder->addChild(sq);
  holder->setFilters({GlowFilter{}});
  holder->setPosition(20, 20);
  stage.addChild(holder);
  Renderer r;
  r.render(stage);
  // The single build is the filtered layer of the holder. The rectangle within it adds no build of
  // its own.
  EXPECT_EQ(r.stats().cacheBuilds, 1);
  // A move by whole pixels leaves the layer's pixels valid, so the next render finds it and builds
  // nothing.
  holder->setPosition(50, 50);
  r.render(stage);
  EXPECT_EQ(r.stats().cacheBuilds, 0);
  EXPECT_EQ(r.stats().cacheHits, 1);
  EXPECT_TRUE(near(r.getPixel32(60, 60), 0xFFFF0000));
  EXPECT_EQ(r.getPixel32(30, 30), 0xFF000000u);
  // The child's colour is part of the layer's pixels, unlike the holder's position, so this change
  // must cause a rebuild.
  sq->setColorTransform([] {
    ColorTransform c;
    c.setColor(0x0000FF);
    return c;
  }());
  r.render(stage);
  EXPECT_EQ(r.stats().cacheBuilds, 1);
  EXPECT_TRUE(near(r.getPixel32(60, 60), 0xFF0000FF));
}

// ---------------------------------------------------------------------------- clipping

TEST(RenderClip, MaskShowsOnlyWhereTheMaskIsDrawn) {
  Stage stage(100, 100);
  auto pic = Bitmap::create(solid(100, 100, 0xFFFFFFFF));
  auto mask = Shape::create();
  mask->graphics().beginFill(0xFF0000);
  mask->graphics().drawCircle(50, 50, 20);
  mask->graphics().endFill();
  stage.addChild(pic);
  stage.addChild(mask);
  // Mask and picture are siblings, and the mask's fill colour plays no part while it masks. The
  // circle has radius 20, so a point 25 above its centre is hidden.
  pic->setMask(mask);
  Renderer r;
  r.render(stage);
  EXPECT_TRUE(near(r.getPixel32(50, 50), 0xFFFFFFFF));  // white, not the mask's red
  EXPECT_EQ(r.getPixel32(10, 10), 0xFF000000u);
  EXPECT_EQ(r.getPixel32(50, 25), 0xFF000000u);
  // Moving the mask moves the hole.
  mask->setX(-30);
  r.render(stage);
  EXPECT_EQ(r.getPixel32(50, 50), 0xFF000000u);
  EXPECT_TRUE(near(r.getPixel32(20, 50), 0xFFFFFFFF));
  // Released, the mask is drawn again.
  pic->setMask(nullptr);
  r.render(stage);
  // The mask was added after the picture, so once released it covers the picture with its own red
  // at this point.
  EXPECT_TRUE(near(r.getPixel32(20, 50), 0xFFFF0000));
  EXPECT_TRUE(near(r.getPixel32(90, 90), 0xFFFFFFFF));
}

TEST(RenderClip, ScrollRectShowsAWindowOfTheContent) {
  Stage stage(100, 100);
  // Red up to content x 49 and blue from x 50, so the colour of a pixel tells which part of the
  // content landed there.
  auto data = solid(100, 100, 0xFFFF0000);
  for (int y = 0; y < 100; ++y)
    for (int x = 50; x < 100; ++x) data->setPixel32(x, y, 0xFF0000FF);
  auto pic = Bitmap::create(data);
  pic->setPosition(10, 10);
  // The rectangle's corner is put at the object's position, so stage x = 10 + (content x - 45).
  // The window covers 10..40 in both directions on the stage.
  pic->setScrollRect(Rect{45, 0, 30, 30});
  stage.addChild(pic);
  Renderer r;
  r.render(stage);
  EXPECT_TRUE(near(r.getPixel32(12, 15), 0xFFFF0000));  // content x 47
  EXPECT_TRUE(near(r.getPixel32(20, 15), 0xFF0000FF));  // content x 55
  EXPECT_EQ(r.getPixel32(45, 15), 0xFF000000u);          // beyond the 30 px window
  EXPECT_EQ(r.getPixel32(20, 45), 0xFF000000u);
}

// ---------------------------------------------------------------------------- skipping and caching

TEST(RenderSkip, ZeroAndNaNScalesAreNeitherDrawnNorHit) {
  // NaN compares unequal to everything, itself included, so a test for a zero scale alone would
  // let it through. Both values have to end in no drawing and no hit.
  for (double s : {0.0, std::nan("")}) {
    Stage stage(20, 20);
    auto sp = Sprite::create();
    sp->graphics().beginFill(0xFFFFFF);
    sp->graphics().drawRect(0, 0, 20, 20);
    sp->setScaleY(s);
    stage.addChild(sp);
    Renderer r;
    r.render(stage);
    EXPECT_EQ(r.getPixel32(10, 10), 0xFF000000u) << s;
    EXPECT_FALSE(sp->hitTestPoint(10, 10, true)) << s;
    // Without the shape flag the bounding box decides, and the point would be inside it at scale
    // 1, so the collapsed scale must rule out a hit there too.
    EXPECT_FALSE(sp->hitTestPoint(10, 10, false)) << s;
  }
}

TEST(RenderCache, CachedBitmapIsReusedAndRefreshedOnChange) {
  Stage stage(100, 100);
  auto group = Sprite::create();
  auto painter = std::make_shared<Painted>(20, 20, 0x00FF00);
  group->addChild(painter);
  group->addChild(rectShape(20, 0, 20, 20, 0x0000FF));
  group->setCacheAsBitmap(true);
  stage.addChild(group);
  Renderer r;
  r.render(stage);
  // The painter sits inside the cached group, so its paint count is also the number of times the
  // group's layer was drawn.
  EXPECT_EQ(painter->paints, 1);
  EXPECT_TRUE(near(r.getPixel32(30, 10), 0xFF0000FF));
  group->setPosition(40, 40);  // moving the cached object reuses its layer
  r.render(stage);
  r.render(stage);
  EXPECT_EQ(painter->paints, 1);
  EXPECT_EQ(r.stats().cacheBuilds, 0);
  EXPECT_TRUE(near(r.getPixel32(50, 50), 0xFF00FF00));
  EXPECT_TRUE(near(r.getPixel32(70, 50), 0xFF0000FF));
  EXPECT_EQ(r.getPixel32(10, 10), 0xFF000000u);
  painter->rgb = 0xFF0000;  // a change inside the subtree refreshes it
  // Assigning rgb alone would go unnoticed and the kept layer would stay green; the call marks the
  // content as changed up to the cached group.
  painter->invalidate();
  r.render(stage);
  EXPECT_EQ(painter->paints, 2);
  EXPECT_TRUE(near(r.getPixel32(50, 50), 0xFFFF0000));
}

TEST(RenderCache, ObjectsDrawingTheSameShareOneRaster) {
  Stage stage(120, 60);
  auto drawn = [](std::uint32_t rgb) {
    auto s = Shape::create();
    s->graphics().beginFill(rgb, 0.8);
    s->graphics().drawRoundRect(0, 0, 40, 30, 8, 8);
    s->graphics().endFill();
    return s;
  };
  // Two separate shapes with the same commands: sharing has to rest on what is drawn, not on which
  // object draws it.
  auto a = drawn(0x3366CC), b = drawn(0x3366CC);
  a->setPosition(5, 5);
  b->setPosition(60, 20);  // the same place within a pixel
  stage.addChild(a);
  stage.addChild(b);
  Renderer r;
  r.render(stage);
  EXPECT_EQ(r.stats().cacheBuilds, 1);
  EXPECT_EQ(r.stats().cacheHits, 1);
  // Both points are (20, 15) within their own shape, so one shared raster must give exactly equal
  // pixels.
  EXPECT_EQ(r.getPixel32(25, 20), r.getPixel32(80, 35));
  // One of them drawn anew, or off the other's place within a pixel, has a raster of its own.
  b->graphics().clear();
  b->graphics().beginFill(0xCC3322);
  b->graphics().drawRoundRect(0, 0, 40, 30, 8, 8);
  b->graphics().endFill();
  r.render(stage);
  EXPECT_TRUE(near(r.getPixel32(80, 35), 0xFFCC3322));
  EXPECT_NE(r.getPixel32(25, 20), r.getPixel32(80, 35));
  auto c = drawn(0x3366CC);
  c->setPosition(60.5, 20);
  stage.removeChild(b.get());
  stage.addChild(c);
  r.render(stage);
  // The half-pixel offset gives the new shape edges of its own, which costs one build, while the
  // first shape still finds the earlier raster.
  EXPECT_EQ(r.stats().cacheBuilds, 1);
  EXPECT_EQ(r.getPixel32(25, 20), r.getPixel32(80, 35));
  // Every object with the drawing gone, a new one drawing it again (the pointer of the next
  // screen) finds the raster the renderer made lately.
  const std::uint32_t before = r.getPixel32(80, 35);
  stage.removeChild(a.get());
  stage.removeChild(c.get());
  a.reset();
  c.reset();
  // A frame in which nothing uses the raster must not drop it. The next shape takes the same
  // commands and the same half-pixel offset, so it can find it again.
  r.render(stage);
  auto d = drawn(0x3366CC);
  d->setPosition(60.5, 20);
  stage.addChild(d);
  r.render(stage);
  EXPECT_EQ(r.stats().cacheBuilds, 0);
  EXPECT_EQ(r.stats().cacheHits, 1);
  EXPECT_EQ(r.getPixel32(80, 35), before);
}

TEST(RenderCache, UnknownPaintersArePaintedOncePerContentVersion) {
  Stage stage(100, 100);
  auto p = std::make_shared<Painted>(10, 10, 0xFFFFFF);
  stage.addChild(p);
  Renderer r;
  r.render(stage);
  // A fraction of a pixel in the position does not cause a new paint here, unlike for the shapes
  // in the test above.
  p->setPosition(30.4, 30.6);
  r.render(stage);
  EXPECT_EQ(p->paints, 1);
  EXPECT_TRUE(near(r.getPixel32(35, 35), 0xFFFFFFFF));
  EXPECT_EQ(r.getPixel32(5, 5), 0xFF000000u);
  p->setScale(2);  // a new scale draws again, sharp at the new size
  r.render(stage);
  EXPECT_EQ(p->paints, 2);
  // The box now runs from about 30.4 to 50.4, so the point is covered just because of the doubled
  // size; at scale 1 it would end near 40.4.
  EXPECT_TRUE(near(r.getPixel32(48, 48), 0xFFFFFFFF));
}

TEST(RenderPool, LargePixelBuffersComeBackCleanAndWhatIsKeptIsBounded) {
  // The pool outlives a single test, so it is emptied first; otherwise buffers left by earlier
  // tests could change which one is handed out below.
  pixel_pool::release();
  const std::uint32_t* first = nullptr;
  {
    BitmapData a(600, 400, 0xFF123456);
    // The address outlives its bitmap. It is compared later and must not be read through.
    first = a.pixels();
  }
  EXPECT_GT(pixel_pool::keptBytes(), 0u);
  {
    BitmapData b(600, 400, 0);  // the same buffer again, filled anew
    EXPECT_EQ(b.pixels(), first);
    EXPECT_EQ(b.getPixel32(0, 0), 0u);
    // First and last pixel are both checked, so a buffer cleared only in part would still show the
    // old colour.
    EXPECT_EQ(b.getPixel32(599, 399), 0u);
    BitmapData copy(b);  // a copy has a buffer of its own
    EXPECT_NE(copy.pixels(), b.pixels());
  }
  {
    // A cached drawing's surface from a buffer that held colour starts transparent: only the
    // circle shows over the black background.
    BitmapData dirty(320, 300, 0xFFFFFFFF);
  }
  Stage stage(600, 400);
  auto circle = Shape::create();
  circle->graphics().beginFill(0x00FF00);
  circle->graphics().drawCircle(300, 200, 150);
  circle->graphics().endFill();
  stage.addChild(circle);
  Renderer r;
  r.render(stage);
  EXPECT_TRUE(near(r.getPixel32(300, 200), 0xFF00FF00));
  EXPECT_EQ(r.getPixel32(20, 20), 0xFF000000u);
  EXPECT_EQ(r.getPixel32(155, 55), 0xFF000000u);  // inside the drawing's box, outside the circle
  // However many are let go, a few screens' worth at most is kept.
  {
    std::vector<BitmapData> many;
    // Each buffer takes about 3 MiB (1024 * 768 * 4 bytes), so 24 of them come to over 72 MiB,
    // more than twice the 32 MiB allowed below. The growing height gives each a different size.
    for (int i = 0; i < 24; ++i) many.emplace_back(1024, 768 + i, 0);
  }
  EXPECT_LE(pixel_pool::keptBytes(), std::size_t{32} << 20);
  pixel_pool::release();
  EXPECT_EQ(pixel_pool::keptBytes(), 0u);
}

TEST(RenderDirty, RenderIfNeededSkipsAnUnchangedStage) {
  Stage stage(50, 50);
  auto b = Bitmap::create(solid(10, 10, 0xFFFFFFFF));
  stage.addChild(b);
  Renderer r;
  EXPECT_TRUE(r.renderIfNeeded(stage));
  // Rendering clears the stage's flag, which is why the second call returns false and leaves the
  // frame alone.
  EXPECT_FALSE(stage.needsRender());
  EXPECT_FALSE(r.renderIfNeeded(stage));
  b->setX(20);
  EXPECT_TRUE(r.renderIfNeeded(stage));
  EXPECT_TRUE(near(r.getPixel32(25, 5), 0xFFFFFFFF));
  EXPECT_FALSE(r.renderIfNeeded(stage));
  // A child added below an object on the stage marks it dirty too.
  auto sp = Sprite::create();
  stage.addChild(sp);
  // This render uses up the change made by adding the empty sprite, so that the next true can come
  // only from the child added beneath it.
  EXPECT_TRUE(r.renderIfNeeded(stage));
  sp->addChild(Bitmap::create(solid(5, 5, 0xFFFF0000)));
  EXPECT_TRUE(r.renderIfNeeded(stage));
  EXPECT_TRUE(near(r.getPixel32(2, 2), 0xFFFF0000));
  stage.resize(60, 40);
  EXPECT_TRUE(r.renderIfNeeded(stage));
  EXPECT_EQ(r.frame().width(), 60);
  EXPECT_EQ(r.frame().height(), 40);
  // Changes off the stage cost nothing.
  auto off = Sprite::create();
  off->setX(5);
  // The sprite was never added to the stage, so its change has no path by which to mark the stage.
  EXPECT_FALSE(r.renderIfNeeded(stage));
}

// ---------------------------------------------------------------------------- vector drawing

TEST(RenderVector, GradientRatioStopsRoundRectsAndStrokes) {
  Stage stage(256, 60);
  auto s = Shape::create();
  auto& g = s->graphics();
  // Red up to ratio 64, blue from ratio 192, mixed between.
  g.beginGradientFill({{0xFF0000, 1, 64}, {0x0000FF, 1, 192}}, Graphics::gradientBox(256, 20));
  g.drawRect(0, 0, 256, 20);
  g.endFill();
  // The stroke is centred on y 40 and covers 38..42, so the sample at y 39 is green and the one at
  // y 44 is background.
  g.lineStyle(4, 0x00FF00);
  g.moveTo(0, 40);
  g.lineTo(256, 40);
  // A negative width ends the stroke. If it went on, the 4-pixel line around the next shape would
  // spill into the corner that is expected to be black.
  g.lineStyle(-1);
  g.beginFill(0xFFFFFF);
  g.drawRoundRect(100, 45, 40, 14, 12);
  g.endFill();
  stage.addChild(s);
  Renderer r;
  r.render(stage);
  EXPECT_TRUE(near(r.getPixel32(30, 10), 0xFFFF0000));
  EXPECT_TRUE(near(r.getPixel32(230, 10), 0xFF0000FF));
  // Column 128 is halfway between the stops at 64 and 192, so red and blue are each about half,
  // near 128.
  std::uint32_t mid = r.getPixel32(128, 10);
  EXPECT_NEAR(redOf(mid), 128, 6);
  EXPECT_NEAR(mid & 0xFF, 128, 6);
  EXPECT_TRUE(near(r.getPixel32(50, 39), 0xFF00FF00));
  EXPECT_EQ(r.getPixel32(50, 44), 0xFF000000u);
  EXPECT_TRUE(near(r.getPixel32(120, 52), 0xFFFFFFFF));
  EXPECT_EQ(r.getPixel32(100, 45), 0xFF000000u);  // the rounded corner is cut
}

TEST(RenderVector, QualityMapsToAntialiasAndBitmapSmoothing) {
  auto data = solid(2, 1, 0xFF000000);
  data->setPixel32(1, 0, 0xFFFFFFFF);
  auto run = [&](StageQuality q, bool smooth, int x, int y) {
    Stage stage(40, 40);
    stage.setQuality(q);
    auto c = Shape::create();
    c->graphics().beginFill(0xFFFFFF);
    c->graphics().drawCircle(20, 20, 10.3);
    c->graphics().endFill();
    stage.addChild(c);
    auto b = Bitmap::create(data, smooth);
    // The two pixels become ten columns each, with the boundary at x 10. Samples at 8 and 11 stand
    // clear of it, and x 9 is near enough to be mixed when smoothing is on.
    b->setScale(10);
    b->setY(35);
    stage.addChild(b);
    Renderer r;
    r.render(stage);
    return r.getPixel32(x, y);
  };
  // The circle's edge: hard at low quality, partial coverage when antialiased.
  int partial = 0;
  // Through row 14 the circle's edge lies a little beyond x 28 (centre 20, radius 10.3), so these
  // four columns are sure to include partly covered pixels.
  for (int x = 28; x <= 31; ++x) {
    int low = redOf(run(StageQuality::Low, false, x, 14)), best = redOf(run(StageQuality::Best, false, x, 14));
    EXPECT_TRUE(low == 0 || low == 255) << x;
    if (best > 0 && best < 255) ++partial;
  }
  EXPECT_GT(partial, 0);
  // A two-pixel bitmap scaled ten times: hard edge without smoothing, a ramp with it.
  EXPECT_EQ(redOf(run(StageQuality::Low, false, 8, 38)), 0);
  EXPECT_EQ(redOf(run(StageQuality::Low, false, 11, 38)), 255);
  int ramp = redOf(run(StageQuality::Low, true, 9, 38));
  EXPECT_GT(ramp, 0);
  EXPECT_LT(ramp, 255);
}

// ---------------------------------------------------------------------------- hit tests and bounds

TEST(RenderHit, CircleShapeAndBitmapAlpha) {
  Stage stage(200, 200);
  auto sp = Sprite::create();
  sp->graphics().beginFill(0x808080);
  sp->graphics().drawCircle(50, 50, 40);
  sp->graphics().endFill();
  sp->setPosition(100, 0);
  stage.addChild(sp);
  EXPECT_TRUE(sp->hitTestPoint(150, 50, true));
  // From the circle's centre at (150, 50) the point is 35 away on both axes, about 49.5 in all and
  // more than the radius of 40, yet inside the box that starts at (110, 10).
  EXPECT_FALSE(sp->hitTestPoint(115, 15, true));  // inside the box, outside the circle
  EXPECT_TRUE(sp->hitTestPoint(115, 15, false));
  EXPECT_FALSE(sp->hitTestPoint(95, 50, true));
  // A stroke counts as drawn too.
  auto line = Shape::create();
  // Width 6 covers 3 pixels on each side of y 150, so y 152 is a hit and y 158 is not, though the
  // line has no fill.
  line->graphics().lineStyle(6, 0xFFFFFF);
  line->graphics().moveTo(0, 150);
  line->graphics().lineTo(100, 150);
  stage.addChild(line);
  EXPECT_TRUE(line->hitTestPoint(50, 152, true));
  EXPECT_FALSE(line->hitTestPoint(50, 158, true));

  // The left half stays fully transparent and the right half gets alpha 0x40, so a faint pixel
  // must count as hit while an empty one must not.
  auto data = solid(20, 20, 0x00000000);
  for (int y = 0; y < 20; ++y)
    for (int x = 10; x < 20; ++x) data->setPixel32(x, y, 0x40FF0000);
  auto bmp = Bitmap::create(data);
  bmp->setPosition(0, 100);
  bmp->setScaleX(-1);  // mirrored: the drawn half is now on the left, x -20..-10
  auto holder = Sprite::create();
  holder->setX(40);
  holder->addChild(bmp);
  stage.addChild(holder);
  // Stage x 25 less the holder's 40 is -15, mirrored back to content x 15 in the drawn half. Stage
  // x 35 becomes content x 5, which is empty but still in the box, and x 45 falls outside.
  EXPECT_TRUE(bmp->hitTestPoint(25, 110, true));
  EXPECT_FALSE(bmp->hitTestPoint(35, 110, true));
  EXPECT_TRUE(bmp->hitTestPoint(35, 110, false));
  EXPECT_FALSE(bmp->hitTestPoint(45, 110, false));
}

TEST(RenderBounds, StrokesCurvesUnderRotationAndNegativeScale) {
  auto s = Shape::create();
  s->graphics().lineStyle(10, 0xFFFFFF);
  s->graphics().drawRect(0, 0, 100, 50);
  // Half of the line width lies outside the path, so each side moves out by 5 and 100 by 50
  // becomes 110 by 60.
  EXPECT_EQ(s->graphics().bounds(), (Rect{-5, -5, 110, 60}));
  auto c = Shape::create();
  c->graphics().beginFill(0);
  c->graphics().moveTo(0, 0);
  c->graphics().curveTo(50, 100, 100, 0);  // peaks at y 50
  c->graphics().drawEllipse(200, 10, 20, 40);
  Rect cb = c->graphics().bounds();
  EXPECT_DOUBLE_EQ(cb.x, 0);
  EXPECT_DOUBLE_EQ(cb.y, 0);
  EXPECT_DOUBLE_EQ(cb.right(), 220);
  // Both shapes end at y 50: the curve at its true peak, not at its control point of 100, and the
  // ellipse at 10 + 40.
  EXPECT_DOUBLE_EQ(cb.bottom(), 50);

  Stage stage(400, 400);
  auto holder = Sprite::create();
  holder->setPosition(200, 200);
  holder->addChild(s);
  stage.addChild(holder);
  s->setRotation(90);
  // A quarter turn takes (x, y) to (-y, x), so y -5..55 becomes x -55..5 and x -5..105 becomes y.
  // Width and height change places.
  Rect r = s->getBounds(holder.get());
  EXPECT_NEAR(r.x, -55, 1e-9);
  EXPECT_NEAR(r.y, -5, 1e-9);
  EXPECT_NEAR(r.width, 60, 1e-9);
  EXPECT_NEAR(r.height, 110, 1e-9);
  s->setRotation(0);
  s->setScaleX(-2);
  // Scaling by -2 turns x -5..105 into -210..10, and the holder adds 200. The bounds on the stage
  // thus start at -10 and are 220 wide.
  r = s->getBounds(&stage);
  EXPECT_NEAR(r.x, 200 - 210, 1e-9);
  EXPECT_NEAR(r.width, 220, 1e-9);
  EXPECT_NEAR(r.y, 195, 1e-9);
  EXPECT_NEAR(s->width(), 220, 1e-9);
  // Drawn where the bounds say: the stroke of the rectangle's left side, mirrored and doubled, spans
  // x 190..210.
  Renderer rr;
  rr.render(stage);
  EXPECT_TRUE(near(rr.getPixel32(207, 220), 0xFFFFFFFF));
  EXPECT_EQ(rr.getPixel32(213, 220), 0xFF000000u);
  EXPECT_EQ(rr.getPixel32(150, 220), 0xFF000000u);  // no fill
}

TEST(RenderBounds, ManyFilledAndStrokedShapesInOneDrawing) {
  // Each fill followed by a line style makes a stroke item on the first segment; many of them in
  // one drawing grow the item list while a segment is being added.
  auto s = Shape::create();
  for (int i = 0; i < 40; ++i) {
    s->graphics().beginFill(0x336699);
    s->graphics().lineStyle(2, 0x000000);
    s->graphics().drawRoundRect(i * 10, 0, 8, 8, 4);
    s->graphics().endFill();
  }
  Rect b = s->graphics().bounds();
  EXPECT_DOUBLE_EQ(b.x, -1);
  // The last rectangle starts at 390 and is 8 wide, and half of the 2-pixel line adds 1, giving
  // 399; the first one starts at -1 for the same reason.
  EXPECT_DOUBLE_EQ(b.right(), 399);
}

// ---------------------------------------------------------------------------- bitmaps and PNG

TEST(RenderPng, UndecodableImagesGiveAnEmptyBitmapAndATraceLine) {
  auto good = solid(3, 2, 0x80FF8000);
  good->setPixel32(2, 1, 0xFF0000FF);
  auto bytes = good->toPng();
  ASSERT_FALSE(bytes.empty());
  std::string png(bytes.begin(), bytes.end());
  auto back = BitmapData::fromPng(png, "good.png");
  ASSERT_EQ(back->width(), 3);
  ASSERT_EQ(back->height(), 2);
  // Cairo's pixel format stores colour multiplied by alpha, so a half-transparent colour may come
  // back a step off. The opaque pixel has nothing to round and must match exactly.
  EXPECT_TRUE(near(back->getPixel32(0, 0), 0x80FF8000));
  EXPECT_EQ(back->getPixel32(2, 1), 0xFF0000FFu);

  std::string huge = png;
  // Byte 16 is the top byte of the big-endian width in a PNG's header chunk, so 3 becomes
  // 0x7F000003, over two billion. The chunk's checksum no longer matches either.
  huge[16] = 0x7F;  // width in the header: far too large
  for (const std::string& bad : {std::string("not a png at all"), png.substr(0, png.size() / 2), std::string(), huge}) {
    // Opened anew for each input, so a line traced for one cannot satisfy the check for the next.
    TraceCapture cap;
    auto b = BitmapData::fromPng(bad, "art/broken.png");
    // Failure is expected as an empty bitmap, not as a null pointer, which lets the result go
    // straight into Bitmap::create below.
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->empty());
    EXPECT_TRUE(cap.containsSubstring("art/broken.png"));
    Stage stage(10, 10);
    stage.addChild(Bitmap::create(b));
    Renderer r;
    r.render(stage);  // drawing an empty bitmap is harmless
    EXPECT_EQ(r.getPixel32(5, 5), 0xFF000000u);
  }
}

TEST(RenderPng, FrameAsPngAndDrawingIntoABitmap) {
  Stage stage(32, 24);
  stage.addChild(rectShape(0, 0, 16, 24, 0x00FF00));
  Renderer r;
  r.render(stage);
  auto bytes = r.pngBytes();
  auto back = BitmapData::fromPng(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(back->width(), 32);
  ASSERT_EQ(back->height(), 24);
  EXPECT_EQ(back->getPixel32(4, 4), 0xFF00FF00u);
  EXPECT_EQ(back->getPixel32(20, 4), 0xFF000000u);
  auto path = std::filesystem::temp_directory_path() / "vintrel_render_test.png";
  EXPECT_TRUE(r.writePng(path.string()));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  std::filesystem::remove(path);
  {
    TraceCapture cap;
    // The directory does not exist, so the write must fail through its return value and a trace
    // line rather than by throwing.
    EXPECT_FALSE(r.writePng("/nonexistent-dir/x.png"));
    EXPECT_FALSE(cap.lines().empty());
  }

  auto sp = Sprite::create();
  sp->setX(500);  // its own transform is not used
  sp->addChild(rectShape(0, 0, 4, 4, 0xFF0000));
  BitmapData target(10, 10, 0);
  // The given matrix takes the place of the sprite's own transform: the square lands on 2..6,
  // whereas x 500 would put it outside the target.
  Renderer::drawObject(*sp, target, Matrix::translation(2, 2));
  EXPECT_EQ(target.getPixel32(3, 3), 0xFFFF0000u);
  // The bitmap started transparent and stays so outside the square, as drawObject lays no
  // background beneath the object.
  EXPECT_EQ(target.getPixel32(8, 8), 0u);
}

TEST(RenderVector, BadDrawingInputIsDroppedQuietly) {
  Stage stage(50, 50);
  auto s = Shape::create();
  auto& g = s->graphics();
  const double nan = std::nan(""), inf = INFINITY;
  g.lineStyle(nan, 0xFFFFFF);
  g.beginFill(0xFF0000, nan);
  g.moveTo(nan, 0);
  g.lineTo(inf, 5);
  g.drawRect(0, 0, nan, 10);
  // These sizes are far beyond the coordinates cairo's fixed-point numbers can hold, which is why
  // finite but huge values belong with the bad input.
  g.drawEllipse(1e12, -1e12, 1e13, 1e13);
  // Six coordinates make three vertices, numbered 0 to 2. The first triangle asks for vertex 7 and
  // the second for -1, so neither can be drawn.
  g.drawTriangles({0, 0, 10, 0, 0, 10}, {0, 1, 7, -1, 0, 2});  // bad indices: skipped
  g.beginGradientFill({}, Graphics::gradientBox(10, 10));
  g.drawRect(0, 0, 10, 10);
  g.beginGradientFill({{0x00FF00, 1, 0}}, Matrix{0, 0, 0, 0, 0, 0});  // collapsed box: the last colour
  g.drawRect(20, 20, 10, 10);
  g.beginBitmapFill(nullptr);
  g.drawRect(0, 40, 10, 10);
  g.endFill();
  g.drawRoundRect(0, 0, 10, 10, nan, -5);
  stage.addChild(s);
  TraceCapture cap;
  Renderer r;
  r.render(stage);
  EXPECT_FALSE(cap.containsSubstring("Rendering failed"));
  EXPECT_TRUE(near(r.getPixel32(25, 25), 0xFF00FF00));
  // The NaN, infinite and huge values above must not leak into the bounds.
  EXPECT_TRUE(std::isfinite(s->graphics().bounds().width));
  s->setX(nan);  // an unusable transform skips the object
  r.render(stage);
  EXPECT_EQ(r.getPixel32(25, 25), 0xFF000000u);
}
