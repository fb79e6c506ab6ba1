// The audit functions of this build that are not there yet: each answers
// that it is not available.
#include "audit/functions/AuditFunctions.h"

namespace {

clsSingleVar NotAvailable(const char* function) {
  clsSingleVar answer;
  answer.SetStringValue(UniString("ERROR: ") + UniString(function) + UniString(": Not available in this build."));
  return answer;
}

}  // namespace

clsSingleVar DoInit(const fmx::ExprEnv&) { return NotAvailable("Init"); }
