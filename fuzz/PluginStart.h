// What the targets through the plug-in share: every input is a new start of
// the host, in a host process of its own, with the test build of the
// plug-in that the target keeps loaded for the whole run (PluginModule).
#pragma once

#include <string>

namespace zqvhost {
class clsHostSession;
struct stcWindow;
}  // namespace zqvhost

namespace zqvfuzz {

// Loads the test build into the session, as a host loads its plug-in at its
// start; the host's error text, empty on success.
std::string LoadPlugin(zqvhost::clsHostSession& session);

// Ends the input's start of the host: the module plays a new host process
// from now on (the one of this input has ended, as a host that quits), and
// the session shuts the plug-in down. So the next input's run is the first
// of the plug-in in its host process, as after a new start of the host,
// and may confirm the kept rows its cache holds. Ends the process (Fail)
// when the run was not such a first run itself, or the shutdown fails.
void EndHostProcess(zqvhost::clsHostSession& session, const zqvhost::stcWindow& window);

}  // namespace zqvfuzz
