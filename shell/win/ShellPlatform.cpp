// The shell's platform half on Windows. The file dialogs are the system's
// (files/win/WinFileDialogs.h), unless a back end was installed before (a
// test's). No window back end is chosen here yet: with none chosen, every
// window of the plug-in takes its "cannot build" path, while a back end
// chosen before (a test's, or one the host set up) is kept. Help texts break
// lines with CR LF.
#include "shell/ShellPlatform.h"

#include "files/FileDialogBackEnd.h"
#include "files/win/WinFileDialogs.h"

void StartPlatformDialogs() {
  if (GetFileDialogBackEnd() == nullptr) SetFileDialogBackEnd(&WinFileDialogBackEnd());
}

// Nothing of the platform's own is open: no windows were made here.
void ShutdownPlatformDialogs() noexcept {}

const char* HelpLineEnd() noexcept { return "\r\n"; }
