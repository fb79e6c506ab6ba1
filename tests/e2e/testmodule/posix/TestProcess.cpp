/*
 * Ends the process with SIGKILL, and finds the loaded module's file by asking dladdr which object
 * holds one of its own functions.
 */
#include "tests/e2e/testmodule/TestProcess.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

void KillThisProcess() noexcept {
  kill(getpid(), SIGKILL);
  _exit(137);  // never reached
}

std::string ThisModulePath() noexcept {
  Dl_info info;
  if (dladdr(reinterpret_cast<const void*>(&ThisModulePath), &info) == 0 || !info.dli_fname) return std::string();
  return info.dli_fname;
}
