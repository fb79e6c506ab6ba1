#include "fuzz/PluginStart.h"

#include "fuzz/FuzzSupport.h"
#include "host/HostSession.h"

namespace zqvfuzz {

std::string LoadPlugin(zqvhost::clsHostSession& session) {
  return session.LoadPlugin(PluginModule(ZQV_AUDIT_TEST_MODULE));
}

void EndHostProcess(zqvhost::clsHostSession& session, const zqvhost::stcWindow& window) {
  // The test build tells host processes apart by a name (its module's path
  // until one is given): one name per start of the host.
  static long starts = 0;
  const std::string first = session.RunFileCalculation("ZQVTest_FirstInHostProcess", window);
  if (first != "1") Fail("the plug-in's run was not the first in its host process: " + first);
  const std::string named =
      session.RunFileCalculation("ZQVTest_NewHostProcess( \"fuzz host " + std::to_string(++starts) + "\" )", window);
  if (named != "OK") Fail("no new host process: " + named);
  const std::string error = session.Shutdown();
  if (!error.empty()) Fail("shutdown failed: " + error);
}

}  // namespace zqvfuzz
