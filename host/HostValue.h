// Typed values of the emulated host: what a field holds and what a calculation
// yields.
//
// A value has one of six types and may be empty (an empty value keeps its type:
// an empty time-stamp field reads as an empty time stamp). Points in time are
// counted like the host does: dates in days with 1/1/0001 as day 1, times in
// seconds since midnight, time stamps in seconds since 1/1/0001 00:00:00.
//
// Two text forms exist:
// - the display form that calculations see: numbers plain ("17", "2.5"),
//   dates "M/D/YYYY", times "H:MM:SS", time stamps "M/D/YYYY H:MM:SS";
// - the storage form kept in the data tables and answered by SQL: dates
//   "YYYY-MM-DD", times "HH:MM:SS", time stamps "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zqvhost {

enum enumValueType {
  kValueText = 1,
  kValueNumber = 2,
  kValueDate = 3,
  kValueTime = 4,
  kValueTimestamp = 5,
  kValueContainer = 6,
};

// One stream of a container: a four-character code ("FILE", "JPEG", "FNAM",
// ...) and its bytes.
struct stcContainerStream {
  std::string code;
  std::string bytes;
  bool operator==(const stcContainerStream& other) const { return code == other.code && bytes == other.bytes; }
};

// Calendar fields of a date and a time of day.
struct stcCalendar {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  double second = 0;
};

class clsHostValue {
 public:
  clsHostValue() = default;  // an empty text

  static clsHostValue Text(std::string text);
  static clsHostValue Number(double number);
  static clsHostValue Date(int64_t dayNumber);
  static clsHostValue Time(double seconds);
  static clsHostValue Timestamp(double seconds);
  // A container: its text part (the file name, or the lines of a reference)
  // and its streams in order. The short form holds its bytes as one "FILE"
  // stream (none when there are no bytes).
  static clsHostValue Container(std::string name, std::string bytes);
  static clsHostValue Container(std::string name, std::vector<stcContainerStream> streams);
  static clsHostValue Empty(enumValueType type);
  static clsHostValue FromCalendarDate(int year, int month, int day);
  static clsHostValue FromCalendarTimestamp(const stcCalendar& when);

  enumValueType Type() const { return m_type; }
  bool IsEmpty() const { return m_empty; }
  bool IsText() const { return m_type == kValueText; }
  // Number, date, time and time stamp: values with a numeric form.
  bool IsNumeric() const;

  // The display form (empty for an empty value).
  std::string AsText() const;
  // The same, taking a text's characters out of the value (which is left
  // empty): no copy of a long text.
  std::string TakeText();
  // The numeric form: a number as it is, a date's day number, a time's or time
  // stamp's seconds; a text's number as GetAsNumber reads it. Empty answers 0.
  double AsNumber() const;
  // Whether the numeric form exists (false for an empty value and for a text
  // without digits).
  bool HasNumber() const;
  bool AsBool() const { return AsNumber() != 0; }

  // The value read as a date, time or time stamp (a text is parsed; a number is
  // taken as a day number or seconds). An empty or unreadable value gives an
  // empty value of the wanted type.
  clsHostValue AsDate() const;
  clsHostValue AsTime() const;
  clsHostValue AsTimestamp() const;
  // Calendar fields; false when the value holds no date or time.
  bool Calendar(stcCalendar* out) const;

  const std::vector<stcContainerStream>& ContainerStreams() const { return m_streams; }
  // The bytes of the "FILE" stream, else of the first stream; empty without one.
  std::string ContainerBytes() const;
  // The bytes of a text's characters (UTF-8); 0 for the other types.
  size_t TextSize() const { return m_type == kValueText ? m_text.size() : 0; }

  // Storage form (see above); an empty value answers an empty text.
  std::string AsStorageText() const;
  // Converts to a field's data type as the host does when a value is written
  // into a field: a number field keeps the number of a text, a date field the
  // date of a text or time stamp, and so on. Nothing readable gives empty.
  clsHostValue ConvertTo(enumValueType type) const;

  bool operator==(const clsHostValue& other) const;

 private:
  // A non-empty value of a type with a numeric form.
  static clsHostValue OfNumber(enumValueType type, double number);

  enumValueType m_type = kValueText;
  bool m_empty = true;
  double m_number = 0;
  std::string m_text;                         // text; a container's text part
  std::vector<stcContainerStream> m_streams;  // a container's streams
};

// Numbers as the host writes them: integers without decimals, others plain (no
// exponent) with up to fifteen significant digits and sixteen decimals, no
// trailing zeros, exactly as fmx::FixPt shows them; "?" for what is not a number.
std::string HostNumberText(double number);
// GetAsNumber of a text: the digits of the text with its first decimal point,
// negative when a "-" comes before the first digit. False when it has no digit.
bool HostTextToNumber(const std::string& text, double* out);
// The value of a decimal number written as C writes it, without a sign (digits
// with an optional point and fraction, then an optional exponent), read
// without regard to the process locale: past the largest number infinity,
// below the smallest 0.
double HostDecimalValue(const std::string& text);

// Dates and time stamps hold the days 1/1/0001 to 12/31/9999; outside them a
// value shows as "?" (its storage form is empty). HostTimeMicros gives a time's
// microseconds (false when too large to show), HostSplitTimestamp a time
// stamp's day number and the microseconds into that day (false outside the
// days). The text forms and the values handed to the SDK layer are all made
// from these, so that both show a value alike.
bool HostDayInRange(double dayNumber);
bool HostTimeMicros(double seconds, int64_t* micros);
bool HostSplitTimestamp(double seconds, int64_t* dayNumber, int64_t* microsOfDay);

// Day numbers (1/1/0001 is day 1) to and from calendar dates (proleptic Gregorian).
int64_t HostDayNumber(int year, int month, int day);
void HostCalendarDate(int64_t dayNumber, int* year, int* month, int* day);

// Parses display or storage forms. False when the text is not of the form.
bool HostParseDate(const std::string& text, int64_t* dayNumber);
bool HostParseTime(const std::string& text, double* seconds);
bool HostParseTimestamp(const std::string& text, double* seconds);

// Seconds since 1970-01-01 UTC to a local time stamp value (the system time zone).
clsHostValue HostLocalTimestamp(int64_t unixSeconds);

}  // namespace zqvhost
