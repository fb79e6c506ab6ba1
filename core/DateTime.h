// clsDateTime: the system's point in time, one double whose meaning is the
// platform's (each platform supplies the bodies in its own folder):
//
// core/posix/ (the Mac-like build): seconds, fractions allowed, since
// 2001-01-01 00:00:00 UTC. It is taken apart into calendar fields and put
// together from them in the system time zone (local time); the seconds form
// counts from 1970-01-01 00:00:00 UTC. Local times that do not exist or exist
// twice (daylight-saving changes):
// - a time inside the gap of a spring-forward change is read with the offset in
//   force before the gap, so it moves forward by the length of the gap
//   (02:30 in a one-hour gap becomes 03:30 of the new offset);
// - a time inside the repeated hour of a fall-back change means its first
//   occurrence (the one still on the earlier offset).
//
// core/win/: local wall-clock time counted in days since 1899-12-30 00:00, the
// whole part the date and the fraction the time of day; no zone is stored. The
// seconds form counts local seconds from 1899-12-30; encoding takes the parts
// it is not given from the current clock; the text form writes the year
// without padding and the time with the system's time separator.
//
// On both, parts that form no valid date or time leave the value unchanged and
// the seconds form is cut to 0..4294967295.
#pragma once

#include <cstdint>

#include "core/AnsiString.h"

// The file-system times of the two platforms, each taken by Assign where it
// exists: seconds and nanoseconds since 1970 UTC (POSIX), 100-nanosecond
// intervals since 1601 UTC (Windows).
struct timespec;
struct _FILETIME;

class clsDateTime {
 public:
  // A new value starts at the origin of the scale (2001-01-01 00:00:00 UTC on
  // POSIX, 1899-12-30 00:00:00 on Windows).
  clsDateTime() noexcept = default;

  // The current time (Windows: to the millisecond).
  void SetToNow() noexcept;

  // Whole seconds since 1970-01-01 00:00:00 UTC (Windows: local seconds since
  // 1899-12-30), cut to 0..4294967295.
  unsigned long GetAsSeconds() const noexcept;
  void SetAsSeconds(unsigned long seconds) noexcept;

  // POSIX: a file-system time as stat gives it. Answers 0, or -50 (parameter
  // error, value unchanged) when the nanoseconds lie outside 0..999999999.
  int Assign(const ::timespec& fileTime) noexcept;
  // Windows: a file time, in local time by the zone's rule at that date
  // (milliseconds kept). false, value unchanged, for a zero file time or one
  // that cannot be converted.
  bool Assign(_FILETIME fileTime) noexcept;

  // Setting from calendar fields; when the resulting date is not valid in every
  // field the value stays unchanged. POSIX: the other fields are those of the
  // current value in local time. Windows: those of the clock.
  // EncodeDate: POSIX keeps the value's time of day, Windows takes the clock's.
  void EncodeDate(unsigned short year, unsigned short month, unsigned short day) noexcept;
  // Sets a whole second (the fraction is dropped); Windows: on today's date.
  void EncodeTime(unsigned short hour, unsigned short minute, unsigned short second) noexcept;
  // The time always; POSIX replaces year, month and day where they are not 0,
  // Windows takes the given date when all three are not 0 and today's else.
  void EncodeDateTime(unsigned short year, unsigned short month, unsigned short day,
                      unsigned short hour, unsigned short minute,
                      unsigned short second) noexcept;

  // The fields in local time; each pointer may be null. Seconds are whole.
  void DecodeDate(unsigned short* year, unsigned short* month,
                  unsigned short* day) const noexcept;
  void DecodeTime(unsigned short* hour, unsigned short* minute,
                  unsigned short* second) const noexcept;
  void DecodeDateTime(unsigned short* year, unsigned short* month, unsigned short* day,
                      unsigned short* hour, unsigned short* minute,
                      unsigned short* second) const noexcept;

  // "MM/DD/YYYY HH:NN:SS" in local time (Windows: the year without padding
  // and the system's time separator).
  AnsiString GetAsString() const;
  // "HH:NN:SS", or with the fraction "HH:NN:SS.ffffff" (microseconds; Windows:
  // milliseconds and three zeros). Windows joins the first form with the
  // system's time separator.
  AnsiString GetTimeAsString(bool withFraction) const;

  // Reads the value from a text. With an empty format the text has the form
  // of GetAsString (month, day and hour may have one digit); otherwise the
  // format's codes YYYY or YY, MM, DD, HH, NN and SS say where each field
  // stands, and fields without a code keep those of the current time.
  // Invalid dates leave the value unchanged (POSIX: unreadable texts too;
  // Windows: a part that is no number takes month 1, day 1, year 2000, 0).
  void SetAsString(const AnsiString& text, const AnsiString& format);

  // Comparisons by whole seconds: two values within one second are equal.
  bool operator<(const clsDateTime& other) const noexcept {
    return WholeSeconds() < other.WholeSeconds();
  }
  bool operator>(const clsDateTime& other) const noexcept {
    return WholeSeconds() > other.WholeSeconds();
  }
  bool operator<=(const clsDateTime& other) const noexcept {
    return WholeSeconds() <= other.WholeSeconds();
  }

 private:
  // Local calendar fields; the second keeps its fraction.
  struct stcFields {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    double second = 0.0;
  };

  bool Split(std::int64_t* whole, long* micro) const noexcept;
  std::int64_t WholeSeconds() const noexcept;
  bool GetFields(stcFields* fields) const noexcept;
  // Validates every field and sets the value; false (value unchanged) when a
  // field is out of range or the local time cannot be expressed.
  bool SetFields(const stcFields& fields) noexcept;
  // The fields that a format's codes (YYYY or YY, MM, DD, HH, NN, SS) take
  // from the text at the codes' places; the others are left as they are.
  static void ReadCodedFields(const AnsiString& text, const AnsiString& format, stcFields* fields);
  // The parts of a text in the form of GetAsString (month/day/year
  // hour:minute:second; month, day and hour may have one digit), in that
  // order; false when the text is too short to hold a time.
  static bool SplitDateTimeText(const AnsiString& text, AnsiString parts[6]);

  double m_dblValue = 0.0;
};
