// How tests show a UniString: as UTF-8 bytes to compare with "" literals, and
// in GoogleTest's failure messages (PrintTo). Header only; it needs core but no
// GoogleTest, so the dialog driver can use it too.
#pragma once

#include <ostream>
#include <string>

#include "core/AnsiString.h"
#include "core/UniString.h"

namespace zqvtest {

// The bytes of charset 1 (the system's own UTF-8): every unit kept, a 0 unit
// as a 0 byte.
inline std::string Utf8(const UniString& text) {
  const AnsiString bytes = text.GetAnsiString(1);
  return std::string(bytes.c_str(), static_cast<std::size_t>(bytes.Length()));
}

}  // namespace zqvtest

// GoogleTest shows UniStrings as ASCII with \uXXXX escapes (found through
// argument-dependent lookup, so beside UniString, in the global namespace).
inline void PrintTo(const UniString& text, std::ostream* os) {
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

inline void PrintTo(const AnsiString& text, std::ostream* os) { *os << '"' << text.c_str() << '"'; }
