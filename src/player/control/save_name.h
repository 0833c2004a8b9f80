#pragma once
// The name under which a room's exit save is written into slot 0: "Autoguardado", "<br>", then
// the wall-clock time formatted for the locale "es-ES" with the pattern
// "dd/MM/yyyy' - ' hh:mm:ssa" (the menu shows the name as two lines). With ICU 72, 14:05:09 on
// 5 March 2024 gives "05/03/2024 -  02:05:09p. m." with a no-break space between "p." and "m.".
#include <string>

#include "platform/clock.h"

namespace vintrel::control {

struct SaveName {
  static constexpr const char* PREFIX = "Autoguardado";
  static constexpr const char* SEPARATOR = "<br>";
  static constexpr const char* LOCALE = "es-ES";
  static constexpr const char* PATTERN = "dd/MM/yyyy' - ' hh:mm:ssa";

  // The local time as the pattern gives it. Should the locale data be unavailable, the same
  // fields are written by hand ("a. m." / "p. m." for the day period).
  static std::string formatDate(const platform::LocalTime& time);
  // The same for another pattern of the locale (the game menu's save names use "HH").
  static std::string formatDate(const platform::LocalTime& time, const std::string& pattern);
  // PREFIX + SEPARATOR + formatDate(the clock's local time).
  static std::string exitSaveName(const platform::WallClock& clock);
  // The same on the running program's wall clock (the system clock without a platform runtime).
  static std::string exitSaveName();
};

}  // namespace vintrel::control
