// The guard of every window and subclass procedure of the Win32 back end.
//
// A procedure is called by user32, and nothing may leave it but its answer: a
// C++ exception or a structured exception that crossed user32's frames would
// be swallowed there or end the process. The work runs inside a catch-all and
// the structured-exception guard; what escapes the work writes a crash record
// naming the procedure and the message, and the procedure gives the default
// answer instead.
#pragma once

#include <windows.h>

#include <functional>

// Runs work; when it throws or faults, writes the crash record and answers
// fallback() (run outside the guard's reach of the failed work).
LRESULT DWWinGuardedCall(const char* procedure, UINT message, const std::function<LRESULT()>& work,
                         const std::function<LRESULT()>& fallback);

// How many times the guard caught something in this process (for tests).
int DWWinGuardCatches();
