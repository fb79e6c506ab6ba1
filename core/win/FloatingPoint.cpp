/*
 * Masks the thread's floating-point exceptions, writing the control word only when needed.
 */
#include "core/win/FloatingPoint.h"

#include <float.h>

void MaskFloatingPointExceptions() noexcept {
  if ((_controlfp(0, 0) & _MCW_EM) != _MCW_EM) _controlfp(_MCW_EM, _MCW_EM);
}
