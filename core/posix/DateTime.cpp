// clsDateTime on POSIX: seconds since 2001-01-01 UTC, calendar arithmetic on
// top of the clock and the system time zone (SysClock.h).
#include "core/DateTime.h"

#include <time.h>

#include <cmath>
#include <cstdio>

#include "sdk/Calendar.h"
#include "core/posix/SysClock.h"

namespace {

using Calendar::DaysFromCivil;
using Calendar::DaysInMonth;

constexpr std::int64_t kEpochShift = 978307200;  // 1970 -> 2001, in seconds
// Values beyond about 285,000 years from 2001 have no calendar fields.
constexpr double kValueLimit = 9e12;
constexpr std::int64_t kSecondsPerDay = 86400;
// Years beyond this are refused before any arithmetic could overflow.
constexpr std::int64_t kYearLimit = 100000000;

bool SameLocalTime(const stcSysLocalTime& t, std::int64_t year, std::int64_t month,
                   std::int64_t day, std::int64_t hour, std::int64_t minute,
                   std::int64_t second) {
  return t.year == year && t.month == month && t.day == day && t.hour == hour &&
         t.minute == minute && t.second == second;
}

// Seconds since 1970 UTC of a local wall-clock time. The offsets in force a day
// before and a day after (and at) the time give the candidates; of those that
// really show this wall-clock time the earliest wins (the repeated hour means
// its first occurrence). When none does, the time lies in a gap and is read
// with the offset in force before the gap.
bool SolveLocalToUnix(std::int64_t year, std::int64_t month, std::int64_t day,
                      std::int64_t hour, std::int64_t minute, std::int64_t second,
                      std::int64_t* unixSeconds) {
  const std::int64_t base =
      DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  const std::int64_t probes[3] = {base - kSecondsPerDay, base, base + kSecondsPerDay};
  long offsets[3] = {0, 0, 0};
  bool haveOffset[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    stcSysLocalTime t;
    if (SysLocalTime(probes[i], &t)) {
      offsets[i] = t.utcOffset;
      haveOffset[i] = true;
    }
  }
  bool found = false;
  std::int64_t best = 0;
  for (int i = 0; i < 3; ++i) {
    if (!haveOffset[i]) continue;
    const std::int64_t candidate = base - offsets[i];
    stcSysLocalTime t;
    if (SysLocalTime(candidate, &t) && SameLocalTime(t, year, month, day, hour, minute, second)) {
      if (!found || candidate < best) best = candidate;
      found = true;
    }
  }
  if (!found) {
    int before = -1;
    for (int i = 0; i < 3 && before < 0; ++i)
      if (haveOffset[i]) before = i;
    if (before < 0) return false;
    best = base - offsets[before];
    stcSysLocalTime t;
    if (!SysLocalTime(best, &t)) return false;
  }
  *unixSeconds = best;
  return true;
}

// The same, with the last answer kept while the zone has not been looked at
// again: one capture converts the same wall-clock second several times (its
// time stamp argument, its local and host time), and a solve asks the zone
// for six or more moments.
bool LocalToUnix(std::int64_t year, std::int64_t month, std::int64_t day,
                 std::int64_t hour, std::int64_t minute, std::int64_t second,
                 std::int64_t* unixSeconds) {
  struct stcLast {
    bool valid = false;
    std::uint64_t generation = 0;
    std::int64_t fields[6] = {0, 0, 0, 0, 0, 0};
    bool solved = false;
    std::int64_t answer = 0;
  };
  thread_local stcLast last;
  const std::uint64_t generation = SysTimeZoneGeneration();
  const std::int64_t fields[6] = {year, month, day, hour, minute, second};
  bool same = last.valid && last.generation == generation;
  for (int i = 0; same && i < 6; ++i) same = last.fields[i] == fields[i];
  if (!same) {
    last.valid = true;
    last.generation = generation;
    for (int i = 0; i < 6; ++i) last.fields[i] = fields[i];
    last.solved = SolveLocalToUnix(year, month, day, hour, minute, second, &last.answer);
    // A solve that looked at the zone again saw new rules: keep nothing.
    if (SysTimeZoneGeneration() != generation) last.valid = false;
  }
  if (last.solved) *unixSeconds = last.answer;
  return last.solved;
}

}  // namespace

// The value in whole seconds and microseconds, rounded to the nearest
// microsecond: a double of this size cannot hold every microsecond exactly, and
// rounding keeps 03.000250 from printing as 03.000249.
bool clsDateTime::Split(std::int64_t* whole, long* micro) const noexcept {
  if (!std::isfinite(m_dblValue) || std::fabs(m_dblValue) > kValueLimit) return false;
  const std::int64_t micros = std::llround(m_dblValue * 1e6);
  std::int64_t seconds = micros / 1000000;
  std::int64_t rest = micros % 1000000;
  if (rest < 0) {
    rest += 1000000;
    --seconds;
  }
  *whole = seconds;
  *micro = static_cast<long>(rest);
  return true;
}

