/*
 * Converts text between UTF-8 std::string and UTF-16 std::wstring with the Win32 code-page calls,
 * each done in two passes: first ask the system for the output length, then fill a buffer of
 * exactly that size.
 */
#include "host/win/WideText.h"

#include <windows.h>

namespace zqvhost {

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  // A count of zero, when the system rejects the input, gives an empty result, the same as empty
  // input.
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(count > 0 ? count : 0, L'\0');
  if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], count);
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(count > 0 ? count : 0, '\0');
  if (count > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], count, nullptr, nullptr);
  return bytes;
}

}  // namespace zqvhost
