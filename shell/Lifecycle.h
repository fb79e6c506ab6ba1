// The plug-in's life in the host: the entry point's dispatch of the host's
// messages, start-up, idle work, shutdown and the identification strings.
//
// Messages: Init (0), Idle (1), Shutdown (4), the preferences button (5) and
// GetString (7); every other one is ignored. An exception that escapes a
// message is written to the crash log under the message's name and the call
// returns normally.
#pragma once

#include <cstdint>

#include "sdk/FMXCallRecord.h"
#include "sdk/FMXTypes.h"

// The body of the exported entry point FMExternCallProc: stores the record of
// the call and runs the message's handler. A null record does nothing.
void PluginEntry(fmx::ExternCallRecord* record) noexcept;

// What every call of the plug-in does first, a message of the host or one of
// the functions it registered: what earlier answers told of the cache's
// notices is removed from the cache, since the host has shown those answers
// by now (audit/functions/CacheNoticeTelling.h). Never throws.
void BeginPluginCall() noexcept;

// Start-up: 52 when loaded; -1 for an API version outside 50..255; -2 on a
// server or web publishing host (application type 3 and above), when the host
// refuses a function's registration or anything fails. The caller runs the
// shutdown sequence after any answer but 52.
int PluginInit(fmx::int16 apiVersion, fmx::uint8 appType, const fmx::unichar16* versionText);

// Shutdown: functions unregistered, the SQL queue dropped, the platform's
// windows disposed of, common services released. Safe after a refused
// start-up and when run twice.
void PluginShutdown();

// Idle work for one idle message (levels 0 to 3; higher levels do nothing).
void PluginIdle(fmx::uint8 level);

// Writes the text of an identification string into the host's buffer:
// 128 the name, 129 the name, version and description, 131 the plug-in id
// and its options. At most capacity - 1 units and a closing 0 are written; a
// null buffer, a capacity of 0 or any other ID leave the buffer untouched.
void PluginGetString(fmx::int16 apiVersion, fmx::uint32 stringID, std::uintptr_t capacity, std::uintptr_t unused,
                     fmx::unichar16* buffer);

// The steps of start-up, idle work and shutdown that are the plug-in's own.
void Internal_PluginInit();
void Internal_PluginIdle(fmx::uint8 level);
void Internal_PluginShutdown();

// The texts of the identification strings.
extern const char kNameString[];
extern const char kOptionsString[];
