// Helpers of the core tests: UniStrings from u"" literals, readable printing.
#pragma once

#include <ostream>
#include <string>

#include "core/UniString.h"

// The UniString of a UTF-16 literal (may hold any unit but 0).
inline UniString U(std::u16string const& text) {
  return UniString(reinterpret_cast<unsigned short const*>(text.data()), static_cast<int>(text.size()));
}

// The units of a UniString, for comparisons with u"" literals.
inline std::u16string Units(UniString const& text) {
  std::u16string result;
  for (int i = 0; i < text.Length(); ++i) result += static_cast<char16_t>(text.GetBytes()[i]);
  return result;
}

// gtest prints UniStrings as ASCII with \uXXXX escapes.
inline void PrintTo(UniString const& text, std::ostream* os) {
  *os << '"';
  static const char hex[] = "0123456789ABCDEF";
  for (int i = 0; i < text.Length(); ++i) {
    const unsigned u = text.GetBytes()[i];
    if (u >= 32 && u < 127) {
      *os << static_cast<char>(u);
    } else {
      *os << "\\u" << hex[(u >> 12) & 15] << hex[(u >> 8) & 15] << hex[(u >> 4) & 15] << hex[u & 15];
    }
  }
  *os << '"';
}

inline void PrintTo(AnsiString const& text, std::ostream* os) { *os << '"' << text.c_str() << '"'; }
