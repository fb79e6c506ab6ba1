// Path texts of every accepted form (host prefixes, home, server, absolute,
// Mac OS 9, Windows, relative): parsed into a location, rendered in every
// style; a path rendered in the platform's style, parsed and rendered again,
// comes back the same (for a place that has a path of that style).
#include <string>

#include "core/SystemText.h"
#include "files/XFileSpec.h"
#include "fuzz/FuzzSupport.h"

using zqvfuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zqvfuzz::PrivateFolder();  // HOME and the rest point at the private folder
  const UniString path = UTF8ToUniString(zqvfuzz::Bytes(data, size));
  XFileSpec spec;
  if (!spec.Set(path)) return 0;
  for (enumPathStyle style : {psInternal, psPosix, psMacOS9, psWindows, psHost}) {
    spec.GetPath(style, true);
    spec.GetPath(style, false);
  }
  spec.GetFileOrDirName(psPosix);

  // Where the rules do not allow the round trip: a server location renders
  // as "/server/share" (a path of the root volume when read), folders
  // "Network" and "Volumes" of the root volume as "/Network/..." and
  // "/Volumes/...", the forms of a server and of a volume when read; a location on a volume that is not mounted renders without a
  // leading "/" (the file operations refuse it), and a ":" two places after
  // the leading "/" is read as the colon of a drive letter ("/C:/x") and
  // dropped, and a name holding "%" and two hex digits reads as an escape.
  const UniString internal = spec.GetPath(psInternal, true).UpperCase();
  if (internal == UniString("/NETWORK") || internal.Left(9) == UniString("/NETWORK/")) return 0;
  const UniString rendered = spec.GetPath(psPosix, true);
  if (rendered.IsEmpty() || rendered.GetBytes()[0] != '/') return 0;
  if (rendered.Length() > 2 && rendered.GetBytes()[2] == ':') return 0;
  const UniString upper = rendered.UpperCase();
  if (upper.Left(9) == UniString("/NETWORK/") || upper == UniString("/VOLUMES") ||
      upper.Left(9) == UniString("/VOLUMES/"))
    return 0;
  auto hex = [](unsigned short c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (int i = 0; i + 2 < rendered.Length(); ++i) {
    const unsigned short* u = rendered.GetBytes() + i;
    if (u[0] == '%' && hex(u[1]) && hex(u[2])) return 0;
  }
  XFileSpec again;
  if (!again.Set(rendered))
    Fail("a rendered path does not parse: " + UniStringToUTF8(rendered) + ": " +
         UniStringToUTF8(again.ErrorString()));
  const UniString twice = again.GetPath(psPosix, true);
  if (!(twice == rendered))
    Fail("render, parse, render changed the path: " + UniStringToUTF8(rendered) + " -> " + UniStringToUTF8(twice));
  return 0;
}
