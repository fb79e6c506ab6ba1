// Record, RecordDelete and AccessLog: the callbacks the host calls from the
// user's calculations. Each runs the shared beginning (CaptureCall.h) and
// hands what it captured to the audit cache.
#include <exception>
#include <string>

#include "audit/cache/CaptureLine.h"
#include "audit/functions/AuditFunctions.h"
#include "audit/functions/CaptureCall.h"
#include "audit/functions/FieldSelection.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/HostVersion.h"
#include "hostdata/Records.h"
#include "hostdata/SQLLiterals.h"
#include "sdk/FMXData.h"
#include "sdk/FMXFixPt.h"
#include "callframe/CallbackFrame.h"

namespace {

const unsigned short kReturn = 13;

const stcCallbackStyle kRecordStyle = {"RecordCallback", "RecordFunctionCallback", atErrorsAtError, false};
const stcCallbackStyle kRecordDeleteStyle = {"RecordDeleteCallback", "RecordDeleteFunctionCallback",
                                             atErrorsAtError, true};
const stcCallbackStyle kAccessLogStyle = {"AccessLogCallback", "AccessLogFunctionCallback", atErrorsAtError, false};

UniString DecimalText(std::int64_t number) { return UniString(std::to_string(number).c_str()); }

AnsiString UTF8(const UniString& text) { return text.GetAnsiString(1); }

// A parameter the frame has read.
clsSingleVar* Parameter(clsCallbackFrame& frame, const char* name) {
  clsMultiVar::iterator found;
  return frame.Parameters().GetVar(UniString(name), found) ? &*found : nullptr;
}

// The answer of a capture: five lines that the next call on the record reads
// back ("Table ID" names the occurrence found), and the capture line: the
// capture's ID and the one the record held before it (CaptureLine.h).
UniString TriggerText(const clsCaptureCall& call, const stcCaptureOrigin& origin) {
  const UniString cr(kReturn);
  return UniString("Last Audit Timestamp: ") + call.Context().ustrLocalTimestamp + cr + UniString("Table Name: ") +
         call.Occurrence() + cr + UniString("Table ID: ") + DecimalText(call.OccurrenceID()) + cr +
         UniString("Layout Name: ") + call.Context().ustrLayoutName + cr + UniString("Layout ID: ") +
         DecimalText(call.LayoutID()) + cr + CaptureLineText(origin.ustrCaptureID, origin.ustrBeforeID);
}

// Where the capture happened (the file's path from the call's context and
// the ID the file holds, each empty when not known), and for a change its
// identity: a new ID, the ID found in the record's trigger text, and, when
// that held none, the text itself. What the mover needs to tell whether the
// record took the write costs the capture no call to the host and no write
// of its own.
stcCaptureOrigin OriginOf(const clsCaptureCall& call, bool identified) {
  stcCaptureOrigin origin;
  origin.ustrFilePath = call.Context().ustrFilePath;
  origin.ustrFileID = call.Vars().CaptureFileID(call.Environment(), call.Context().ustrFileName, origin.ustrFilePath);
  if (identified) {
    origin.ustrCaptureID = call.Vars().NewCaptureID();
    const stcCaptureLine held = ReadCaptureLine(call.TriggerArgument());
    if (held.found) {
      origin.ustrBeforeID = held.own;
    } else {
      origin.bolKeepsFound = true;
      origin.ustrFound = call.TriggerArgument();
    }
  }
  return origin;
}

// Ends the frame where the shared beginning ended the call: with its error,
// or with an answer of its own. True when it did.
bool EndedAtStart(clsCallbackFrame& frame, const clsCaptureCall& call, enumCaptureStart start) {
  if (start == csError) {
    frame.SetError(call.Error());
    return true;
  }
  if (start == csAnswered) {
    frame.Answer().SetStringValue(call.Answer());
    return true;
  }
  return false;
}

// Adds a text variable holding the value exactly as given (AddStringVar would
// take off surrounding quotes).
void AddText(clsMultiVar& set, const UniString& name, const UniString& value) {
  clsSingleVar variable;
  variable.SetName(name);
  variable.SetStringValue(value);
  set.AddVar(&variable, true);
}

// The record's trigger field holds what a failed capture answered: the change
// that capture was called for never reached the cache. Before this capture's
// values go in, an entry of its own says so (kChangeLost, on the trigger
// field); it moves, or is dropped, with this capture's values. An Error line
// in the debug log says the same.
UniString NoteLostChange(clsCaptureCall& call, UniStringList* custom, const stcCaptureOrigin& origin) {
  const stcCallContext& context = call.Context();
  const UniString lost = WithoutCaptureLine(call.TriggerArgument());
  DebugOutput(dlError, UniString("Record: a change of record ") + DecimalText(context.intRecordID) +
                           UniString(" in \"") + call.Occurrence() +
                           UniString("\" was lost before this capture; its capture had answered: ") + lost);
  clsMultiVar values;
  AddText(values, UniString(kTriggerField), LostChangeValue(lost, context.ustrLocalTimestamp));
  clsMultiVar record;
  record.AddArrayVar(UniString("lost"), &values, true, false);
  return call.Vars().AddToAuditCache(
      &*record.begin(), UTF8(context.ustrLocalTimestamp), UTF8(context.ustrHostTimestamp),
      UTF8(context.ustrUserName), UTF8(context.ustrAccountName), UTF8(context.ustrPrivilegeSet),
      context.intRecordID, AnsiString(kChangeLost), UTF8(context.ustrFileName), UTF8(call.Occurrence()),
      call.OccurrenceID(), UTF8(context.ustrLayoutName), call.LayoutID(), custom, &call.FieldIDs(),
      &call.FieldTypes(), &origin);
}

// Record's work after the beginning: the audit fields' current values into
// the cache, under the capture's identity (*origin). Answers the error text,
// empty on success.
UniString CaptureChange(clsCaptureCall& call, stcCaptureOrigin* origin) {
  const stcCallContext& context = call.Context();
  const fmx::ExprEnv& environment = call.Environment();
  UniStringList fields;
  UniString error;
  // A roll-back's write of a table audited by its active layout: the fields
  // the roll-back names, whatever layout is in front.
  const stcRollBackWrite* rollBack =
      call.Vars().m_udtCaptureNotes.RollBackWriteOf(context.ustrFileName, context.intRecordID);
  if (rollBack && rollBack->bolHasFields) {
    fields.Assign(&rollBack->ulstFields);
  } else {
    stcFieldSelectionInput input;
    input.ustrFileName = context.ustrFileName;
    input.ustrOccurrence = call.Occurrence();
    input.ustrLayoutTableName = context.ustrLayoutTableName;
    input.ustrLayoutName = context.ustrLayoutName;
    input.ulstLayoutFields = &context.ulstLayoutFields;
    input.ulstFieldTypes = &call.FieldTypes();
    error = SelectAuditFields(fspRecord, environment, call.Vars(), input, &fields);
    if (error.IsNotEmpty()) return error;
  }
  DropFieldsWithoutID(call.Vars().FieldIDIndex(call.FieldIDs()), &fields, UniString("Record"));

  UniStringList custom;
  const bool hasCustom = ComputeCustomLogValues(environment, call.CustomFields(), &custom);

  // The record by its ID, read exactly as stored. A host that takes values
  // beside its SQL gets the ID as one, so that the statement's text is the
  // same for every record; an older one gets it in the text, as a decimal
  // (record IDs may pass what an integer variable holds).
  clsMultiVar criteria;
  clsMultiVar records;
  if (RunningUnderFM_11_0_Plus()) {
    fmx::DataVect parameters;
    fmx::Data id;
    id.SetAsNumber(fmx::FixPt(context.intRecordID, 0), fmx::Data::kDTNumber);
    parameters.PushBack(id);
    // The statement is the same for every record of the table: built once
    // for its fields and kept until the file's model is loaded again.
    std::string key = "record read\r" + std::string(UTF8(call.Occurrence()).c_str());
    for (const UniString& field : fields) key += "\r" + std::string(UTF8(field).c_str());
    const UniStringList* kept = call.Vars().KeptList(context.ustrFileName, key);
    UniString statement = kept && kept->Count() == 1 ? kept->At(0) : UniString();
    if (statement.IsEmpty()) {
      const UniString where("rowid = ?");
      error = BuildSQLSelectStatment(environment, UniString(), call.Occurrence(), &criteria, &statement, &fields,
                                     nullptr, /*skipTableCheck=*/true, /*skipFieldCheck=*/true,
                                     /*includeRowid=*/true, /*caseSensitive=*/false, &where, &call.FieldTypes());
      if (error.IsEmpty()) {
        UniStringList keep;
        keep.Add(statement);
        call.Vars().KeepList(context.ustrFileName, key, keep);
      }
    }
    if (error.IsEmpty())
      error = ReadRecords(environment, UniString(), statement, fields, /*verbatim=*/true, parameters, &records);
  } else {
    clsSingleVar rowid;
    rowid.SetName(UniString("rowid"));
    rowid.SetStringValue(DecimalText(context.intRecordID));
    criteria.AddVar(&rowid, true);
    error = FindRecords(environment, UniString(), call.Occurrence(), &criteria, &records, &fields, nullptr,
                        /*skipTableCheck=*/true, /*skipFieldCheck=*/true, /*caseSensitive=*/false, nullptr,
                        /*verbatim=*/true, &call.FieldTypes());
  }
  if (error.IsNotEmpty()) return call.Fail(UniString("Could not get current record: ") + error);
  if (records.IsEmpty()) return call.Fail(UniString("Could not get the Current Record!"));

  *origin = OriginOf(call, true);
  if (IsFailedCaptureText(call.TriggerArgument())) {
    error = NoteLostChange(call, hasCustom ? &custom : nullptr, *origin);
    if (error.IsNotEmpty()) return call.Fail(error);
  }
  error = call.Vars().AddToAuditCache(
      &*records.begin(), UTF8(context.ustrLocalTimestamp), UTF8(context.ustrHostTimestamp),
      UTF8(context.ustrUserName), UTF8(context.ustrAccountName), UTF8(context.ustrPrivilegeSet),
      context.intRecordID, AnsiString("Change"), UTF8(context.ustrFileName), UTF8(call.Occurrence()),
      call.OccurrenceID(), UTF8(context.ustrLayoutName), call.LayoutID(), hasCustom ? &custom : nullptr,
      &call.FieldIDs(), &call.FieldTypes(), origin);
  return error.IsEmpty() ? error : call.Fail(error);
}

// The answer of a failed capture, which the host stores in the record's
// trigger field: the error text, then a capture line of its own (the
// capture's ID when it had one, else a new one) after the ID the record
// held. The record's next captures are made after it, so that of two made
// from that state the one that never reached the record is told apart (the
// trigger's error text alone would hold no ID).
UniString FailedCaptureAnswer(const UniString& error, const UniString& captureID, const UniString& held) {
  clsPluginVars* vars = m_udtPluginVars;
  if (!vars) return error;
  const stcCaptureLine before = ReadCaptureLine(held);
  return error + UniString(kReturn) +
         CaptureLineText(captureID.IsNotEmpty() ? captureID : vars->NewCaptureID(), before.own);
}

// A call whose arguments were refused, made while the plug-in writes the
// record itself with capture suspended (CaptureNotes.h): it answers the text
// the plug-in writes into the trigger field, not its error, and is not
// counted as a failed capture; the refusal is kept for the writer to tell.
// False when no such write is under way.
bool KeptOwnWrite(clsCallbackFrame& frame, const clsCaptureCall& call, const UniString& refused) {
  clsPluginVars* vars = m_udtPluginVars;
  const stcCallContext& context = call.Context();
  if (!vars || context.ustrFileName.IsEmpty()) return false;
  stcOwnWrite* write = vars->m_udtCaptureNotes.OwnWriteOf(context.ustrFileName, context.intRecordID);
  if (!write) return false;
  write->ustrRefusal = refused;
  frame.Trace(dlWarning, refused + UniString(" (the plug-in's own write of record ") +
                             DecimalText(context.intRecordID) +
                             UniString(": the record keeps the trigger text it wrote)"));
  frame.Answer().SetStringValue(write->ustrTriggerText);
  return true;
}

// How a Record call ended, told to what the run keeps of its captures: a
// failed capture is counted under its file and the record's table (one that
// ends in an exception too), and a roll-back writing the record learns
// whether its write was captured. Nothing is told before the call knows its
// file.
class XRecordOutcome {
 public:
  explicit XRecordOutcome(const clsCaptureCall& call) : m_udtCall(call), m_intUncaught(std::uncaught_exceptions()) {}
  ~XRecordOutcome() {
    if (m_bolTold || std::uncaught_exceptions() <= m_intUncaught) return;
    try {
      Tell(rcFailed, m_udtCall.Fail(UniString("The capture ended in a crash.")));
    } catch (...) {
    }
  }
  XRecordOutcome(const XRecordOutcome&) = delete;
  XRecordOutcome& operator=(const XRecordOutcome&) = delete;

