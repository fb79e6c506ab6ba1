// clsDateTime on Windows: local wall-clock time counted in days since
// 1899-12-30 00:00 (the whole part the date, the fraction the time of day).
//
// Local time comes from Win32 alone: the clock and file times are UTC and are
// turned into local time by the zone's rule at that date
// (GetTimeZoneInformationForYear, SystemTimeToTzSpecificLocalTime). The C run time's localtime, mktime and
// _tzset are never used: they read the TZ variable in a form of their own and
// would disagree with the system.
#include "core/DateTime.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

#include "sdk/Calendar.h"

namespace {

using Calendar::CivilFromDays;
using Calendar::DaysFromCivil;
using Calendar::DaysInMonth;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMillisPerDay = kSecondsPerDay * 1000;
// Calendar parts exist for the years 1 to 9999, some 3.6 million days on
// either side of the origin; values further out have none.
constexpr double kDayLimit = 4.0e6;
constexpr std::int64_t kFirstYear = 1;
constexpr std::int64_t kLastYear = 9999;

// 1899-12-30, the origin of the scale, in days from 1970-01-01.
const std::int64_t kOriginDays = DaysFromCivil(1899, 12, 30);

// A UTC system time in local time by the rule of the current zone for that
// year (the zone's rules of each year: where they changed, an old date keeps
// the old rule), else by the zone's current rule.
bool UtcToLocal(const SYSTEMTIME& utc, SYSTEMTIME* local) {
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  TIME_ZONE_INFORMATION rule{};
  if (GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID &&
      GetTimeZoneInformationForYear(utc.wYear, &zone, &rule) &&
      SystemTimeToTzSpecificLocalTime(&rule, &utc, local))
    return true;
  return SystemTimeToTzSpecificLocalTime(nullptr, &utc, local) != 0;
}

// The local clock, to the millisecond.
bool LocalNow(SYSTEMTIME* local) {
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  return UtcToLocal(utc, local);
}

// The system's time separator (":" in most locales).
AnsiString TimeSeparator() {
  char separator[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, sizeof separator) <= 1) return AnsiString(":");
  return AnsiString(separator);
}

// A part of a date text read as a decimal number: the whole text, blanks
// around it allowed; false when it holds anything else.
bool ReadNumber(const AnsiString& text, std::int64_t* number) {
  const AnsiString trimmed = text.Trim();
  if (trimmed.Length() == 0 || trimmed.Length() > 9) return false;
  std::int64_t value = 0;
  for (const char* c = trimmed.c_str(); *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
  }
  *number = value;
  return true;
}

}  // namespace

// The value in whole seconds since the origin and the microseconds of the
// running second, rounded to the millisecond (the resolution of the clock).
bool clsDateTime::Split(std::int64_t* whole, long* micro) const noexcept {
  if (!std::isfinite(m_dblValue) || std::fabs(m_dblValue) > kDayLimit) return false;
  const std::int64_t millis = std::llround(m_dblValue * static_cast<double>(kMillisPerDay));
  std::int64_t seconds = millis / 1000;
  std::int64_t rest = millis % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  *whole = seconds;
  *micro = static_cast<long>(rest * 1000);
  return true;
}

bool clsDateTime::GetFields(stcFields* fields) const noexcept {
  std::int64_t whole = 0;
  long micro = 0;
  if (!Split(&whole, &micro)) return false;
  std::int64_t days = whole / kSecondsPerDay;
  std::int64_t second = whole % kSecondsPerDay;
  if (second < 0) {
    second += kSecondsPerDay;
    --days;
  }
  CivilFromDays(days + kOriginDays, &fields->year, &fields->month, &fields->day);
  fields->hour = second / 3600;
  fields->minute = second / 60 % 60;
  fields->second = static_cast<double>(second % 60) + micro / 1e6;
  return true;
}

bool clsDateTime::SetFields(const stcFields& f) noexcept {
  if (f.year < kFirstYear || f.year > kLastYear) return false;
  if (f.month < 1 || f.month > 12) return false;
  if (f.day < 1 || f.day > DaysInMonth(f.year, f.month)) return false;
  if (f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59) return false;
  if (!(f.second >= 0.0 && f.second < 60.0)) return false;
  const double timeOfDay = static_cast<double>(f.hour * 3600 + f.minute * 60) + f.second;
  m_dblValue = static_cast<double>(DaysFromCivil(f.year, f.month, f.day) - kOriginDays) +
               timeOfDay / static_cast<double>(kSecondsPerDay);
  return true;
}

namespace {

// The local clock as calendar parts: whole seconds, or with its milliseconds.
template <typename Fields>
bool ClockFields(Fields* f, bool withMillis) {
  SYSTEMTIME now{};
  if (!LocalNow(&now)) return false;
  f->year = now.wYear;
  f->month = now.wMonth;
  f->day = now.wDay;
  f->hour = now.wHour;
  f->minute = now.wMinute;
  f->second = now.wSecond + (withMillis ? now.wMilliseconds / 1000.0 : 0.0);
  return true;
}

}  // namespace

