// Windows bodies of the host's platform seams. Local time comes from Win32
// alone (the C run time reads TZ in a form of its own); paths are UTF-8 in the
// host and wide for the system.
#include "host/HostPlatform.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "host/win/WideText.h"

namespace zqvhost {

bool LocalTimeOf(std::int64_t unixSeconds, stcLocalTime* local) {
  *local = stcLocalTime();
  // 100-nanosecond intervals since 1601-01-01 UTC.
  constexpr std::int64_t kSeconds1601To1970 = 11644473600LL;
  if (unixSeconds < -kSeconds1601To1970 || unixSeconds > 900000000000LL) return false;
  const std::uint64_t ticks = static_cast<std::uint64_t>(unixSeconds + kSeconds1601To1970) * 10000000ULL;
  FILETIME fileTime{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{}, parts{};
  if (!FileTimeToSystemTime(&fileTime, &utc)) return false;
  // The zone's rule of that year, else its current rule.
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  TIME_ZONE_INFORMATION rule{};
  const bool converted = (GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID &&
                          GetTimeZoneInformationForYear(utc.wYear, &zone, &rule) &&
                          SystemTimeToTzSpecificLocalTime(&rule, &utc, &parts)) ||
                         SystemTimeToTzSpecificLocalTime(nullptr, &utc, &parts);
  if (!converted) return false;
  local->year = parts.wYear;
  local->month = parts.wMonth;
  local->day = parts.wDay;
  local->hour = parts.wHour;
  local->minute = parts.wMinute;
  local->second = parts.wSecond;
  return true;
}

std::string FilePathReference(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  std::string full = path;
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size > 0) {
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetFullPathNameW(wide.c_str(), size, buffer.data(), nullptr);
    if (length > 0 && length < size) full = Utf8FromWide(std::wstring(buffer.data(), length));
  }
  for (char& c : full)
    if (c == '\\') c = '/';
  return "file:/" + full;
}

bool GetEnvironmentText(const std::string& name, std::string* value) {
  const wchar_t* text = _wgetenv(WideFromUtf8(name).c_str());
  if (!text) return false;
  *value = Utf8FromWide(text);
  return true;
}

void SetEnvironmentText(const std::string& name, const std::string& value, bool set) {
  // An empty value removes the variable on Windows.
  _wputenv_s(WideFromUtf8(name).c_str(), set ? WideFromUtf8(value).c_str() : L"");
}

const char kShippedModuleName[] = "ZQV_Audit_WIN.fmx";

std::string ProgramFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      const size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::string() : Utf8FromWide(path.substr(0, slash));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace zqvhost
