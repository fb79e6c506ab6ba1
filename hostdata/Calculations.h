// Host calculations: the one gate through which the plug-in asks the host to
// evaluate a calculation, and the Full Access test.
//
// The calculation is written in the host's calculation language; names and
// texts that do not come from the plug-in's own code go into it through
// CalcText (hostdata/Quoting.h). Callers that need the host's value separator
// (the pilcrow, U+00B6) replace their placeholder before they call.
#pragma once

#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXExprEnv.h"

// The host's paragraph mark (the pilcrow, U+00B6): a line break inside the
// text of a calculation, and the separator of the values of a list there.
constexpr unsigned short kPilcrow = 182;

// Evaluates `calculation` in the environment and sets *result to the host's
// answer as text. Answers an error text, empty on success:
//   "You must specify a Calculation."     the calculation is empty
//   "Output String is NULL."              result is null
//   "Error Evaluating: FileMaker Error: " + the host's text + " (" + code + ")"
//   "Error Evaluating; FileMaker Error: " + FMError(code) when the host gave no text
// The result is cleared before the host is asked and stays empty after an
// error. Unless quiet, the call is traced ("DoEvaluate (UniString)"), the
// first 100 characters of the calculation are logged at level Info and an
// error at level Error; a quiet call writes nothing to the debug log.
UniString DoEvaluate(const fmx::ExprEnv& environment, const UniString& calculation,
                     UniString* result, bool quiet);

// The same with one list item per line of the answer (a return, a line feed
// or both end an item), so that a result of several values gives one item per
// value. "Output List is NULL." when result is null; the list is cleared first
// and stays empty after an error. Traced as "DoEvaluate (UniStringList)".
UniString DoEvaluate(const fmx::ExprEnv& environment, const UniString& calculation,
                     UniStringList* result, bool quiet);

// Whether the current user's privilege set is Full Access: the host's
// Get(CurrentPrivilegeSetName) (Get(PrivilegeSetName) before host 11),
// trimmed, equals "[Full Access]" without regard to ASCII case. An evaluation
// error answers false (logged at level Warning).
bool RunningUnderFullAccess(const fmx::ExprEnv& environment);
