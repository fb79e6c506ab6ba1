// Small text helpers shared by the parts of XFileSpec (element roots, escapes,
// building strings from units). Internal to the file layer.
#pragma once

#include <vector>

#include "core/UniString.h"
#include "core/UniStringList.h"

struct stcVolumeName;
enum enumPathStyle : int;

namespace PathText {

// What the first element of a location marks.
enum enumRootKind { rkOther = 0, rkHome, rkVolumes, rkNetwork };

inline unsigned short AsciiUpper(unsigned short unit) {
  return (unit >= 'a' && unit <= 'z') ? static_cast<unsigned short>(unit - 32) : unit;
}

// The text equals the ASCII literal, without regard to ASCII case.
inline bool EqualsAscii(const UniString& text, const char* ascii, bool ignoreCase = true) {
  const unsigned short* units = text.GetBytes();
  const int length = text.Length();
  int i = 0;
  for (; ascii[i] != 0; ++i) {
    if (i >= length) return false;
    const unsigned short a = units[i];
    const unsigned short b = static_cast<unsigned char>(ascii[i]);
    if (ignoreCase ? AsciiUpper(a) != AsciiUpper(b) : a != b) return false;
  }
  return i == length;
}

// "~" is recognised only exactly; "Volumes" and "Network" in any case.
inline enumRootKind RootKind(const UniString& first) {
  if (EqualsAscii(first, "~", false)) return rkHome;
  if (EqualsAscii(first, "Volumes")) return rkVolumes;
  if (EqualsAscii(first, "Network")) return rkNetwork;
  return rkOther;
}

// A "%" at index i (0-based) followed by two units that, upper-cased, read
// "25", "5C" or "2F": one of the three escapes of the element model.
inline bool IsEscapeAt(const unsigned short* units, int length, int i) {
  if (i + 2 >= length || units[i] != '%') return false;
  const unsigned short a = AsciiUpper(units[i + 1]);
  const unsigned short b = AsciiUpper(units[i + 2]);
  return (a == '2' && b == '5') || (a == '5' && b == 'C') || (a == '2' && b == 'F');
}

inline void AppendAscii(std::vector<unsigned short>* out, const char* ascii) {
  for (; *ascii; ++ascii) out->push_back(static_cast<unsigned char>(*ascii));
}

inline UniString MakeString(const std::vector<unsigned short>& units) {
  return UniString(units.data(), static_cast<int>(units.size()));
}

// Whether a drive letter at the start of a path ("X:\\a", "X:/a", "/X:/a")
// names the volume of that letter even when no such volume is there (Windows),
// rather than a folder of the root volume (the Mac-like platforms). Defined by
// the platform half.
bool DriveLetterNamesVolume();

// The working list of a location under "~" with the user's folder `home` in
// its place: every "~" removed, and every ".." together with the element
// before it (when there is one).
std::vector<UniString> ExpandHome(const UniStringList& home, const std::vector<UniString>& work);

// The volume whose name, as an element (escaped), is `element`, ASCII case
// folded; null when none is.
const stcVolumeName* FindVolume(const std::vector<stcVolumeName>* volumes, const UniString& element);

// The refusal of a path style that this platform does not render: the error
// text, or null when the style is rendered. Defined by the platform half.
const char* RefusedStyleText(enumPathStyle style);

// The parent of a full rendering in a style, as a cached rendering answers it.
// Defined by the platform half.
UniString CutParent(const UniString& full, enumPathStyle style);

}  // namespace PathText
