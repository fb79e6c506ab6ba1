/* The structured-exception guard of the Windows build.
 *
 * GuardedInvoke runs work(context) inside __try/__except: a structured
 * exception (an access violation, a division by zero, a stack overflow, a C++
 * exception that nothing caught) that escapes the work calls
 * filter(exception, filterContext) and, when the filter answers 1, makes
 * GuardedInvoke answer crashResult. The filter writes the crash record.
 *
 * After a stack overflow the faulting thread has too little stack left to
 * write a record: the filter then runs on a helper thread while the faulting
 * thread waits, and the guard restores the stack's guard page afterwards
 * (_resetstkoflw), so that a later overflow is caught too.
 *
 * g++ cannot compile __try/__except; this one file is built by clang for the
 * same target (core/CMakeLists.txt). Callers are C++ and keep C++ exceptions
 * inside their work (a catch-all in the work function), so that destructors
 * run for them. */
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*tGuardedWork)(void* context);
typedef LONG (*tGuardFilter)(EXCEPTION_POINTERS* exception, void* filterContext);

int GuardedInvoke(tGuardedWork work, void* context, tGuardFilter filter, void* filterContext, int crashResult);

#ifdef __cplusplus
}
#endif
