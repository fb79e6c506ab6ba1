// The platform-neutral half of the operating-system services.
#include "files/OSServices.h"

bool IsKeyDown(KeyMap const keys, short keyCode) {
  if (keys == nullptr || keyCode < 0 || keyCode >= 128) return false;
  return (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}

AnsiString DecodeSystemVersionBCD(unsigned long version, int* major, int* minor, int* patch) {
  int high = static_cast<int>((version >> 8) & 0xFF);
  // From 0x10 on the byte holds two decimal digits: 0x10 is 10.
  if (high >= 16) high -= 6;
  int const low = static_cast<int>((version >> 4) & 0x0F);
  int const last = static_cast<int>(version & 0x0F);
  AnsiString text(high > 9 ? "Mac OS X " : "Mac OS ");
  text += AnsiString(high) + AnsiString(".") + AnsiString(low) + AnsiString(".") + AnsiString(last) +
          AnsiString(" (Intel)");
  if (major != nullptr) *major = high;
  if (minor != nullptr) *minor = low;
  if (patch != nullptr) *patch = last;
  return text;
}
