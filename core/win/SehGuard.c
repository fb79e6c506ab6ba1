#include "core/win/SehGuard.h"

#include <malloc.h>

/* The fault as the filter sees it, kept in the guard's frame after a stack
 * overflow. */
typedef struct {
  CONTEXT context;
  EXCEPTION_RECORD record;
  EXCEPTION_POINTERS pointers;
  volatile LONG kept;
} stcKeptFault;

typedef struct {
  tGuardFilter filter;
  EXCEPTION_POINTERS* exception;
  void* filterContext;
} stcFilterCall;

static DWORD WINAPI RunFilter(LPVOID parameter) {
  stcFilterCall* call = (stcFilterCall*)parameter;
  call->filter(call->exception, call->filterContext);
  return 0;
}

/* The filter expression: the filter itself, except after a stack overflow,
 * where nothing that needs stack may run: the fault is copied for the handler
 * and the handler is chosen. */
static LONG Filter(EXCEPTION_POINTERS* exception, tGuardFilter filter, void* filterContext, stcKeptFault* kept) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return filter(exception, filterContext);
  kept->context = *exception->ContextRecord;
  kept->record = *exception->ExceptionRecord;
  kept->record.ExceptionRecord = NULL;
  kept->kept = 1;
  return EXCEPTION_EXECUTE_HANDLER;
}

/* Calls the filter with the kept fault on a helper thread with a stack of its
 * own (this thread's stack below the guard may overwrite what the filter
 * reads). When no thread can be started the filter is not called: the record
 * is lost, the host goes on. */
static void FilterKeptFault(stcKeptFault* kept, tGuardFilter filter, void* filterContext) {
  stcFilterCall call;
  HANDLE helper;
  kept->pointers.ExceptionRecord = &kept->record;
  kept->pointers.ContextRecord = &kept->context;
  call.filter = filter;
  call.exception = &kept->pointers;
  call.filterContext = filterContext;
  helper = CreateThread(NULL, 256 * 1024, RunFilter, &call, 0, NULL);
  if (helper == NULL) return;
  WaitForSingleObject(helper, INFINITE);
  CloseHandle(helper);
}

int GuardedInvoke(tGuardedWork work, void* context, tGuardFilter filter, void* filterContext, int crashResult) {
  stcKeptFault kept;
  kept.kept = 0;
  __try {
    return work(context);
  } __except (Filter(GetExceptionInformation(), filter, filterContext, &kept)) {
    if (kept.kept) {
      _resetstkoflw();
      FilterKeptFault(&kept, filter, filterContext);
    }
    return crashResult;
  }
}
