// A file's life cycle: StartupFile loads the current file's model afresh and
// opens the audit cache, ShutdownFile empties the file's cache into its log
// tables and saves its changed table preferences before the file closes, and
// SuspendFile switches the capture of Record and AccessLog off or on.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "audit/functions/AuditFunctions.h"
#include "audit/functions/CacheDrain.h"
#include "audit/functions/CacheNoticeTelling.h"
#include "audit/structure/FileModel.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/NoticeLines.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/HostSQL.h"
#include "prefs/Prefs.h"

namespace {

clsSingleVar Text(const UniString& text) {
  clsSingleVar answer;
  answer.SetStringValue(text);
  return answer;
}

// The integer of a named parameter; absent: the default.
long IntegerParameter(clsMultiVar* parameters, const char* name, long absent) {
  clsMultiVar::iterator found;
  if (!parameters || !parameters->GetVar(UniString(name), found)) return absent;
  return found->GetType() == pvtInteger ? found->GetIntegerValue() : (found->GetValue_AsBoolean() ? 1 : 0);
}

// The answers' reasons when the audit cache cannot be opened, or read, for
// the call (the opening's or the mover's reason follows).
const char kCacheNotSetUp[] = "Error setting up cache: ";
const char kCacheNotRead[] = "Error reading cache: ";

UniString TextParameter(clsMultiVar* parameters, const char* name) {
  clsMultiVar::iterator found;
  if (!parameters || !parameters->GetVar(UniString(name), found)) return UniString();
  return found->GetValue_AsString();
}

// The current file's name, with its model loaded as it stands (not read
// afresh); on failure the error text, `nameFailed` before the evaluation's.
UniString LoadCurrentFileName(clsPluginVars& vars, const fmx::ExprEnv& environment, const char* nameFailed,
                              UniString* fileName) {
  UniString error = DoEvaluate(environment, UniString("Get(FileName)"), fileName, false);
  if (error.IsNotEmpty()) return UniString(nameFailed) + error;
  return vars.LoadCurrentFile(environment, *fileName, false);
}

}  // namespace

clsSingleVar DoStartupFile(const fmx::ExprEnv& environment) {
  clsFuncDebug trace(UniString("DoStartupFile"), dlFull);
  const UniString prefix("ERROR: StartupFile: ");
  clsPluginVars* vars = m_udtPluginVars;
  if (!vars) return Text(prefix + UniString("Plug-in Variables Class is NULL."));

  UniString fileName;
  UniString error = DoEvaluate(environment, UniString("Get(FileName)"), &fileName, false);
  if (error.IsNotEmpty()) return Text(prefix + UniString("Could not get File Name; ") + error);
  // The file is opened: the count of its changes whose capture failed
  // starts again, and so does the count of those kept out of its log.
  vars->m_udtCaptureNotes.ForgetFailures(fileName);
  vars->m_udtCaptureNotes.ForgetDrops(fileName);
  // The file's model is read afresh and its suspension flags start again at
  // 0; table preferences the user changed but idle time has not yet saved
  // stay with the new model.
  error = vars->LoadCurrentFile(environment, fileName, true, rkDirtyPrefs);
  if (error.IsNotEmpty()) return Text(prefix + UniString("Error loading current file: ") + error);
  error = vars->SetupCacheDB();
  if (error.IsNotEmpty()) return Text(prefix + UniString(kCacheNotSetUp) + error);
  // A new opening of the file: the entries that waited until now are kept
  // in the cache once they move, until a later run finds them logged.
  vars->BeginFileOpening(fileName);
  // The file opens: what the host refused for its own tables is asked for
  // again, the refusals an earlier run kept in the cache among them.
  vars->ReadKeptRefusals(environment, fileName);
  vars->LookAtOwnTablesAgain(fileName, true);
  // What the user should know follows the answer's first line, one notice
  // a line, in the order NoticeLines.h gives. What the cache keeps for the
  // user (a damaged cache made anew) is also shown in a message on a
  // desktop host, and removed at the plug-in's next call.
  XNoticeLines notices;
  XToldOnce told(*vars, "StartupFile");
  told.CacheNotices(&notices);
  // A preferences file not read whole, told once per run.
  notices.Add(nkPrefsFile, g_udtPrefs.TakeNotices());
  // A host without the file SQL call cannot read a record's values, nor the
  // file's ID: no change is captured, and no entry reaches the log.
  if (HostLacksFileSQL(environment, fileName))
    notices.Add(nkHostLacks, UniString("This host lacks the file SQL call (error 1223), which auditing needs: "
                                       "nothing in this file can be audited."));
  // The file's ID for this opening of the file: a file that has none gets
  // one now, so that every capture in it records it. Its table is made at
  // once (the model is loaded anew with it); a host that refuses leaves the
  // file without one, and its entries are told apart by their path alone.
  UniString id;
  bool schemaChanged = false;
  UniString made = vars->EnsureFileID(environment, fileName, &id, &schemaChanged);
  if (schemaChanged && made.IsEmpty()) made = vars->EnsureFileID(environment, fileName, &id, &schemaChanged);
  if (made.IsNotEmpty()) DebugOutput(dlError, UniString("StartupFile: ") + made);
  // The entries that wait for another file.
  UniString path;
  if (made.IsEmpty() && DoEvaluate(environment, FilePathCalculation(), &path, true).IsEmpty()) {
    vars->KeepFileID(fileName, path, id);
    // Its entries that failed to move are tried again.
    vars->TryFailedEntriesAgain(fileName, path, id);
    notices.Add(nkEntriesTaken, vars->TakeEntriesOfMovedFile(fileName, path, id));
    notices.Add(nkEntriesWaiting, vars->DescribeWaitingEntries(fileName, path, id));
  }
  // A custom log field whose name the host refused while a table's choice
  // names it: when that table's entries wait, the user is told what to do.
  notices.Add(nkEntriesWaiting,
              vars->DescribeRefusedCustomFields(environment, fileName, nullptr, [&](const std::set<long>& ids) {
                return vars->CountQueueEntries(fileName, path, id, ids);
              }));
  // Entries moved without such a field once it was no longer chosen, told
  // once (in this run or a later one), and a table's choice that names
  // custom log fields never made (a name of the log tables' own fields, or
  // none).
  told.CustomFields(environment, fileName, &notices);
  // A run that could not make its run file says so whenever it answers.
  notices.Add(nkRunFile, vars->m_udtRun.DescribeMissingFile());
  // Tables and fields the model could not audit (a layout bears a table's
  // name, a name begins or ends with a blank), each named with the reason.
  notices.Add(nkLeftOut, vars->DescribeLeftOut(fileName));
  const clsSingleVar answer = Text(notices.After(fileName + UniString(" loaded.")));
  told.Told();
  return answer;
}

