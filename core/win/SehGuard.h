/* The structured-exception guard of the Windows build.
 *
 * GuardedInvoke runs work(context) inside __try/__except: a structured
 * exception (an access violation, a division by zero, a stack overflow, a C++
 * exception that nothing caught) that escapes the work calls
 * filter(exception, filterContext) and, when the filter answers 1, makes
 * GuardedInvoke answer crashResult. The filter writes the crash record.
 *
 * After a stack overflow the faulting thread has too little stack left even
 * to start a thread: the guard then keeps a copy of the exception's record
 * and context, lets the system unwind to the guard (the handler always runs
 * then), restores the stack's guard page (_resetstkoflw), so that a later
 * overflow is caught too, and calls the filter with the copy on a helper
 * thread while the faulting thread waits. The faulting frames lie far below
 * the guard's, so their memory is still the fault's when the filter reads it;
 * the filter's answer is not asked then.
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
