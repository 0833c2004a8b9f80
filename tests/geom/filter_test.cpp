/*
 * Checks colours, filter poles read from XML, and filters that blend scale, rate, colour and blur
 * between two poles. A filter turns a point into a position from 0 at the alpha pole to 1 at the
 * omega pole, measured along x or y, or as a distance for axis "r", and blends the values of the
 * poles by it. The first pole element is alpha and the second omega. Malformed input must end in
 * defaults and a trace message, which the tests compare word for word.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <string>

#include "platform/trace.h"
#include "player/geom/filter.h"
#include "player/geom/rgb.h"

using vintrel::geom::ColorTransform;
using vintrel::geom::Filter;
using vintrel::geom::FilterPole;
using vintrel::geom::Point;
using vintrel::geom::RGB;
using vintrel::platform::TraceCapture;

namespace {

// The XML document is gone when this returns, so the filter has to hold its own copies of the
// values it read.
Filter parseFilter(const std::string& text) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text.c_str()));
  return Filter::parseXML(doc.document_element());
}

// The constructor gets the position as numbers and reads the other attributes from the element.
// The x and y in the text only repeat the position.
FilterPole parsePole(const std::string& attributes) {
  pugi::xml_document doc;
  const std::string text = "<pole x=\"3.9\" y=\"-2.5\" " + attributes + "/>";
  EXPECT_TRUE(doc.load_string(text.c_str()));
  return FilterPole(3.9, -2.5, doc.document_element());
}

}  // namespace

TEST(RGBTest, ParseNumberAndHexTexts) {
  auto c = RGB::parseNumber(0xFF6600);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->red(), 255);
  EXPECT_EQ(c->green(), 102);
  EXPECT_EQ(c->blue(), 0);
  EXPECT_EQ(c->hexValue(), "FF6600");
  EXPECT_EQ(c->hex(), "#FF6600");
  EXPECT_EQ(c->hexLiteral(), "0xFF6600");
  EXPECT_EQ(c->number(), 0xFF6600u);
  // Each channel is padded to two digits, so the leading zero of 0A is kept.
  EXPECT_EQ(RGB::parseNumber(0x0A0B0C)->hexValue(), "0A0B0C");

  for (const char* text : {"#FF6600", "FF6600", "0xff6600"}) {
    auto h = RGB::parseHex(text);
    ASSERT_TRUE(h) << text;
    EXPECT_TRUE(h->equals(*c)) << text;
  }
}

TEST(RGBTest, OutOfRangeAndMalformedGiveNoneWithTrace) {
  TraceCapture capture;
  EXPECT_FALSE(RGB::parseNumber(-1));
  // 0x1000000 is 16777216, the first number past the range.
  EXPECT_FALSE(RGB::parseNumber(0x1000000));
  EXPECT_FALSE(RGB::parseNumber(std::nan("")));
  EXPECT_FALSE(RGB::parseHex("#GG0000"));
  // The whole list is compared, so an additional message or another order fails too. The hex
  // message shows the text after its "#" has been replaced by "0x".
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                 "The value -1 falls outside of valid RGB range (0 - 0xFFFFFF).",
                                 "The value 16777216 falls outside of valid RGB range (0 - 0xFFFFFF).",
                                 "The value NaN falls outside of valid RGB range (0 - 0xFFFFFF).",
                                 "The RGB hex \"0xGG0000\" is malformed.",
                             }));
}

TEST(RGBTest, ChannelsAreCutAndClamped) {
  // Covers the three cases: above the range gives 255, below it gives 0, and a fraction is cut, so
  // 12.7 becomes 12 and not 13.
  RGB c(300, -5, 12.7);
  EXPECT_EQ(c.red(), 255);
  EXPECT_EQ(c.green(), 0);
  EXPECT_EQ(c.blue(), 12);
  c.setGreen(std::nan(""));
  EXPECT_EQ(c.green(), 0);
  // The tint moves a picture towards the colour: multipliers are 1 - 0.5 = 0.5 and offsets are
  // channel times tint, so red gives 200 * 0.5 = 100. Alpha is left as it is.
  const ColorTransform t = RGB(200, 100, 0).getTransform(0.5);
  EXPECT_DOUBLE_EQ(t.redMultiplier, 0.5);
  EXPECT_DOUBLE_EQ(t.alphaMultiplier, 1);
  EXPECT_DOUBLE_EQ(t.redOffset, 100);
  EXPECT_DOUBLE_EQ(t.greenOffset, 50);
  EXPECT_DOUBLE_EQ(t.alphaOffset, 0);
  // With tint 0 the multipliers are 1 and the offsets 0, whatever the colour.
  EXPECT_TRUE(RGB(1, 2, 3).getTransform(0).isIdentity());
}

TEST(FilterPoleTest, ReadsPresentAttributesOnly) {
  const FilterPole plain = parsePole("");
  // Coordinates are cut towards zero, not rounded down: 3.9 gives 3 and -2.5 gives -2.
  EXPECT_EQ(plain.x, 3);
  EXPECT_EQ(plain.y, -2);
  // The flags tell whether an attribute was present. The values below them are the neutral ones,
  // so a pole without attributes changes nothing.
  EXPECT_FALSE(plain.scaleEnabled || plain.rateEnabled || plain.blurEnabled || plain.colorEnabled);
  EXPECT_EQ(plain.scale, 1);
  EXPECT_EQ(plain.rate, 1);
  EXPECT_EQ(plain.blur, 0);
  EXPECT_TRUE(plain.color.isIdentity());

  const FilterPole full = parsePole(R"(scale="0.85" rate="" blur="4" color="0xFFFFFF" tint="0.5")");
  EXPECT_TRUE(full.scaleEnabled && full.rateEnabled && full.blurEnabled && full.colorEnabled);
  EXPECT_DOUBLE_EQ(full.scale, 0.85);
  EXPECT_DOUBLE_EQ(full.rate, 0);  // an empty attribute reads 0
  EXPECT_DOUBLE_EQ(full.blur, 4);
  EXPECT_DOUBLE_EQ(full.color.redMultiplier, 0.5);
  EXPECT_DOUBLE_EQ(full.color.alphaMultiplier, 1);
  // 255 * 0.5, kept as a fraction, unlike the channels of RGB itself.
  EXPECT_DOUBLE_EQ(full.color.redOffset, 127.5);
  EXPECT_DOUBLE_EQ(full.color.blueOffset, 127.5);

  const FilterPole black = parsePole(R"(color="0x000000" tint="0.5")");
  // Black adds nothing, so its tint only darkens through the multipliers.
  EXPECT_DOUBLE_EQ(black.color.greenMultiplier, 0.5);
  EXPECT_DOUBLE_EQ(black.color.greenOffset, 0);

  // A colour without a tint is the identity, with the colour enabled.
  const FilterPole untinted = parsePole(R"(color="0xFF0000")");
  EXPECT_TRUE(untinted.colorEnabled);
  EXPECT_TRUE(untinted.color.isIdentity());

  const FilterPole copy = full.copy();
  EXPECT_EQ(copy.color, full.color);
  EXPECT_EQ(copy.toString(), "[FilterPole] x: 3, y: -2");
}

TEST(FilterPoleTest, ValuesThatAreNoNumbersCountAsCleared) {
  TraceCapture capture;
  // 1e999 is too large for a double and counts as no number. The colour is read as a plain number,
  // so the "#" form, which RGB::parseHex takes, ends up as NaN here.
  const FilterPole pole = parsePole(R"(scale="big" rate="1e999" blur="x" color="#FF0000" tint="0.5")");
  EXPECT_TRUE(pole.scaleEnabled && pole.rateEnabled && pole.blurEnabled);
  EXPECT_EQ(pole.scale, 1);
  EXPECT_EQ(pole.rate, 1);
  EXPECT_EQ(pole.blur, 0);
  // A bad colour switches its flag off, whereas scale, rate and blur stay enabled with their
  // neutral values.
  EXPECT_FALSE(pole.colorEnabled);
  EXPECT_TRUE(pole.color.isIdentity());
  EXPECT_TRUE(capture.contains("[FilterPole] could not parse \"scale\": \"big\""));
  EXPECT_TRUE(capture.contains("[FilterPole] could not parse \"rate\": \"1e999\""));
  EXPECT_TRUE(capture.contains("[FilterPole] could not parse \"blur\": \"x\""));
  EXPECT_TRUE(capture.contains("The value NaN falls outside of valid RGB range (0 - 0xFFFFFF)."));

  const FilterPole badTint = parsePole(R"(color="0x000000" tint="half")");
  // The colour itself was readable, so it stays enabled; the unreadable tint acts like a missing
  // one.
  EXPECT_TRUE(badTint.colorEnabled);
  EXPECT_TRUE(badTint.color.isIdentity());
}

TEST(FilterTest, InterpolatesAlongAnAxisAndClampsBeyondThePoles) {
  const Filter f = parseFilter(R"(<filter id="_main" axis="y">
      <pole x="0" y="540" scale="0.85" rate="0.5" blur="0" color="0x000000" tint="0"/>
      <pole x="0" y="744" scale="1" rate="1" blur="6" color="0x000000" tint="1"/>
    </filter>)");
  EXPECT_EQ(f.id(), "_main");
  EXPECT_TRUE(f.enabled());
  // 642 lies halfway between the poles: (642 - 540) / 204 = 0.5, so the scale is 0.85 + 0.5 * 0.15
  // = 0.925. 500 and 800 lie outside and take the values of the nearer pole.
  const struct {
    double y, p, scale, rate;
  } cases[] = {{642, 0.5, 0.925, 0.75}, {540, 0, 0.85, 0.5}, {500, 0, 0.85, 0.5},
               {744, 1, 1, 1},          {800, 1, 1, 1}};
  for (const auto& c : cases) {
    // The x of 123 is far from both poles and must not matter on axis "y".
    const Point at{123, c.y};
    EXPECT_DOUBLE_EQ(f._plotMatrixPoint(at), c.p) << c.y;
    EXPECT_DOUBLE_EQ(f.getScale(at), c.scale) << c.y;
    EXPECT_DOUBLE_EQ(f.getRate(at), c.rate) << c.y;
    EXPECT_DOUBLE_EQ(f.getBlur(at)->blurX, 6 * c.p);
  }
  const ColorTransform mid = f.getColor({0, 642});
  // Tint 0 at alpha gives a multiplier of 1 and tint 1 at omega gives 0, hence 0.5 in the middle.
  EXPECT_DOUBLE_EQ(mid.redMultiplier, 0.5);
  EXPECT_DOUBLE_EQ(mid.redOffset, 0);
  EXPECT_EQ(*f.getBlur({0, 642}), (vintrel::geom::BlurFilter{3, 3, 2}));
}

TEST(FilterTest, RadialAndDegeneratePoles) {
  const Filter radial = parseFilter(R"(<filter axis="r"><pole x="0" y="0"/><pole x="100" y="0"/></filter>)");
  EXPECT_EQ(radial.axis(), "r");
  // Only the distance from the alpha pole counts, not the direction: (0, 50) is 50 away and the
  // poles are 100 apart. (300, 300) is about 424 away and is clamped to 1.
  EXPECT_DOUBLE_EQ(radial._plotMatrixPoint({0, 50}), 0.5);
  EXPECT_DOUBLE_EQ(radial._plotMatrixPoint({300, 300}), 1);
  EXPECT_DOUBLE_EQ(radial._plotMatrixPoint({0, 0}), 0);

  // Both poles on one coordinate: at it and below it the omega values, above it the alpha ones.
  const Filter flat = parseFilter(
      R"(<filter axis="x"><pole x="500" y="0" scale="0.5"/><pole x="500" y="900" scale="2"/></filter>)");
  EXPECT_DOUBLE_EQ(flat.getScale({400, 0}), 2);
  EXPECT_DOUBLE_EQ(flat.getScale({500, 0}), 2);
  EXPECT_DOUBLE_EQ(flat.getScale({600, 0}), 0.5);

  const Filter point = parseFilter(
      R"(<filter axis="r"><pole x="5" y="5" scale="0.5"/><pole x="5" y="5" scale="2"/></filter>)");
  // With a distance of 0 between the poles there is nothing to divide by, and every point takes
  // the omega values, even one exactly on the poles.
  EXPECT_DOUBLE_EQ(point.getScale({5, 5}), 2);
  EXPECT_DOUBLE_EQ(point.getScale({50, 5}), 2);

  // Unknown axis: "y"; missing poles: default poles at (0, 0).
  const Filter bare = parseFilter(R"(<filter id="f" axis="z"/>)");
  EXPECT_EQ(bare.axis(), "y");
  EXPECT_DOUBLE_EQ(bare.getScale({0, 0}), 1);
  EXPECT_EQ(bare.toString(), "[Filter] id: f, alpha: [FilterPole] x: 0, y: 0, omega: [FilterPole] x: 0, y: 0");
  // A NaN point never gives a NaN value.
  EXPECT_DOUBLE_EQ(radial.getScale({std::nan(""), 0}), 1);
}

TEST(FilterTest, DisabledFilterGivesClearedValues) {
  for (const char* enabled : {"0", "no", "false"}) {
    const Filter f = parseFilter(std::string(R"(<filter enabled=")") + enabled +
                                 R"("><pole y="0" scale="0.5" rate="2" blur="3" color="0x000000" tint="1"/>
                                 <pole y="100" scale="0.5" rate="2" blur="3"/></filter>)");
    EXPECT_FALSE(f.enabled()) << enabled;
    // Both poles have scale 0.5, so 1 can only come from the filter being off.
    EXPECT_EQ(f.getScale({0, 50}), 1);
    EXPECT_EQ(f.getRate({0, 50}), 1);
    EXPECT_TRUE(f.getColor({0, 50}).isIdentity());
    // A filter that is off gives no blur at all, not a blur of size 0.
    EXPECT_FALSE(f.getBlur({0, 50}));
  }
  for (const char* enabled : {"1", "true", ""}) {
    const Filter f = parseFilter(std::string(R"(<filter enabled=")") + enabled +
                                 R"("><pole y="0" scale="0.5"/><pole y="100" scale="0.5"/></filter>)");
    EXPECT_TRUE(f.enabled()) << enabled;
    EXPECT_EQ(f.getScale({0, 50}), 0.5);
  }
  Filter own("_grid", "r");
  // The alpha pole stays at its default (0, 0). With omega at (100, 0) and scale 1, the point (50,
  // 0) is halfway: 0.5 + 0.5 * 0.5 = 0.75.
  own.alphaPole().scale = 0.5;
  own.omegaPole() = FilterPole(100, 0);
  EXPECT_DOUBLE_EQ(own.getScale({50, 0}), 0.75);
  own.destroy();
  // The getters can still be called after destroy() and give the neutral values.
  EXPECT_DOUBLE_EQ(own.getScale({50, 0}), 1);
}
