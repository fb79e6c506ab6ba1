#include "core/win/SehGuard.h"

#include <malloc.h>

typedef struct {
  tGuardFilter filter;
  EXCEPTION_POINTERS* exception;
  void* filterContext;
  LONG answer;
} stcFilterCall;

static DWORD WINAPI RunFilter(LPVOID parameter) {
  stcFilterCall* call = (stcFilterCall*)parameter;
  call->answer = call->filter(call->exception, call->filterContext);
  return 0;
}

/* Calls the filter; after a stack overflow on a helper thread with a stack of
 * its own. When no thread can be started the filter is not called and the
 * handler runs: losing the record is better than a second fault that would
 * end the host. */
static LONG Filter(EXCEPTION_POINTERS* exception, tGuardFilter filter, void* filterContext) {
  stcFilterCall call;
  HANDLE helper;
  call.filter = filter;
  call.exception = exception;
  call.filterContext = filterContext;
  call.answer = EXCEPTION_EXECUTE_HANDLER;
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return filter(exception, filterContext);
  helper = CreateThread(NULL, 256 * 1024, RunFilter, &call, 0, NULL);
  if (helper == NULL) return EXCEPTION_EXECUTE_HANDLER;
  WaitForSingleObject(helper, INFINITE);
  CloseHandle(helper);
  return call.answer;
}

int GuardedInvoke(tGuardedWork work, void* context, tGuardFilter filter, void* filterContext, int crashResult) {
  volatile DWORD code = 0;
  __try {
    return work(context);
  } __except (code = GetExceptionCode(), Filter(GetExceptionInformation(), filter, filterContext)) {
    if (code == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();
    return crashResult;
  }
}
