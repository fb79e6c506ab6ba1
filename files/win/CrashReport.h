// The crash log's record of a structured exception: what the exception filter
// around each of the host's entry points into the plug-in calls.
#pragma once

#include <windows.h>

#include "core/UniString.h"

// Appends a full record to the crash log (files/LogFiles.h): the header
// naming the crashing function, the exception's code and name, the registers,
// the code at the faulting instruction, the top of the stack and the frames
// unwound from the fault (files/CrashRecord.h), and keeps the file's path in
// g_ustrCrashLogFileName. Always answers EXCEPTION_EXECUTE_HANDLER, so that
// the caller's handler runs next. Writes nothing while the debug log is
// writing a line (the fault may have struck inside it). A fault or an
// exception while the record is being written ends that record and nothing
// else: the log stays usable and the answer is the same.
LONG DoCrashLog(EXCEPTION_POINTERS* exception, const UniString& label) noexcept;