  void Tell(enumRollBackCapture outcome, const UniString& error) {
    m_bolTold = true;
    clsPluginVars* vars = m_udtPluginVars;
    const stcCallContext& context = m_udtCall.Context();
    if (!vars || context.ustrFileName.IsEmpty()) return;
    stcRollBackWrite* write = vars->m_udtCaptureNotes.RollBackWriteOf(context.ustrFileName, context.intRecordID);
    if (outcome == rcFailed) {
      // The record's table: the one the search found, else the one a
      // roll-back writing the record names, else the table in front.
      UniString table = m_udtCall.Occurrence();
      if (table.IsEmpty() && write) table = write->ustrOccurrence;
      if (table.IsEmpty()) table = context.ustrLayoutTableName;
      vars->m_udtCaptureNotes.CountFailure(context.ustrFileName, table, error);
    }
    if (write) {
      write->intOutcome = outcome;
      write->ustrError = error;
    }
  }

 private:
  const clsCaptureCall& m_udtCall;
  const int m_intUncaught;
  bool m_bolTold = false;
};

}  // namespace

fmx::errcode RecordCallback(fmx::int16, const fmx::ExprEnv& environment, const fmx::DataVect& arguments,
                            fmx::Data& result) {
  return RunCallbackFrame(kRecordStyle, arguments, result, [&environment](clsCallbackFrame& frame) {
    clsCaptureCall call(cfRecord, environment);
    XRecordOutcome outcome(call);
    // A failure is counted, and answered with its own capture line.
    const auto fail = [&frame, &call, &outcome](const UniString& error, const UniString& captureID) {
      outcome.Tell(rcFailed, error);
      frame.SetError(FailedCaptureAnswer(error, captureID, call.TriggerArgument()));
    };
    UniString refused;
    if (frame.ArgumentCount() < 2)
      refused = UniString("ERROR: Record: Incorrect number of parameters.");
    else if (!frame.ExtractArgument(0, UniString(kTimestampField), petDateTime))
      refused = UniString("ERROR: Record: The first parameter must be the ZQV Audit Timestamp field.");
    else if (!frame.ExtractArgument(1, UniString(kTriggerField), petText))
      refused = UniString("ERROR: Record: The second parameter must be the ZQV Audit Trigger field.");
    if (refused.IsNotEmpty()) {
      // A trigger calculation wired wrongly fails every change of its table:
      // each is counted under the file and the record's table (the table in
      // front, unless a roll-back names it), which the context calculation
      // tells. The plug-in's own write with capture suspended is no change:
      // the record keeps what the plug-in wrote, as it would wired right.
      call.ReadPlace();
      if (KeptOwnWrite(frame, call, refused)) return;
      fail(refused, UniString());
      return;
    }
    call.SetRecordArguments(Parameter(frame, kTimestampField)->GetDateTimeValue(),
                            Parameter(frame, kTriggerField)->GetStringValue());
    const enumCaptureStart start = call.Start();
    if (start == csError) {
      fail(call.Error(), UniString());
      return;
    }
    if (start == csAnswered) {
      outcome.Tell(rcNotAudited, UniString());
      frame.Answer().SetStringValue(call.Answer());
      return;
    }
    if (start == csNotFound && IsNewPortalRow(call.TriggerArgument())) {
      outcome.Tell(rcNotCalled, UniString());
      // A new portal row: its next call finds it by this text.
      const UniString cr(kReturn);
      frame.Answer().SetStringValue(UniString("New Portal Record") + cr + UniString("ID: ") +
                                    call.Vars().GenerateID() + cr + UniString("Timestamp: ") +
                                    call.Context().ustrLocalTimestamp);
      return;
    }
    if (start == csNotFound) {
      // A record captured or written before, shown where no occurrence the
      // search asks holds it: its change is lost, and counted.
      fail(call.Fail(UniString(
               "Could not find the Table this Record is being Edited in!  The change could not be captured.")),
           UniString());
      return;
    }
    stcCaptureOrigin origin;
    const UniString error = CaptureChange(call, &origin);
    if (error.IsNotEmpty()) {
      fail(error, origin.ustrCaptureID);
      return;
    }
    outcome.Tell(rcCaptured, error);
    frame.Answer().SetStringValue(TriggerText(call, origin));
  });
}

