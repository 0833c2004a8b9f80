/*
 * Easing curves are fetched by name and checked against known values, first through the family
 * lookup and then through the drift table's own names. The tests then follow the text form, which
 * is split at colons into family and method and resolved by the selected tween engine. The same
 * text can therefore give a curve under one engine and null under another. The engine choice is
 * static state in TweenCore, so the test that changes it resets it before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "player/tween/ease.h"
#include "player/tween/tween_core.h"

using namespace vintrel::tween;

namespace {

// Curves are named by text rather than by function pointer, so each row tests the lookup along
// with the formula.
struct EaseCase {
  const char* family;
  const char* method;
  // The in and out values of a family add up to 1, as with 0.25 and 0.75 for quad. Back and
  // elastic leave the range from 0 to 1 here: back gives -0.0876975 and 1.0876975.
  double atHalf;  // value at t = 0.5 of a curve from 0 to 1 over 1 s
};

// The sine ease-in is 1 - cos(t * pi / 2). At t = 0.5 the angle is 45 degrees, where sine and
// cosine are equal.
const double kSin45 = std::sin(std::numbers::pi / 4);
// The circular ease-in is 1 - sqrt(1 - t * t), and at t = 0.5 the root is sqrt(0.75), which is
// sqrt(3) / 2.
const double kRoot3By2 = std::sqrt(3.0) / 2;

// t = 0 gives 0 and t = 1 gives 1 for every curve.
const EaseCase kCases[] = {
    {"linear", "easeNone", 0.5},        {"linear", "easeIn", 0.5},         {"linear", "easeOut", 0.5},
    {"linear", "easeInOut", 0.5},       {"quad", "easeIn", 0.25},          {"quad", "easeOut", 0.75},
    {"quad", "easeInOut", 0.5},         {"cubic", "easeIn", 0.125},        {"cubic", "easeOut", 0.875},
    {"cubic", "easeInOut", 0.5},        {"quart", "easeIn", 0.0625},       {"quart", "easeOut", 0.9375},
    {"quart", "easeInOut", 0.5},        {"quint", "easeIn", 0.03125},      {"quint", "easeOut", 0.96875},
    {"quint", "easeInOut", 0.5},        {"strong", "easeIn", 0.03125},     {"strong", "easeOut", 0.96875},
    {"strong", "easeInOut", 0.5},       {"sine", "easeIn", 1 - kSin45},    {"sine", "easeOut", kSin45},
    {"sine", "easeInOut", 0.5},         {"expo", "easeIn", 0.03125},       {"expo", "easeOut", 0.96875},
    {"expo", "easeInOut", 0.5},         {"circ", "easeIn", 1 - kRoot3By2}, {"circ", "easeOut", kRoot3By2},
    {"circ", "easeInOut", 0.5},         {"elastic", "easeIn", -0.015625},  {"elastic", "easeOut", 1.015625},
    {"elastic", "easeInOut", 0.5},      {"back", "easeIn", -0.0876975},    {"back", "easeOut", 1.0876975},
    {"back", "easeInOut", 0.5},         {"bounce", "easeIn", 0.234375},    {"bounce", "easeOut", 0.765625},
    {"bounce", "easeInOut", 0.5},
};

}  // namespace

TEST(EaseTest, EveryFamilyAtStartMiddleAndEnd) {
  for (const EaseCase& c : kCases) {
    SCOPED_TRACE(std::string(c.family) + ":" + c.method);
    EaseFunction f = familyEase(c.family, c.method);
    // This has to be an ASSERT, because the next lines call through the pointer.
    ASSERT_NE(f, nullptr);
    // The arguments are time, start, change and duration. The end value is start plus change,
    // which is why the zero-duration call below expects 3 + 2 = 5.
    EXPECT_NEAR(f(0, 0, 1, 1), 0, 1e-12);
    EXPECT_NEAR(f(0.5, 0, 1, 1), c.atHalf, 1e-7);
    EXPECT_NEAR(f(1, 0, 1, 1), 1, 1e-12);
    // Start, change and duration scale as in the equations: from 10 by -4 over 2 s.
    EXPECT_NEAR(f(1, 10, -4, 2), 10 - 4 * c.atHalf, 1e-6);
    // A duration of 0 is already at the end (no division by zero).
    EXPECT_EQ(f(0, 3, 2, 0), 5);
  }
}

TEST(EaseTest, EveryFamilyNameHasItsThreeCurves) {
  // This loop follows the list of family names itself, so a name added there without its curves
  // fails even if the table above has no row for it.
  for (const char* family : EaseType::ALL)
    for (const char* method : {"easeIn", "easeOut", "easeInOut"})
      EXPECT_NE(familyEase(family, method), nullptr) << family << ":" << method;
}

TEST(EaseTest, OutInCurvesOfTheDriftTable) {
  // Out over the first half, in over the second: half-way exactly at the middle.
  EaseFunction f = driftEase("easeOutInQuad");
  ASSERT_NE(f, nullptr);
  // The first half is quadOut at double speed and half height: t = 0.25 becomes 0.5, quadOut gives
  // 0.75, and half of that is 0.375. At t = 0.75 quadIn gives 0.25, so the result is 0.5 + 0.125 =
  // 0.625.
  EXPECT_NEAR(f(0.25, 0, 1, 1), 0.375, 1e-12);
  EXPECT_NEAR(f(0.5, 0, 1, 1), 0.5, 1e-12);
  EXPECT_NEAR(f(0.75, 0, 1, 1), 0.625, 1e-12);
  EXPECT_NEAR(f(1, 0, 1, 1), 1, 1e-12);
}

TEST(EaseTest, EaseTextSplitsAtColons) {
  // A missing part comes back as an empty string, and text after a second colon is dropped.
  const struct {
    const char* text;
    const char* family;
    const char* method;
  } cases[] = {
      {"quad:easeOut", "quad", "easeOut"}, {"back:easeInOut:more", "back", "easeInOut"},
      {"quad", "quad", ""},                {"", "", ""},
      {":easeIn", "", "easeIn"},           {"quad:", "quad", ""},
  };
  for (const auto& c : cases) {
    const EaseText t = splitEaseText(c.text);
    EXPECT_EQ(t.family, c.family) << c.text;
    EXPECT_EQ(t.method, c.method) << c.text;
  }
}

TEST(EaseTest, ParseEaseByBackEnd) {
  // The engine may have been changed by a test that ran earlier in the same process.
  TweenCore::reset();
  const struct {
    const char* text;
    // Null means that the text names no curve for this engine. The lookup is case-sensitive here,
    // so "Quad" fails where drift accepts it.
    EaseFunction lilt;   // also surge
    EaseFunction drift;
  } cases[] = {
      {"quad:easeOut", ease::quadOut, ease::quadOut},
      {"back:easeInOut", ease::backInOut, ease::backInOut},
      {"bounce:easeIn:x", ease::bounceIn, ease::bounceIn},
      {"quad", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"QUAD:easeOut", nullptr, nullptr},
      {"quad:easeout", nullptr, nullptr},
      {"strong:easeIn", ease::quintIn, nullptr},  // the drift table has no Strong family
      {"linear:easeNone", ease::linear, nullptr},  // nor easeNoneLinear
      {"quad:easeOutIn", nullptr, ease::quadOutIn},
      {"Quad:easeOut", nullptr, ease::quadOut},    // the drift lookup capitalises anyway
  };
  for (const char* engine : {"lilt", "surge", "drift"}) {
    TweenCore::setEngine(engine);
    // An unknown name would leave the previous engine in place, and the rows would then be
    // compared with the wrong column.
    ASSERT_EQ(TweenCore::engine(), engine);
    const bool drift = std::string(engine) == "drift";
    for (const auto& c : cases)
      EXPECT_EQ(TweenCore::parseEase(c.text), drift ? c.drift : c.lilt) << engine << " " << c.text;
  }
  TweenCore::reset();
}
