// What the plug-in keeps of the host's calls: the call record of the call in
// progress and the facts the entry point stores from it. They live below every
// folder that reads them; they keep their last values after shutdown.
#pragma once

#include <cstdint>

#include "sdk/FMXCallRecord.h"

// The host's call record of the entry-point call in progress; set by the entry
// point before it dispatches a message. Null until the host's first call. A
// reader uses it only within the host call that set it.
extern fmx::ExternCallRecord* gFMX_ExternCallPtr;

// The host's plug-in API version; above 51 means host version 11 or later.
// 0 until the shell stores it at start-up (and at every string request).
extern std::int16_t g_fshtFMAPIVersion;
