// Texts between the dialog framework and the Win32 controls.
#include "dynwin/win/DWWinText.h"

#include <windows.h>

std::wstring DWWinWide(const UniString& text) {
  const unsigned short* units = text.GetBytes();
  // A null buffer and an empty text both give an empty wide string; otherwise the UTF-16 units are
  // copied as they are, taken as wchar_t units as on Windows.
  if (!units || text.Length() == 0) return std::wstring();
  return std::wstring(reinterpret_cast<const wchar_t*>(units), static_cast<std::size_t>(text.Length()));
}

UniString DWWinFromWide(const wchar_t* text, int length) {
  if (!text) return UniString();
  // A negative length means the text runs to its first NUL, so the default of -1 measures it with
  // wcslen.
  if (length < 0) length = static_cast<int>(wcslen(text));
  if (length == 0) return UniString();
  return UniString(reinterpret_cast<const unsigned short*>(text), length);
}

UniString DWWinWindowText(void* hwnd) {
  HWND window = static_cast<HWND>(hwnd);
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return UniString();
  // One unit more than the length for the NUL that GetWindowTextW writes; read is the count copied
  // without it.
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const int read = GetWindowTextW(window, &buffer[0], length + 1);
  return DWWinFromWide(buffer.c_str(), read < 0 ? 0 : read);
}

std::wstring DWWinToEditLines(const UniString& text) {
  const std::wstring in = DWWinWide(text);
  std::wstring out;
  out.reserve(in.size() + in.size() / 8);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const wchar_t c = in[i];
    if (c == L'\r' || c == L'\n') {
      // A CR directly followed by LF is one line end: the LF is skipped, so "a\r\nb" stays
      // "a\r\nb" rather than becoming "a\r\n\r\nb".
      if (c == L'\r' && i + 1 < in.size() && in[i + 1] == L'\n') ++i;
      out += L"\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

UniString DWWinFromEditLines(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      // The same pairing on the way out: "a\r\nb\nc" becomes "a\rb\rc".
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      out += L'\r';
    } else {
      out += c;
    }
  }
  return DWWinFromWide(out.c_str(), static_cast<int>(out.size()));
}

int DWWinOffsetFromNative(const std::wstring& native, int offset) {
  int result = 0;
  const int size = static_cast<int>(native.size());
  // Counts the native units before offset, without the LF of each pair; native "a\r\nb" with
  // offset 3 (just before b) gives 2.
  for (int i = 0; i < offset && i < size; ++i) {
    // The LF of a CR LF pair adds nothing: the pair is one line end.
    if (native[i] == L'\n' && i > 0 && native[i - 1] == L'\r') continue;
    ++result;
  }
  return result;
}

int DWWinOffsetToNative(const std::wstring& native, int offset) {
  int seen = 0;
  const int size = static_cast<int>(native.size());
  int i = 0;
  // Each framework unit steps over one native unit, or two for a CR LF pair; native "a\r\nb" with
  // offset 2 gives 3, and an offset past the end stops at the size.
  while (i < size && seen < offset) {
    if (native[i] == L'\r' && i + 1 < size && native[i + 1] == L'\n') ++i;
    ++i;
    ++seen;
  }
  return i;
}

std::wstring DWWinLiteralCaption(const UniString& text) {
  const std::wstring in = DWWinWide(text);
  std::wstring out;
  out.reserve(in.size());
  for (wchar_t c : in) {
    out += c;
    // "A&B" becomes "A&&B".
    if (c == L'&') out += L'&';
  }
  return out;
}
