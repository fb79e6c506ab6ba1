/*
 * Implements the same seams on Windows with a WinCalls fault injector that returns Win32 error
 * codes. Writes fail with disk full, and CreateFile on the named file fails with access denied.
 * Destructors clear the injector.
 */
#include "tests/prefs/PrefsTestPlatform.h"

#include <windows.h>

#include "files/win/FilePlatform.h"

XScopedWriteFailure::XScopedWriteFailure() {
  WinCalls::SetFaultInjector([](WinCalls::enumWinCall call, const std::wstring&) -> unsigned long {
    return call == WinCalls::wcWrite ? ERROR_DISK_FULL : 0;
  });
}

XScopedWriteFailure::~XScopedWriteFailure() { WinCalls::SetFaultInjector(nullptr); }

XScopedReadRefusal::XScopedReadRefusal(const std::string& fileName) {
  // Widening byte by byte keeps ASCII intact. The leading backslash makes only a whole final path
  // component match.
  const std::wstring tail = L"\\" + std::wstring(fileName.begin(), fileName.end());  // the names used are ASCII
  WinCalls::SetFaultInjector([tail](WinCalls::enumWinCall call, const std::wstring& path) -> unsigned long {
    const bool named = path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    return call == WinCalls::wcCreateFile && named ? ERROR_ACCESS_DENIED : 0;
  });
}

XScopedReadRefusal::~XScopedReadRefusal() { WinCalls::SetFaultInjector(nullptr); }
