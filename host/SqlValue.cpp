/*
 * Builds SQL constants, renders them as text, and reads texts into the storage forms of numbers,
 * dates, times and time stamps. Each public parser trims blanks and then calls fixed-shape readers
 * that advance a shared index; it succeeds only when the whole trimmed text is consumed.
 * SqlConvert uses these parsers for text sources and slices storage forms when converting between
 * dates, times and time stamps.
 */
#include "host/SqlValue.h"

#include "host/HostValue.h"
#include "sdk/Calendar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zqvhost {

stcSqlConst stcSqlConst::Empty(enumSqlType type) {
  stcSqlConst c;
  c.type = type;
  return c;
}

// The type keeps its default, Text, and an empty string yields the empty value.
stcSqlConst stcSqlConst::Text(std::string text) {
  stcSqlConst c;
  c.empty = text.empty();
  c.text = std::move(text);
  return c;
}

stcSqlConst stcSqlConst::Number(double number) {
  stcSqlConst c;
  c.type = enumSqlType::Number;
  c.empty = false;
  c.number = number;
  return c;
}

std::string stcSqlConst::AsText() const {
  if (empty) return std::string();
  if (type == enumSqlType::Number) return SqlNumberText(number);
  return text;
}

// Infinite and NaN numbers render as empty text.
std::string SqlNumberText(double number) { return std::isfinite(number) ? HostNumberText(number) : std::string(); }

namespace {

std::string Trim(const std::string& text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
  return text.substr(b, e - b);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1..maxDigits digits at `i` (exactly `maxDigits` when `exact`).
bool ReadInt(const std::string& t, size_t& i, int maxDigits, bool exact, int& value) {
  const size_t start = i;
  value = 0;
  while (i < t.size() && IsDigit(t[i]) && static_cast<int>(i - start) < maxDigits) {
    value = value * 10 + (t[i] - '0');
    ++i;
  }
  const int count = static_cast<int>(i - start);
  if (count == 0) return false;
  if (exact && count != maxDigits) return false;
  return i >= t.size() || !IsDigit(t[i]);
}

// "YYYY-MM-DD" at `i`.
bool ReadDate(const std::string& t, size_t& i, std::string& out) {
  int y, m, d;
  if (!ReadInt(t, i, 4, true, y) || i >= t.size() || t[i] != '-') return false;
  ++i;
  if (!ReadInt(t, i, 2, false, m) || i >= t.size() || t[i] != '-') return false;
  ++i;
  if (!ReadInt(t, i, 2, false, d)) return false;
  // Checks that the day exists in the month, so day 30 of month 2 is refused. Output is
  // zero-padded, so a month of "2" and a day of "5" are written "02" and "05".
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > Calendar::DaysInMonth(y, m)) return false;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  out = buf;
  return true;
}

// "H:MM[:SS[.fff]]" at `i`; the hour below 24 when `dayTime`.
bool ReadTime(const std::string& t, size_t& i, bool dayTime, std::string& out) {
  int h, m, s = 0;
  // The hour takes up to six digits, so a plain time may exceed a day. %02d only pads, so "7:05"
  // becomes "07:05:00" and "100:00" stays "100:00:00".
  if (!ReadInt(t, i, 6, false, h) || i >= t.size() || t[i] != ':') return false;
  ++i;
  if (!ReadInt(t, i, 2, true, m) || m > 59) return false;
  std::string fraction;
  if (i < t.size() && t[i] == ':') {
    ++i;
    if (!ReadInt(t, i, 2, true, s) || s > 59) return false;
    if (i < t.size() && t[i] == '.') {
      const size_t start = ++i;
      while (i < t.size() && IsDigit(t[i])) ++i;
      if (i == start) return false;
      fraction = t.substr(start, i - start);
      while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    }
  }
  if (dayTime && h > 23) return false;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  out = buf;
  if (!fraction.empty()) out += "." + fraction;
  return true;
}

}  // namespace

