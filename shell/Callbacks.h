// The shell's callbacks of the external functions. Each runs in the callback
// frame (callframe/CallbackFrame.h) and answers 0 to the host; the
// function's answer or error goes into the result slot.
#pragma once

#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXTypes.h"

// Init (7), ListSiblingIDs (25), RollBack (46), SetupFile (50), ShutdownFile
// (42), StartupFile (43) and SuspendFile (45): checks the arguments, turns
// them into named values and calls the function's worker. Any other ID
// answers "ERROR: PluginFunctionCallback: Unknown Plug-in Function.".
fmx::errcode PluginFunctionCallback(fmx::int16 functionId, const fmx::ExprEnv& environment,
                                    const fmx::DataVect& arguments, fmx::Data& result);

// Configure (1002): its three arguments as "Option", "PrefName" and
// "PrefValue" (each read when passed and not empty, as text), then
// DoConfigure. Every answer is traced at level Result.
fmx::errcode ConfigureCallback(fmx::int16 functionId, const fmx::ExprEnv& environment,
                               const fmx::DataVect& arguments, fmx::Data& result);

// Version (1000): every argument that reads as text as "var" + its position,
// then DoVersion. VersionAutoUpdate (1003): the version as eight digits.
fmx::errcode VersionCallback(fmx::int16 functionId, const fmx::ExprEnv& environment,
                             const fmx::DataVect& arguments, fmx::Data& result);
