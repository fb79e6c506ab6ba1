#include "sdk/FMXFixPt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "sdk/FMXText.h"

namespace fmx {

namespace {

long double Finite(long double value) { return std::isfinite(value) ? value : 0.0L; }

// Numbers are written with std::to_chars and read here, neither following the
// process locale: the decimal point stays a point. (Where the C++ library
// writes a long double through the C library, the point it writes may be the
// locale's; the digits are read from its answer whatever stands between them.)

// The exponent after the 'e' of a number in scientific form.
int ExponentOf(const char* e, const char* end) {
  const char* p = e + 1;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  int exponent = 0;
  std::from_chars(p, end, exponent);
  return negative ? -exponent : exponent;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a number as C writes it ([-]digits[.digits][e[+-]digits]); 0
// when it is no number or out of range. Read by hand, since some C++ libraries
// read a long double only to the precision of a double: the first 19
// significant digits form an integer, which is exact in a long double, and one
// multiplication or division by an exact power of ten (up to 10^27) scales it,
// correctly rounded; larger powers are near enough for the 18 digits shown.
long double ReadDecimal(const std::string& number) {
  const char* p = number.c_str();
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int significant = 0;
  long long exponent = 0;
  bool any = false;
  for (; IsDigit(*p); ++p, any = true) {
    if (significant < 19) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      if (mantissa != 0) ++significant;
    } else {
      ++exponent;  // beyond 19 digits the integer part only scales
    }
  }
  if (*p == '.') {
    for (++p; IsDigit(*p); ++p, any = true) {
      if (significant < 19) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        if (mantissa != 0) ++significant;
        --exponent;
      }
    }
  }
  if (!any) return 0.0L;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    const bool down = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    long long power = 0;
    const auto res = std::from_chars(q, number.c_str() + number.size(), power);
    if (res.ec == std::errc::result_out_of_range) power = 100000;  // far beyond any long double
    exponent += down ? -power : power;
  }
  if (mantissa == 0) return 0.0L;
  long double value = static_cast<long double>(mantissa);
  if (exponent > 5000 || exponent < -5000) {
    value = exponent > 0 ? HUGE_VALL : 0.0L;
  } else if (exponent >= -27 && exponent <= 27) {
    long double scale = 1.0L;
    for (long long i = 0; i < (exponent < 0 ? -exponent : exponent); ++i) scale *= 10.0L;
    value = exponent < 0 ? value / scale : value * scale;
  } else {
    value *= std::pow(10.0L, static_cast<long double>(exponent));
  }
  if (!std::isfinite(value)) return 0.0L;
  return negative ? -value : value;
}

// Plain decimal digits of `value` with at most 18 significant digits and at
// most `precision` decimals, trailing zeros removed.
std::string Render(long double value, int32 precision) {
  if (value == 0.0L || !std::isfinite(value)) return "0";
  char buffer[64];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 17).ptr;
  int exponent = ExponentOf(std::find(buffer, end, 'e'), end);
  // Significant digits that fall within the precision.
  int significant = exponent + 1 + precision;
  if (significant > 18) significant = 18;
  if (significant <= 0) {
    // Below the last kept decimal: it shows as 0 or, rounded up, as one unit
    // of that decimal.
    long double scaled = std::fabs(value) * std::pow(10.0L, precision);
    if (significant < 0 || scaled < 0.5L) return "0";
    std::string out = value < 0 ? "-" : "";
    return out + (precision == 0 ? "1" : "0." + std::string(precision - 1, '0') + "1");
  }
  end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, significant - 1).ptr;
  // buffer: [-]d[.ddd]e[+-]xx; rounding may have raised the exponent.
  const char* p = buffer;
  bool negative = *p == '-';
  if (negative) ++p;
  std::string digits;
  for (; p < end && *p != 'e'; ++p) {
    if (IsDigit(*p)) digits.push_back(*p);
  }
  exponent = ExponentOf(p, end);
  std::string whole, fraction;
  if (exponent >= 0) {
    if (static_cast<int>(digits.size()) > exponent + 1) {
      whole = digits.substr(0, exponent + 1);
      fraction = digits.substr(exponent + 1);
    } else {
      whole = digits + std::string(exponent + 1 - digits.size(), '0');
    }
  } else {
    whole = "0";
    fraction = std::string(-exponent - 1, '0') + digits;
  }
  if (static_cast<int>(fraction.size()) > precision) fraction.resize(precision);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out;
  if (negative && (whole != "0" || !fraction.empty())) out.push_back('-');
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace

FixPt::FixPt(int64 value, int32 precision)
    : m_value(static_cast<long double>(value)), m_precision(kDefltFixedPrecision) {
  SetPrecision(precision);
}

void FixPt::AssignInt(int64 value) { m_value = static_cast<long double>(value); }

void FixPt::AssignDouble(double value) {
  if (!std::isfinite(value)) {
    m_value = 0.0L;
    return;
  }
  // Through fifteen significant digits, so that 0.1 is exactly one tenth.
  char buffer[40];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
  m_value = ReadDecimal(std::string(buffer, end));
}

void FixPt::AssignFixPt(const FixPt& other) { m_value = other.m_value; }

bool FixPt::AssignText(const Text& text) {
  std::u16string units = text.GetUTF16();
  std::string number;
  bool negative = false, seenDigit = false, seenPoint = false;
  for (char16_t u : units) {
    if (u >= u'0' && u <= u'9') {
      number.push_back(static_cast<char>(u));
      seenDigit = true;
    } else if (u == u'.' && !seenPoint) {
      number.push_back('.');
      seenPoint = true;
    } else if (u == u'-' && !seenDigit && !seenPoint) {
      negative = true;
    }
  }
  if (!seenDigit) {
    m_value = 0.0L;
    return false;
  }
  long double value = ReadDecimal(number);
  m_value = negative ? -value : value;
  return true;
}

int64 FixPt::AsLong() const {
  long double truncated = std::trunc(m_value);
  if (truncated >= 9223372036854775807.0L) return std::numeric_limits<int64>::max();
  if (truncated <= -9223372036854775808.0L) return std::numeric_limits<int64>::min();
  return static_cast<int64>(truncated);
}

double FixPt::AsFloat() const { return static_cast<double>(m_value); }

bool FixPt::AsBool() const { return m_value != 0.0L; }

void FixPt::GetText(Text& out) const { out.Assign(Render(m_value, m_precision).c_str()); }

void FixPt::SetPrecision(int32 precision) {
  if (precision < 0) precision = 0;
  if (precision > kMaxPrecision) precision = kMaxPrecision;
  m_precision = precision;
}

void FixPt::Increment(int64 n) { m_value += static_cast<long double>(n); }

void FixPt::Decrement(int64 n) { m_value -= static_cast<long double>(n); }

void FixPt::Negate() { m_value = -m_value; }

void FixPt::Add(const FixPt& other, FixPt& result) const {
  result.m_value = Finite(m_value + other.m_value);
}

void FixPt::Subtract(const FixPt& other, FixPt& result) const {
  result.m_value = Finite(m_value - other.m_value);
}

void FixPt::Multiply(const FixPt& other, FixPt& result) const {
  result.m_value = Finite(m_value * other.m_value);
}

errcode FixPt::Divide(const FixPt& other, FixPt& result) const {
  if (other.m_value == 0.0L) return kErrCommandInvalid;
  result.m_value = Finite(m_value / other.m_value);
  return kErrNone;
}

}  // namespace fmx
