/*
 * Implements DateTime as a day number plus a signed microsecond count. It converts to and from
 * civil dates through Calendar's day counts offset by kDayOneFromUnix. Each setter that changes
 * the date or the time calls Normalize, which, when there is a date, carries whole days from the
 * time into the day number.
 */
#include "sdk/FMXDateTime.h"

#include "sdk/Calendar.h"

namespace fmx {

namespace {

constexpr int64 kUSecPerDay = 86400LL * 1000000LL;

// Rounds toward negative infinity where C++ division truncates: FloorDiv(-1, 12) is -1, not 0,
// which the month and day carrying needs.
int64 FloorDiv(int64 a, int64 b) {
  int64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

using Calendar::CivilFromDays;
using Calendar::DaysFromCivil;

// Day number 1 is 0001-01-01.
const int64 kDayOneFromUnix = DaysFromCivil(1, 1, 1) - 1;

}  // namespace

DateTime::DateTime() : m_hasDate(false), m_day(0), m_usec(0) {}

bool DateTime::operator==(const DateTime& other) const {
  // Without a date, m_day takes no part in equality.
  return m_hasDate == other.m_hasDate && (!m_hasDate || m_day == other.m_day) &&
         m_usec == other.m_usec;
}

bool DateTime::IsLeapYear() const { return m_hasDate && Calendar::IsLeapYear(GetYear()); }

int16 DateTime::DayOfWeek() const {
  if (!m_hasDate) return 0;
  // 0001-01-01 was a Monday.
  int64 w = (m_day - 1 + 1) % 7;
  if (w < 0) w += 7;
  return static_cast<int16>(w + 1);
}

int16 DateTime::DayOfYear() const {
  if (!m_hasDate) return 0;
  int64 y, m, d;
  CivilFromDays(m_day + kDayOneFromUnix, &y, &m, &d);
  return static_cast<int16>(m_day + kDayOneFromUnix - DaysFromCivil(y, 1, 1) + 1);
}

int16 DateTime::GetYear() const {
  if (!m_hasDate) return 0;
  int64 y, m, d;
  CivilFromDays(m_day + kDayOneFromUnix, &y, &m, &d);
  return static_cast<int16>(y);
}

int16 DateTime::GetMonth() const {
  if (!m_hasDate) return 0;
  int64 y, m, d;
  CivilFromDays(m_day + kDayOneFromUnix, &y, &m, &d);
  return static_cast<int16>(m);
}

int16 DateTime::GetDay() const {
  if (!m_hasDate) return 0;
  int64 y, m, d;
  CivilFromDays(m_day + kDayOneFromUnix, &y, &m, &d);
  return static_cast<int16>(d);
}

int32 DateTime::GetHour() const { return static_cast<int32>(m_usec / 3600000000LL); }

int16 DateTime::GetMinute() const {
  return static_cast<int16>((m_usec / 60000000LL) % 60);
}

int16 DateTime::GetSec() const { return static_cast<int16>((m_usec / 1000000LL) % 60); }

int32 DateTime::GetUSec() const { return static_cast<int32>(m_usec % 1000000LL); }

void DateTime::SetNormalizedDate(int16 month, int16 day, int16 year) {
  int64 m0 = static_cast<int64>(month) - 1;
  // Month 13 gives m0 = 12, so year + 1 and month 1; month 0 gives year - 1 and month 12. The day
  // is added as an offset from the 1st, so day 0 is the previous month's last day.
  int64 y = year + FloorDiv(m0, 12);
  int64 m = m0 - FloorDiv(m0, 12) * 12 + 1;
  m_day = DaysFromCivil(y, m, 1) - kDayOneFromUnix + (static_cast<int64>(day) - 1);
  m_hasDate = true;
}

void DateTime::SetNormalizedTime(int64 hour, int64 minute, int64 sec, int64 usec) {
  m_usec = ((hour * 60 + minute) * 60 + sec) * 1000000LL + usec;
  Normalize();
}

void DateTime::SetDate(const DateTime& other) {
  m_hasDate = other.m_hasDate;
  m_day = other.m_day;
  Normalize();
}

void DateTime::SetTime(const DateTime& other) {
  m_usec = other.m_usec;
  Normalize();
}

void DateTime::ClearDate() {
  m_hasDate = false;
  m_day = 0;
}

void DateTime::ClearTime() { m_usec = 0; }

void DateTime::SetDayNumber(int64 dayNumber) {
  m_hasDate = true;
  m_day = dayNumber;
  Normalize();
}

void DateTime::SetTimeInMicroseconds(int64 usec) {
  m_usec = usec;
  Normalize();
}

void DateTime::Normalize() {
  if (!m_hasDate) return;
  // With a date, a time of -1 hour gives days = -1, moving to the day before at 23:00:00; without
  // a date nothing changes.
  int64 days = FloorDiv(m_usec, kUSecPerDay);
  m_day += days;
  m_usec -= days * kUSecPerDay;
}

}  // namespace fmx