fmx::errcode RecordDeleteCallback(fmx::int16, const fmx::ExprEnv& environment, const fmx::DataVect& arguments,
                                  fmx::Data& result) {
  return RunCallbackFrame(kRecordDeleteStyle, arguments, result, [&environment](clsCallbackFrame& frame) {
    clsCaptureCall call(cfRecordDelete, environment);
    UniString error;
    switch (call.Start()) {
      case csError:
        error = call.Error();
        break;
      case csAnswered:
        break;
      case csNotFound:
        error = UniString(
            "ERROR: RecordDelete: Could not find the Table this Record is being Deleted from!  The record deletion "
            "will be denied.");
        break;
      case csFound: {
        const stcCallContext& context = call.Context();
        UniStringList custom;
        const bool hasCustom = ComputeCustomLogValues(environment, call.CustomFields(), &custom);
        const stcCaptureOrigin origin = OriginOf(call, false);
        error = call.Vars().AddToDeleteCache(
            UTF8(context.ustrLocalTimestamp), UTF8(context.ustrHostTimestamp), UTF8(context.ustrUserName),
            UTF8(context.ustrAccountName), UTF8(context.ustrPrivilegeSet), context.intRecordID,
            AnsiString("Delete"), UTF8(context.ustrFileName), UTF8(call.Occurrence()), call.OccurrenceID(),
            UTF8(context.ustrLayoutName), call.LayoutID(), hasCustom ? &custom : nullptr, &origin);
        if (error.IsNotEmpty()) error = call.Fail(error);
        break;
      }
    }
    // The answer is a number: the error reaches only the debug log.
    if (error.IsNotEmpty()) frame.Trace(dlError, error);
    frame.Answer().SetIntegerValue(error.IsEmpty() ? 1 : 0);
  });
}

