#include "tests/prefs/PrefsTestPlatform.h"

#include <windows.h>

#include "files/win/FilePlatform.h"

XScopedWriteFailure::XScopedWriteFailure() {
  WinCalls::SetFaultInjector([](WinCalls::enumWinCall call, const std::wstring&) -> unsigned long {
    return call == WinCalls::wcWrite ? ERROR_DISK_FULL : 0;
  });
}

XScopedWriteFailure::~XScopedWriteFailure() { WinCalls::SetFaultInjector(nullptr); }
