/*
 * Computes the easing curves and finds them by name. An ease text is cut into family and method by
 * splitEaseText, and familyEase or driftEase turns names into a plain function pointer, null when
 * the name is unknown. The curves keep no state: each scales t by the duration, shapes it, then
 * multiplies by the change c and adds the start b. They do not clamp t, so a time outside 0 to d
 * gives a value off the end of the curve. The only shared data are constant tables.
 */
#include "player/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>

namespace vintrel::tween {

const char* const EaseType::ALL[12] = {BACK, BOUNCE, CIRC, CUBIC, ELASTIC, EXPO,
                                       LINEAR, QUAD, QUART, QUINT, SINE, STRONG};

namespace ease {
namespace {

constexpr double kPi = std::numbers::pi;
// The back curves pass their end by about 10 percent of the change: the peak is 4s^3 / (27(s +
// 1)^2), which is 0.1 for this s.
constexpr double kBackOvershoot = 1.70158;

// Polynomial curves of degree n: in = c u^n, out = c (1 - (1 - u)^n); the in-out joins the two
// halves at the middle. Written out per degree below as in the original equations.
template <int N>
double powIn(double u) {
  double r = 1;
  for (int i = 0; i < N; ++i) r *= u;
  return r;
}

// An out-in curve built from an out and an in curve of the same family.
double outIn(EaseFunction out, EaseFunction in, double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  // Each half plays a whole curve at double speed over half the change. With the quad pair, b = 0,
  // c = 100 and d = 2, t = 0.5 gives quadOut(1, 0, 50, 2) = 37.5 and t = 1.5 gives quadIn(1, 50,
  // 50, 2) = 62.5.
  if (t < d / 2) return out(t * 2, b, c / 2, d);
  return in(t * 2 - d, b + c / 2, c / 2, d);
}

}  // namespace

double linear(double t, double b, double c, double d) {
  // The same guard opens every curve: it keeps the division by d away from zero and puts a tween
  // without length straight at its end value.
  if (d <= 0) return b + c;
  return c * t / d + b;
}

double quadIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t /= d;
  return c * t * t + b;
}
double quadOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t /= d;
  // This is c(1 - (1 - u)^2) multiplied out; u = 0.5 gives 0.75c.
  return -c * t * (t - 2) + b;
}
double quadInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  // Dividing by half the duration makes t run from 0 to 2, so 1 is the joint between the halves.
  // The other in-out curves that divide by d / 2 work the same way.
  t /= d / 2;
  if (t < 1) return c / 2 * t * t + b;
  t -= 1;
  return -c / 2 * (t * (t - 2) - 1) + b;
}

double cubicIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  return c * powIn<3>(t / d) + b;
}
double cubicOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  // Moves t to the range -1 to 0. An odd power stays negative there, hence the + 1 below: halfway,
  // -0.125 + 1 gives 0.875c.
  t = t / d - 1;
  return c * (t * t * t + 1) + b;
}
double cubicInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t /= d / 2;
  if (t < 1) return c / 2 * t * t * t + b;
  t -= 2;
  return c / 2 * (t * t * t + 2) + b;
}

double quartIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  return c * powIn<4>(t / d) + b;
}
double quartOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t = t / d - 1;
  // The fourth power is positive on -1 to 0, so the sign is turned round, unlike in the cubic and
  // quintic curves: halfway, -(0.0625 - 1) gives 0.9375c.
  return -c * (t * t * t * t - 1) + b;
}
double quartInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t /= d / 2;
  if (t < 1) return c / 2 * t * t * t * t + b;
  t -= 2;
  return -c / 2 * (t * t * t * t - 2) + b;
}

double quintIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  return c * powIn<5>(t / d) + b;
}
double quintOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t = t / d - 1;
  return c * (t * t * t * t * t + 1) + b;
}
double quintInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t /= d / 2;
  if (t < 1) return c / 2 * t * t * t * t * t + b;
  t -= 2;
  return c / 2 * (t * t * t * t * t + 2) + b;
}

double sineIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  // A quarter of a cosine wave turned upside down; the added c cancels the -c at t = 0, so the
  // curve starts at b.
  return -c * std::cos(t / d * (kPi / 2)) + c + b;
}
double sineOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  return c * std::sin(t / d * (kPi / 2)) + b;
}
double sineInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
}

double expoIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  // The power never reaches 0: at t = 0 it is 2^-10, about 0.001c, so the exact start has to be
  // returned separately. expoOut has the same gap at its end.
  return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
}
double expoOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  return t == d ? b + c : c * (-std::pow(2, -10 * t / d) + 1) + b;
}
double expoInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  if (t == 0) return b;
  if (t == d) return b + c;
  t /= d / 2;
  if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
  t -= 1;
  return c / 2 * (-std::pow(2, -10 * t) + 2) + b;
}

double circIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t /= d;
  // A time slightly past d makes 1 - t * t negative, and the square root would then be NaN; max
  // holds it at 0.
  return -c * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
}
double circOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t = t / d - 1;
  return c * std::sqrt(std::max(0.0, 1 - t * t)) + b;
}
double circInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t /= d / 2;
  if (t < 1) return -c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
  t -= 2;
  return c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) + 1) + b;
}

// With the amplitude equal to the change, the phase shift is a quarter period.
double elasticIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  if (t == 0) return b;
  t /= d;
  if (t == 1) return b + c;
  const double p = d * 0.3;
  // The shift puts the sine at -1 where the power is 1, so the curve meets its end without a jump:
  // -(c * 1 * -1) is c. In elasticOut the same point is the start, where -c + c cancels.
  const double s = p / 4;
  t -= 1;
  return -(c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
}
double elasticOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  if (t == 0) return b;
  t /= d;
  if (t == 1) return b + c;
  const double p = d * 0.3;
  const double s = p / 4;
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b;
}
double elasticInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  if (t == 0) return b;
  t /= d / 2;
  if (t == 2) return b + c;
  const double p = d * (0.3 * 1.5);
  const double s = p / 4;
  t -= 1;
  if (t < 0) return -0.5 * (c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
  // At the middle t is 0, the sine is -1 and the result is -0.5c + c = 0.5c, the value the first
  // half arrives at.
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * 0.5 + c + b;
}

double backIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  const double s = kBackOvershoot;
  t /= d;
  // The bracket is negative until t reaches s / (s + 1), about 0.63, so the value first moves away
  // from the goal.
  return c * t * t * ((s + 1) * t - s) + b;
}
double backOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  const double s = kBackOvershoot;
  t = t / d - 1;
  return c * (t * t * ((s + 1) * t + s) + 1) + b;
}
double backInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  // Each half covers only c / 2, so a larger s is needed for the overshoot to stay near 10 percent
  // of the full change.
  const double s = kBackOvershoot * 1.525;
  t /= d / 2;
  if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
  t -= 2;
  return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}

double bounceOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  t /= d;
  // Four parabolas of one steepness. 7.5625 is 2.75 squared, so the first reaches the full change
  // at 1 / 2.75. Each later one is centred by its subtraction and lifted so that it meets the full
  // change at its edges: 0.25 + 0.75, then 0.0625 + 0.9375.
  if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return c * (7.5625 * t * t + 0.75) + b;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return c * (7.5625 * t * t + 0.9375) + b;
  }
  t -= 2.625 / 2.75;
  return c * (7.5625 * t * t + 0.984375) + b;
}
double bounceIn(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  // bounceOut mirrored in both time and value. The inner call starts from 0 so that b is added
  // only once.
  return c - bounceOut(d - t, 0, c, d) + b;
}
double bounceInOut(double t, double b, double c, double d) {
  if (d <= 0) return b + c;
  // The halves are computed from 0 over the full change and then halved; passing b inside would
  // halve it too.
  if (t < d / 2) return bounceIn(t * 2, 0, c, d) * 0.5 + b;
  return bounceOut(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
}

// These wrappers exist because the name table holds plain function pointers, which cannot carry
// the pair of curves along.
double quadOutIn(double t, double b, double c, double d) { return outIn(quadOut, quadIn, t, b, c, d); }
double cubicOutIn(double t, double b, double c, double d) { return outIn(cubicOut, cubicIn, t, b, c, d); }
double quartOutIn(double t, double b, double c, double d) { return outIn(quartOut, quartIn, t, b, c, d); }
double quintOutIn(double t, double b, double c, double d) { return outIn(quintOut, quintIn, t, b, c, d); }
double sineOutIn(double t, double b, double c, double d) { return outIn(sineOut, sineIn, t, b, c, d); }
double expoOutIn(double t, double b, double c, double d) { return outIn(expoOut, expoIn, t, b, c, d); }
double circOutIn(double t, double b, double c, double d) { return outIn(circOut, circIn, t, b, c, d); }
double elasticOutIn(double t, double b, double c, double d) { return outIn(elasticOut, elasticIn, t, b, c, d); }
double backOutIn(double t, double b, double c, double d) { return outIn(backOut, backIn, t, b, c, d); }
double bounceOutIn(double t, double b, double c, double d) { return outIn(bounceOut, bounceIn, t, b, c, d); }

}  // namespace ease

