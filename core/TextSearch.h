// Search and number-reading rules shared by UniString (16-bit units) and
// AnsiString (bytes). Internal to core's string classes.
#pragma once

#include <cstdint>

namespace zqv_text_detail {

template <typename T>
inline T AsciiUpper(T c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<T>(c - ('a' - 'A')) : c;
}

template <typename T>
inline T AsciiLower(T c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<T>(c + ('a' - 'A')) : c;
}

template <typename T>
inline bool UnitsEqual(T a, T b, bool ignoreCase) noexcept {
  return a == b || (ignoreCase && AsciiUpper(a) == AsciiUpper(b));
}

// Walks candidate positions first..last (1-based, inclusive) from start in the
// direction of the occurrence and answers the occurrence-th position where
// `matches` holds, 0 when the walk leaves the range first. The caller has
// already answered 0 for occurrence 0 and clamped start into first..last.
template <typename Match>
inline int WalkPositions(int start, int last, int occurrence, Match matches) {
  if (occurrence > 0) {
    for (int p = start; p <= last; ++p)
      if (matches(p) && --occurrence == 0) return p;
  } else {
    for (int p = start; p >= 1; --p)
      if (matches(p) && ++occurrence == 0) return p;
  }
  return 0;
}

// Clamps a start position: 0 or less means 1, beyond last means last.
inline int ClampStart(int start, int last) noexcept {
  if (start > last) start = last;
  if (start < 1) start = 1;
  return start;
}

// Position of the occurrence-th unit equal to `unit` in chars[1..length].
template <typename T>
int PosOfUnit(T const* chars, int length, T unit, bool ignoreCase, int start, int occurrence) {
  if (occurrence == 0 || chars == nullptr || length <= 0) return 0;
  start = ClampStart(start, length);
  if (!ignoreCase) {
    return WalkPositions(start, length, occurrence, [&](int p) { return chars[p - 1] == unit; });
  }
  const T upper = AsciiUpper(unit);
  return WalkPositions(start, length, occurrence,
                       [&](int p) { return AsciiUpper(chars[p - 1]) == upper; });
}

// Position of the first unit of the occurrence-th (possibly overlapping) match of
// text[0..textLength) in chars[0..length). An empty text matches everywhere.
template <typename T>
int PosOfText(T const* chars, int length, T const* text, int textLength, bool ignoreCase,
              int start, int occurrence) {
  if (occurrence == 0 || chars == nullptr) return 0;
  if (textLength > length) return 0;
  const int last = length - textLength + 1;
  start = ClampStart(start, last);
  return WalkPositions(start, last, occurrence, [&](int p) {
    T const* at = chars + (p - 1);
    for (int i = 0; i < textLength; ++i)
      if (!UnitsEqual(at[i], text[i], ignoreCase)) return false;
    return true;
  });
}

// The number reading of ToInt over chars[from..to): "0x" and hexadecimal digits,
// or an optional minus sign and decimal digits, up to the first other unit. The
// value accumulates in an unsigned 32-bit number and wraps as a 32-bit long did.
template <typename T>
int32_t ReadInt32(T const* chars, int from, int to) noexcept {
  uint32_t value = 0;
  bool negative = false;
  int i = from;
  if (to - i >= 2 && chars[i] == '0' && chars[i + 1] == 'x') {
    for (i += 2; i < to; ++i) {
      const T c = AsciiUpper(chars[i]);
      uint32_t digit;
      if (c >= '0' && c <= '9')
        digit = static_cast<uint32_t>(c - '0');
      else if (c >= 'A' && c <= 'F')
        digit = static_cast<uint32_t>(c - 'A' + 10);
      else
        break;
      value = value * 16u + digit;
    }
  } else {
    if (i < to && chars[i] == '-') {
      negative = true;
      ++i;
    }
    for (; i < to && chars[i] >= '0' && chars[i] <= '9'; ++i)
      value = value * 10u + static_cast<uint32_t>(chars[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace zqv_text_detail
