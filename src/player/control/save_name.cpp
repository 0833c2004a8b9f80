/*
 * Builds the text of a save name from a fixed prefix, a separator and the formatted local time.
 * Dates go through an ICU formatter that is made once per pattern and kept for later calls. When
 * that formatter could not be set up, or the calendar cannot turn the fields into a time, the same
 * fields are printed by hand instead. The clock comes from the running platform runtime when there
 * is one.
 */
#include "player/control/save_name.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <map>
#include <memory>

#include "platform/runtime.h"
#include "platform/trace.h"

namespace vintrel::control {

namespace {

// The formatter and a calendar in UTC, made once: the local time is given field by field, so
// formatting it in UTC writes exactly those fields whatever the process's time zone.
struct Formatter {
  std::unique_ptr<icu::SimpleDateFormat> format;
  std::unique_ptr<icu::Calendar> calendar;
  bool ok = false;

  explicit Formatter(const std::string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(SaveName::LOCALE, status);
    if (U_FAILURE(status)) return;
    format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), locale, status);
    if (U_FAILURE(status)) return;
    // The calendar adopts this zone object and deletes it, so it is not freed here. The formatter
    // gets its own copy of GMT below; both zones have offset zero, so the hour set in the calendar
    // is the hour written.
    icu::TimeZone* utc = icu::TimeZone::createTimeZone("Etc/UTC");
    calendar.reset(new icu::GregorianCalendar(utc, locale, status));
    if (U_FAILURE(status)) return;
    format->setTimeZone(*icu::TimeZone::getGMT());
    ok = true;
  }
};

// The map keeps a formatter whose setup failed as well: its `ok` stays false, so later calls with
// that pattern go straight to byHand() without another try.
Formatter& formatter(const std::string& pattern) {
  static std::map<std::string, std::unique_ptr<Formatter>> made;
  auto& f = made[pattern];
  if (!f) f = std::make_unique<Formatter>(pattern);
  return *f;
}

// The two patterns the player uses: twelve hours ("hh") or twenty-four ("HH").
std::string byHand(const platform::LocalTime& t, const std::string& pattern) {
  const bool day24 = pattern.find("HH") != std::string::npos;
  // Hour 0 and hour 12 both show as 12, while 14 shows as 2; with "HH" the hour stays as it is.
  int hour12 = day24 ? t.hour : t.hour % 12 == 0 ? 12 : t.hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d -  %02d:%02d:%02d%s", t.day, t.month, t.year, hour12, t.minute,
                t.second, t.hour < 12 ? "a.\xC2\xA0m." : "p.\xC2\xA0m.");
  return buf;
}

}  // namespace

std::string SaveName::formatDate(const platform::LocalTime& time) { return formatDate(time, PATTERN); }

std::string SaveName::formatDate(const platform::LocalTime& time, const std::string& pattern) {
  Formatter& f = formatter(pattern);
  if (!f.ok) {
    platform::Trace::warning("[SaveName] the date format of \"es-ES\" is not available; the date is written by hand.");
    return byHand(time, pattern);
  }
  UErrorCode status = U_ZERO_ERROR;
  // The calendar is shared between calls, so the fields of the last date are cleared first. ICU
  // counts months from 0, hence the minus one: March, 3 in LocalTime, is set as 2.
  f.calendar->clear();
  f.calendar->set(time.year, time.month - 1, time.day, time.hour, time.minute, time.second);
  f.calendar->set(UCAL_MILLISECOND, time.millisecond);
  UDate date = f.calendar->getTime(status);
  if (U_FAILURE(status)) return byHand(time, pattern);
  icu::UnicodeString out;
  f.format->format(date, out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

std::string SaveName::exitSaveName(const platform::WallClock& clock) {
  return std::string(PREFIX) + SEPARATOR + formatDate(clock.localTime());
}

std::string SaveName::exitSaveName() {
  if (platform::Runtime* runtime = platform::Runtime::current()) return exitSaveName(runtime->wallClock());
  platform::WallClock system;
  return exitSaveName(system);
}

}  // namespace vintrel::control
