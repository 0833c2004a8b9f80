#pragma once
// Time sources. The frame loop, timers, tweens and sound playheads all read one Clock; web
// timeouts read the monotonic wall clock of the run (a ManualClock in their own tests). Tests use
// ManualClock and step frames; nothing sleeps.
#include <cstdint>
#include <memory>
#include <random>

namespace vintrel::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, monotonic.
  virtual double nowMs() const = 0;
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(double startMs = 0) : now_(startMs) {}
  double nowMs() const override { return now_; }
  void advance(double ms) { now_ += ms; }
  void set(double ms) { now_ = ms; }

 private:
  double now_;
};

class SteadyClock : public Clock {
 public:
  SteadyClock();
  double nowMs() const override;

 private:
  std::int64_t startNs_;
};

struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int weekday = 4;  // 0 = Sunday
};

// Wall clock: Unix milliseconds and the local time. Injectable for tests.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::int64_t unixMs() const;
  virtual LocalTime localTime() const;  // of unixMs() in the process's time zone
};

class FixedWallClock : public WallClock {
 public:
  // The given local time is reported as is; unixMs as given.
  FixedWallClock(std::int64_t unixMs, LocalTime local) : unix_(unixMs), local_(local) {}
  std::int64_t unixMs() const override { return unix_; }
  LocalTime localTime() const override { return local_; }
  void set(std::int64_t unixMs, LocalTime local) {
    unix_ = unixMs;
    local_ = local;
  }

 private:
  std::int64_t unix_;
  LocalTime local_;
};

// Uniform values in [0, 1), strictly below 1. Seedable.
class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed = 0x5eed5eedULL) : engine_(seed) {}
  virtual ~RandomSource() = default;
  virtual double next();
  void seed(std::uint64_t s) { engine_.seed(s); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace vintrel::platform
