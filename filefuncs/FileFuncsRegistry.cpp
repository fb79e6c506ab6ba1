// The registration side of the file functions in this build: the mask is
// kept, and the seventeen IDs are unregistered. The functions themselves
// (their table, callback and workers) are not part of this build, so no mask
// registers one: the product chooses none, and RegisterFileFuncs answers 0.
#include "filefuncs/FileFuncsRegistry.h"

#include "core/DebugLog.h"
#include "sdk/FMXBinaryData.h"
#include "sdk/FMXExprEnv.h"

namespace {

unsigned long m_ulngFileFuncMask = 0;

// Every file-function ID, in the order they are unregistered.
const fmx::int16 kFileFuncIDs[] = {2010, 2020, 2030, 2035, 2040, 2050, 2055, 2065, 2060,
                                   2070, 2075, 2080, 2090, 2100, 2115, 2116, 2110};

}  // namespace

void ChooseFileFuncs(unsigned long mask) { m_ulngFileFuncMask = mask; }

fmx::errcode RegisterFileFuncs(bool /*addHelp*/, bool /*showInAllDialogs*/) {
  if (m_ulngFileFuncMask != 0) {
    DebugOutput(dlWarning, "RegisterFileFuncs: the file functions are not part of this build; none is registered.");
  }
  return 0;
}

void UnregisterFileFuncs() {
  const fmx::QuadChar pluginId('Z', 'Q', 'V', 'a');
  for (fmx::int16 id : kFileFuncIDs) fmx::ExprEnv::UnRegisterExternalFunction(pluginId, id);
}
