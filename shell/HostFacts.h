// What the plug-in keeps of the host's calls: the call record of the call in
// progress.
#pragma once

#include "sdk/FMXCallRecord.h"

// The host's call record of the entry-point call in progress; set by the entry
// point before it dispatches a message. Null until the host's first call. A
// reader uses it only within the host call that set it.
extern fmx::ExternCallRecord* gFMX_ExternCallPtr;
