#pragma once
// The procedural fire-and-smoke effect: a transparent canvas of a given size, redrawn every frame,
// on which warm flame particles and grey smoke particles rise from random points of an emitter
// line and fade.
//
// The effect is a clip whose one child is its canvas (a bitmap over the effect's own pixels), so
// the renderer composites it like any image and redraws only its rectangle. It steps and redraws
// itself in the enter-frame phase while it is on the stage, and not at all off it.
//
// Defaults (what an effect does before it is told otherwise): a 150 x 150 canvas, the emitter
// line across the middle half of its bottom edge, 18 flame and 2 smoke particles. Particles that
// exist when the emitter or the amounts change live out their lives; new ones follow the new
// settings. Sizes are clamped to 1..kMaxSide and amounts to 0..kMaxParticles, with a trace line.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap_data.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/movie_clip.h"

namespace vintrel::platform {

// The particles of one effect and their drawing, without the display tree (the benchmarks draw
// them straight into images).
class FireParticles {
 public:
  static constexpr int kMaxSide = 2048;
  static constexpr int kMaxParticles = 1000;

  FireParticles(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  void setEmitter(double xFrom, double xTo, double baseY);
  void setParticles(int flame, int smoke);
  int flameCount() const { return flameWanted_; }
  int smokeCount() const { return smokeWanted_; }
  double emitterFrom() const { return xFrom_; }
  double emitterTo() const { return xTo_; }
  double emitterBase() const { return baseY_; }

  // One frame of life: particles move, age and die; new ones are born to keep the amounts.
  void step(RandomSource& random);
  // Clears the target (which must be width x height) and draws the living particles into it.
  void paint(BitmapData& target) const;
  std::size_t alive() const { return particles_.size(); }

 private:
  struct Particle {
    double x, y, vx, vy, size, growth;
    int age, life;
    bool smoke;
  };
  void spawn(bool smoke, RandomSource& random);

  int width_, height_;
  double xFrom_, xTo_, baseY_;
  int flameWanted_ = 18, smokeWanted_ = 2;
  std::vector<Particle> particles_;
};

class FireEffect : public MovieClip {
 public:
  // A 150 x 150 effect (the effect made without settings).
  FireEffect();
  FireEffect(int width, int height);
  ~FireEffect() override;

  static std::shared_ptr<FireEffect> create(int width, int height) { return std::make_shared<FireEffect>(width, height); }

  int canvasWidth() const { return particles_.width(); }
  int canvasHeight() const { return particles_.height(); }
  void setEmitter(double xFrom, double xTo, double baseY) { particles_.setEmitter(xFrom, xTo, baseY); }
  void setParticles(int flame, int smoke) { particles_.setParticles(flame, smoke); }
  const FireParticles& particles() const { return particles_; }
  // The pixels of the last frame drawn.
  const BitmapData& canvas() const { return *pixels_; }

  // One frame: step and redraw (the enter-frame listener calls it while the effect is on stage).
  void advance();

 protected:
  void onAddedToStage() override;
  void onRemovedFromStage() override;

 private:
  FireParticles particles_;
  RandomSource random_;
  std::shared_ptr<BitmapData> pixels_;
  std::shared_ptr<DisplayObject> bitmap_;
  ListenerId enterFrame_ = 0;
};

}  // namespace vintrel::platform
