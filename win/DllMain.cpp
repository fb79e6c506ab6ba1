// The DLL's entry routine. It runs on process attach and on every thread that
// starts while the plug-in is loaded, before the host calls in: it starts the
// debug log and masks the floating-point exceptions of the thread. When the
// host unloads the DLL (not when the process ends, which takes the classes
// with it) it unregisters the dialog window classes that a window left at
// shutdown still held (the shutdown unregisters them once its windows are
// gone): a class must not outlive the procedure it points into, or a copy of
// the plug-in loaded later at the same address finds it instead of
// registering its own. It loads no DLL, makes no window and takes none of the
// plug-in's locks but the debug log's (the system's loader lock is held
// here). The plug-in finds its own file by an address inside it, so no module
// handle needs keeping.
#include <windows.h>

#include "core/DebugLog.h"
#include "core/win/FloatingPoint.h"
#include "dynwin/win/DWWinBackEnd.h"
#include "files/LogFiles.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
    InstallDebugLogFile();
    InitDebug();
    MaskFloatingPointExceptions();
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    DWWinReleaseClasses();
  }
  return TRUE;
}
