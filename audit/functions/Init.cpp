// Init: gives every record of the current file that has no audit trail yet a
// first one. For each table whose records carry "ZQV Audit Trigger", the
// records whose trigger field is empty, "?", a "New Portal Record" text or a
// failed capture's text ("ERROR:", "Error:") are cached with the action
// "Init" (the values of their audited fields) and get an init text in their
// trigger field. Then the file's cache is emptied into
// its log tables. A progress window with a Cancel button shows the work; only
// a Full Access user may run it.
//
// While Init writes trigger fields the host runs the records' trigger
// calculations, which call Record: "SuspendRecord" is held at 2 so that
// Record answers the trigger text unchanged. Each write is marked as the
// plug-in's own, so that a calculation wired wrongly (its arguments refused)
// answers the init text as well rather than its error: the record is not
// taken for a failed capture by the next Init. Init names such a table after
// its first line. The state object's pump counter
// is held as well, so that idle time, which the message pump may let run,
// neither saves preferences nor moves cache entries under the loops.
//
// Nothing of the per-file tree is held across a host call: a call may rebuild
// the file's branch. The tables' names are taken once; each table's entry is
// looked up again by name and what the work needs of it is copied.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "audit/cache/CaptureLine.h"
#include "audit/functions/AuditFunctions.h"
#include "audit/functions/CacheDrain.h"
#include "audit/functions/CacheNoticeTelling.h"
#include "audit/functions/CaptureCall.h"
#include "audit/functions/FieldSelection.h"
#include "audit/functions/SuspendRecordGuard.h"
#include "audit/structure/FileModel.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/NoticeLines.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "dynwin/MessageDialog.h"
#include "dynwin/StatusWindow.h"
#include "files/OSServices.h"
#include "hostdata/Calculations.h"
#include "hostdata/HostVersion.h"
#include "hostdata/Quoting.h"
#include "hostdata/Records.h"

