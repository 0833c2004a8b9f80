/*
 * Reads the system's clocks. The steady clock, taken relative to the moment of construction,
 * measures elapsed time, and the system clock gives Unix milliseconds, which localTime splits into
 * calendar fields; next() draws uniform random numbers.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace vintrel::platform {

static std::int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

SteadyClock::SteadyClock() : startNs_(steadyNs()) {}
double SteadyClock::nowMs() const { return static_cast<double>(steadyNs() - startNs_) / 1e6; }

std::int64_t WallClock::unixMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

LocalTime WallClock::localTime() const {
  std::int64_t ms = unixMs();
  // Whole seconds go through the calendar conversion, which knows no fractions; the remainder
  // comes back as millisecond below, so 1500 ms gives second 1 and millisecond 500.
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.millisecond = static_cast<int>(ms % 1000);
  t.weekday = tm.tm_wday;
  return t;
}

double RandomSource::next() {
  // 53 random bits divided by 2^53: always strictly below 1.
  return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace vintrel::platform
