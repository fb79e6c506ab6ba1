// The structured-exception guard: faults in the work give the crash answer
// after the filter has seen them, a stack overflow included (twice), and a
// fault in the middle of a debug-log line no longer silences the log.
#include "core/win/SehGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "core/DebugLog.h"
#include "sdk/FMXData.h"

namespace {

struct stcSeen {
  int calls = 0;
  DWORD code = 0;
  DWORD thread = 0;
  DWORD64 rip = 0;
};

LONG Note(EXCEPTION_POINTERS* exception, void* context) {
  stcSeen* seen = static_cast<stcSeen*>(context);
  ++seen->calls;
  seen->code = exception->ExceptionRecord->ExceptionCode;
  seen->rip = exception->ContextRecord->Rip;
  seen->thread = GetCurrentThreadId();
  return EXCEPTION_EXECUTE_HANDLER;
}

volatile int* volatile g_pNowhere = nullptr;
volatile int g_intZero = 0;

int NullWrite(void*) {
  *g_pNowhere = 1;
  return 5;
}
int DivideByZero(void*) { return 10 / g_intZero; }
// DataVect::At past the end throws inside FMWrapper.dll. A C++ exception
// must never reach the guard (its unwinding is not the system's), so the work
// catches everything itself, as every guarded entry point does: the catch
// answers, and the guard's filter is never called.
int ThrowInTheHostLibrary(void*) {
  try {
    fmx::DataVect empty;
    return empty.At(3).GetAsBoolean() ? 1 : 2;
  } catch (...) {
    return -7;
  }
}
// A frame larger than the thread's whole stack: its probes run into the end
// of the stack while the stack pointer is still high, so the system has room
// to raise the exception. (Recursion with small frames leaves the system a
// single page for that under wine, too little for its own dispatch.)
int Overflow(void*) {
  volatile char block[16 << 20];
  block[0] = 1;
  return block[0];
}
int Answer(void* value) { return *static_cast<int*>(value); }

TEST(SehGuard, FaultsGiveTheCrashAnswerAfterTheFilterSawThem) {
  struct {
    const char* what;
    tGuardedWork work;
    DWORD code;  // 0: caught inside the work, no filter
  } const cases[] = {
      {"null write", NullWrite, EXCEPTION_ACCESS_VIOLATION},
      {"division by zero", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO},
      {"C++ exception from FMWrapper.dll", ThrowInTheHostLibrary, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    stcSeen seen;
    EXPECT_EQ(-7, GuardedInvoke(k.work, nullptr, Note, &seen, -7));
    EXPECT_EQ(k.code ? 1 : 0, seen.calls);
    if (k.code) {
      EXPECT_EQ(k.code, seen.code);
      EXPECT_NE(0u, seen.rip);
      EXPECT_EQ(GetCurrentThreadId(), seen.thread);
    }
  }
  // No fault: the work's own answer, the filter untouched.
  stcSeen seen;
  int value = 42;
  EXPECT_EQ(42, GuardedInvoke(Answer, &value, Note, &seen, -7));
  EXPECT_EQ(0, seen.calls);
}

TEST(SehGuard, AStackOverflowIsFilteredOnAHelperThreadAndCaughtAgainLater) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    stcSeen seen;
    EXPECT_EQ(-9, GuardedInvoke(Overflow, nullptr, Note, &seen, -9));
    EXPECT_EQ(1, seen.calls);
    EXPECT_EQ(EXCEPTION_STACK_OVERFLOW, seen.code);
    EXPECT_NE(0u, seen.thread);
    EXPECT_NE(GetCurrentThreadId(), seen.thread);
  }
}

// A sink that faults in the middle of its line.
class XFaultingSink : public XDebugCaptureSink {
 public:
  void WriteDebugLine(const UniString& line) override {
    if (fault) *g_pNowhere = 1;
    XDebugCaptureSink::WriteDebugLine(line);
  }
  bool fault = false;
};

int LogUnderIndent(void*) {
  ++g_intDebugIndent;
  DebugOutput(dlError, UniString("in the fault"));
  return 0;
}

LONG Recover(EXCEPTION_POINTERS*, void* mark) {
  RecoverDebugLogAfterFault(*static_cast<stcDebugLogMark*>(mark));
  return EXCEPTION_EXECUTE_HANDLER;
}

TEST(SehGuard, AFaultInsideADebugLineLeavesTheLogWorking) {
  const int level = g_intDebugLevel;
  const int indent = g_intDebugIndent;
  g_intDebugLevel = dlFull;
  InitDebug();
  {
    XFaultingSink sink;
    sink.fault = true;
    stcDebugLogMark mark = MarkDebugLog();
    EXPECT_EQ(-1, GuardedInvoke(LogUnderIndent, nullptr, Recover, &mark, -1));
    EXPECT_FALSE(g_bolDebugOutputBusy);
    EXPECT_EQ(indent, g_intDebugIndent);
    sink.fault = false;
    DebugOutput(dlError, UniString("after the fault"));
    ASSERT_EQ(1u, sink.Lines().size());  // the lock was left too
    EXPECT_TRUE(sink.Lines()[0].Right(15) == UniString("after the fault"));
  }
  g_intDebugLevel = level;
  g_intDebugIndent = indent;
}

}  // namespace
