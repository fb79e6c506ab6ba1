// What clsDateTime does alike on both platforms, over the calendar fields
// that each platform's half gets and sets.
#include "core/DateTime.h"

#include <cmath>
#include <cstdint>

// The value in whole seconds of the platform's scale, for the comparisons; a
// value too far out to split counts as the farthest second on its side.
std::int64_t clsDateTime::WholeSeconds() const noexcept {
  std::int64_t whole = 0;
  long micro = 0;
  // When Split fails, the value is too far out to split (or is NaN). The sign then picks the
  // extreme, and NaN, which is not greater than 0, lands on INT64_MIN.
  if (Split(&whole, &micro)) return whole;
  return m_dblValue > 0 ? INT64_MAX : INT64_MIN;  // only NaN is left undecided
}

void clsDateTime::DecodeDate(unsigned short* year, unsigned short* month,
                             unsigned short* day) const noexcept {
  DecodeDateTime(year, month, day, nullptr, nullptr, nullptr);
}

void clsDateTime::DecodeTime(unsigned short* hour, unsigned short* minute,
                             unsigned short* second) const noexcept {
  DecodeDateTime(nullptr, nullptr, nullptr, hour, minute, second);
}

void clsDateTime::DecodeDateTime(unsigned short* year, unsigned short* month,
                                 unsigned short* day, unsigned short* hour,
                                 unsigned short* minute, unsigned short* second) const noexcept {
  stcFields f;
  // This clears anything a failed GetFields may have written, so every output then reads 0.
  if (!GetFields(&f)) f = stcFields();
  if (year) *year = static_cast<unsigned short>(f.year);
  if (month) *month = static_cast<unsigned short>(f.month);
  if (day) *day = static_cast<unsigned short>(f.day);
  if (hour) *hour = static_cast<unsigned short>(f.hour);
  if (minute) *minute = static_cast<unsigned short>(f.minute);
  // The fraction is floored, so 12.75 seconds reads as 12.
  if (second) *second = static_cast<unsigned short>(std::floor(f.second));
}

void clsDateTime::ReadCodedFields(const AnsiString& text, const AnsiString& format, stcFields* f) {
  const AnsiString codes = format.UpperCase();
  auto piece = [&](const char* code, int count, AnsiString* out) {
    // Codes are looked up in the upper-cased format, so they match in any case. The text is cut at
    // the same 1-based position.
    const int pos = codes.Pos(AnsiString(code));
    if (pos <= 0) return false;
    *out = text.SubString(pos, count);
    // An empty piece, for example from a text shorter than the code's place, leaves its field as
    // it was.
    return out->Length() > 0;
  };
  AnsiString part;
  // YYYY is tested first because its first two letters would also match YY.
  if (codes.Pos(AnsiString("YYYY")) > 0) {
    if (piece("YYYY", 4, &part)) f->year = part.ToInt();
  } else if (piece("YY", 2, &part)) {
    const int n = part.ToInt();
    // Two-digit years pivot at 49: "49" becomes 2049 and "50" becomes 1950.
    f->year = n > 49 ? 1900 + n : 2000 + n;
  }
  if (piece("MM", 2, &part)) f->month = part.ToInt();
  if (piece("DD", 2, &part)) f->day = part.ToInt();
  if (piece("HH", 2, &part)) f->hour = part.ToInt();
  if (piece("NN", 2, &part)) f->minute = part.ToInt();
  if (piece("SS", 2, &part)) f->second = part.ToInt();
}

bool clsDateTime::SplitDateTimeText(const AnsiString& text, AnsiString parts[6]) {
  const int length = text.Length();
  const char* chars = text.c_str();
  // at answers '\0' outside the text, so the separator look-ahead never reads past the end.
  auto at = [&](int pos) { return pos >= 1 && pos <= length ? chars[pos - 1] : '\0'; };
  if (length < 2) return false;
  // For "1/5/2024 9:07:03", at(2) is '/', so the month has one digit and the day starts at 3.
  // at(4) is '/', so the year starts at 5 and the hour at 10. at(11) is ':', so the minute starts
  // at 12 and the second at 15.
  const int monthLength = at(2) == '/' ? 1 : 2;
  const int dayStart = monthLength + 2;
  if (length < dayStart + 1) return false;
  const int dayLength = at(dayStart + 1) == '/' ? 1 : 2;
  const int yearStart = dayStart + dayLength + 1;
  const int hourStart = yearStart + 5;
  if (length < hourStart + 1) return false;  // no time part
  const int hourLength = at(hourStart + 1) == ':' ? 1 : 2;
  const int minuteStart = hourStart + hourLength + 1;
  const int secondStart = minuteStart + 3;
  // No part is checked for digits here. A separator in an unexpected place only shifts the pieces.
  parts[0] = text.SubString(1, monthLength);
  parts[1] = text.SubString(dayStart, dayLength);
  parts[2] = text.SubString(yearStart, 4);
  parts[3] = text.SubString(hourStart, hourLength);
  parts[4] = text.SubString(minuteStart, 2);
  parts[5] = text.SubString(secondStart, 2);
  return true;
}
