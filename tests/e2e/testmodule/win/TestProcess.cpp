#include "tests/e2e/testmodule/TestProcess.h"

#include <windows.h>

void KillThisProcess() noexcept {
  TerminateProcess(GetCurrentProcess(), 137);
  for (;;) Sleep(INFINITE);  // the process is ending
}