clsSingleVar DoShutdownFile(const fmx::ExprEnv& environment, clsMultiVar* parameters) {
  clsFuncDebug trace(UniString("DoShutdownFile"), dlFull);
  const UniString prefix("ERROR: ShutdownFile: ");
  clsPluginVars* vars = m_udtPluginVars;
  if (!vars) return Text(prefix + UniString("Plug-in Variables Class is NULL."));
  const bool allowCancel = IntegerParameter(parameters, "AllowCancel", 1) > 0;

  UniString fileName;
  const UniString error = LoadCurrentFileName(*vars, environment, "Could not get File Name; ", &fileName);
  if (error.IsNotEmpty()) return Text(prefix + error);

  UniString answer;
  // What the user should know follows the first line, in the order
  // NoticeLines.h gives.
  XNoticeLines notices;
  // The cache is opened where it is not open yet (nothing in this run has
  // opened it, or could). One that cannot be opened or read is an error, never the
  // success answer: its entries, if any, wait in it until it can be; the
  // preferences are saved all the same.
  const UniString opened = vars->SetupCacheDB();
  if (opened.IsNotEmpty()) {
    answer = prefix + UniString(kCacheNotSetUp) + opened;
  } else {
    XProgressWindowCloser closer;
    stcDrainSettings settings;
    settings.bolWindowAtOnce = false;
    settings.bolAllowCancel = allowCancel;
    const stcDrainResult drained = DrainCache(*vars, environment, settings);
    if (drained.ustrUnread.IsNotEmpty()) {
      answer = prefix + UniString(kCacheNotRead) + drained.ustrUnread;
    } else if (drained.bolCancelled) {
      answer = prefix + UniString(
                            "The Audit Trail Cache is not empty, but the user cancelled its processing. The cache "
                            "processing will continue the next time this file is opened.");
    } else if (drained.intRemaining > 0) {
      // Entries the mover could not move stay in the cache; the call ends
      // rather than waiting on them for ever.
      answer = prefix + UniString("The Audit Trail Cache could not be emptied; ") + UniString(drained.intRemaining) +
               UniString(" entries remain and will be processed later.");
    }
    notices.Add(nkEntriesWaiting,
                vars->DescribeRefusedCustomFields(environment, fileName, &drained.vecRefusedWaits));
    notices.Add(nkEntriesWaiting, DescribeDrainWaiting(drained));
  }
  // Entries that moved without a custom log field the host refused, once
  // their table's choice no longer named it (told once, in this run or a
  // later one), and choices that name custom log fields never made.
  XToldOnce told(*vars, "ShutdownFile");
  told.CustomFields(environment, fileName, &notices);

  // The changed table preferences go into the file's preferences table
  // whatever the drain did.
  if (vars->CheckForTable(fileName, UniString(kPrefsTable))) {
    vars->SaveTablePrefs(environment);
  } else if (answer.IsEmpty()) {
    answer = prefix + UniString("Couldn't save prefs: ZQV Prefs table did not exist!  The Prefs will be lost!");
  }
  // The file closes: what this run captured and claimed in it is settled
  // for every copy of the host (its writes are done by now), so that none
  // waits for this run while it goes on with other files.
  vars->SettleRunEntries(environment);
  // The file closes: its ID is not given to the captures of whatever file
  // of this name is opened next.
  vars->ForgetFileID(fileName);
  if (answer.IsEmpty()) answer = fileName + UniString(" shut down.");
  notices.Add(nkRunFile, vars->m_udtRun.DescribeMissingFile());
  // Whatever the first line says: the captured changes kept out of the log,
  // and those whose capture failed, while the file was open. Their counts
  // start again with the next opening.
  notices.Add(nkChangesDropped, vars->m_udtCaptureNotes.DescribeDrops(fileName));
  vars->m_udtCaptureNotes.ForgetDrops(fileName);
  notices.Add(nkCapturesFailed, vars->m_udtCaptureNotes.DescribeFailures(fileName));
  vars->m_udtCaptureNotes.ForgetFailures(fileName);
  // What the cache keeps for the user (a damaged cache made anew, also while
  // this file drained), removed at the plug-in's next call.
  told.CacheNotices(&notices);
  const clsSingleVar shutDown = Text(notices.After(answer));
  told.Told();
  return shutDown;
}

