// POSIX bodies of the clock and time-zone seam.
#include "core/posix/SysClock.h"

#include <ctime>
#include <limits>

stcSysInstant SysClockNow() noexcept {
  stcSysInstant now;
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) == 0) {
    now.sec = ts.tv_sec;
    now.nsec = ts.tv_nsec;
  }
  return now;
}

bool SysLocalTime(std::int64_t unixSeconds, stcSysLocalTime* fields) noexcept {
  if (fields == nullptr) return false;
  if (unixSeconds < std::numeric_limits<time_t>::min() ||
      unixSeconds > std::numeric_limits<time_t>::max())
    return false;
  // localtime_r need not look at TZ again; tzset makes a changed TZ count.
  tzset();
  time_t t = static_cast<time_t>(unixSeconds);
  tm parts{};
  if (localtime_r(&t, &parts) == nullptr) return false;
  fields->year = static_cast<std::int64_t>(parts.tm_year) + 1900;
  fields->month = parts.tm_mon + 1;
  fields->day = parts.tm_mday;
  fields->hour = parts.tm_hour;
  fields->minute = parts.tm_min;
  fields->second = parts.tm_sec;
  fields->utcOffset = parts.tm_gmtoff;
  return true;
}
