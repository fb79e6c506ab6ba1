// clsDateTime: the system's point in time.
//
// The value counts seconds, fractions allowed, since 2001-01-01 00:00:00 UTC.
// It is taken apart into calendar fields and put together from them in the
// system time zone (local time), rendered in fixed text forms, read back from
// such texts, and converted to and from whole seconds since 1970 UTC.
//
// Local times that do not exist or exist twice (daylight-saving changes):
// - a time inside the gap of a spring-forward change is read with the offset in
//   force before the gap, so it moves forward by the length of the gap
//   (02:30 in a one-hour gap becomes 03:30 of the new offset);
// - a time inside the repeated hour of a fall-back change means its first
//   occurrence (the one still on the earlier offset).
#pragma once

#include <cstdint>
#include <ctime>

#include "core/AnsiString.h"

class clsDateTime {
 public:
  // Seconds between 1970-01-01 and 2001-01-01 (31 years with 8 leap days).
  static constexpr double kIntervalSince1970 = 978307200.0;

  // A new value starts at the origin of the scale, 2001-01-01 00:00:00 UTC.
  clsDateTime() noexcept = default;

  void SetToNow() noexcept;

  // Whole seconds since 1970-01-01 00:00:00 UTC, cut to 0..4294967295.
  unsigned long GetAsSeconds() const noexcept;
  void SetAsSeconds(unsigned long seconds) noexcept;

  // A file-system time (seconds and nanoseconds since 1970 UTC, as stat gives
  // it). Answers 0, or -50 (parameter error, value unchanged) when the
  // nanoseconds lie outside 0..999999999.
  int Assign(const std::timespec& fileTime) noexcept;

  // Setting from calendar fields: the other fields are those of the current
  // value in local time; when the resulting date is not valid in every field
  // the value stays unchanged.
  void EncodeDate(unsigned short year, unsigned short month, unsigned short day) noexcept;
  // Sets a whole second (the fraction is dropped).
  void EncodeTime(unsigned short hour, unsigned short minute, unsigned short second) noexcept;
  // Replaces year, month and day where they are not 0, and the time always.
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

  // "MM/DD/YYYY HH:NN:SS" in local time.
  AnsiString GetAsString() const;
  // "HH:NN:SS", or with the fraction "HH:NN:SS.ffffff" (microseconds).
  AnsiString GetTimeAsString(bool withFraction) const;

  // Reads the value from a text. With an empty format the text has the form
  // of GetAsString (month, day and hour may have one digit); otherwise the
  // format's codes YYYY or YY, MM, DD, HH, NN and SS say where each field
  // stands, and fields without a code keep those of the current time.
  // Unreadable texts and invalid dates leave the value unchanged.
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

  // Values beyond about 285,000 years from 2001 have no calendar fields.
  static constexpr double kValueLimit = 9e12;

  bool Split(std::int64_t* whole, long* micro) const noexcept;
  std::int64_t WholeSeconds() const noexcept;
  bool GetFields(stcFields* fields) const noexcept;
  // Validates every field and sets the value; false (value unchanged) when a
  // field is out of range or the local time cannot be expressed.
  bool SetFields(const stcFields& fields) noexcept;

  double m_dblValue = 0.0;
};
