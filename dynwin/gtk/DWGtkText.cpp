#include "dynwin/gtk/DWGtkText.h"

#include <algorithm>

#include "core/SystemText.h"

namespace {

bool IsHigh(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(unsigned short unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string DWGtkUTF8(const UniString& text) {
  std::string out = UniStringToUTF8(text);
  // GTK takes its texts as C strings: an embedded 0 would cut them short.
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

UniString DWGtkFromUTF8(const char* bytes, int length) { return UTF8ToUniString(bytes, length); }

int DWGtkCharsOfUnits(const UniString& text, int units) {
  const unsigned short* data = text.GetBytes();
  const int length = data ? text.Length() : 0;
  if (units > length) units = length;
  int chars = 0;
  for (int i = 0; i < units; ++i) {
    if (IsHigh(data[i]) && i + 1 < length && IsLow(data[i + 1])) {
      // A pair counts once; a position inside it counts as after it.
      ++i;
    }
    ++chars;
  }
  return chars;
}

int DWGtkUnitsOfChars(const UniString& text, int chars) {
  const unsigned short* data = text.GetBytes();
  const int length = data ? text.Length() : 0;
  int units = 0;
  for (int c = 0; c < chars && units < length; ++c) {
    if (IsHigh(data[units]) && units + 1 < length && IsLow(data[units + 1]))
      units += 2;
    else
      units += 1;
  }
  return units;
}