void clsDateTime::SetToNow() noexcept {
  stcFields f;
  if (ClockFields(&f, true)) SetFields(f);
}

void clsDateTime::EncodeDate(unsigned short year, unsigned short month, unsigned short day) noexcept {
  stcFields f;
  if (!ClockFields(&f, false)) return;
  f.year = year;
  f.month = month;
  f.day = day;
  SetFields(f);
}

void clsDateTime::EncodeTime(unsigned short hour, unsigned short minute, unsigned short second) noexcept {
  stcFields f;
  if (!ClockFields(&f, false)) return;
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  SetFields(f);
}

void clsDateTime::EncodeDateTime(unsigned short year, unsigned short month, unsigned short day,
                                 unsigned short hour, unsigned short minute,
                                 unsigned short second) noexcept {
  stcFields f;
  if (!ClockFields(&f, false)) return;
  if (year != 0 && month != 0 && day != 0) {
    f.year = year;
    f.month = month;
    f.day = day;
  }
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  SetFields(f);
}

// Whole days times 86400 plus the time of day, cut to 32 bits: 0 before the
// origin, 4294967295 from 2036-02-05 06:28:15 on.
unsigned long clsDateTime::GetAsSeconds() const noexcept {
  const std::int64_t whole = WholeSeconds();
  if (whole < 0) return 0;
  if (whole > 4294967295LL) return 4294967295UL;
  return static_cast<unsigned long>(whole);
}

void clsDateTime::SetAsSeconds(unsigned long seconds) noexcept {
  const std::int64_t value = static_cast<std::int64_t>(seconds & 0xFFFFFFFFUL);
  m_dblValue = static_cast<double>(value / kSecondsPerDay) +
               static_cast<double>(value % kSecondsPerDay) / static_cast<double>(kSecondsPerDay);
}

bool clsDateTime::Assign(_FILETIME fileTime) noexcept {
  if (fileTime.dwLowDateTime == 0 && fileTime.dwHighDateTime == 0) return false;
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&fileTime, &utc) || !UtcToLocal(utc, &local)) return false;
  stcFields f;
  f.year = local.wYear;
  f.month = local.wMonth;
  f.day = local.wDay;
  f.hour = local.wHour;
  f.minute = local.wMinute;
  f.second = local.wSecond + local.wMilliseconds / 1000.0;
  return SetFields(f);
}

AnsiString clsDateTime::GetTimeAsString(bool withFraction) const {
  stcFields f;
  if (!GetFields(&f)) f = stcFields();
  const double whole = std::floor(f.second);
  const unsigned millis = static_cast<unsigned>(std::lround((f.second - whole) * 1000.0)) % 1000;
  char text[64];
  if (withFraction) {
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%06u", unsigned(f.hour), unsigned(f.minute),
                  unsigned(whole), millis * 1000);
    return AnsiString(text);
  }
  const AnsiString separator = TimeSeparator();
  std::snprintf(text, sizeof text, "%02u%s%02u%s%02u", unsigned(f.hour), separator.c_str(),
                unsigned(f.minute), separator.c_str(), unsigned(whole));
  return AnsiString(text);
}

AnsiString clsDateTime::GetAsString() const {
  unsigned short year, month, day;
  DecodeDate(&year, &month, &day);
  char text[32];
  std::snprintf(text, sizeof text, "%02u/%02u/%u ", unsigned(month), unsigned(day), unsigned(year));
  return AnsiString(text) + GetTimeAsString(false);
}

void clsDateTime::SetAsString(const AnsiString& text, const AnsiString& format) {
  if (text.Length() == 0) return;
  stcFields f;
  if (format.Length() == 0) {
    // The form of GetAsString. A part that is no number takes its default.
    AnsiString parts[6];
    if (!SplitDateTimeText(text, parts)) return;
    std::int64_t second = 0;
    if (!ReadNumber(parts[0], &f.month)) f.month = 1;
    if (!ReadNumber(parts[1], &f.day)) f.day = 1;
    if (!ReadNumber(parts[2], &f.year)) f.year = 2000;
    if (!ReadNumber(parts[3], &f.hour)) f.hour = 0;
    if (!ReadNumber(parts[4], &f.minute)) f.minute = 0;
    if (!ReadNumber(parts[5], &second)) second = 0;
    f.second = static_cast<double>(second);
  } else {
    // The parts start from the clock; each code found in the format takes its
    // part from the text at the code's position; an empty piece leaves it.
    if (!ClockFields(&f, false)) return;
    ReadCodedFields(text, format, &f);
  }
  SetFields(f);
}