namespace {


const char kNewPortalRecord[] = "New Portal Record";
// The trigger texts of failed captures: "ERROR:" from their own steps,
// "Error:" from their time stamp query.
const char* const kFailureTexts[] = {"ERROR:", "Error:"};
const char kNotFullAccess[] = "The ZQVAudit_Init function must be run by a Full Access user.";
const char kLogTableCreated[] =
    "The ZQV Audit Log table did not exist but has now been created.  Please run the Init function again.";
// The last try to make or complete the table failed: the host's reason
// follows.
const char kLogTableFailed[] = "The ZQV Audit Log table could not be created or extended: ";
const char kCancelled[] = "Initialization Cancelled.";
const int kMessageWidth = 400;
const double kPumpSeconds = 0.001;

// A time stamp as M/D/YYYY H:MM:SS text, of the Let variable t.
#define ZQV_STAMP_OF_T                                                                                        \
  "Right(\"00\"&Month(t),2)&\"/\"&Right(\"00\"&Day(t),2)&\"/\"&Year(t)&\" \"&Hour(t)&\":\"&Right(\"00\"&" \
  "Minute(t),2)&\":\"&Right(\"00\"&Seconds(t),2)"

// The user and file, one value a line: local and host time stamps, user,
// account, privilege set, layout, file.
const char kUserAndFile[] =
    "Let(t=Get(CurrentTimeStamp);" ZQV_STAMP_OF_T ")&<PM>&Let(t=Get(CurrentHostTimeStamp);" ZQV_STAMP_OF_T
    ")&<PM>&Get(UserName)&<PM>&Get(AccountName)&<PM>&Get(PrivilegeSetName)&<PM>&Get(LayoutName)&<PM>&"
    "Get(FileName)";

#undef ZQV_STAMP_OF_T

clsSingleVar Answer(const UniString& text) {
  clsSingleVar answer;
  answer.SetStringValue(text);
  return answer;
}

clsSingleVar Failure(const UniString& reason) { return Answer(UniString("ERROR: Init: ") + reason); }
clsSingleVar Failure(const char* reason) { return Failure(UniString(reason)); }

AnsiString UTF8(const UniString& text) { return text.GetAnsiString(1); }

void Pump() { OSX_ProcessMessages(nullptr, kPumpSeconds); }

// Adds a text variable holding the value exactly as given (AddStringVar would
// take off surrounding quotes).
void AddText(clsMultiVar& set, const UniString& name, const UniString& value) {
  clsSingleVar variable;
  variable.SetName(name);
  variable.SetStringValue(value);
  set.AddVar(&variable, true);
}

void ShowStatus(const UniString* text, long progress) {
  clsMultiVar status;
  if (text) AddText(status, UniString("Text"), *text);
  status.AddIntegerVar(UniString("Progress"), progress, true);
  g_udtPluginStatus.UpdateStatus(&status);
}

// A record ID from a record variable's name; 0 when it is none.
std::int64_t RecordIDOf(const UniString& name) {
  const std::string text = name.Trim().GetAnsiString(1).c_str();
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtoll(text.c_str(), nullptr, 10);
}

// What one call knows of the user and the file.
struct stcInitContext {
  UniString ustrLocalTimestamp;
  UniString ustrHostTimestamp;
  UniString ustrUserName;
  UniString ustrAccountName;
  UniString ustrPrivilegeSet;
  UniString ustrFileName;
  // The file's path and ID, recorded with every entry: they move only into
  // this file, as a capture's do.
  stcCaptureOrigin udtOrigin;
};

// The file's path and its ID (a file without one gets one first, as at
// StartupFile; its table is made at once and the model loaded anew). Where
// either cannot be had, the entries go without it, as a capture's do.
void ReadOrigin(const fmx::ExprEnv& environment, clsPluginVars& vars, const UniString& fileName,
                stcCaptureOrigin* origin) {
  UniString id;
  bool schemaChanged = false;
  UniString made = vars.EnsureFileID(environment, fileName, &id, &schemaChanged);
  if (schemaChanged && made.IsEmpty()) made = vars.EnsureFileID(environment, fileName, &id, &schemaChanged);
  if (made.IsNotEmpty()) DebugOutput(dlError, UniString("Init: ") + made);
  UniString path;
  if (DoEvaluate(environment, FilePathCalculation(), &path, true).IsNotEmpty()) return;
  origin->ustrFilePath = path;
  if (made.IsNotEmpty()) return;
  origin->ustrFileID = id;
  vars.KeepFileID(fileName, path, id);
}

class XInit {
 public:
  XInit(const fmx::ExprEnv& environment, clsPluginVars& vars, const stcInitContext& context)
      : m_udtEnvironment(environment), m_udtVars(vars), m_udtContext(context) {}

  // One table: its records without an audit trail cached and marked. Answers
  // whether its records were searched (the point where Cancel is tested).
  bool InitTable(const UniString& table, const UniStringList& tableIDs);

  long Failures() const { return m_intFailures; }
  // How many records could not be initialised, and the last one's reason.
  UniString DescribeFailures() const;
  // One line for each table whose trigger calculation refused its arguments
  // at Init's write (in the order met); empty when none did.
  UniString DescribeRefusals() const;

 private:
  // Copies a list of the table's entry; false (logged) when it is missing or
  // not a list.
  bool CopyTableList(const UniString& table, const char* name, const char* missing, const char* invalid,
                     UniStringList* copy);
  // Caches one record and writes its init text; false (logged, counted) when
  // either failed. The record holds its trigger field too; it is cached only
  // when it is one of the audited fields.
  bool InitRecord(clsSingleVar& record, const UniString& table, long tableID, UniStringList& fieldIDs,
                  UniStringList& fieldTypes, bool triggerAudited);
  void Warn(const UniString& text) { DebugOutput(dlWarning, text); }
  // A record that could not be initialised: counted, its reason kept for
  // the answer and logged.
  void Fail(const UniString& table, std::int64_t recordID, const UniString& reason);

