// The Windows body of GetOSVersionText builds its text from the system's
// extended version record (156 bytes: the numbers, the service-pack text and
// numbers, the suite mask and the product type). The builder is pure, so that
// every row of its tables can be tried without that system.
#pragma once

#include <windows.h>

#include "core/AnsiString.h"

// The name by platform and version, on Windows NT the edition by product type
// and suite mask, then " (Build " + build + ") Service Pack " + major + "." +
// minor; e.g. "Windows XP Professional (Build 2600) Service Pack 3.0".
AnsiString BuildWindowsVersionText(const OSVERSIONINFOEXA& info);
