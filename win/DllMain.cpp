// The DLL's entry routine. It runs on process attach and on every thread that
// starts while the plug-in is loaded, before the host calls in: it starts the
// debug log and masks the floating-point exceptions of the thread. It loads no
// DLL and takes no lock other than the debug log's (the system's loader lock
// is held here). The plug-in finds its own file by an address inside it, so
// no module handle needs keeping.
#include <windows.h>

#include "core/DebugLog.h"
#include "files/LogFiles.h"
#include "core/win/FloatingPoint.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
    InstallDebugLogFile();
    InitDebug();
    MaskFloatingPointExceptions();
  }
  return TRUE;
}
