// The shell's platform half on Windows: the Win32 dialog windows and the
// system's file dialogs, each unless one was chosen before (a test's, or one
// the host set up); shutdown disposes of the Win32 windows left and
// unregisters their window classes, whichever back end is chosen; help texts
// break lines with CR LF; start-up masks the floating-point exceptions of the
// thread it runs on.
#include "shell/ShellPlatform.h"

#include "dynwin/DWBackEnd.h"
#include "dynwin/win/DWWinBackEnd.h"
#include "files/FileDialogBackEnd.h"
#include "files/win/WinFileDialogs.h"
#include "core/win/FloatingPoint.h"

void PreparePluginInit() noexcept { MaskFloatingPointExceptions(); }

void StartPlatformDialogs() {
  if (DWCurrentBackEnd() == nullptr) DWSelectBackEnd(&DWWinBackEnd());
  if (GetFileDialogBackEnd() == nullptr) SetFileDialogBackEnd(&WinFileDialogBackEnd());
}

void ShutdownPlatformDialogs() noexcept {
  try {
    DWWinShutdown();
  } catch (...) {
    // The windows are gone with the module either way.
  }
}

const char* HelpLineEnd() noexcept { return "\r\n"; }
