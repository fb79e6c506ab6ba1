// Platform seam: the wall clock and the machine's time zone.
//
// clsDateTime keeps its value on a platform-neutral scale and asks this seam
// only for the current time and for the calendar fields of a moment in local
// time. Each platform supplies the bodies in its own folder (core/posix/ here).
#pragma once

#include <cstdint>

// The current time as whole seconds since 1970-01-01 00:00:00 UTC and the
// nanoseconds of the running second.
struct stcSysInstant {
  std::int64_t sec = 0;
  long nsec = 0;
};

// Calendar fields of one moment in the system time zone.
struct stcSysLocalTime {
  std::int64_t year = 0;  // the full year (2010, not 110)
  int month = 0;          // 1..12
  int day = 0;            // 1..31
  int hour = 0;           // 0..23
  int minute = 0;         // 0..59
  int second = 0;         // 0..59 (60 only where the zone data counts leap seconds)
  long utcOffset = 0;     // seconds east of UTC in force at that moment
};

stcSysInstant SysClockNow() noexcept;

// Fields of the moment `unixSeconds` (seconds since 1970 UTC) in the system time
// zone, as the environment currently names it (TZ is read again on every call).
// False when the moment lies outside what the platform can express.
bool SysLocalTime(std::int64_t unixSeconds, stcSysLocalTime* fields) noexcept;
// A number that changes whenever the zone's rules may have changed (the zone
// is looked at again at most once a second, and at once when TZ changes): a
// result worked out from the zone stays right while the number stays.
std::uint64_t SysTimeZoneGeneration() noexcept;
