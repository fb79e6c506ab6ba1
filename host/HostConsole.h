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

// What a console line came to.
enum enumConsoleAnswer {
  kConsoleAnswered,  // it ran and its answer is written
  kConsoleFailed,    // it ran and failed: an error answer is written
  kConsoleQuit,      // .quit or .exit
};

// Runs one console line (a calculation, SQL or a command) against the front
// file of a session and writes what it answers. A calculation fails when it
// answers an error or "?", SQL when the host refuses it, a command when it
// cannot do what it names.
enumConsoleAnswer RunConsoleLine(clsHostSession& session, const std::string& line, std::ostream& out);

// The line without blanks, tabs and carriage returns around it.
std::string ConsoleTrim(const std::string& line);
// A result with one value per line (a carriage return becomes a line feed).
std::string ConsolePrintable(const std::string& text);

}  // namespace zqvhost
