// The audit functions of this build: each answers that it is not available,
// through the same frame and the same answer forms as the full functions
// (RecordDelete answers the number 0 after an error and logs the error).
#include "audit/functions/AuditFunctions.h"

#include "core/DebugLog.h"
#include "shell/frame/CallbackFrame.h"

namespace {

clsSingleVar NotAvailable(const char* function) {
  clsSingleVar answer;
  answer.SetStringValue(UniString("ERROR: ") + UniString(function) + UniString(": Not available in this build."));
  return answer;
}

const stcCallbackStyle kRecordStyle = {"RecordCallback", "RecordFunctionCallback", atErrorsAtError, false};
const stcCallbackStyle kRecordDeleteStyle = {"RecordDeleteCallback", "RecordDeleteCallback", atErrorsAtError, true};
const stcCallbackStyle kAccessLogStyle = {"AccessLogCallback", "AccessLogFunctionCallback", atErrorsAtError, false};

}  // namespace

clsSingleVar DoInit(const fmx::ExprEnv&) { return NotAvailable("Init"); }
clsSingleVar DoListSiblingIDs(const fmx::ExprEnv&, clsMultiVar*) { return NotAvailable("ListSiblingIDs"); }
clsSingleVar DoSetupFile(const fmx::ExprEnv&) { return NotAvailable("SetupFile"); }
clsSingleVar DoShutdownFile(const fmx::ExprEnv&, clsMultiVar*) { return NotAvailable("ShutdownFile"); }
clsSingleVar DoStartupFile(const fmx::ExprEnv&) { return NotAvailable("StartupFile"); }
clsSingleVar DoSuspendFile(const fmx::ExprEnv&, clsMultiVar*) { return NotAvailable("SuspendFile"); }

fmx::errcode RecordCallback(fmx::int16, const fmx::ExprEnv&, const fmx::DataVect& arguments, fmx::Data& result) {
  return RunCallbackFrame(kRecordStyle, arguments, result, [](clsCallbackFrame& frame) {
    frame.SetError(NotAvailable("Record").GetStringValue());
  });
}

fmx::errcode RecordDeleteCallback(fmx::int16, const fmx::ExprEnv&, const fmx::DataVect& arguments,
                                  fmx::Data& result) {
  return RunCallbackFrame(kRecordDeleteStyle, arguments, result, [](clsCallbackFrame& frame) {
    DebugOutput(dlError, NotAvailable("RecordDelete").GetStringValue());
    frame.Answer().SetIntegerValue(0);
  });
}

fmx::errcode AccessLogCallback(fmx::int16, const fmx::ExprEnv&, const fmx::DataVect& arguments, fmx::Data& result) {
  return RunCallbackFrame(kAccessLogStyle, arguments, result, [](clsCallbackFrame& frame) {
    frame.SetError(NotAvailable("AccessLog").GetStringValue());
  });
}
