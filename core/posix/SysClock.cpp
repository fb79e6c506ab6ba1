// POSIX bodies of the clock and time-zone seam.
#include "core/posix/SysClock.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>

namespace {

// tzset reads the zone again on every call: with TZ unset it looks at the
// system's zone file each time, a file-system round trip. It runs here when
// TZ differs from what the last look saw, and otherwise at most once a
// second, so the many conversions of one call cost one look while a changed
// TZ still counts at once.
// Answers how many times the zone was looked at so far (SysTimeZoneGeneration).
std::uint64_t FollowTimeZone() noexcept {
  static std::uint64_t s_generation = 0;
  static std::mutex s_lock;
  static bool s_looked = false;
  static bool s_hadTZ = false;
  static char s_lastTZ[256];
  static time_t s_lastLook = 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  std::lock_guard<std::mutex> guard(s_lock);
  const char* tz = std::getenv("TZ");
  const size_t length = tz ? std::strlen(tz) : 0;
  const bool kept = length < sizeof(s_lastTZ);
  const bool same = s_looked && s_hadTZ == (tz != nullptr) && (!tz || std::strcmp(s_lastTZ, tz) == 0);
  if (same && now.tv_sec == s_lastLook) return s_generation;
  tzset();
  ++s_generation;
  // A TZ too long to keep is looked at on every call.
  s_looked = kept;
  s_hadTZ = tz != nullptr;
  if (tz && kept) std::memcpy(s_lastTZ, tz, length + 1);
  s_lastLook = now.tv_sec;
  return s_generation;
}

}  // namespace

stcSysInstant SysClockNow() noexcept {
  stcSysInstant now;
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) == 0) {
    now.sec = ts.tv_sec;
    now.nsec = ts.tv_nsec;
  }
  return now;
}

std::uint64_t SysTimeZoneGeneration() noexcept { return FollowTimeZone(); }

bool SysLocalTime(std::int64_t unixSeconds, stcSysLocalTime* fields) noexcept {
  if (fields == nullptr) return false;
  if (unixSeconds < std::numeric_limits<time_t>::min() ||
      unixSeconds > std::numeric_limits<time_t>::max())
    return false;
  // localtime_r need not look at TZ again; this makes a changed TZ count.
  FollowTimeZone();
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