  const fmx::ExprEnv& m_udtEnvironment;
  clsPluginVars& m_udtVars;
  const stcInitContext& m_udtContext;
  long m_intFailures = 0;
  UniString m_ustrLastFailure;  // the last failed record and its reason
  std::vector<std::pair<UniString, UniString>> m_vecRefusals;  // table, the first refusal met
};

void XInit::Fail(const UniString& table, std::int64_t recordID, const UniString& reason) {
  Warn(reason);
  ++m_intFailures;
  // One line: a reason the host gave over several keeps its words. A record
  // without a valid ID is named by its reason alone.
  const UniString record =
      recordID > 0 ? UniString("record ") + UniString(std::to_string(recordID).c_str()) + UniString(" ") : UniString();
  m_ustrLastFailure = UniString("(") + record + UniString("in \"") + table + UniString("\"): ") +
                      reason.StrSub(UniString("\r\n"), UniString(" ")).StrSub(UniString("\r"), UniString(" ")).StrSub(
                          UniString("\n"), UniString(" "));
}

UniString XInit::DescribeFailures() const {
  UniString text = UniString(m_intFailures) +
                   UniString(m_intFailures == 1 ? " record could not be initialised; the last reason "
                                                : " records could not be initialised; the last reason ") +
                   m_ustrLastFailure;
  if (text.Right(1) != UniString(".")) text += UniString(".");
  return text + UniString(m_intFailures == 1
                              ? " With \"DebugLevel\" at Warning or finer, the debug log names it too."
                              : " With \"DebugLevel\" at Warning or finer, the debug log names each one too.");
}

UniString XInit::DescribeRefusals() const {
  UniString lines;
  for (const auto& [table, refusal] : m_vecRefusals) {
    if (lines.IsNotEmpty()) lines += UniString("\r");
    lines += UniString("The calculation of \"") + UniString(kTriggerField) + UniString("\" in \"") + table +
             UniString("\" is wired wrongly: at Init's write it answered \"") + refusal +
             UniString("\", and every change of its records is lost until it reads ZQVAudit_Record( ") +
             UniString(kTimestampField) + UniString(" ; ") + UniString(kTriggerField) + UniString(" ).");
  }
  return lines;
}

bool XInit::CopyTableList(const UniString& table, const char* name, const char* missing, const char* invalid,
                          UniStringList* copy) {
  clsMultiVar* entry = nullptr;
  UniStringList* list = nullptr;
  enumTreeLookup found = tlMissing;
  if (FindTable(m_udtVars.m_udtVars, m_udtContext.ustrFileName, table, &entry).IsEmpty())
    found = FindList(*entry, UniString(name), &list);
  if (found != tlFound) {
    Warn(UniString(found == tlMissing ? missing : invalid) + table);
    return false;
  }
  copy->Assign(list);
  return true;
}

bool XInit::InitTable(const UniString& table, const UniStringList& tableIDs) {
  const long tableID = ModelValueOf(tableIDs, table).ToInt();
  const UniString status = UniString("Initializing ") + table + UniString("...");
  ShowStatus(&status, -1);
  Pump();

  UniStringList fieldIDs;
  if (!CopyTableList(table, "FieldIDs", "Could not load Field IDs Variable for Table: ",
                     "Field IDs Variable is invalid for Table: ", &fieldIDs))
    return false;
  if (ModelIndexOfName(fieldIDs, UniString(kTriggerField)) < 0) return false;

  UniString error = m_udtVars.LoadTablePrefs(m_udtEnvironment, m_udtContext.ustrFileName, table);
  if (error.IsNotEmpty()) {
    Warn(UniString("Could not Load Table Prefs for Table: ") + table + UniString("; Error: ") + error);
    return false;
  }
  Pump();

  // The entry again: loading the preferences asked the host.
  clsMultiVar* entry = nullptr;
  clsMultiVar* prefs = nullptr;
  enumTreeLookup found = tlMissing;
  if (FindTable(m_udtVars.m_udtVars, m_udtContext.ustrFileName, table, &entry).IsEmpty())
    found = FindArray(*entry, UniString("Prefs"), &prefs);
  if (found != tlFound) {
    Warn(UniString(found == tlMissing ? "Could not load Prefs Variable for Table: "
                                      : "Prefs Variable is invalid for Table: ") +
         table);
    return false;
  }
  UniStringList fieldTypes;
  if (!CopyTableList(table, "FieldTypes", "Could not load FieldTypes Variable for Table: ",
                     "FieldTypes Variable is invalid for Table: ", &fieldTypes))
    return false;
  // The entry's "FieldIDs" as it is now, for the cache.
  if (!CopyTableList(table, "FieldIDs", "Could not load Field IDs Variable for Table: ",
                     "Field IDs Variable is invalid for Table: ", &fieldIDs))
    return false;

  UniStringList fields;
  stcFieldSelectionInput input;
  input.ustrFileName = m_udtContext.ustrFileName;
  input.ustrOccurrence = table;
  input.ulstFieldTypes = &fieldTypes;
  input.fncPump = Pump;
  error = SelectAuditFields(fspInit, m_udtEnvironment, m_udtVars, input, &fields);
  if (error.IsNotEmpty()) {
    Warn(UniString("Could not select the audit fields of Table: ") + table + UniString("; Error: ") + error);
    return false;
  }
  DropFieldsWithoutID(XModelIndex(fieldIDs), &fields, UniString("Init"));

  Pump();
  // The trigger field is read as well: a record whose capture failed holds
  // the failure's text there.
  UniStringList readFields(fields);
  const bool triggerAudited = readFields.IndexOf(UniString(kTriggerField), false) >= 0;
  if (!triggerAudited) readFields.Add(UniString(kTriggerField));
  const UniString trigger = SQLName(UniString(kTriggerField));
  UniString where = UniString("(rowid not in (select rowid from ") + SQLName(table) +
                          UniString(" where length(") + trigger + UniString(")>0)) or (") + trigger +
                          UniString("='?') or (") + trigger + UniString(" like '") +
                          EscapeSQL(UniString(kNewPortalRecord)) + UniString("%')");
  // A record whose capture failed holds the failure's text and no trail.
  for (const char* failure : kFailureTexts)
    where += UniString(" or (") + trigger + UniString(" like '") + EscapeSQL(UniString(failure)) + UniString("%')");
  clsMultiVar noCriteria;  // the where clause alone selects
  clsMultiVar records;
  error = FindRecords(m_udtEnvironment, UniString(), table, &noCriteria, &records, &readFields, nullptr,
                      /*skipTableCheck=*/true, /*skipFieldCheck=*/true, /*caseSensitive=*/false, &where,
                      /*verbatim=*/true, &fieldTypes);
  if (error.IsNotEmpty()) {
    Warn(UniString("Could not get records from Table: ") + table + UniString("; Error: ") + error);
    return true;
  }
  if (records.IsEmpty()) {
    DebugOutput(dlInfo, UniString("No init needed for Table: ") + table);
    return true;
  }

  const long total = records.Count();
  long handled = 0;
  long shown = 0;
  for (clsSingleVar& record : records) {
    const long percent = handled * 100 / total;
    if (percent != shown) {
      shown = percent;
      ShowStatus(nullptr, percent);
    }
    ++handled;
    Pump();
    if (InitRecord(record, table, tableID, fieldIDs, fieldTypes, triggerAudited) &&
        g_udtPluginStatus.HasBeenCancelled())
      break;
  }
  return true;
}

bool XInit::InitRecord(clsSingleVar& record, const UniString& table, long tableID, UniStringList& fieldIDs,
                       UniStringList& fieldTypes, bool triggerAudited) {
  const std::int64_t recordID = RecordIDOf(record.GetName());
  if (recordID <= 0) {
    Fail(table, recordID, UniString("Could not add to cache: the record ID \"") + record.GetName() +
                              UniString("\" is invalid."));
    return false;
  }
  const stcInitContext& c = m_udtContext;
  UniString held;
  if (clsMultiVar* values = record.GetArrayValue()) {
    clsMultiVar::iterator found;
    if (values->GetVar(UniString(kTriggerField), found)) {
      held = found->GetValue_AsString();
      if (!triggerAudited) values->RemoveVar(found);
    }
  }
  // A capture of the record failed: the change it was called for was lost,
  // and an entry before the record's first values says so, as the next
  // capture would have.
  if (IsFailedCaptureText(held)) {
    DebugOutput(dlError, UniString("Init: a change of record ") + UniString(std::to_string(recordID).c_str()) + UniString(" in \"") +
                             table + UniString("\" was lost before this first audit; its capture had answered: ") +
                             held);
    clsMultiVar lost;
    AddText(lost, UniString(kTriggerField), LostChangeValue(held, c.ustrLocalTimestamp));
    clsMultiVar holder;
    holder.AddArrayVar(UniString("lost"), &lost, true, false);
    const UniString noted = m_udtVars.AddToAuditCache(
        &*holder.begin(), UTF8(c.ustrLocalTimestamp), UTF8(c.ustrHostTimestamp), UTF8(c.ustrUserName),
        UTF8(c.ustrAccountName), UTF8(c.ustrPrivilegeSet), recordID, AnsiString(kChangeLost), UTF8(c.ustrFileName),
        UTF8(table), tableID, AnsiString(""), 0, nullptr, &fieldIDs, &fieldTypes, &c.udtOrigin);
    if (noted.IsNotEmpty()) {
      Fail(table, recordID, UniString("Could not add to cache: ") + noted);
      return false;
    }
  }
  // The init text carries a capture ID of its own, so that the record's
  // next capture has one before it.
  stcCaptureOrigin origin = c.udtOrigin;
  origin.ustrCaptureID = m_udtVars.NewCaptureID();
  UniString error = m_udtVars.AddToAuditCache(
      &record, UTF8(c.ustrLocalTimestamp), UTF8(c.ustrHostTimestamp), UTF8(c.ustrUserName),
      UTF8(c.ustrAccountName), UTF8(c.ustrPrivilegeSet), recordID, AnsiString("Init"), UTF8(c.ustrFileName),
      UTF8(table), tableID, AnsiString(""), 0, nullptr, &fieldIDs, &fieldTypes, &origin);
  if (error.IsNotEmpty()) {
    Fail(table, recordID, UniString("Could not add to cache: ") + error);
    return false;
  }
  const UniString initText = UniString("Init Timestamp: ") + c.ustrLocalTimestamp + UniString("\rTable Name: ") +
                             table + UniString("\rTable ID: ") + UniString(tableID) + UniString("\r") +
                             CaptureLineText(origin.ustrCaptureID, UniString());
  clsMultiVar values;
  AddText(values, UniString(kTriggerField), initText);
  UniString refusal;
  {
    clsOwnWrite own(m_udtVars, c.ustrFileName, recordID, initText);
    error = UpdateRecordByID(m_udtEnvironment, UniString(), table, recordID, &values, /*skipTableCheck=*/true,
                             /*skipRecordCheck=*/true, /*skipFieldCheck=*/true);
    refusal = own.End();
  }
  if (refusal.IsNotEmpty()) {
    const UniString key = table.Trim().UpperCase();
    bool known = false;
    for (const auto& noted : m_vecRefusals) known = known || noted.first.Trim().UpperCase() == key;
    if (!known) m_vecRefusals.emplace_back(table, refusal);
  }
  if (error.IsNotEmpty()) {
    Fail(table, recordID, UniString("Could not update trigger field: ") + error);
    return false;
  }
  return true;
}

// The log table with its own fields, before any record is initialised: an
// error text (shown to the user when the table had to be made or completed,
// so that Init is run again once idle time has run the queue), empty once
// the table stands. The custom fields that the file's waiting entries name
// are asked for with it, each on its own (the drain moves those entries once
// they are made), but never end the call; one the host refused is not asked
// for again here: its entries wait while their table's choice names it, and
// the answer says what to do. The host is asked anew what the file's own
// tables have (another client may have made them), and what it refused of
// the table's own fields is asked for again.
UniString EnsureLogTable(const fmx::ExprEnv& environment, clsPluginVars& vars, const UniString& fileName) {
  vars.LookAtOwnTablesAgain(fileName, true);
  UniStringList cachedFields;
  const UniString looked = vars.CachedCustomFieldNames(fileName, false, &cachedFields);
  if (looked.IsNotEmpty()) DebugOutput(dlWarning, UniString("Init: ") + looked);
  UniStringList customFields;
  for (const UniString& line : cachedFields)
    if (!vars.CustomFieldRefused(fileName, false, line.GetName('='), true, nullptr)) customFields.Add(line);
  stcOwnTableLack lack;
  const enumOwnTableState logTable = vars.CheckLogTable(environment, fileName, false, &customFields, otmQueue, &lack);
  if (logTable != otsReady && (lack.bolTable || lack.bolOwnFields)) {
    UniString text(kLogTableCreated);
    if (lack.ustrRefusal.IsNotEmpty()) {
      text = UniString(kLogTableFailed) + lack.ustrRefusal;
      if (text.Right(1) != UniString(".")) text += UniString(".");
    }
    SimpleMessageDialog(text, kMessageWidth, MsgDlg_OK);
    return text;
  }
  // Custom fields queued: the model, dropped with the queued change, is
  // loaded again.
  if (logTable != otsReady) return vars.LoadCurrentFile(environment, fileName, false);
  return UniString();
}

// The tables Init goes through: the base tables, the array entries of
// "Tables" (the other names and the IDs are aliases of them). Where the
// model could not tell one base table from twins with records of their own,
// every occurrence of the group is initialised: the selection by trigger
// text finds nothing left in a true sibling once its first occurrence was
// done.
UniStringList TablesToInit(clsMultiVar& tables, const UniStringList& tableIDs) {
  UniStringList tableNames;
  for (clsSingleVar& entry : tables) {
    clsMultiVar* base = entry.GetType() == pvtArray ? entry.GetArrayValue() : nullptr;
    if (!base) continue;
    tableNames.Add(entry.GetName());
    UniStringList* siblings = nullptr;
    if (StoredSiblingRelation(*base) == enumSiblingRelation::oneTable ||
        FindList(*base, UniString("SiblingIDs"), &siblings) != tlFound)
      continue;
    for (const UniString& id : *siblings) {
      const UniString name = ModelNameOf(tableIDs, id);
      if (name.IsNotEmpty() && name.UpperCase() != entry.GetName().Trim().UpperCase()) tableNames.Add(name);
    }
  }
  return tableNames;
}

}  // namespace

