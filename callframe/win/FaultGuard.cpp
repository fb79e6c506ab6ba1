// The callback frame's guard on Windows: the work runs inside the structured-
// exception guard, whose filter writes the crash record with the exception's
// registers, code, stack and frames.
#include "callframe/FaultGuard.h"

#include "core/DebugLog.h"
#include "core/UniString.h"
#include "core/win/SehGuard.h"
#include "files/win/CrashReport.h"

namespace {

// Runs the work; C++ exceptions stay inside (the guard's unwinding is for
// structured exceptions only).
int RunWork(void* context) {
  try {
    (*static_cast<const std::function<void()>*>(context))();
  } catch (...) {
  }
  return 1;
}

// The record under the label as it reads at the fault.
LONG WriteRecord(EXCEPTION_POINTERS* exception, void* context) {
  try {
    return DoCrashLog(exception, UniString(static_cast<const std::string*>(context)->c_str()));
  } catch (...) {
    return EXCEPTION_EXECUTE_HANDLER;
  }
}

}  // namespace

bool RunFaultGuarded(const std::function<void()>& work, const std::string& label) noexcept {
  // A fault skips the destructors of the work: a line of the debug log being
  // written then, and the trace indent, are put right afterwards.
  const stcDebugLogMark mark = MarkDebugLog();
  if (GuardedInvoke(RunWork, const_cast<std::function<void()>*>(&work), WriteRecord,
                    const_cast<std::string*>(&label), 0) != 0)
    return true;
  RecoverDebugLogAfterFault(mark);
  return false;
}