fmx::errcode AccessLogCallback(fmx::int16, const fmx::ExprEnv& environment, const fmx::DataVect& arguments,
                               fmx::Data& result) {
  return RunCallbackFrame(kAccessLogStyle, arguments, result, [&environment](clsCallbackFrame& frame) {
    if (frame.ArgumentCount() == 0) {
      frame.SetCountError(UniString("AccessLog"));
      return;
    }
    UniString action;
    if (frame.ExtractArgument(0, UniString("Action"), petText))
      action = Parameter(frame, "Action")->GetStringValue().Trim();
    if (action.IsEmpty()) {
      frame.SetError(UniString("ERROR: AccessLog: You must specify the Action to Log ('Action' parameter)."));
      return;
    }
    UniString notes;
    if (frame.ExtractArgument(1, UniString("Notes"), petText)) notes = Parameter(frame, "Notes")->GetStringValue();

    clsCaptureCall call(cfAccessLog, environment);
    const enumCaptureStart start = call.Start();
    if (EndedAtStart(frame, call, start)) return;
    // Not found, it is logged all the same, against the occurrence the search
    // ended with, and without custom fields.
    UniStringList custom;
    const bool hasCustom =
        start == csFound && ComputeCustomLogValues(environment, call.CustomFields(), &custom);
    const stcCallContext& context = call.Context();
    const stcCaptureOrigin origin = OriginOf(call, false);
    const UniString error = call.Vars().AddToAccessCache(
        UTF8(context.ustrLocalTimestamp), UTF8(context.ustrHostTimestamp), UTF8(context.ustrUserName),
        UTF8(context.ustrAccountName), UTF8(context.ustrPrivilegeSet), context.intRecordID, UTF8(action),
        UTF8(notes), UTF8(context.ustrFileName), UTF8(call.Occurrence()), call.OccurrenceID(),
        UTF8(context.ustrLayoutName), call.LayoutID(), hasCustom ? &custom : nullptr, &origin);
    if (error.IsNotEmpty()) {
      frame.SetError(call.Fail(error));
      return;
    }
    frame.Answer().SetStringValue(action + UniString(" Logged."));
  });
}
