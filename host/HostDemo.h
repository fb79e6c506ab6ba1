// zqvhost demo: the plug-in's main job shown end to end. The host makes the
// audited solution "Sample" in a new folder, loads the plug-in and plays the
// steps of a day's work on it (see HostDemo.cpp): opening, Init, edits, a
// portal edit, an access entry and a deletion by a data entry user, the
// roll-back of a change and of the deletion, and closing. It prints each
// step with its answer, then the audit log and the access log.
//
// The output is the same on every machine: the run's clock starts at
// 2024-05-01 09:00:00 and moves a minute per step, the time zone is UTC, and
// an audit ID in the output shows as "<ID>". HOME and XDG_CONFIG_HOME point
// into the run's folder before the plug-in loads, and the plug-in runs from a
// copy there, so that nothing of the user's is read or changed.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace zqvhost {

// args: "demo", then --plugin MODULE (default: the shipped module in the
// folder of this program) and --dir FOLDER (where the run's new folder is
// made; default the temporary folder). Exit codes as for the scenario.
int RunHostDemo(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// The text with every audit ID ("20240501090000.1A2B3C4D5E6.000123")
// replaced by "<ID>".
std::string MaskAuditIDs(const std::string& text);

}  // namespace zqvhost