clsSingleVar DoSuspendFile(const fmx::ExprEnv& environment, clsMultiVar* parameters) {
  clsFuncDebug trace(UniString("DoSuspendFile"), dlFull);
  const UniString prefix("ERROR: SuspendFile: ");
  clsPluginVars* vars = m_udtPluginVars;
  if (!vars) return Text(prefix + UniString("Plug-in Variables Class is NULL."));

  const bool suspend = IntegerParameter(parameters, "TrueOrFalse", 0) > 0;
  UniString function = TextParameter(parameters, "Function").Trim();
  if (function.IsEmpty()) function = UniString("Record");
  function = function.UpperCase();
  const bool both = function == UniString("BOTH");
  const bool record = both || function == UniString("RECORD");
  const bool accessLog = both || function == UniString("ACCESSLOG");

  if (!RunningUnderFullAccess(environment)) {
    return Text(prefix + UniString("Due to the level of security a plug-in like ZQV Audit requires, only Full "
                                   "Access users are allowed to Suspend the plug-in."));
  }
  if (!record && !accessLog) {
    return Text(prefix + UniString("Unknown Function; use \"Record\", \"AccessLog\" or \"Both\"."));
  }

  UniString fileName;
  const UniString error = LoadCurrentFileName(*vars, environment, "Could not get FileName; ", &fileName);
  if (error.IsNotEmpty()) return Text(prefix + error);
  clsMultiVar* branch = nullptr;
  switch (FindArray(vars->m_udtVars, fileName, &branch)) {
    case tlMissing:
      return Text(prefix + UniString("Could not load File Variable."));
    case tlInvalid:
      return Text(prefix + UniString("File Variable is invalid."));
    case tlFound:
      break;
  }

  const long flag = suspend ? 1 : 0;
  UniString what;
  if (record) {
    branch->SetIntegerVar(UniString("SuspendRecord"), flag);
    what = UniString("Record");
  }
  if (accessLog) {
    branch->SetIntegerVar(UniString("SuspendAccessLog"), flag);
    what += what.IsNotEmpty() ? UniString(" and AccessLog") : UniString("AccessLog");
  }
  UniString text = UniString(suspend ? "Suspended the " : "Resumed the ") + what;
  text += UniString(record && accessLog ? " functions." : " function.");
  trace.Output(dlInfo, text);
  return Text(text);
}
