// zqvhost console: evaluates calculations typed one per line against a
// database file, optionally with a plug-in loaded whose functions the
// calculations may call.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace zqvhost {

// args: "console", FILE, then options (--create FIXTURE makes FILE from a
// fixture first; --plugin MODULE; --profile NAME).
// Lines that begin with "." are commands (.help lists them). Answers the exit
// code: 0 success, 1 a failure to open or load, 2 a usage error.
int RunHostConsole(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace zqvhost
