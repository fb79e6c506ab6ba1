// fmx::FixPt: the host's number: a decimal value with a precision, the
// number of digits kept after the decimal point when it is shown as text.
//
// The value is held in extended precision (about 19 significant digits), so
// integers up to 2^63 are exact; as text a number shows at most 18
// significant digits and its precision's decimals, with no trailing zeros and
// no decimal point for an integer ("17", "2.5", "-0.125").
#pragma once

#include "sdk/FMXAutoPtr.h"
#include "sdk/FMXExport.h"
#include "sdk/FMXTypes.h"

namespace fmx {

class Text;

class FMX_API FixPt {
 public:
  enum : int32 { kDefltFixedPrecision = 16, kMaxPrecision = 400 };

  explicit FixPt(int64 value = 0, int32 precision = kDefltFixedPrecision);
  FixPt(const FixPt& other) = default;
  FixPt& operator=(const FixPt& other) = default;

  void AssignInt(int64 value);
  // A double keeps its 15 significant decimal digits (0.1 stays 0.1); a
  // value that is not finite becomes 0.
  void AssignDouble(double value);
  // Takes the value of `other`, keeping this number's precision.
  void AssignFixPt(const FixPt& other);
  // Reads the number in a text the way the host does: the digits, the first
  // decimal point among them and a minus sign before the first digit count;
  // every other character is passed over. Answers false (and becomes 0) when
  // the text holds no digit.
  bool AssignText(const Text& text);

  // The integer part, truncated toward zero and bounded by the 64-bit range.
  int64 AsLong() const;
  double AsFloat() const;
  bool AsBool() const;
  // The text form (see above).
  void GetText(Text& out) const;

  int32 GetPrecision() const { return m_precision; }
  // Bounded by 0 and kMaxPrecision.
  void SetPrecision(int32 precision);

  void Increment(int64 n);
  void Decrement(int64 n);
  void Negate();
  void Add(const FixPt& other, FixPt& result) const;
  void Subtract(const FixPt& other, FixPt& result) const;
  void Multiply(const FixPt& other, FixPt& result) const;
  // Division by zero answers kErrCommandInvalid and leaves `result` alone.
  errcode Divide(const FixPt& other, FixPt& result) const;

  bool operator==(const FixPt& other) const { return m_value == other.m_value; }
  bool operator!=(const FixPt& other) const { return m_value != other.m_value; }
  bool operator<(const FixPt& other) const { return m_value < other.m_value; }
  bool operator<=(const FixPt& other) const { return m_value <= other.m_value; }
  bool operator>(const FixPt& other) const { return m_value > other.m_value; }
  bool operator>=(const FixPt& other) const { return m_value >= other.m_value; }

 private:
  long double m_value;
  int32 m_precision;
};

typedef AutoPtr<FixPt> FixPtAutoPtr;

}  // namespace fmx
