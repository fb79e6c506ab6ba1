// Helpers of the core tests: UniStrings from u"" literals and their units
// (ShowUniString.h shows them in failure messages).
#pragma once

#include <string>

#include "core/UniString.h"
#include "tests/support/ShowUniString.h"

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
