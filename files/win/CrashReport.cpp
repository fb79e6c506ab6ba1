// The exception filter's record. It runs on the faulting thread (a helper
// thread after a stack overflow) while the faulting frames still stand, so
// the memory it reads is the fault's own. Its own writing runs under a guard
// of its own: a second fault there (a damaged heap, a file layer in a bad
// state) must not end the host, and since such a fault skips destructors,
// everything that has to be put back afterwards (the busy flag, share
// connections, the trace indent) is held outside that guard.
#include "files/win/CrashReport.h"

#include "core/DebugLog.h"
#include "core/win/SehGuard.h"
#include "files/CrashRecord.h"
#include "files/LogFiles.h"
#include "files/LogPlatform.h"
#include "files/win/CrashMemory.h"

namespace {

struct stcCrashWrite {
  EXCEPTION_POINTERS* exception;
  const UniString* label;
};

int WriteRecord(void* parameter) {
  // C++ exceptions end here, inside the guarded work (the guard takes faults
  // only).
  try {
    const stcCrashWrite& write = *static_cast<const stcCrashWrite*>(parameter);
    const XProcessCrashMemory memory(*write.exception->ContextRecord);
    AppendCrashRecord(*write.label, FormatCrashRecordBody(CrashContextFrom(*write.exception), memory));
  } catch (...) {
    // The record is lost.
  }
  return 1;
}

LONG AbandonRecord(EXCEPTION_POINTERS*, void*) { return EXCEPTION_EXECUTE_HANDLER; }

}  // namespace

LONG DoCrashLog(EXCEPTION_POINTERS* exception, const UniString& label) noexcept {
  if (exception == nullptr || exception->ExceptionRecord == nullptr || exception->ContextRecord == nullptr) {
    // Nothing to report beyond the name.
    DoCrashLog(label);
    return EXCEPTION_EXECUTE_HANDLER;
  }
  XDebugBusyGuard busy;
  if (!busy.Acquired()) return EXCEPTION_EXECUTE_HANDLER;
  LogPlatform::XNoShareConnection offline;
  const stcDebugLogMark mark = MarkDebugLog();
  stcCrashWrite write{exception, &label};
  // The busy flag and the share suspension are this function's, released on
  // return; inside, only the trace indent can be left behind.
  if (GuardedInvoke(WriteRecord, &write, AbandonRecord, nullptr, 0) == 0) g_intDebugIndent = mark.indent;
  return EXCEPTION_EXECUTE_HANDLER;
}
