#include "tests/e2e/testmodule/TestProcess.h"

#include <signal.h>
#include <unistd.h>

void KillThisProcess() noexcept {
  kill(getpid(), SIGKILL);
  _exit(137);  // never reached
}
