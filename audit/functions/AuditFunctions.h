// The audit functions as the shell calls them: the workers that the shared
// callback PluginFunctionCallback hands its named values to, and the
// callbacks of Record, RecordDelete and AccessLog, which read their arguments
// themselves.
//
// Each worker answers a clsSingleVar: its result, or an error text that
// begins "ERROR: " + the function's name + ": ".
#pragma once

#include "core/NamedValues.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXTypes.h"

clsSingleVar DoInit(const fmx::ExprEnv& environment);
clsSingleVar DoListSiblingIDs(const fmx::ExprEnv& environment, clsMultiVar* parameters);
clsSingleVar DoRollBack(const fmx::ExprEnv& environment, clsMultiVar* parameters);
clsSingleVar DoSetupFile(const fmx::ExprEnv& environment);
clsSingleVar DoShutdownFile(const fmx::ExprEnv& environment, clsMultiVar* parameters);
clsSingleVar DoStartupFile(const fmx::ExprEnv& environment);
clsSingleVar DoSuspendFile(const fmx::ExprEnv& environment, clsMultiVar* parameters);

// The callbacks of Record (ID 40), RecordDelete (41) and AccessLog (5); each
// answers 0 to the host. RecordDelete's answer is a number.
fmx::errcode RecordCallback(fmx::int16 functionId, const fmx::ExprEnv& environment,
                            const fmx::DataVect& arguments, fmx::Data& result);
fmx::errcode RecordDeleteCallback(fmx::int16 functionId, const fmx::ExprEnv& environment,
                                  const fmx::DataVect& arguments, fmx::Data& result);
fmx::errcode AccessLogCallback(fmx::int16 functionId, const fmx::ExprEnv& environment,
                               const fmx::DataVect& arguments, fmx::Data& result);
