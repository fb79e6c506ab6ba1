// What the plug-in keeps of the host's calls: the call record of the call in
// progress and the facts the entry point stores from it. They live below every
// folder that reads them; they keep their last values after shutdown, and
// nothing frees them.
#pragma once

#include <cstdint>

#include "core/UniString.h"
#include "sdk/FMXCallRecord.h"

// The host's call record of the entry-point call in progress; set by the entry
// point before it dispatches a message. Null until the host's first call. A
// reader uses it only within the host call that set it.
extern fmx::ExternCallRecord* gFMX_ExternCallPtr;

// The plug-in's resource file, as the call record names it; the entry point
// stores it at every call and every external-function callback makes it
// current. 0 on this platform.
extern std::int16_t g_shtResourceID;

// The host's plug-in API version; above 51 means host version 11 or later.
// 0 until the shell stores it at start-up (and at every string request).
extern std::int16_t g_fshtFMAPIVersion;

// The host's application type, stored at start-up: 0 to 2 are desktop hosts,
// where dialogs may be shown; 3 and above a server or web publishing engine.
extern std::uint8_t g_fudtFMProduct;

// The host's version text as it reported it at start-up (a product name, a
// blank and a version such as 11.0v1); empty until then.
extern UniString g_ustrFMVersionStr;

// The first step of start-up: stores the API version, the application type and
// the version text, and writes them to the debug log at level Error, so that
// they reach every log that is switched on.
void InitGlobals(std::int16_t apiVersion, std::uint8_t appType, const UniString& versionText);

// The last step of shutdown. The facts keep their values, so there is nothing
// to release; it only traces itself.
void ShutdownGlobals();
