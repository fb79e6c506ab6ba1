/*
 * Answers which host version is running. The version 11 test compares the stored API number. The
 * other tests parse the stored version text anew each time through GetFMVersion, which drops the
 * words before the version and splits the rest at "." and "v" with TakeNumber.
 */
#include "hostdata/HostVersion.h"

#include "core/HostCall.h"

bool RunningUnderFM_11_0_Plus() noexcept { return g_fshtFMAPIVersion > 51; }

namespace {

// The number before `delimiter` in `text`, and the text after it. Without the
// delimiter the number is read from the whole text and the whole text remains.
int TakeNumber(UniString* text, unsigned short delimiter) {
  const int at = text->Pos(delimiter);
  if (at == 0) return static_cast<int>(text->ToInt());
  const int number = static_cast<int>(text->Left(at - 1).ToInt());
  *text = text->SubString(at + 1, -1);
  return number;
}

}  // namespace

UniString GetFMVersion(int* major, int* minor, int* revision) {
  UniString rest = g_ustrFMVersionStr;
  const int dot = rest.Pos(static_cast<unsigned short>('.'));
  if (dot > 0) {
    // Drops the words before the version: everything up to the last blank before the first "."
    // goes, and with no blank the whole text stays.
    int blank = dot - 1;
    while (blank > 0 && !UniString::IsBlank(rest[blank])) --blank;
    rest = rest.SubString(blank + 1, -1);
  }
  const int ma = TakeNumber(&rest, '.');
  // The minor ends at "v"; whatever then remains is the revision.
  const int mi = TakeNumber(&rest, 'v');
  const int re = static_cast<int>(rest.ToInt());
  if (major) *major = ma;
  if (minor) *minor = mi;
  if (revision) *revision = re;
  return UniString(static_cast<long>(ma)) + UniString(".") + UniString(static_cast<long>(mi)) +
         UniString(".") + UniString(static_cast<long>(re));
}

bool RunningUnderFM_8_5_Plus() {
  int major = 0;
  int minor = 0;
  GetFMVersion(&major, &minor, nullptr);
  return major > 8 || (major == 8 && minor > 4);
}

bool RunningUnderFM_8_0_2_Or_8_0_3() {
  int major = 0;
  int minor = 0;
  int revision = 0;
  GetFMVersion(&major, &minor, &revision);
  return major == 8 && minor == 0 && (revision == 2 || revision == 3);
}
