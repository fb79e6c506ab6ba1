// Windows body of the OS version text: the extended version record of the
// system (GetVersionExA), written out by BuildWindowsVersionText.
#include "core/OSVersion.h"

#include <cstdio>

#include "core/win/WindowsVersion.h"

namespace {

AnsiString Number(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%lu", value);
  return AnsiString(text);
}

AnsiString Numbers(const OSVERSIONINFOEXA& info) {
  return Number(info.dwMajorVersion) + AnsiString("; Minor: ") + Number(info.dwMinorVersion) + AnsiString(")");
}

bool StartsWith(const char* text, char first) { return text[0] != '\0' && text[0] == first; }

AnsiString Name(const OSVERSIONINFOEXA& info) {
  const unsigned long major = info.dwMajorVersion, minor = info.dwMinorVersion;
  const char* servicePack = info.szCSDVersion;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      if (major == 4 && minor == 0)
        return AnsiString("Windows 95") +
               AnsiString(StartsWith(servicePack, 'B') || StartsWith(servicePack, 'C') ? " OSR2" : "");
      if (major == 4 && minor == 10)
        return AnsiString("Windows 98") + AnsiString(StartsWith(servicePack, 'A') ? " SE" : "");
      if (major == 4 && minor == 90) return AnsiString("Windows ME");
      return AnsiString("Unknown Windows 9x Version (Major: ") + Numbers(info);
    case VER_PLATFORM_WIN32_NT:
      if (major == 3) return AnsiString("Windows NT 3");
      if (major == 4) return AnsiString("Windows NT 4");
      if (major == 5 && minor == 0) return AnsiString("Windows 2000");
      if (major == 5 && minor == 1) return AnsiString("Windows XP");
      return AnsiString("Unknown Windows NT Version (Major: ") + Numbers(info);
    default:
      return AnsiString("Unknown Windows Version (Major: ") + Numbers(info);
  }
}

// Windows NT only: the edition by product type; a domain controller has none.
const char* Edition(const OSVERSIONINFOEXA& info) {
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return "";
  switch (info.wProductType) {
    case VER_NT_WORKSTATION:
      return (info.wSuiteMask & VER_SUITE_PERSONAL) ? " Personal" : " Professional";
    case VER_NT_SERVER:
      if (info.wSuiteMask & VER_SUITE_DATACENTER) return " DataCenter Server";
      if (info.wSuiteMask & VER_SUITE_ENTERPRISE) return " Advanced Server";
      return " Server";
    default:
      return "";
  }
}

}  // namespace

AnsiString BuildWindowsVersionText(const OSVERSIONINFOEXA& info) {
  // The build number is written whole (on Windows 9x its high half holds the
  // version numbers); the service-pack numbers as 16-bit values.
  return Name(info) + AnsiString(Edition(info)) + AnsiString(" (Build ") + Number(info.dwBuildNumber) +
         AnsiString(") Service Pack ") + Number(info.wServicePackMajor) + AnsiString(".") +
         Number(info.wServicePackMinor);
}

AnsiString GetOSVersionText(int* major, int* minor, int* patch) {
  if (major) *major = 0;
  if (minor) *minor = 0;
  if (patch) *patch = 0;
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  static_assert(sizeof info == 156, "the extended version record");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL known = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
#pragma GCC diagnostic pop
  // Without the record the numbers are not defined: no text.
  if (!known) return AnsiString();
  if (major) *major = static_cast<int>(info.dwMajorVersion);
  if (minor) *minor = static_cast<int>(info.dwMinorVersion);
  if (patch) *patch = static_cast<int>(info.dwBuildNumber & 0xFFFF);
  return BuildWindowsVersionText(info);
}
