/*
 * Holds the host's calculation values and the text forms they convert through. A date is a day
 * number with 1/1/0001 as day 1, a time is a count of seconds, and a time stamp is seconds since
 * the start of day 1. Numeric kinds keep that number in m_number; text keeps m_text, and a
 * container keeps its name there plus named streams. Dates parse as M/D/YYYY or YYYY-MM-DD and
 * times as H:MM with optional seconds, fraction and AM/PM. Output comes in a display form and a
 * storage form. A conversion that cannot be made gives an empty value of the target type.
 */
#include "host/HostValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/HostPlatform.h"
#include "sdk/Calendar.h"
#include "sdk/FMXFixPt.h"
#include "sdk/FMXText.h"

namespace zqvhost {

namespace {

constexpr double kSecondsPerDay = 86400.0;

using Calendar::DaysFromCivil;

// HostDayNumber subtracts this so that 1/1/0001 is day 1, whatever day DaysFromCivil counts from.
const int64_t kDayOneOffset = DaysFromCivil(1, 1, 1);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to maxDigits digits at pos.
bool ReadInt(const std::string& s, size_t* pos, int maxDigits, int* out) {
  // Reading stops at the first non-digit or after maxDigits digits, leaving pos after the last
  // digit. With no digit the call fails, and neither pos nor out changes. For example, "123" with
  // maxDigits 2 reads 12 and leaves pos at the '3'.
  size_t start = *pos;
  int value = 0;
  while (*pos < s.size() && IsDigit(s[*pos]) && static_cast<int>(*pos - start) < maxDigits) {
    value = value * 10 + (s[*pos] - '0');
    ++*pos;
  }
  if (*pos == start) return false;
  *out = value;
  return true;
}

bool Expect(const std::string& s, size_t* pos, char c) {
  if (*pos < s.size() && s[*pos] == c) {
    ++*pos;
    return true;
  }
  return false;
}

void SkipBlanks(const std::string& s, size_t* pos) {
  while (*pos < s.size() && (s[*pos] == ' ' || s[*pos] == '\t')) ++*pos;
}

// A date at pos: "M/D/YYYY" or "YYYY-MM-DD".
bool ParseDateAt(const std::string& s, size_t* pos, int64_t* dayNumber) {
  // Works on a copy of the position and writes it back only on success, so a failed parse leaves
  // *pos untouched. The first number may have four digits so either form can start with it; the
  // separator after it decides the field order.
  size_t p = *pos;
  int a = 0, b = 0, c = 0;
  if (!ReadInt(s, &p, 4, &a)) return false;
  int year, month, day;
  if (Expect(s, &p, '/')) {
    if (!ReadInt(s, &p, 2, &b) || !Expect(s, &p, '/') || !ReadInt(s, &p, 4, &c)) return false;
    month = a;
    day = b;
    year = c;
  } else if (Expect(s, &p, '-')) {
    if (!ReadInt(s, &p, 2, &b) || !Expect(s, &p, '-') || !ReadInt(s, &p, 2, &c)) return false;
    year = a;
    month = b;
    day = c;
  } else {
    return false;
  }
  // The day limit comes from DaysInMonth, so leap years count. A year above 9999 cannot arise,
  // since the year reads at most four digits.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > Calendar::DaysInMonth(year, month)) return false;
  *dayNumber = HostDayNumber(year, month, day);
  *pos = p;
  return true;
}

// A time at pos: "H:MM", "H:MM:SS" or "H:MM:SS.fff", optionally followed by AM or PM.
bool ParseTimeAt(const std::string& s, size_t* pos, double* seconds) {
  size_t p = *pos;
  int h = 0, m = 0, sec = 0;
  // Hours take up to nine digits and are not held below 24, so "30:00" gives 108000 seconds;
  // minutes and seconds must be 0 to 59.
  if (!ReadInt(s, &p, 9, &h) || !Expect(s, &p, ':') || !ReadInt(s, &p, 2, &m) || m > 59) return false;
  double fraction = 0;
  if (Expect(s, &p, ':')) {
    if (!ReadInt(s, &p, 2, &sec) || sec > 59) return false;
    if (p < s.size() && s[p] == '.') {
      size_t start = ++p;
      while (p < s.size() && IsDigit(s[p])) ++p;
      // The fraction digits are unlimited in number and valued by HostDecimalValue: ".5" adds 0.5
      // seconds.
      if (p > start) fraction = HostDecimalValue("0." + s.substr(start, p - start));
    }
  }
  // AM or PM may follow after blanks, in either letter case, and counts only for hours 1 to 12.
  // "12:30 AM" gives 0:30 and "1:15 PM" gives 13:15. For other hours the letters stay unread, so
  // the caller's end check rejects the text.
  size_t q = p;
  SkipBlanks(s, &q);
  if (q + 2 <= s.size()) {
    char c0 = static_cast<char>(s[q] & ~0x20), c1 = static_cast<char>(s[q + 1] & ~0x20);
    if ((c0 == 'A' || c0 == 'P') && c1 == 'M' && h >= 1 && h <= 12) {
      if (h == 12) h = 0;
      if (c0 == 'P') h += 12;
      p = q + 2;
    }
  }
  *seconds = h * 3600.0 + m * 60.0 + sec + fraction;
  *pos = p;
  return true;
}

bool AtEnd(const std::string& s, size_t pos) {
  SkipBlanks(s, &pos);
  return pos == s.size();
}

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

// The last day a date or time stamp can hold: 12/31/9999.
const int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kDayOneOffset + 1;

// "H:MM:SS" (padHour: "HH:MM:SS") with ".ffffff" when there are microseconds,
// trailing zeros removed, and "-" before a negative duration: the form the SDK
// layer shows a time in.
std::string TimeText(int64_t micros, bool padHour) {
  // The magnitude is taken in unsigned arithmetic, so even the lowest int64 negates without
  // overflow. For example, 3723500000 microseconds gives "1:02:03" and ".500000", trimmed to
  // "1:02:03.5"; hours may exceed 23.
  const char* sign = micros < 0 ? "-" : "";
  const uint64_t magnitude = micros < 0 ? 0 - static_cast<uint64_t>(micros) : static_cast<uint64_t>(micros);
  const uint64_t total = magnitude / kMicrosPerSecond, fraction = magnitude % kMicrosPerSecond;
  char buf[64];
  std::snprintf(buf, sizeof buf, padHour ? "%s%02llu:%02llu:%02llu" : "%s%llu:%02llu:%02llu", sign,
                static_cast<unsigned long long>(total / 3600), static_cast<unsigned long long>(total / 60 % 60),
                static_cast<unsigned long long>(total % 60));
  std::string text = buf;
  if (fraction) {
    std::snprintf(buf, sizeof buf, ".%06llu", static_cast<unsigned long long>(fraction));
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    text += f;
  }
  return text;
}

// Month and day are unpadded and the year is four digits: day 1 shows as 1/1/0001.
std::string DisplayDate(int64_t dayNumber) {
  int y, m, d;
  HostCalendarDate(dayNumber, &y, &m, &d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d/%d/%04d", m, d, y);
  return buf;
}

std::string StorageDate(int64_t dayNumber) {
  int y, m, d;
  HostCalendarDate(dayNumber, &y, &m, &d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

}  // namespace

// Fractional day numbers inside the range pass too.
bool HostDayInRange(double dayNumber) { return dayNumber >= 1 && dayNumber <= static_cast<double>(kLastDay); }

bool HostTimeMicros(double seconds, int64_t* micros) {
  // NaN fails because every comparison with it is false; 9e12 seconds keeps the product below the
  // int64 limit of about 9.2e18 microseconds. The result is rounded to the nearest microsecond.
  if (!(std::fabs(seconds) < 9e12)) return false;  // beyond the 64-bit microseconds, or not a number
  *micros = std::llround(seconds * 1e6);
  return true;
}

bool HostSplitTimestamp(double seconds, int64_t* dayNumber, int64_t* microsOfDay) {
  if (!(seconds >= 0 && seconds < static_cast<double>(kLastDay) * kSecondsPerDay)) return false;
  const int64_t micros = std::llround(seconds * 1e6);
  // For example, 86400.5 seconds gives day 2 and 500000 microseconds into that day.
  if (micros / kMicrosPerDay + 1 > kLastDay) return false;  // rounded up past the last day
  *dayNumber = micros / kMicrosPerDay + 1;
  *microsOfDay = micros % kMicrosPerDay;
  return true;
}

int64_t HostDayNumber(int year, int month, int day) {
  // For example, 1/2/0001 gives day 2; HostCalendarDate below applies the inverse offset.
  return DaysFromCivil(year, month, day) - kDayOneOffset + 1;
}

void HostCalendarDate(int64_t dayNumber, int* year, int* month, int* day) {
  int64_t y = 0, m = 0, d = 0;
  Calendar::CivilFromDays(dayNumber - 1 + kDayOneOffset, &y, &m, &d);
  *year = static_cast<int>(y);
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

// Blanks may surround the date, but nothing else may follow it.
bool HostParseDate(const std::string& text, int64_t* dayNumber) {
  std::string s = Trimmed(text);
  size_t pos = 0;
  return ParseDateAt(s, &pos, dayNumber) && AtEnd(s, pos);
}

bool HostParseTime(const std::string& text, double* seconds) {
  std::string s = Trimmed(text);
  size_t pos = 0;
  return ParseTimeAt(s, &pos, seconds) && AtEnd(s, pos);
}

// A date alone is a time stamp at midnight. Between date and time there must be blanks, a 'T', or
// blanks then 'T'. A four-digit year followed straight by the hour fails, because no separator is
// found.
bool HostParseTimestamp(const std::string& text, double* seconds) {
  std::string s = Trimmed(text);
  size_t pos = 0;
  int64_t day = 0;
  if (!ParseDateAt(s, &pos, &day)) return false;
  double tod = 0;
  if (!AtEnd(s, pos)) {
    size_t before = pos;
    SkipBlanks(s, &pos);
    if (pos == before && !(pos < s.size() && s[pos] == 'T')) return false;
    if (pos < s.size() && s[pos] == 'T') ++pos;
    if (!ParseTimeAt(s, &pos, &tod) || !AtEnd(s, pos)) return false;
  }
  *seconds = static_cast<double>(day - 1) * kSecondsPerDay + tod;
  return true;
}

std::string HostNumberText(double number) {
  if (!std::isfinite(number)) return "?";
  // Whole numbers below 1e15 in magnitude print with no decimals. Negative zero is replaced by 0.0
  // so that it prints as "0", and NaN or an infinity shows as "?".
  if (number == std::trunc(number) && std::fabs(number) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", number == 0 ? 0.0 : number);
    return buf;
  }
  // Other numbers as the SDK layer's number shows them, which is what a
  // plug-in reads of a number the host hands over.
  fmx::FixPt fixed;
  fixed.AssignDouble(number);
  fmx::Text text;
  fixed.GetText(text);
  return text.GetUTF8();
}

// Keeps only the digits and the first point and drops every other character; a minus counts only
// before the first digit. So "a-1b2.3.4" reads as -12.34, and a text with no digit fails.
bool HostTextToNumber(const std::string& text, double* out) {
  std::string digits;
  bool negative = false, point = false, any = false;
  for (char c : text) {
    if (IsDigit(c)) {
      digits += c;
      any = true;
    } else if (c == '.' && !point) {
      digits += '.';
      point = true;
    } else if (c == '-' && !any) {
      negative = true;
    }
  }
  if (!any) return false;
  double value = HostDecimalValue(digits);
  *out = negative ? -value : value;
  return true;
}

double HostDecimalValue(const std::string& text) {
  const char* const first = text.data();
  const char* const last = first + text.size();
  double value = 0;
  // Only an out-of-range result falls through. Unparsable text leaves value at 0 and returns it.
  if (std::from_chars(first, last, value, std::chars_format::general).ec != std::errc::result_out_of_range)
    return value;
  // Out of a double's range: too large when the first significant digit stands
  // left of the point once the exponent has moved it.
  long long magnitude = 0;  // places left of the point of the first significant digit
  bool point = false, significant = false;
  const char* p = first;
  for (; p < last && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      point = true;
    } else if (!significant && *p == '0') {
      if (point) --magnitude;
    } else {
      significant = true;
      if (!point) ++magnitude;
    }
  }
  if (!significant) return 0;
  if (p < last) {
    ++p;
    const bool negative = p < last && *p == '-';
    if (p < last && (*p == '+' || *p == '-')) ++p;
    long long exponent = 0;
    if (std::from_chars(p, last, exponent).ec == std::errc::result_out_of_range)
      exponent = 1000000;  // far beyond any double either way
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0 ? HUGE_VAL : 0.0;
}

// Only whole seconds come in, so the time stamp carries no fraction of a second.
clsHostValue HostLocalTimestamp(int64_t unixSeconds) {
  stcLocalTime local;
  LocalTimeOf(unixSeconds, &local);
  stcCalendar when;
  when.year = local.year;
  when.month = local.month;
  when.day = local.day;
  when.hour = local.hour;
  when.minute = local.minute;
  when.second = local.second;
  return clsHostValue::FromCalendarTimestamp(when);
}

clsHostValue clsHostValue::Text(std::string text) {
  clsHostValue v;
  v.m_type = kValueText;
  // An empty string makes an empty text value.
  v.m_empty = text.empty();
  v.m_text = std::move(text);
  return v;
}

clsHostValue clsHostValue::OfNumber(enumValueType type, double number) {
  clsHostValue v;
  v.m_type = type;
  v.m_empty = false;
  v.m_number = number;
  return v;
}

clsHostValue clsHostValue::Number(double number) { return OfNumber(kValueNumber, number); }
clsHostValue clsHostValue::Date(int64_t dayNumber) { return OfNumber(kValueDate, static_cast<double>(dayNumber)); }
clsHostValue clsHostValue::Time(double seconds) { return OfNumber(kValueTime, seconds); }
clsHostValue clsHostValue::Timestamp(double seconds) { return OfNumber(kValueTimestamp, seconds); }

clsHostValue clsHostValue::Container(std::string name, std::string bytes) {
  std::vector<stcContainerStream> streams;
  // The bytes become one stream coded "FILE". With no bytes there is no stream, so an empty name
  // with no bytes makes an empty container.
  if (!bytes.empty()) streams.push_back({"FILE", std::move(bytes)});
  return Container(std::move(name), std::move(streams));
}

clsHostValue clsHostValue::Container(std::string name, std::vector<stcContainerStream> streams) {
  clsHostValue v;
  v.m_type = kValueContainer;
  // A name alone, or streams alone, keeps the container from being empty.
  v.m_empty = name.empty() && streams.empty();
  v.m_text = std::move(name);
  v.m_streams = std::move(streams);
  return v;
}

std::string clsHostValue::ContainerBytes() const {
  // The "FILE" stream wins wherever it sits; otherwise the first stream is used, or an empty
  // string when there is none.
  for (const stcContainerStream& stream : m_streams)
    if (stream.code == "FILE") return stream.bytes;
  return m_streams.empty() ? std::string() : m_streams.front().bytes;
}

clsHostValue clsHostValue::Empty(enumValueType type) {
  clsHostValue v;
  v.m_type = type;
  v.m_empty = true;
  return v;
}

clsHostValue clsHostValue::FromCalendarDate(int year, int month, int day) {
  return Date(HostDayNumber(year, month, day));
}

clsHostValue clsHostValue::FromCalendarTimestamp(const stcCalendar& when) {
  double day = static_cast<double>(HostDayNumber(when.year, when.month, when.day) - 1);
  // The time-of-day fields are not checked against a day's length; they just add seconds.
  return Timestamp(day * kSecondsPerDay + when.hour * 3600.0 + when.minute * 60.0 + when.second);
}

bool clsHostValue::IsNumeric() const {
  return m_type == kValueNumber || m_type == kValueDate || m_type == kValueTime || m_type == kValueTimestamp;
}

std::string clsHostValue::AsText() const {
  if (m_empty) return m_type == kValueContainer ? m_text : std::string();
  // Display forms: M/D/YYYY and H:MM:SS with unpadded hours, joined by a blank for a time stamp.
  // Anything out of range shows as "?".
  switch (m_type) {
    case kValueText:
    case kValueContainer:
      return m_text;
    case kValueNumber:
      return HostNumberText(m_number);
    case kValueDate:
      return HostDayInRange(m_number) ? DisplayDate(static_cast<int64_t>(m_number)) : "?";
    case kValueTime: {
      int64_t micros;
      return HostTimeMicros(m_number, &micros) ? TimeText(micros, false) : "?";
    }
    case kValueTimestamp: {
      int64_t day, micros;
      if (!HostSplitTimestamp(m_number, &day, &micros)) return "?";
      return DisplayDate(day) + " " + TimeText(micros, false);
    }
  }
  return m_text;
}

std::string clsHostValue::TakeText() {
  // A text value hands its string over by move and is marked empty; every other type is left as it
  // was and returns its AsText.
  if (m_type != kValueText) return AsText();
  m_empty = true;
  return std::move(m_text);
}

bool clsHostValue::HasNumber() const {
  if (m_empty) return false;
  if (IsNumeric()) return true;
  double ignored;
  // A text or container name holds a number when it has at least one digit, by the loose reading
  // of HostTextToNumber.
  return HostTextToNumber(m_text, &ignored);
}

double clsHostValue::AsNumber() const {
  if (m_empty) return 0;
  // A date gives its day number, and a time or time stamp its seconds; text without a digit gives
  // 0.
  if (IsNumeric()) return m_number;
  double n = 0;
  return HostTextToNumber(m_text, &n) ? n : 0;
}

clsHostValue clsHostValue::AsDate() const {
  if (m_empty) return Empty(kValueDate);
  switch (m_type) {
    case kValueDate:
      return *this;
    case kValueTimestamp: {
      int64_t day, micros;
      return HostSplitTimestamp(m_number, &day, &micros) ? Date(day) : Empty(kValueDate);
    }
    case kValueNumber:
      // A number is read as a day number, with any fraction cut off: 2.7 gives day 2.
      return HostDayInRange(m_number) ? Date(static_cast<int64_t>(m_number)) : Empty(kValueDate);
    case kValueText: {
      int64_t day;
      double seconds;
      if (HostParseDate(m_text, &day)) return Date(day);
      // For a time stamp text, the day is the floor of its seconds over 86400, plus one.
      if (HostParseTimestamp(m_text, &seconds))
        return Date(static_cast<int64_t>(std::floor(seconds / kSecondsPerDay)) + 1);
      return Empty(kValueDate);
    }
    default:
      return Empty(kValueDate);
  }
}

clsHostValue clsHostValue::AsTime() const {
  if (m_empty) return Empty(kValueTime);
  switch (m_type) {
    case kValueTime:
      return *this;
    case kValueTimestamp:
      // Keeps the seconds within the day: 90000 seconds, a day and an hour, gives 3600.
      return Time(m_number - std::floor(m_number / kSecondsPerDay) * kSecondsPerDay);
    case kValueNumber:
      // A number is taken as seconds unchanged, with no limit to one day.
      return Time(m_number);
    case kValueText: {
      double seconds;
      if (HostParseTime(m_text, &seconds)) return Time(seconds);
      if (HostParseTimestamp(m_text, &seconds))
        return Time(seconds - std::floor(seconds / kSecondsPerDay) * kSecondsPerDay);
      return Empty(kValueTime);
    }
    default:
      return Empty(kValueTime);
  }
}

clsHostValue clsHostValue::AsTimestamp() const {
  if (m_empty) return Empty(kValueTimestamp);
  switch (m_type) {
    case kValueTimestamp:
      return *this;
    case kValueDate:
      // Day d becomes midnight of that day, (d - 1) times 86400 seconds. A time or number is read
      // as seconds since the start of day 1.
      return Timestamp((m_number - 1) * kSecondsPerDay);
    case kValueTime:
    case kValueNumber:
      return Timestamp(m_number);
    case kValueText: {
      double seconds;
      if (HostParseTimestamp(m_text, &seconds)) return Timestamp(seconds);
      return Empty(kValueTimestamp);
    }
    default:
      return Empty(kValueTimestamp);
  }
}

bool clsHostValue::Calendar(stcCalendar* out) const {
  if (m_empty) return false;
  stcCalendar c;
  // Text must read as a date or time stamp, or the call fails here; a number is taken as a day
  // number. A time value skips this part, so its date fields keep stcCalendar's defaults.
  if (m_type == kValueDate || m_type == kValueTimestamp || m_type == kValueText || m_type == kValueNumber) {
    clsHostValue date = AsDate();
    if (date.m_empty || !HostDayInRange(date.m_number)) return false;
    HostCalendarDate(static_cast<int64_t>(date.m_number), &c.year, &c.month, &c.day);
  }
  if (m_type == kValueTime || m_type == kValueTimestamp ||
      (m_type == kValueText && !AsTime().m_empty)) {
    int64_t micros;
    if (!HostTimeMicros(AsTime().m_number, &micros)) return false;
    const int64_t whole = micros / kMicrosPerSecond;
    c.hour = static_cast<int>(whole / 3600);
    c.minute = static_cast<int>((whole / 60) % 60);
    // The seconds field keeps the microseconds as a fraction: 3723500000 microseconds gives 1, 2
    // and 3.5.
    c.second = static_cast<double>(whole % 60) + static_cast<double>(micros % kMicrosPerSecond) / 1e6;
  }
  *out = c;
  return true;
}

std::string clsHostValue::AsStorageText() const {
  // Storage forms: YYYY-MM-DD and HH:MM:SS with padded hours. Unlike AsText, an empty or
  // out-of-range value gives an empty string.
  if (m_empty) return std::string();
  switch (m_type) {
    case kValueText:
    case kValueContainer:
      return m_text;
    case kValueNumber:
      return HostNumberText(m_number);
    case kValueDate:
      return HostDayInRange(m_number) ? StorageDate(static_cast<int64_t>(m_number)) : std::string();
    case kValueTime: {
      int64_t micros;
      return HostTimeMicros(m_number, &micros) ? TimeText(micros, true) : std::string();
    }
    case kValueTimestamp: {
      int64_t day, micros;
      if (!HostSplitTimestamp(m_number, &day, &micros)) return std::string();
      return StorageDate(day) + " " + TimeText(micros, true);
    }
  }
  return m_text;
}

clsHostValue clsHostValue::ConvertTo(enumValueType type) const {
  // The same type returns a copy even when the value is empty.
  if (type == m_type) return *this;
  switch (type) {
    case kValueText:
      return Text(AsText());
    case kValueNumber: {
      if (m_empty) return Empty(kValueNumber);
      if (IsNumeric()) return Number(m_number);
      double n;
      return HostTextToNumber(m_text, &n) ? Number(n) : Empty(kValueNumber);
    }
    case kValueDate:
      return AsDate();
    case kValueTime:
      return AsTime();
    case kValueTimestamp:
      return AsTimestamp();
    case kValueContainer:
      // The value's text becomes the container's name, with no streams.
      return m_empty ? Empty(kValueContainer) : Container(AsText(), std::string());
  }
  return *this;
}

bool clsHostValue::operator==(const clsHostValue& other) const {
  // Empty values are equal when their types match. Numeric kinds compare only their numbers, so a
  // NaN never equals itself. Texts and container names compare byte by byte, together with the
  // streams.
  if (m_type != other.m_type || m_empty != other.m_empty) return false;
  if (m_empty) return true;
  if (IsNumeric()) return m_number == other.m_number;
  return m_text == other.m_text && m_streams == other.m_streams;
}

}  // namespace zqvhost