namespace {

struct Curves {
  EaseFunction in, out, inOut, outIn;
};

struct Family {
  const char* lower;  // the family name of ease texts
  const char* upper;  // the family name in the drift table
  Curves curves;
};

// One row serves both lookups, so a family added here appears in familyEase and in the drift
// table. Linear and strong have no row: both are handled apart.
const Family kFamilies[] = {
    {EaseType::BACK, "Back", {ease::backIn, ease::backOut, ease::backInOut, ease::backOutIn}},
    {EaseType::BOUNCE, "Bounce", {ease::bounceIn, ease::bounceOut, ease::bounceInOut, ease::bounceOutIn}},
    {EaseType::CIRC, "Circ", {ease::circIn, ease::circOut, ease::circInOut, ease::circOutIn}},
    {EaseType::CUBIC, "Cubic", {ease::cubicIn, ease::cubicOut, ease::cubicInOut, ease::cubicOutIn}},
    {EaseType::ELASTIC, "Elastic", {ease::elasticIn, ease::elasticOut, ease::elasticInOut, ease::elasticOutIn}},
    {EaseType::EXPO, "Expo", {ease::expoIn, ease::expoOut, ease::expoInOut, ease::expoOutIn}},
    {EaseType::QUAD, "Quad", {ease::quadIn, ease::quadOut, ease::quadInOut, ease::quadOutIn}},
    {EaseType::QUART, "Quart", {ease::quartIn, ease::quartOut, ease::quartInOut, ease::quartOutIn}},
    {EaseType::QUINT, "Quint", {ease::quintIn, ease::quintOut, ease::quintInOut, ease::quintOutIn}},
    {EaseType::SINE, "Sine", {ease::sineIn, ease::sineOut, ease::sineInOut, ease::sineOutIn}},
};

// Built on the first call and constant afterwards, with 42 names: two for the straight line and
// four for each of the ten families.
const std::unordered_map<std::string, EaseFunction>& driftTable() {
  static const std::unordered_map<std::string, EaseFunction> table = [] {
    std::unordered_map<std::string, EaseFunction> t;
    t.emplace("easeNone", ease::linear);
    t.emplace("linear", ease::linear);
    for (const Family& f : kFamilies) {
      const std::string upper = f.upper;
      t.emplace("easeIn" + upper, f.curves.in);
      t.emplace("easeOut" + upper, f.curves.out);
      t.emplace("easeInOut" + upper, f.curves.inOut);
      t.emplace("easeOutIn" + upper, f.curves.outIn);
    }
    return t;
  }();
  return table;
}

// The out-in curve is left out, so "easeOutIn" gives null here although the drift table has it.
EaseFunction pick(const Curves& curves, std::string_view method) {
  if (method == "easeIn") return curves.in;
  if (method == "easeOut") return curves.out;
  if (method == "easeInOut") return curves.inOut;
  return nullptr;
}

}  // namespace

EaseFunction familyEase(std::string_view family, std::string_view method) {
  if (family == EaseType::LINEAR) {
    if (method == "easeNone" || method == "easeIn" || method == "easeOut" || method == "easeInOut")
      return ease::linear;
    return nullptr;
  }
  // Renamed before the search, as the table has no row for it; "strong" with "easeOut" therefore
  // gives quintOut.
  if (family == EaseType::STRONG) family = EaseType::QUINT;
  for (const Family& f : kFamilies)
    if (family == f.lower) return pick(f.curves, method);
  return nullptr;
}

EaseFunction driftEase(std::string_view name) {
  const auto& table = driftTable();
  auto it = table.find(std::string(name));
  return it == table.end() ? nullptr : it->second;
}

// The parts are views into the caller's text and must not outlive it. Without a colon the whole
// text is the family and the method stays empty, which familyEase answers with null.
EaseText splitEaseText(std::string_view text) {
  EaseText out;
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos) {
    out.family = text;
    return out;
  }
  out.family = text.substr(0, first);
  std::string_view rest = text.substr(first + 1);
  // With no second colon, find gives npos and substr takes all that is left; "quad:easeOut:x"
  // yields "quad" and "easeOut".
  out.method = rest.substr(0, rest.find(':'));
  return out;
}

}  // namespace vintrel::tween
