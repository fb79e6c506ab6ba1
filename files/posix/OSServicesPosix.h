// Helpers of the POSIX operating-system services, open to the tests.
#pragma once

#include "core/AnsiString.h"

// The version text from the fields of uname(): sysname, the first three numbers
// of the release and the machine, as "Linux 6.1.0 (x86_64)". Missing numbers
// are 0. The numbers go to the outputs given (each may be null).
AnsiString FormatUnameVersion(char const* sysname, char const* release, char const* machine,
                              int* major, int* minor, int* patch);

// Starts `program` (searched in PATH when it holds no "/") with the one
// argument, detached from the caller: no shell, no child left to reap. Answers
// whether the program was started.
bool LaunchDetached(char const* program, char const* argument);
