// Platform seam: the operating system's name and version as one line of text,
// for the headers of the debug log and the crash log.
#pragma once

#include "core/AnsiString.h"

// For example "Linux 6.1.0 (x86_64)" (POSIX) or "Windows XP Professional
// (Build 2600) Service Pack 3.0" (Windows). The three numbers (Windows: major,
// minor and build) are stored in the outputs that are given (each may be
// null; 0 when unknown). An empty text when the platform cannot say.
AnsiString GetOSVersionText(int* major, int* minor, int* patch);
