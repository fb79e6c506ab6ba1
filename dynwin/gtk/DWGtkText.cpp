#include "dynwin/gtk/DWGtkText.h"

#include <cstring>

namespace {

bool IsHigh(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(unsigned short unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUTF8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string DWGtkUTF8(const UniString& text) {
  std::string out;
  const unsigned short* units = text.GetBytes();
  const int length = units ? text.Length() : 0;
  out.reserve(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    if (IsHigh(unit) && i + 1 < length && IsLow(units[i + 1])) {
      AppendUTF8(out, 0x10000 + ((static_cast<unsigned long>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (IsHigh(unit) || IsLow(unit) || unit == 0) {
      // GTK takes neither lone surrogates nor embedded zero bytes.
      AppendUTF8(out, unit == 0 ? 0x20 : 0xFFFD);
    } else {
      AppendUTF8(out, unit);
    }
  }
  return out;
}

UniString DWGtkFromUTF8(const char* bytes, int length) {
  if (!bytes) return UniString();
  if (length < 0) length = static_cast<int>(std::strlen(bytes));
  if (length == 0) return UniString();
  return UniString(bytes, 101, length);
}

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
