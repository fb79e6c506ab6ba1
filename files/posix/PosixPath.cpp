#include "files/posix/PosixPath.h"

#include "core/SystemText.h"
#include "files/posix/FilePlatform.h"

bool PosixPath::FromNative(const std::string& bytes, UniString* out) {
  if (bytes.find('\0') != std::string::npos || !IsValidUTF8(bytes.data(), bytes.size())) return false;
  *out = UTF8ToUniString(bytes);
  return true;
}

bool PosixPath::ToNative(const UniString& path, std::string* out) {
  // Refuse what standard UTF-8 cannot carry unchanged: a 0 unit would cut the
  // path short, an unpaired surrogate would become another name.
  const unsigned short* units = path.GetBytes();
  const int length = path.Length();
  for (int i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    if (unit == 0) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= length || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  *out = UniStringToUTF8(path);
  return true;
}

bool PosixPath::IsLink(const UniString& path) {
  std::string native;
  return ToNative(path, &native) && FilePlatform::IsSymbolicLink(native);
}