clsSingleVar DoInit(const fmx::ExprEnv& environment) {
  clsFuncDebug trace(UniString("DoInit"), dlFull);
  clsPluginVars* vars = m_udtPluginVars;
  if (!vars) return Failure("Plug-in Variables Class is NULL.");
  if (!RunningUnderFullAccess(environment)) {
    SimpleMessageDialog(UniString(kNotFullAccess), kMessageWidth, MsgDlg_OK);
    return Failure(kNotFullAccess);
  }

  UniString calculation = UniString(kUserAndFile).StrSub(UniString("<PM>"), UniString(kPilcrow));
  if (RunningUnderFM_11_0_Plus())
    calculation = calculation.StrSub(UniString("Get(PrivilegeSetName)"), UniString("Get(CurrentPrivilegeSetName)"));
  UniStringList lines;
  UniString error = DoEvaluate(environment, calculation, &lines, false);
  if (error.IsNotEmpty()) return Failure(UniString("Could not get user/db information; ") + error);
  if (lines.Count() < 7) return Failure("User/db information is blank!");
  stcInitContext context;
  context.ustrLocalTimestamp = lines.At(0);
  context.ustrHostTimestamp = lines.At(1);
  context.ustrUserName = lines.At(2);
  context.ustrAccountName = lines.At(3);
  context.ustrPrivilegeSet = lines.At(4);
  context.ustrFileName = lines.At(6);
  if (context.ustrFileName.IsEmpty()) return Failure("Could not get File Name.");
  const UniString& fileName = context.ustrFileName;

  error = vars->LoadCurrentFile(environment, fileName, false);
  if (error.IsNotEmpty()) return Failure(error);
  // The cache that the records' first values go into and that the drain
  // empties, opened where it is not open yet (nothing in this run has opened
  // it, or could). One that cannot be opened ends the call before any record
  // is touched: its entries, if any, wait in it until it can be.
  error = vars->SetupCacheDB();
  if (error.IsNotEmpty()) return Failure(UniString("Error setting up cache: ") + error);
  // The refusals an earlier run kept, before anything is asked for again.
  vars->ReadKeptRefusals(environment, fileName);
  error = EnsureLogTable(environment, *vars, fileName);
  if (error.IsNotEmpty()) return Failure(error);
  ReadOrigin(environment, *vars, fileName, &context.udtOrigin);

  clsMultiVar* branch = nullptr;
  switch (FindArray(vars->m_udtVars, fileName, &branch)) {
    case tlMissing: return Failure("Could not load File Variable.");
    case tlInvalid: return Failure("File Variable is invalid.");
    case tlFound: break;
  }
  clsMultiVar* tables = nullptr;
  switch (FindArray(*branch, UniString("Tables"), &tables)) {
    case tlMissing: return Failure("Could not load Tables Variable.");
    case tlInvalid: return Failure("Tables Variable is invalid.");
    case tlFound: break;
  }
  UniStringList* ids = nullptr;
  switch (FindList(*branch, UniString("TableIDs"), &ids)) {
    case tlMissing: return Failure("Could not load TableIDs Variable.");
    case tlInvalid: return Failure("TableIDs Variable is invalid.");
    case tlFound: break;
  }
  const UniStringList tableIDs(*ids);
  const UniStringList tableNames = TablesToInit(*tables, tableIDs);
  const UniString leftOut = vars->DescribeLeftOut(fileName);

  XInit init(environment, *vars, context);
  bool cancelled = false;
  stcDrainResult drained;
  {
    clsSuspendRecordGuard suspend(*vars, environment, fileName, 2);
    clsPumpGuard pumping(vars);
    XProgressWindowCloser closer;
    OpenProgressWindow(true);
    for (const UniString& table : tableNames) {
      const bool searched = init.InitTable(table, tableIDs);
      if (searched && g_udtPluginStatus.HasBeenCancelled()) {
        cancelled = true;
        break;
      }
    }
    if (!cancelled) {
      stcDrainSettings settings;
      settings.bolWindowAtOnce = true;
      settings.bolAllowCancel = true;
      drained = DrainCache(*vars, environment, settings);
      cancelled = drained.bolCancelled;
    }
  }

  UniString answer;
  if (cancelled) {
    answer = UniString("ERROR: Init: ") + UniString(kCancelled);
  } else if (drained.ustrUnread.IsNotEmpty()) {
    // The cache could not be read for the drain: nothing is known to be in
    // the log.
    answer = UniString("ERROR: Init: Error reading cache: ") + drained.ustrUnread;
  } else if (init.Failures() > 0) {
    answer = UniString("ERROR: Init: ") + init.DescribeFailures();
  } else if (drained.intRemaining > 0) {
    answer = UniString("ERROR: Init: The Audit Trail Cache could not be emptied; ") +
             UniString(drained.intRemaining) + UniString(" entries remain and will be processed later.");
  } else {
    answer = fileName + UniString(" Initialized.");
  }
  // After the first line, whatever it says, in the order NoticeLines.h
  // gives.
  XNoticeLines notices;
  notices.Add(nkRunFile, vars->m_udtRun.DescribeMissingFile());
  notices.Add(nkEntriesWaiting, vars->DescribeRefusedCustomFields(environment, fileName, &drained.vecRefusedWaits));
  notices.Add(nkEntriesWaiting, DescribeDrainWaiting(drained));
  XToldOnce toldOnce(*vars, "Init");
  toldOnce.CustomFields(environment, fileName, &notices);
  notices.Add(nkLeftOut, leftOut);
  notices.Add(nkChangesDropped, vars->m_udtCaptureNotes.DescribeDrops(fileName));
  notices.Add(nkCapturesFailed, vars->m_udtCaptureNotes.DescribeFailures(fileName));
  notices.Add(nkOwnWriteRefused, init.DescribeRefusals());
  // What the cache keeps for the user (a damaged cache made anew), removed
  // at the plug-in's next call (a stop before it tells it again).
  toldOnce.CacheNotices(&notices);
  const clsSingleVar told = Answer(notices.After(answer));
  toldOnce.Told();
  return told;
}
