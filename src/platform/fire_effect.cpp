#include "platform/fire_effect.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace vintrel::platform {

namespace {

int clampReported(int value, int low, int high, const char* what) {
  if (value >= low && value <= high) return value;
  int c = std::clamp(value, low, high);
  Trace::warning(std::string("[FireEffect] ") + what + " " + std::to_string(value) + " is out of range; " +
                 std::to_string(c) + " is used.");
  return c;
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// A fresh seed per effect, so that flames side by side flicker apart: from the run's random
// source when there is one (seeded runs stay reproducible), else from a counter.
std::uint64_t nextSeed() {
  static std::uint64_t counter = 0x9E3779B97F4A7C15ULL;
  if (Runtime* rt = Runtime::current())
    return static_cast<std::uint64_t>(rt->random().next() * 9007199254740992.0) ^ ++counter;
  return counter += 0x9E3779B97F4A7C15ULL;
}

}  // namespace

// ============================================================================ particles

FireParticles::FireParticles(int width, int height)
    : width_(clampReported(width, 1, kMaxSide, "width")), height_(clampReported(height, 1, kMaxSide, "height")) {
  xFrom_ = width_ * 0.25;
  xTo_ = width_ * 0.75;
  baseY_ = height_;
}

void FireParticles::setEmitter(double xFrom, double xTo, double baseY) {
  xFrom_ = finiteOr(xFrom, 0);
  xTo_ = finiteOr(xTo, xFrom_);
  if (xTo_ < xFrom_) std::swap(xFrom_, xTo_);
  baseY_ = finiteOr(baseY, height_);
}

void FireParticles::setParticles(int flame, int smoke) {
  flameWanted_ = clampReported(flame, 0, kMaxParticles, "flame particles");
  smokeWanted_ = clampReported(smoke, 0, kMaxParticles, "smoke particles");
}

void FireParticles::spawn(bool smoke, RandomSource& random) {
  Particle p{};
  p.smoke = smoke;
  p.x = xFrom_ + (xTo_ - xFrom_) * random.next();
  p.age = 0;
  if (smoke) {
    // Smoke starts above the tongues, rises slowly, drifts and spreads.
    p.y = baseY_ - 70 - 30 * random.next();
    p.vx = (random.next() - 0.5) * 0.6;
    p.vy = -(1.0 + 0.8 * random.next());
    p.size = 14 + 8 * random.next();
    p.growth = 0.4;
    p.life = 80 + static_cast<int>(40 * random.next());
  } else {
    // Tongues: born wide and bright on the line, they rise fast, narrow and redden.
    p.y = baseY_ - 6 * random.next();
    p.vx = (random.next() - 0.5) * 0.8;
    p.vy = -(3.5 + 2.0 * random.next());
    p.size = 26 + 14 * random.next();
    p.growth = -0.5;
    p.life = 40 + static_cast<int>(20 * random.next());
  }
  particles_.push_back(p);
}

void FireParticles::step(RandomSource& random) {
  int flames = 0, smokes = 0;
  for (auto& p : particles_) {
    ++p.age;
    p.x += p.vx + (random.next() - 0.5) * (p.smoke ? 0.4 : 1.2);
    p.y += p.vy;
    p.size = std::max(1.0, p.size + p.growth);
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
  for (const auto& p : particles_) (p.smoke ? smokes : flames)++;
  // Births are spread out (at most a few a frame), so that ages, and so flame heights, vary.
  int flameBirths = std::min(flameWanted_ - flames, std::max(1, flameWanted_ / 6));
  int smokeBirths = std::min(smokeWanted_ - smokes, 1);
  for (int i = 0; i < flameBirths; ++i) spawn(false, random);
  for (int i = 0; i < smokeBirths; ++i) spawn(true, random);
}

void FireParticles::paint(BitmapData& target) const {
  if (target.width() != width_ || target.height() != height_) return;
  std::memset(target.pixels(), 0, static_cast<size_t>(target.stride()) * target.height());
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.pixels()),
                                                           CAIRO_FORMAT_ARGB32, width_, height_, target.stride());
  cairo_t* cr = cairo_create(s);
  // Flames add up where they overlap (the core of the fire glows); smoke lies over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  for (const auto& p : particles_) {
    if (p.smoke) continue;
    double t = static_cast<double>(p.age) / p.life;  // 0 at birth, 1 at death
    double fade = t < 0.1 ? t / 0.1 : (1 - t) / 0.9;  // flares up, then dies down
    fade *= std::clamp(p.y / 40.0, 0.0, 1.0);             // and thins out at the canvas's top
    // White-yellow at the base, orange, then deep red as the tongue dies.
    double g = std::max(0.0, 0.85 - 0.75 * t), b = std::max(0.0, 0.35 - 0.7 * t);
    cairo_pattern_t* pat = cairo_pattern_create_radial(p.x, p.y, 0, p.x, p.y, p.size);
    cairo_pattern_add_color_stop_rgba(pat, 0, 1, g, b, 0.9 * fade);
    cairo_pattern_add_color_stop_rgba(pat, 0.5, 1, g * 0.6, 0, 0.45 * fade);
    cairo_pattern_add_color_stop_rgba(pat, 1, 0.8, 0.1, 0, 0);
    cairo_set_source(cr, pat);
    cairo_arc(cr, p.x, p.y, p.size, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  for (const auto& p : particles_) {
    if (!p.smoke) continue;
    double t = static_cast<double>(p.age) / p.life;
    double a = 0.35 * std::sin(M_PI * t);  // fades in, then out
    cairo_pattern_t* pat = cairo_pattern_create_radial(p.x, p.y, 0, p.x, p.y, p.size);
    cairo_pattern_add_color_stop_rgba(pat, 0, 0.45, 0.45, 0.45, a);
    cairo_pattern_add_color_stop_rgba(pat, 1, 0.35, 0.35, 0.35, 0);
    cairo_set_source(cr, pat);
    cairo_arc(cr, p.x, p.y, p.size, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  target.touch();
}

// ============================================================================ effect

FireEffect::FireEffect() : FireEffect(150, 150) {}

FireEffect::FireEffect(int width, int height) : particles_(width, height), random_(nextSeed()) {
  pixels_ = std::make_shared<BitmapData>(particles_.width(), particles_.height(), 0);
  auto bmp = Bitmap::create(pixels_, true);
  bmp->setName("canvas");
  bmp->setMouseEnabled(false);
  bitmap_ = bmp;
  addChild(bitmap_);
  setMouseEnabled(false);
}

FireEffect::~FireEffect() = default;

void FireEffect::advance() {
  particles_.step(random_);
  particles_.paint(*pixels_);
  // The same pixels, changed: the canvas tells the stage its rectangle needs drawing.
  static_cast<Bitmap&>(*bitmap_).setBitmapData(pixels_);
}

void FireEffect::onAddedToStage() {
  MovieClip::onAddedToStage();
  if (enterFrame_) return;
  std::weak_ptr<EventDispatcher> weak = weak_from_this();
  enterFrame_ = on(StageEvent::ENTER_FRAME, [weak](Event&) {
    if (auto self = std::static_pointer_cast<FireEffect>(weak.lock())) self->advance();
  });
}

void FireEffect::onRemovedFromStage() {
  MovieClip::onRemovedFromStage();
  if (enterFrame_) removeEventListener(enterFrame_);
  enterFrame_ = 0;
}

}  // namespace vintrel::platform
