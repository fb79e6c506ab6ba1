/*
 * Asks the host's environment to evaluate calculations. Each DoEvaluate checks its arguments,
 * evaluates, and turns a nonzero host code into an error text, where empty means success. The list
 * form runs the text form and stores its answer. RunningUnderFullAccess evaluates the
 * privilege-set name on its own, without the error texts.
 */
#include "hostdata/Calculations.h"

#include "core/DebugLog.h"
#include "core/HostText.h"
#include "hostdata/FMError.h"
#include "hostdata/HostDataSupport.h"
#include "hostdata/HostVersion.h"
#include "sdk/FMXData.h"

UniString DoEvaluate(const fmx::ExprEnv& environment, const UniString& calculation,
                     UniString* result, bool quiet) {
  XOptionalTrace trace("DoEvaluate (UniString)", dlFull, !quiet);
  UniString error;
  if (calculation.IsEmpty()) {
    error = UniString("You must specify a Calculation.");
  } else if (!result) {
    error = UniString("Output String is NULL.");
  } else {
    result->Clear();
    trace.Output(dlInfo, UniString("Evaluate (first 100 chars): ") + calculation.Left(100));
    fmx::DataAutoPtr answer;
    const fmx::errcode code = environment.Evaluate(ToFMXText(calculation), *answer);
    trace.Output(dlInfo, UniString("Returned from FileMaker."));
    // The answer's text is read whatever the code, because on failure it may hold the host's own
    // message for the error text.
    const UniString text = ExtractFromFMXText(answer->GetAsText());
    if (code == 0) {
      *result = text;
    } else if (text.IsNotEmpty()) {
      error = UniString("Error Evaluating: FileMaker Error: ") + text + UniString(" (") +
              UniString(static_cast<long>(code)) + UniString(")");
    } else {
      error = UniString("Error Evaluating; FileMaker Error: ") + FMError(code);
    }
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString DoEvaluate(const fmx::ExprEnv& environment, const UniString& calculation,
                     UniStringList* result, bool quiet) {
  XOptionalTrace trace("DoEvaluate (UniStringList)", dlFull, !quiet);
  UniString error;
  if (!result) {
    error = UniString("Output List is NULL.");
  } else {
    result->Clear();
    UniString text;
    // The inner call gets the same quiet flag, so when not quiet an error is logged by its trace
    // and again by this one.
    error = DoEvaluate(environment, calculation, &text, quiet);
    // AddText gets the whole answer; how it becomes items rests with UniStringList.
    if (error.IsEmpty()) result->AddText(&text);
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

bool RunningUnderFullAccess(const fmx::ExprEnv& environment) {
  const UniString calculation(RunningUnderFM_11_0_Plus() ? "Get(CurrentPrivilegeSetName)"
                                                         : "Get(PrivilegeSetName)");
  DebugOutput(dlInfo, UniString("RunningUnderFullAccess: Evaluate: ") + calculation);
  fmx::DataAutoPtr answer;
  const fmx::errcode code = environment.Evaluate(ToFMXText(calculation), *answer);
  if (code != 0) {
    DebugOutput(dlWarning, UniString("RunningUnderFullAccess: Evaluation returned an error: ") +
                               UniString(static_cast<long>(code)));
    return false;
  }
  // Trimming and upper-casing the answer makes the match ignore case and surrounding spaces: "
  // [full access] " becomes "[FULL ACCESS]" and counts.
  return ExtractFromFMXText(answer->GetAsText()).Trim().UpperCase() == UniString("[FULL ACCESS]");
}
