// The command-line front of the emulated host (zqvhost): its subcommands
// (console, scenario, demo, plugin), and `zqvhost plugin`, which loads a
// plug-in, shows its identification strings, lists its registered
// functions, calls them with arguments, and sends idle, preferences and
// shutdown messages.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "sdk/FMXData.h"

namespace zqvhost {

// Runs zqvhost's command line (without the program name): the subcommand
// its first word names. Both platforms' mains hand it their arguments.
int RunZqvhost(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// Runs `zqvhost plugin ...` (and help); answers the exit code:
// 0 success, 1 a failure of the plug-in or of a request, 2 a usage error.
int RunHostCommandLine(const std::vector<std::string>& args, std::ostream& out,
                       std::ostream& err);

// Turns a command-line argument into a host value: plain text, or
// TYPE:VALUE with TYPE one of text, number, date, time, timestamp, boolean.
// Answers an error text, empty on success.
std::string ParseCommandArgument(const std::string& argument, fmx::Data* out);

// "text", "number", ... for a native type.
const char* NativeTypeName(fmx::Data::DataType type);

}  // namespace zqvhost
