// The platform's 8-bit encoding on Windows: the system's ANSI code page.
#include "core/PlatformCharset.h"

#include <windows.h>

#include <memory>
#include <new>

#include "core/UniString.h"

// The text is cleared first, so every early return below leaves it empty. Passing -1 as the length
// makes the system count the closing null: for "abc" count is 4, the buffer holds four units and
// Assign takes count - 1 = 3.
void DecodePlatformText(char const* bytes, UniString* text) {
  text->Clear();
  if (bytes == nullptr || bytes[0] == '\0') return;
  const int count = MultiByteToWideChar(CP_ACP, 0, bytes, -1, nullptr, 0);
  // A count of 1 is the null alone, and 0 is a failed conversion; neither gives any text.
  if (count <= 1) return;
  std::unique_ptr<wchar_t[]> units(new (std::nothrow) wchar_t[count]);
  if (!units || MultiByteToWideChar(CP_ACP, 0, bytes, -1, units.get(), count) != count) return;
  text->Assign(units.get(), count - 1);
}

AnsiString EncodePlatformText(UniString const& text) {
  if (text.IsEmpty()) return AnsiString();
  static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 units");
  const wchar_t* units = reinterpret_cast<const wchar_t*>(text.GetBytes());
  // The length is passed explicitly, so count has no null; the buffer gets one byte more for the
  // null set below.
  const int count = WideCharToMultiByte(CP_ACP, 0, units, text.Length(), nullptr, 0, nullptr, nullptr);
  if (count <= 0) return AnsiString();
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[count + 1]);
  if (!bytes) return AnsiString();
  if (WideCharToMultiByte(CP_ACP, 0, units, text.Length(), bytes.get(), count, nullptr, nullptr) != count)
    return AnsiString();
  bytes[count] = '\0';
  return AnsiString(bytes.get());
}
