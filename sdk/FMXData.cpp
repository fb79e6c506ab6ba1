/*
 * Implements the host value type Data, the text, number and date-time conversions it needs, and
 * the two vectors that hold Data values and rows of them. A Data keeps its value in the storage
 * field for its native type. The GetAs methods convert on demand into mutable view fields and
 * return references to them, so each reference lasts only until the next call. Setters clear all
 * storage, store the value under its own type and then call ConvertData, which reads the value
 * back through a GetAs method and stores the result under the requested type. Date and time texts
 * go through a small ASCII scanner, and only whole-text matches are accepted.
 */
#include "sdk/FMXData.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace fmx {

namespace {

constexpr int64 kUSecPerSec = 1000000LL;
constexpr int64 kSecPerDay = 86400LL;
// Day number of 12/31/9999, the last day a date holds (1/1/0001 is day 1).
constexpr int64 kLastDay = 3652059;

// A value without a date renders as empty text, and GetAsText relies on that to show only the time
// of a date-less time stamp; the year is zero-padded, so day 1 of May in year 99 gives "5/1/0099".
std::string RenderDate(const DateTime& value) {
  if (!value.HasDate()) return std::string();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d/%d/%04d", value.GetMonth(), value.GetDay(),
                value.GetYear());
  return buffer;
}

// The sign is taken off first so every part prints non-negative, and hours do not wrap at 24:
// 90061.25 seconds renders "25:01:01.25".
std::string RenderTime(int64 usec) {
  std::string sign;
  if (usec < 0) {
    sign = "-";
    usec = -usec;
  }
  const int64 seconds = usec / kUSecPerSec;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld",
                static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
  std::string out = sign + buffer;
  // The fraction is printed as six digits before trailing zeros are trimmed, so leading zeros
  // stay: 5000 microseconds gives ".005".
  if (int64 fraction = usec % kUSecPerSec) {
    std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(fraction));
    std::string digits = buffer;
    while (digits.back() == '0') digits.pop_back();
    out += digits;
  }
  return out;
}

