// The preferences store's seam on Windows: CR LF between lines, the tick
// count since the system started (64 bits: it never wraps).
#include "prefs/PrefsPlatform.h"

#include <windows.h>

enumPathStyle PrefsPathStyle() noexcept { return psWindows; }

enumLineEndingType PrefsFileLineEnding() noexcept { return leCRLF; }

unsigned long long PrefsSteadySeconds() noexcept { return GetTickCount64() / 1000; }
