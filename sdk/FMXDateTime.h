// fmx::DateTime: the host's date, time and time stamp value.
//
// A value has an optional date (a day of the proleptic Gregorian calendar)
// and a time in microseconds. With a date, the time is a time of day
// (0 up to 24 hours; whole days carry into the date); without one it is a
// duration and may exceed a day or be negative, as host times may.
// Day numbers count 1 for 1 January of year 1.
#pragma once

#include "sdk/FMXAutoPtr.h"
#include "sdk/FMXExport.h"
#include "sdk/FMXTypes.h"

namespace fmx {

class FMX_API DateTime {
 public:
  // No date and time 0.
  DateTime();
  DateTime(const DateTime& other) = default;
  DateTime& operator=(const DateTime& other) = default;

  bool operator==(const DateTime& other) const;
  bool operator!=(const DateTime& other) const { return !(*this == other); }

  bool HasDate() const { return m_hasDate; }
  bool IsLeapYear() const;
  // 1 Sunday to 7 Saturday; 0 without a date.
  int16 DayOfWeek() const;
  // 1 to 366; 0 without a date.
  int16 DayOfYear() const;
  // 0 for each without a date.
  int16 GetYear() const;
  int16 GetMonth() const;
  int16 GetDay() const;
  // The hours of the time (beyond 23, or negative, for a duration).
  int32 GetHour() const;
  int16 GetMinute() const;
  int16 GetSec() const;
  int32 GetUSec() const;

  // Sets the date; out-of-range months and days roll over (month 13 is January
  // of the next year, day 0 the last day of the month before). The time stays.
  void SetNormalizedDate(int16 month, int16 day, int16 year);
  // Sets the time from parts that may lie out of their ranges; with a date,
  // whole days carry into it.
  void SetNormalizedTime(int64 hour, int64 minute, int64 sec, int64 usec);
  // Copies only the date part, or only the time part, of `other`.
  void SetDate(const DateTime& other);
  void SetTime(const DateTime& other);
  // Removes the date (the time stays) or resets the time to 0.
  void ClearDate();
  void ClearTime();

  int64 GetDayNumber() const { return m_hasDate ? m_day : 0; }
  void SetDayNumber(int64 dayNumber);
  int64 GetTimeInMicroseconds() const { return m_usec; }
  void SetTimeInMicroseconds(int64 usec);

 private:
  void Normalize();

  bool m_hasDate;
  int64 m_day;   // day number, valid when m_hasDate
  int64 m_usec;  // time of day or duration
};

typedef AutoPtr<DateTime> DateTimeAutoPtr;

}  // namespace fmx
