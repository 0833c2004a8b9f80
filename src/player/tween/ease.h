#pragma once
// Easing curves after Robert Penner's equations, and the names the data use for them.
//
// Every curve takes the elapsed time t, the start value b, the change c and the duration d and
// gives the value at t: b at t = 0 and b + c at t = d. A duration of 0 or less gives b + c.
#include <string_view>

namespace vintrel::tween {

using EaseFunction = double (*)(double t, double b, double c, double d);

// The easing family names of ease texts ("quad:easeOut").
struct EaseType {
  static constexpr const char* BACK = "back";
  static constexpr const char* BOUNCE = "bounce";
  static constexpr const char* CIRC = "circ";
  static constexpr const char* CUBIC = "cubic";
  static constexpr const char* ELASTIC = "elastic";
  static constexpr const char* EXPO = "expo";
  static constexpr const char* LINEAR = "linear";
  static constexpr const char* QUAD = "quad";
  static constexpr const char* QUART = "quart";
  static constexpr const char* QUINT = "quint";
  static constexpr const char* SINE = "sine";
  static constexpr const char* STRONG = "strong";
  // The twelve names above, in that order.
  static const char* const ALL[12];
};

namespace ease {

double linear(double t, double b, double c, double d);

double quadIn(double t, double b, double c, double d);
double quadOut(double t, double b, double c, double d);
double quadInOut(double t, double b, double c, double d);
double cubicIn(double t, double b, double c, double d);
double cubicOut(double t, double b, double c, double d);
double cubicInOut(double t, double b, double c, double d);
double quartIn(double t, double b, double c, double d);
double quartOut(double t, double b, double c, double d);
double quartInOut(double t, double b, double c, double d);
double quintIn(double t, double b, double c, double d);
double quintOut(double t, double b, double c, double d);
double quintInOut(double t, double b, double c, double d);
double sineIn(double t, double b, double c, double d);
double sineOut(double t, double b, double c, double d);
double sineInOut(double t, double b, double c, double d);
double expoIn(double t, double b, double c, double d);
double expoOut(double t, double b, double c, double d);
double expoInOut(double t, double b, double c, double d);
double circIn(double t, double b, double c, double d);
double circOut(double t, double b, double c, double d);
double circInOut(double t, double b, double c, double d);
// Amplitude = |c|, period = 0.3 d (0.45 d for in-out).
double elasticIn(double t, double b, double c, double d);
double elasticOut(double t, double b, double c, double d);
double elasticInOut(double t, double b, double c, double d);
// Overshoot 1.70158.
double backIn(double t, double b, double c, double d);
double backOut(double t, double b, double c, double d);
double backInOut(double t, double b, double c, double d);
double bounceIn(double t, double b, double c, double d);
double bounceOut(double t, double b, double c, double d);
double bounceInOut(double t, double b, double c, double d);

// The first half eases out, the second eases in (only the drift table names these).
double quadOutIn(double t, double b, double c, double d);
double cubicOutIn(double t, double b, double c, double d);
double quartOutIn(double t, double b, double c, double d);
double quintOutIn(double t, double b, double c, double d);
double sineOutIn(double t, double b, double c, double d);
double expoOutIn(double t, double b, double c, double d);
double circOutIn(double t, double b, double c, double d);
double elasticOutIn(double t, double b, double c, double d);
double backOutIn(double t, double b, double c, double d);
double bounceOutIn(double t, double b, double c, double d);

}  // namespace ease

// The family-and-method table of the lilt and surge back ends: the family must be one of the
// twelve EaseType names exactly, the method "easeIn", "easeOut" or "easeInOut" exactly (the
// linear family also has "easeNone"; all four are the straight line). "strong" is the quintic
// curve. Anything else gives null.
EaseFunction familyEase(std::string_view family, std::string_view method);

// The drift back end's table of easing functions by name: "easeNone" and "linear", and for each
// of Quad, Cubic, Quart, Quint, Sine, Expo, Circ, Elastic, Back and Bounce the names
// "easeIn<F>", "easeOut<F>", "easeInOut<F>" and "easeOutIn<F>" (exact letter case). There is no
// Strong family in it. Null for any other name.
EaseFunction driftEase(std::string_view name);

// Splits an ease text as the data write it: ":" is appended and the text split at the colons;
// the first part is the family, the second the method, further parts are ignored.
struct EaseText {
  std::string_view family;
  std::string_view method;
};
EaseText splitEaseText(std::string_view text);

}  // namespace vintrel::tween