bool SqlParseNumber(const std::string& raw, double& number) {
  const std::string t = Trim(raw);
  size_t i = 0;
  // The sign is applied after HostDecimalValue reads the unsigned text. Digits on both sides of
  // the point count together, so ".5" and "5." pass but a lone "." fails.
  const bool negative = i < t.size() && t[i] == '-';
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const size_t start = i;
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    // An exponent needs at least one digit, so "1e" and "1e+" fail.
    if (j >= t.size() || !IsDigit(t[j])) return false;
    while (j < t.size() && IsDigit(t[j])) ++j;
    i = j;
  }
  if (i != t.size()) return false;
  // The substring keeps the fraction and the exponent; only the sign is left out.
  number = HostDecimalValue(t.substr(start));
  if (negative) number = -number;
  return std::isfinite(number);
}

bool SqlParseDate(const std::string& raw, std::string& storage) {
  const std::string t = Trim(raw);
  size_t i = 0;
  return ReadDate(t, i, storage) && i == t.size();
}

bool SqlParseTime(const std::string& raw, std::string& storage) {
  const std::string t = Trim(raw);
  size_t i = 0;
  return ReadTime(t, i, false, storage) && i == t.size();
}

bool SqlParseTimestamp(const std::string& raw, std::string& storage) {
  const std::string t = Trim(raw);
  size_t i = 0;
  std::string date;
  if (!ReadDate(t, i, date)) return false;
  // A date alone is read as midnight of that day.
  if (i == t.size()) {
    storage = date + " 00:00:00";
    return true;
  }
  // At least one space must separate the date and the time, and more are skipped. Any other
  // separator fails. Here the hour must be below 24.
  if (t[i] != ' ') return false;
  while (i < t.size() && t[i] == ' ') ++i;
  std::string time;
  if (!ReadTime(t, i, true, time) || i != t.size()) return false;
  storage = date + " " + time;
  return true;
}

stcSqlError SqlConvert(const stcSqlConst& value, enumSqlType type, stcSqlConst& out) {
  // The empty value is handled before any type check, so it converts to every type, Container
  // included.
  if (value.empty) {
    out = stcSqlConst::Empty(type);
    return stcSqlError::Ok();
  }
  if (value.type == type) {
    out = value;
    return stcSqlError::Ok();
  }
  // Out starts as a non-empty value of the target type, so each case only fills text or number.
  // refuse resets it to empty.
  out = stcSqlConst::Empty(type);
  out.empty = false;
  auto refuse = [&]() {
    out = stcSqlConst::Empty(type);
    return stcSqlError::Make(kSqlErrBadValue, "The value '" + value.AsText() + "' cannot be read as " +
                                                  SqlTypeName(type));
  };
  switch (type) {
    case enumSqlType::Text:
      out.text = value.AsText();
      return stcSqlError::Ok();
    case enumSqlType::Number:
      if (value.type == enumSqlType::Text && SqlParseNumber(value.text, out.number)) {
        return stcSqlError::Ok();
      }
      return refuse();
    case enumSqlType::Date:
      if (value.type == enumSqlType::Text) {
        if (SqlParseDate(value.text, out.text)) return stcSqlError::Ok();
        if (SqlParseTimestamp(value.text, out.text)) {
          // Keeps the "YYYY-MM-DD" prefix of the parsed time stamp.
          out.text.resize(10);
          return stcSqlError::Ok();
        }
      } else if (value.type == enumSqlType::Timestamp) {
        out.text = value.text.substr(0, 10);
        return stcSqlError::Ok();
      }
      return refuse();
    case enumSqlType::Time:
      if (value.type == enumSqlType::Text) {
        if (SqlParseTime(value.text, out.text)) return stcSqlError::Ok();
        if (SqlParseTimestamp(value.text, out.text)) {
          // Skips the ten date characters and the separating space, leaving "HH:MM:SS" with any
          // fraction.
          out.text = out.text.substr(11);
          return stcSqlError::Ok();
        }
      } else if (value.type == enumSqlType::Timestamp) {
        out.text = value.text.substr(11);
        return stcSqlError::Ok();
      }
      return refuse();
    case enumSqlType::Timestamp:
      if (value.type == enumSqlType::Text && SqlParseTimestamp(value.text, out.text)) {
        return stcSqlError::Ok();
      }
      if (value.type == enumSqlType::Date) {
        out.text = value.text + " 00:00:00";
        return stcSqlError::Ok();
      }
      return refuse();
    // A Container is only reached from another type here, and that is always refused; the
    // same-type path earlier copies it.
    case enumSqlType::Container:
      return refuse();
  }
  return refuse();
}

}  // namespace zqvhost
