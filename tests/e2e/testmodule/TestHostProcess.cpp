// The test build's host process: the in-process e2e fixture loads a fresh
// copy of the module, each from a folder of its own, for every new start of
// the host it plays, and loads the same copy again where the host turns its
// plug-in off and on. So the module's path stands for the host process: it
// salts the name of the mark that tells a run whether it is the first of
// the plug-in in its process (audit/structure/HostProcess.h). A child
// process that loads the module from one path behaves as the shipped
// plug-in does, each process on its own. A program that keeps one copy
// loaded across the starts it plays (the fuzz targets) names each new host
// process itself (ZQVTest_NewHostProcess), in place of the path.
#include "audit/structure/HostProcess.h"
#include "tests/e2e/testmodule/TestProcess.h"

namespace {

struct XSaltHostProcess {
  XSaltHostProcess() { SetHostProcessSalt(ThisModulePath()); }
} g_udtSaltHostProcess;

}  // namespace
