// Function_SetResult: puts an external function's answer (a clsSingleVar)
// into the host's result slot. Every callback of the plug-in delivers its
// answer through it, so that a kind of value always reaches the host as the
// same kind of host value.
#pragma once

#include "core/NamedValues.h"
#include "core/UniString.h"
#include "sdk/FMXData.h"
#include "sdk/FMXText.h"

// By the value's kind:
//   integer, float     a number (fixed point of precision 16), native type number
//   list               its items joined by carriage returns, native type text
//   date-time          a time stamp taken apart in the system time zone, whole
//                      seconds (0 microseconds), native type time stamp
//   text, variable,    the value's text form as text; an empty text leaves the
//   array              result slot untouched
//   empty (or a kind   the text "ERROR: PluginFuncCallback: Function did not
//   out of range)      return a valid result.", also written to the debug log
//                      at level Error
// A null value counts as an empty one.
void Function_SetResult(const clsSingleVar* value, fmx::Data& result, const fmx::Locale& locale);

// The units of a UniString as a host text.
fmx::Text HostTextOf(const UniString& text);