// A small scanner over the ASCII form of a text.
class Scanner {
 public:
  explicit Scanner(const std::string& s) : m_s(s), m_pos(0) {}
  bool AtEnd() const { return m_pos >= m_s.size(); }
  void SkipBlanks() {
    while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\t')) ++m_pos;
  }
  bool Take(char c) {
    if (m_pos < m_s.size() && m_s[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  // Reads 1..maxDigits digits; answers the count read (0: none).
  int Number(int64& value, int maxDigits) {
    int count = 0;
    value = 0;
    // The digit cap splits a longer run: on "12345" with maxDigits 4 it reads 1234 and leaves the
    // 5 for the next Take or Number.
    while (m_pos < m_s.size() && count < maxDigits && m_s[m_pos] >= '0' && m_s[m_pos] <= '9') {
      value = value * 10 + (m_s[m_pos] - '0');
      ++m_pos;
      ++count;
    }
    return count;
  }
  // Mark and Reset let a failed scan restore the position so the caller can try another form.
  std::size_t Mark() const { return m_pos; }
  void Reset(std::size_t mark) { m_pos = mark; }

 private:
  // Held by reference, so the scanned string must outlive the Scanner; ParseDateTimeText keeps it
  // in a local.
  const std::string& m_s;
  std::size_t m_pos;
};

// Year 1 to 9999, month 1 to 12, and a day within the month, with February 29 only in leap years
// (1900 no, 2000 yes).
bool DaysInMonthOk(int64 y, int64 m, int64 d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// "M/D/YYYY" or "YYYY-MM-DD".
bool ScanDate(Scanner& in, DateTime& out) {
  // The ISO form is tried first; on "1/2/2020" it reads 1 as the year, fails at the '-' and resets
  // before the M/D/YYYY attempt.
  std::size_t mark = in.Mark();
  int64 a, b, c;
  if (in.Number(a, 4) && in.Take('-') && in.Number(b, 2) && in.Take('-') && in.Number(c, 2) &&
      DaysInMonthOk(a, b, c)) {
    // SetNormalizedDate takes month, day, year, so the ISO parts are passed reordered.
    out.SetNormalizedDate(static_cast<int16>(b), static_cast<int16>(c), static_cast<int16>(a));
    return true;
  }
  in.Reset(mark);
  if (in.Number(a, 2) && in.Take('/') && in.Number(b, 2) && in.Take('/') && in.Number(c, 4) &&
      DaysInMonthOk(c, a, b)) {
    out.SetNormalizedDate(static_cast<int16>(a), static_cast<int16>(b), static_cast<int16>(c));
    return true;
  }
  in.Reset(mark);
  return false;
}

// "H:MM[:SS[.f]]" as microseconds.
bool ScanTime(Scanner& in, int64& usec) {
  std::size_t mark = in.Mark();
  int64 h, m, s = 0, fraction = 0;
  // Hours may run to nine digits because a time alone is a duration; minutes and seconds must be 0
  // to 59.
  if (!in.Number(h, 9) || !in.Take(':') || !in.Number(m, 2) || m > 59) {
    in.Reset(mark);
    return false;
  }
  if (in.Take(':')) {
    if (!in.Number(s, 2) || s > 59) {
      in.Reset(mark);
      return false;
    }
    if (in.Take('.')) {
      int64 digits;
      int count = in.Number(digits, 6);
      if (count == 0) {
        in.Reset(mark);
        return false;
      }
      fraction = digits;
      // The digits read are scaled to microseconds: ".5" reads 5 with count 1 and becomes 500000.
      for (int i = count; i < 6; ++i) fraction *= 10;
      int64 ignored;
      // Digits past the sixth are consumed and dropped, not rounded, so the whole-text check at
      // the end can still pass.
      while (in.Number(ignored, 1)) {
      }
    }
  }
  usec = ((h * 60 + m) * 60 + s) * kUSecPerSec + fraction;
  return true;
}

// A date, a time, or a date, blanks and a time; the whole text must match.
bool ParseDateTimeText(const Text& text, bool& hasDate, bool& hasTime, DateTime& out) {
  std::string s = text.GetUTF8();
  Scanner in(s);
  in.SkipBlanks();
  // Resetting here keeps a partly scanned date from leaking out of a failed parse.
  out = DateTime();
  hasDate = ScanDate(in, out);
  if (hasDate) in.SkipBlanks();
  int64 usec = 0;
  hasTime = ScanTime(in, usec);
  in.SkipBlanks();
  // A time of day after a date stays within the day; a time alone may be a
  // duration of any length.
  const bool dayOverflow = hasDate && hasTime && usec >= 24LL * 3600 * kUSecPerSec;
  // "1/2/2020 25:00" fails on dayOverflow while "25:00" alone passes as a 25-hour duration; "12:00
  // x" fails because text remains.
  if ((!hasDate && !hasTime) || !in.AtEnd() || dayOverflow) {
    out = DateTime();
    hasDate = hasTime = false;
    return false;
  }
  out.SetTimeInMicroseconds(usec);
  return true;
}

// Builds the number through the text "seconds.micros" so the fraction reaches FixPt exactly; the
// sign comes from either part: 0 and -500000 give "-0.500000".
FixPt NumberFromSecondsAndMicros(int64 seconds, int64 usec) {
  char buffer[64];
  bool negative = seconds < 0 || usec < 0;
  unsigned long long whole = static_cast<unsigned long long>(seconds < 0 ? -seconds : seconds);
  unsigned long long micro = static_cast<unsigned long long>(usec < 0 ? -usec : usec);
  std::snprintf(buffer, sizeof buffer, "%s%llu.%06llu", negative ? "-" : "", whole, micro);
  FixPt number;
  Text t;
  t.Assign(buffer);
  number.AssignText(t);
  return number;
}

// Microseconds in a number of seconds, rounded; false for a number of
// seconds beyond what 64-bit microseconds hold.
bool MicrosFromNumber(const FixPt& number, int64& usec) {
  // The negated comparison also rejects NaN; 9e12 seconds is 9e18 microseconds, under the int64
  // limit of about 9.22e18.
  if (!(std::fabs(number.AsFloat()) < 9e12)) return false;
  int64 whole = number.AsLong();
  double fraction = number.AsFloat() - static_cast<double>(whole);
  // The fraction is rounded half away from zero to whole microseconds: 1.0000006 seconds gives
  // 1000001.
  usec = whole * kUSecPerSec + static_cast<int64>(fraction * 1e6 + (fraction < 0 ? -0.5 : 0.5));
  return true;
}

}  // namespace

Locale::Locale(int32 type) : m_type(type) {}

Data::Data() : m_type(kDTInvalid) {}
Data::Data(const Data& other) = default;
Data& Data::operator=(const Data& other) = default;
Data::~Data() = default;

// A number 0 or a date-less time stamp still counts as not empty.
bool Data::IsEmpty() const {
  switch (m_type) {
    case kDTInvalid:
      return true;
    case kDTText:
      return m_text.IsEmpty();
    case kDTBinary:
      return m_binary.GetCount() == 0 && m_text.IsEmpty();
    default:
      return false;
  }
}

// Text and container answer the stored text itself; the other types render into m_textView, so a
// later call overwrites the earlier result.
const Text& Data::GetAsText() const {
  switch (m_type) {
    case kDTText:
    case kDTBinary:
      return m_text;
    case kDTNumber:
    case kDTBoolean:
      m_number.GetText(m_textView);
      return m_textView;
    case kDTDate:
      m_textView.Assign(RenderDate(m_dateTime).c_str());
      return m_textView;
    case kDTTime:
      m_textView.Assign(RenderTime(m_dateTime.GetTimeInMicroseconds()).c_str());
      return m_textView;
    case kDTTimeStamp: {
      // Without a date a time stamp shows its time, or nothing when that is 0
      // too (what a text that held no date or time converts to).
      std::string date = RenderDate(m_dateTime);
      int64 usec = m_dateTime.GetTimeInMicroseconds();
      std::string time = date.empty() && usec == 0 ? std::string() : RenderTime(usec);
      m_textView.Assign((date.empty() ? time : date + " " + time).c_str());
      return m_textView;
    }
    case kDTInvalid:
      break;
  }
  m_textView = Text();
  return m_textView;
}

const FixPt& Data::GetAsNumber() const {
  // The view is reset first so container and invalid values answer an empty FixPt; number and
  // boolean answer the stored field directly.
  m_numberView = FixPt();
  switch (m_type) {
    case kDTNumber:
    case kDTBoolean:
      return m_number;
    case kDTText:
      m_numberView.AssignText(m_text);
      break;
    case kDTDate:
      m_numberView.AssignInt(m_dateTime.GetDayNumber());
      break;
    case kDTTime: {
      int64 usec = m_dateTime.GetTimeInMicroseconds();
      // Division and remainder truncate toward zero, so -1.5 seconds splits into -1 and -500000,
      // both of one sign.
      m_numberView = NumberFromSecondsAndMicros(usec / kUSecPerSec, usec % kUSecPerSec);
      break;
    }
    case kDTTimeStamp: {
      int64 usec = m_dateTime.GetTimeInMicroseconds();
      // Day number 1 contributes no days, so 1/2/0001 at 0:00:00 answers 86400.
      int64 days = m_dateTime.HasDate() ? m_dateTime.GetDayNumber() - 1 : 0;
      m_numberView =
          NumberFromSecondsAndMicros(days * kSecPerDay + usec / kUSecPerSec, usec % kUSecPerSec);
      break;
    }
    case kDTBinary:
    case kDTInvalid:
      break;
  }
  return m_numberView;
}

const DateTime& Data::GetAsDate() const {
  m_dateTimeView = DateTime();
  switch (m_type) {
    case kDTDate:
    case kDTTimeStamp:
      m_dateTimeView.SetDate(m_dateTime);
      break;
    case kDTNumber:
    case kDTBoolean:
      // Numbers outside 1 to kLastDay, such as 0 or 3652060, leave the date empty.
      if (m_number.AsLong() >= 1 && m_number.AsLong() <= kLastDay) {
        m_dateTimeView.SetDayNumber(m_number.AsLong());
      }
      break;
    case kDTText: {
      bool hasDate, hasTime;
      DateTime parsed;
      if (ParseDateTimeText(m_text, hasDate, hasTime, parsed)) m_dateTimeView.SetDate(parsed);
      break;
    }
    default:
      break;
  }
  return m_dateTimeView;
}

const DateTime& Data::GetAsTime() const {
  m_dateTimeView = DateTime();
  switch (m_type) {
    case kDTTime:
    case kDTTimeStamp:
      m_dateTimeView.SetTimeInMicroseconds(m_dateTime.GetTimeInMicroseconds());
      break;
    case kDTNumber:
    case kDTBoolean: {
      int64 usec;
      // A number counts seconds, so 1.5 becomes 1500000 microseconds; a number out of range leaves
      // time 0.
      if (MicrosFromNumber(m_number, usec)) m_dateTimeView.SetTimeInMicroseconds(usec);
      break;
    }
    case kDTText: {
      bool hasDate, hasTime;
      DateTime parsed;
      if (ParseDateTimeText(m_text, hasDate, hasTime, parsed)) {
        // Only the time part of the parsed text is kept; a text holding only a date answers time
        // 0.
        m_dateTimeView.SetTimeInMicroseconds(parsed.GetTimeInMicroseconds());
      }
      break;
    }
    default:
      break;
  }
  return m_dateTimeView;
}

const DateTime& Data::GetAsTimeStamp() const {
  m_dateTimeView = DateTime();
  switch (m_type) {
    case kDTDate:
    case kDTTimeStamp:
    case kDTTime:
      m_dateTimeView = m_dateTime;
      break;
    case kDTNumber:
    case kDTBoolean: {
      int64 usec;
      // The number is seconds from the start of day 1; setting day 1 before the time lets
      // Normalize carry whole days, so 90000 becomes 1/2/0001 1:00:00.
      if (MicrosFromNumber(m_number, usec) && usec >= 0 && usec < kLastDay * kSecPerDay * kUSecPerSec) {
        m_dateTimeView.SetDayNumber(1);
        m_dateTimeView.SetTimeInMicroseconds(usec);
      }
      break;
    }
    case kDTText: {
      bool hasDate, hasTime;
      // On failure ParseDateTimeText itself resets the view to an empty value.
      ParseDateTimeText(m_text, hasDate, hasTime, m_dateTimeView);
      break;
    }
    default:
      break;
  }
  return m_dateTimeView;
}

// A date answers its day number, so it is true whenever it has a date.
bool Data::GetAsBoolean() const { return GetAsNumber().AsBool(); }

const BinaryData& Data::GetBinaryData() const { return m_binary; }

// The locale is stored only here; with kDTBinary the streams survive only when the value already
// was a container, and no conversion runs.
void Data::SetAsText(const Text& text, const Locale& locale, DataType nativeType) {
  m_locale = locale;
  if (nativeType == kDTBinary) {
    if (m_type != kDTBinary) m_binary.RemoveAll();
    m_text = text;
    m_type = kDTBinary;
    return;
  }
  // Clearing first drops the previous type's fields so ConvertData reads only the new value.
  Clear(kDTText);
  m_text = text;
  ConvertData(nativeType);
}

void Data::SetAsNumber(const FixPt& number, DataType nativeType) {
  Clear(kDTNumber);
  m_number = number;
  ConvertData(nativeType);
}

void Data::SetAsDate(const DateTime& date, DataType nativeType) {
  Clear(kDTDate);
  m_dateTime.SetDate(date);
  ConvertData(nativeType);
}

void Data::SetAsTime(const DateTime& time, DataType nativeType) {
  Clear(kDTTime);
  m_dateTime.SetTimeInMicroseconds(time.GetTimeInMicroseconds());
  ConvertData(nativeType);
}

void Data::SetAsTimeStamp(const DateTime& timeStamp, DataType nativeType) {
  Clear(kDTTimeStamp);
  m_dateTime = timeStamp;
  ConvertData(nativeType);
}

void Data::SetAsBoolean(bool value, DataType nativeType) {
  Clear(kDTBoolean);
  m_number.AssignInt(value ? 1 : 0);
  ConvertData(nativeType);
}

void Data::SetBinaryData(const BinaryData& data, bool forceBinaryNativeType) {
  m_binary = data;
  if (forceBinaryNativeType && m_type != kDTBinary) {
    // The container's text part is the value's old text form.
    Text text = GetAsText();
    m_type = kDTBinary;
    m_text = text;
  }
}

void Data::ConvertData(DataType nativeType) {
  if (nativeType == m_type) return;
  switch (nativeType) {
    case kDTText: {
      // Each case copies the converted value before Clear, because the GetAs reference may be the
      // very field Clear resets, such as m_text or m_number.
      Text text = GetAsText();
      Clear(kDTText);
      m_text = text;
      break;
    }
    case kDTNumber: {
      FixPt number = GetAsNumber();
      Clear(kDTNumber);
      m_number = number;
      break;
    }
    case kDTBoolean: {
      bool value = GetAsBoolean();
      Clear(kDTBoolean);
      m_number.AssignInt(value ? 1 : 0);
      break;
    }
    case kDTDate: {
      DateTime date = GetAsDate();
      Clear(kDTDate);
      m_dateTime = date;
      break;
    }
    case kDTTime: {
      DateTime time = GetAsTime();
      Clear(kDTTime);
      m_dateTime = time;
      break;
    }
    case kDTTimeStamp: {
      DateTime timeStamp = GetAsTimeStamp();
      Clear(kDTTimeStamp);
      m_dateTime = timeStamp;
      break;
    }
    case kDTBinary: {
      Text text = GetAsText();
      // Streams are copied before Clear removes them; a non-container may hold streams from
      // SetBinaryData without forcing.
      BinaryData binary = m_binary;
      Clear(kDTBinary);
      m_text = text;
      m_binary = binary;
      break;
    }
    case kDTInvalid:
      Clear(kDTInvalid);
      break;
  }
}

// The locale is left as it is, and the views are not reset because each GetAs call rebuilds its
// own.
void Data::Clear(DataType nativeType) {
  m_type = nativeType;
  m_text = Text();
  m_number = FixPt();
  m_dateTime = DateTime();
  m_binary.RemoveAll();
}

DataVect::DataVect() = default;
DataVect::DataVect(const DataVect& other) = default;
DataVect& DataVect::operator=(const DataVect& other) = default;
DataVect::~DataVect() = default;

void DataVect::PushBack(const Data& data) { m_items.push_back(data); }

bool DataVect::PopBack() {
  if (m_items.empty()) return false;
  m_items.pop_back();
  return true;
}

const Data& DataVect::At(uint32 position) const {
  // The AtAs helpers go through At, so they throw the same way for a bad position.
  if (position >= m_items.size()) throw std::out_of_range("fmx::DataVect::At");
  return m_items[position];
}

RowVect::RowVect() = default;
RowVect::RowVect(const RowVect& other) = default;
RowVect& RowVect::operator=(const RowVect& other) = default;
RowVect::~RowVect() = default;

void RowVect::PushBack(const DataVect& row) { m_rows.push_back(row); }

const DataVect& RowVect::At(uint32 position) const {
  // Throws like DataVect::At for a position at or past the end.
  if (position >= m_rows.size()) throw std::out_of_range("fmx::RowVect::At");
  return m_rows[position];
}

}  // namespace fmx
