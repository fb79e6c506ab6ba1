// The guard of the Win32 back end's window procedures.
#include "dynwin/win/DWWinGuard.h"

#include <string>

#include "core/UniString.h"
#include "core/win/SehGuard.h"
#include "files/LogFiles.h"
#include "files/win/CrashReport.h"

namespace {

// Counts every catch, whether a C++ exception in Work or a structured exception passed to Filter;
// DWWinGuardCatches reads it.
int m_intCatches = 0;

struct stcGuardContext {
  const std::function<LRESULT()>* pWork;
  const char* strProcedure;
  UINT uintMessage;
  LRESULT lngResult;
};

UniString Label(const stcGuardContext& context, const char* what) {
  return UniString(context.strProcedure) + UniString(" (message ") +
         UniString(static_cast<long>(context.uintMessage)) + UniString(what);
}

// Runs under GuardedInvoke with the shared context: answers 0 with the work's answer stored in
// lngResult, or 1 after logging a C++ exception.
int Work(void* data) {
  stcGuardContext& context = *static_cast<stcGuardContext*>(data);
  try {
    context.lngResult = (*context.pWork)();
    return 0;
  } catch (...) {
    ++m_intCatches;
    DoCrashLog(Label(context, "): an exception"));
    return 1;
  }
}

// The record of a fault: the exception with the registers, the code and the
// frames around it.
LONG Filter(EXCEPTION_POINTERS* exception, void* data) {
  // Answers EXCEPTION_EXECUTE_HANDLER, so the fault is handled in the guard instead of reaching
  // user32's frames.
  ++m_intCatches;
  DoCrashLog(exception, Label(*static_cast<stcGuardContext*>(data), "): a fault"));
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

LRESULT DWWinGuardedCall(const char* procedure, UINT message, const std::function<LRESULT()>& work,
                         const std::function<LRESULT()>& fallback) {
  stcGuardContext context{&work, procedure, message, 0};
  // Only an answer of 0 uses the work's result; any other falls through to the fallback.
  if (GuardedInvoke(Work, &context, Filter, &context, 1) == 0) return context.lngResult;
  // The fallback runs outside the guard; if it throws too, the procedure answers 0.
  try {
    return fallback();
  } catch (...) {
    return 0;
  }
}

int DWWinGuardCatches() { return m_intCatches; }
