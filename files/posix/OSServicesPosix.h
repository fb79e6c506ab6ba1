// Helpers of the POSIX operating-system services, open to the tests.
#pragma once

// Starts `program` (searched in PATH when it holds no "/") with the one
// argument, detached from the caller: no shell, no child left to reap. Answers
// whether the program was started.
bool LaunchDetached(char const* program, char const* argument);