void clsDateTime::SetToNow() noexcept {
  const stcSysInstant now = SysClockNow();
  m_dblValue = static_cast<double>(now.sec - kEpochShift) + static_cast<double>(now.nsec) / 1e9;
}

unsigned long clsDateTime::GetAsSeconds() const noexcept {
  const std::int64_t whole = WholeSeconds();
  if (whole < -kEpochShift) return 0;  // before 1970
  if (whole > 4294967295LL - kEpochShift) return 4294967295UL;
  return static_cast<unsigned long>(whole + kEpochShift);
}

void clsDateTime::SetAsSeconds(unsigned long seconds) noexcept {
  m_dblValue = static_cast<double>(seconds) - static_cast<double>(kEpochShift);
}

int clsDateTime::Assign(const ::timespec& fileTime) noexcept {
  if (fileTime.tv_nsec < 0 || fileTime.tv_nsec > 999999999) return -50;
  m_dblValue = static_cast<double>(static_cast<std::int64_t>(fileTime.tv_sec) - kEpochShift) +
               static_cast<double>(fileTime.tv_nsec) / 1e9;
  return 0;
}

bool clsDateTime::GetFields(stcFields* fields) const noexcept {
  std::int64_t whole = 0;
  long micro = 0;
  if (!Split(&whole, &micro)) return false;
  stcSysLocalTime t;
  if (!SysLocalTime(whole + kEpochShift, &t)) return false;
  fields->year = t.year;
  fields->month = t.month;
  fields->day = t.day;
  fields->hour = t.hour;
  fields->minute = t.minute;
  fields->second = t.second + micro / 1e6;
  return true;
}

bool clsDateTime::SetFields(const stcFields& f) noexcept {
  if (f.year < -kYearLimit || f.year > kYearLimit) return false;
  if (f.month < 1 || f.month > 12) return false;
  if (f.day < 1 || f.day > DaysInMonth(f.year, f.month)) return false;
  if (f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59) return false;
  if (!(f.second >= 0.0 && f.second < 60.0)) return false;
  const double wholeSecond = std::floor(f.second);
  std::int64_t unixSeconds = 0;
  if (!LocalToUnix(f.year, f.month, f.day, f.hour, f.minute,
                   static_cast<std::int64_t>(wholeSecond), &unixSeconds))
    return false;
  m_dblValue = static_cast<double>(unixSeconds - kEpochShift) + (f.second - wholeSecond);
  return true;
}

void clsDateTime::EncodeDate(unsigned short year, unsigned short month,
                             unsigned short day) noexcept {
  stcFields f;
  if (!GetFields(&f)) return;
  f.year = year;
  f.month = month;
  f.day = day;
  SetFields(f);
}

void clsDateTime::EncodeTime(unsigned short hour, unsigned short minute,
                             unsigned short second) noexcept {
  stcFields f;
  if (!GetFields(&f)) return;
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  SetFields(f);
}

void clsDateTime::EncodeDateTime(unsigned short year, unsigned short month, unsigned short day,
                                 unsigned short hour, unsigned short minute,
                                 unsigned short second) noexcept {
  stcFields f;
  if (!GetFields(&f)) return;
  if (year != 0) f.year = year;
  if (month != 0) f.month = month;
  if (day != 0) f.day = day;
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  SetFields(f);
}

AnsiString clsDateTime::GetAsString() const {
  unsigned short year, month, day, hour, minute, second;
  DecodeDateTime(&year, &month, &day, &hour, &minute, &second);
  char text[64];
  std::snprintf(text, sizeof text, "%02u/%02u/%04u %02u:%02u:%02u", unsigned(month),
                unsigned(day), unsigned(year), unsigned(hour), unsigned(minute), unsigned(second));
  return AnsiString(text);
}

AnsiString clsDateTime::GetTimeAsString(bool withFraction) const {
  stcFields f;
  if (!GetFields(&f)) f = stcFields();
  const double whole = std::floor(f.second);
  char text[64];
  if (withFraction) {
    long micro = std::lround((f.second - whole) * 1e6);
    if (micro > 999999) micro = 999999;
    if (micro < 0) micro = 0;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%06lu", unsigned(f.hour),
                  unsigned(f.minute), unsigned(whole), static_cast<unsigned long>(micro));
  } else {
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(f.hour), unsigned(f.minute),
                  unsigned(whole));
  }
  return AnsiString(text);
}

void clsDateTime::SetAsString(const AnsiString& text, const AnsiString& format) {
  if (text.Length() == 0) return;
  stcFields f;
  if (format.Length() == 0) {
    // The form of GetAsString.
    AnsiString parts[6];
    if (!SplitDateTimeText(text, parts)) return;
    f.month = parts[0].ToInt();
    f.day = parts[1].ToInt();
    f.year = parts[2].ToInt();
    f.hour = parts[3].ToInt();
    f.minute = parts[4].ToInt();
    f.second = parts[5].ToInt();
  } else {
    // Fields without a code, or whose code lies past the end of the text, keep
    // those of the current time.
    clsDateTime now;
    now.SetToNow();
    if (!now.GetFields(&f)) return;
    ReadCodedFields(text, format, &f);
  }
  SetFields(f);
}
