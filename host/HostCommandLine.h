// The command-line front of the emulated host (zqvhost): for now it loads a
// plug-in, shows its identification strings, lists its registered
// functions, calls them with arguments, and sends idle, preferences and
// shutdown messages.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sdk/FMXData.h"

namespace zqvhost {

// Runs a command line (without the program name); answers the exit code:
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
