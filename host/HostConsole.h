// zqvhost console: evaluates calculations typed one per line against a
// database file, optionally with a plug-in loaded whose functions the
// calculations may call.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace zqvhost {

class clsHostSession;

// args: "console", FILE, then options (--create FIXTURE makes FILE from a
// fixture first; --plugin MODULE; --profile NAME).
// Lines that begin with "." are commands (.help lists them). Answers the exit
// code: 0 success, 1 a failure to open or load, 2 a usage error.
int RunHostConsole(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// Runs one console line (a calculation, SQL or a command) against the front
// file of a session and writes what it answers. False for .quit and .exit.
bool RunConsoleLine(clsHostSession& session, const std::string& line, std::ostream& out);

// The line without blanks, tabs and carriage returns around it.
std::string ConsoleTrim(const std::string& line);
// A result with one value per line (a carriage return becomes a line feed).
std::string ConsolePrintable(const std::string& text);

}  // namespace zqvhost
