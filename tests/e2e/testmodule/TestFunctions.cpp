// The test build's own functions, "ZQVTest_" + name: they reach into the
// plug-in's state where no product function does yet, so that end-to-end
// tests can load a file's model, read it back, run the look-ups, set up the
// plug-in's tables and set flags and preferences through the emulated host.
//
// One table holds them all; a later test needs one more row and a worker.
// Every worker gets the calculation environment and its arguments as texts
// and answers a text. The file is always the environment's ("Get(FileName)").
#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audit/cache/CacheNewestFile.h"
#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheVfs.h"
#include "audit/structure/HostProcess.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginRun.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "core/HostText.h"
#include "core/SystemText.h"
#include "dialogs/SetupDialog.h"
#include "hostdata/Calculations.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"
#include "shell/Registration.h"
#include "callframe/FunctionResult.h"
#include "tests/e2e/testmodule/TestProcess.h"
#include "tests/e2e/testmodule/TestUser.h"

namespace {

using tArguments = std::vector<UniString>;
using tWorker = std::function<UniString(const fmx::ExprEnv&, const tArguments&)>;

const unsigned short kReturn = 13;

UniString Flag(bool value) { return UniString(value ? "1" : "0"); }

UniString Argument(const tArguments& arguments, std::size_t index) {
  return index < arguments.size() ? arguments[index] : UniString();
}

bool IsTrue(const UniString& text) { return text.Trim().ToInt() != 0; }

// The environment's file name, or an error text in *error.
UniString FrontFile(const fmx::ExprEnv& environment, UniString* error) {
  UniString fileName;
  *error = DoEvaluate(environment, UniString("Get(FileName)"), &fileName, true);
  return fileName;
}

// The state object, or the error that there is none.
clsPluginVars* Vars(UniString* error) {
  if (!m_udtPluginVars) *error = UniString("ERROR: no state object");
  return m_udtPluginVars;
}

// One line per variable, arrays opened on their own line and their variables
// indented by two blanks; a list's items joined by " | ".
void DumpVars(const clsMultiVar& set, const UniString& indent, UniString* out) {
  for (const clsSingleVar& variable : set) {
    UniString line = indent + variable.GetName();
    switch (variable.GetType()) {
      case pvtArray:
        *out += line + UniString(":\n");
        if (variable.GetArrayValue()) DumpVars(*variable.GetArrayValue(), indent + UniString("  "), out);
        continue;
      case pvtList:
        line += UniString(" = [") +
                (variable.GetListValue() ? variable.GetListValue()->Text(leNone, UniString(" | ")) : UniString()) +
                UniString("]");
        break;
      case pvtString:
        line += UniString(" = \"") + variable.GetStringValue() + UniString("\"");
        break;
      default:
        line += UniString(" = ") + variable.GetValue_AsString();
        break;
    }
    *out += line + UniString("\n");
  }
}

// The base table's array of a table occurrence of the environment's file.
clsMultiVar* TableOf(clsPluginVars* vars, const UniString& fileName, const UniString& table, UniString* error) {
  clsMultiVar* array = nullptr;
  *error = FindTable(vars->m_udtVars, fileName, table, &array);
  return error->IsEmpty() ? array : nullptr;
}

// ---- Workers ----

// (force; keep): LoadCurrentFile for the environment's file; keep 0 nothing,
// 1 dirty preferences, 2 those and the suspension flags. "OK" or the error.
UniString LoadModel(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsNotEmpty()) return error;
  const long keep = Argument(arguments, 1).Trim().ToInt();
  error = vars->LoadCurrentFile(environment, fileName, IsTrue(Argument(arguments, 0)),
                                keep == 2 ? rkDirtyPrefsAndSuspensions : keep == 1 ? rkDirtyPrefs : rkNothing);
  return error.IsEmpty() ? UniString("OK") : error;
}

// (): the file's branch of the tree, or "(not loaded)".
UniString Branch(const fmx::ExprEnv& environment, const tArguments&) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsNotEmpty()) return error;
  clsMultiVar* branch = nullptr;
  if (FindArray(vars->m_udtVars, fileName, &branch) != tlFound) return UniString("(not loaded)");
  UniString out;
  DumpVars(*branch, UniString(), &out);
  return out;
}

// (table): loads the model when it is not loaded, then the sibling IDs, one
// per line, or the error.
UniString SiblingIDs(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsEmpty()) error = vars->LoadCurrentFile(environment, fileName, false);
  if (error.IsNotEmpty()) return error;
  UniStringList siblings;
  error = vars->GetSiblingIDs(fileName, Argument(arguments, 0), &siblings);
  return error.IsEmpty() ? siblings.Text(leNone, UniString(kReturn)) : error;
}

// (table): CheckForTable, "1" or "0".
UniString CheckForTable(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsNotEmpty()) return error;
  return Flag(vars->CheckForTable(fileName, Argument(arguments, 0)));
}

// (table; field): CheckForField, "1" or "0".
UniString CheckForField(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsNotEmpty()) return error;
  return Flag(vars->CheckForField(fileName, Argument(arguments, 0), Argument(arguments, 1)));
}

// (table; skip calculations and summaries): GetFieldList, one name per line.
UniString FieldList(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsNotEmpty()) return error;
  UniStringList fields;
  vars->GetFieldList(fileName, Argument(arguments, 0), &fields, IsTrue(Argument(arguments, 1)));
  return fields.Text(leNone, UniString(kReturn));
}

// (kind; immediate; custom-field lines): "audit", "access" or "prefs";
// MaybeSetup... for the environment's file, "1" or "0".
UniString SetupTable(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsNotEmpty()) return error;
  const UniString kind = Argument(arguments, 0).Trim().UpperCase();
  const bool immediate = IsTrue(Argument(arguments, 1));
  UniStringList custom;
  custom.BreakApart(Argument(arguments, 2), kReturn, false, batNone);
  UniStringList* lines = arguments.size() > 2 ? &custom : nullptr;
  if (kind == UniString("AUDIT")) return Flag(vars->MaybeSetupAuditLogTable(environment, fileName, lines, immediate));
  if (kind == UniString("ACCESS")) return Flag(vars->MaybeSetupAccessLogTable(environment, fileName, lines, immediate));
  if (kind == UniString("PREFS")) return Flag(vars->MaybeSetupPrefsTable(environment, fileName, immediate));
  return UniString("ERROR: unknown kind");
}

// (name; value): sets an integer of the file's branch ("SuspendRecord",
// "SuspendAccessLog").
UniString SetFlag(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsNotEmpty()) return error;
  clsMultiVar* branch = nullptr;
  if (FindArray(vars->m_udtVars, fileName, &branch) != tlFound) return UniString("(not loaded)");
  error = branch->SetIntegerVar(Argument(arguments, 0), Argument(arguments, 1).Trim().ToInt());
  return error.IsEmpty() ? UniString("OK") : error;
}

// (table; name; value): sets one preference of the table's base table as the
// set-up dialog does: the "Prefs" array made when missing, "_Dirty" set and
// the file named in the dirty-files list.
UniString DirtyPrefs(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsNotEmpty()) return error;
  clsMultiVar* table = TableOf(vars, fileName, Argument(arguments, 0), &error);
  if (!table) return error;
  clsMultiVar* prefs = nullptr;
  if (FindArray(*table, UniString("Prefs"), &prefs) != tlFound) {
    table->RemoveVar(UniString("Prefs"));
    clsMultiVar empty;
    table->AddArrayVar(UniString("Prefs"), &empty, true, false);
    FindArray(*table, UniString("Prefs"), &prefs);
  }
  prefs->SetStringVar(Argument(arguments, 1), Argument(arguments, 2));
  prefs->SetIntegerVar(UniString("_Dirty"), 1L);
  if (!vars->m_ulstDirtyPrefsFiles) vars->m_ulstDirtyPrefsFiles = new UniStringList();
  vars->m_ulstDirtyPrefsFiles->Add(fileName);
  return UniString("OK");
}

// (): the ID tag, a return, the machine address, as the last load left them.
UniString MachineAddress(const fmx::ExprEnv&, const tArguments&) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  return UniString(vars->m_astrIDTag) + UniString(kReturn) + UniString(vars->m_astrMachineAddress);
}

// (): a new audit ID.
UniString GenerateID(const fmx::ExprEnv&, const tArguments&) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  return vars ? vars->GenerateID() : error;
}

// (table): LoadTablePrefs for one table, or every base table when empty.
// "OK" or the error.
UniString LoadPrefs(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsNotEmpty()) return error;
  error = vars->LoadTablePrefs(environment, fileName, Argument(arguments, 0));
  return error.IsEmpty() ? UniString("OK") : error;
}

// (): SaveTablePrefs in the environment; "OK" (it always answers false).
UniString SavePrefs(const fmx::ExprEnv& environment, const tArguments&) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  vars->SaveTablePrefs(environment);
  return UniString("OK");
}

// What a capture shares: the occurrence's ID from the model, texts in UTF-8,
// custom lines cut at returns.
struct stcCapture {
  UniString fileName;
  AnsiString table;
  long tableID = 0;
  UniStringList custom;
  UniStringList* Custom() { return custom.IsEmpty() ? nullptr : &custom; }
};

UniString PrepareCapture(const fmx::ExprEnv& environment, clsPluginVars* vars, const UniString& table,
                         const UniString& customLines, stcCapture* capture) {
  UniString error;
  capture->fileName = FrontFile(environment, &error);
  if (error.IsEmpty()) error = vars->LoadCurrentFile(environment, capture->fileName, false);
  if (error.IsNotEmpty()) return error;
  clsMultiVar* branch = nullptr;
  UniStringList* tableIDs = nullptr;
  if (FindArray(vars->m_udtVars, capture->fileName, &branch) != tlFound ||
      FindList(*branch, UniString("TableIDs"), &tableIDs) != tlFound)
    return UniString("ERROR: no model");
  capture->tableID = tableIDs->Values(table, '=', false).ToInt();
  capture->table = table.GetAnsiString(1);
  if (customLines.IsNotEmpty()) capture->custom.BreakApart(customLines, kReturn, false, batNone);
  return UniString();
}

const AnsiString kLocalStamp("1/2/2024 10:00:00");

// (table; field; value; record ID {; host time stamp ; custom lines}):
// captures one field value as the audit functions do. "OK" or the error.
UniString CaptureAudit(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  stcCapture capture;
  error = PrepareCapture(environment, vars, Argument(arguments, 0), Argument(arguments, 5), &capture);
  if (error.IsNotEmpty()) return error;
  clsMultiVar* table = TableOf(vars, capture.fileName, Argument(arguments, 0), &error);
  if (!table) return error;
  UniStringList* fieldIDs = nullptr;
  UniStringList* fieldTypes = nullptr;
  FindList(*table, UniString("FieldIDs"), &fieldIDs);
  FindList(*table, UniString("FieldTypes"), &fieldTypes);
  if (!fieldIDs || !fieldTypes) return UniString("ERROR: no fields");
  clsSingleVar record;
  clsMultiVar values;
  {
    clsSingleVar value;  // as the value stands, quotes included
    value.SetName(Argument(arguments, 1));
    value.SetStringValue(Argument(arguments, 2));
    values.AddVar(&value, true);
  }
  {
    clsMultiVar holder;
    holder.AddArrayVar(UniString("Record"), &values, true, false);
    record = *holder.begin();
  }
  const AnsiString host = Argument(arguments, 4).IsEmpty() ? kLocalStamp : Argument(arguments, 4).GetAnsiString(1);
  error = vars->AddToAuditCache(&record, kLocalStamp, host, AnsiString("Ann"), AnsiString("ann"),
                                AnsiString("[Full Access]"), Argument(arguments, 3).ToInt(), AnsiString("Modified"),
                                capture.fileName.GetAnsiString(1), capture.table, capture.tableID,
                                AnsiString("Layout"), 1, capture.Custom(), fieldIDs, fieldTypes);
  return error.IsEmpty() ? UniString("OK") : error;
}

// (table; record ID): captures a deletion. "OK" or the error.
UniString CaptureDelete(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  stcCapture capture;
  error = PrepareCapture(environment, vars, Argument(arguments, 0), UniString(), &capture);
  if (error.IsNotEmpty()) return error;
  error = vars->AddToDeleteCache(kLocalStamp, kLocalStamp, AnsiString("Ann"), AnsiString("ann"),
                                 AnsiString("[Full Access]"), Argument(arguments, 1).ToInt(), AnsiString("Deleted"),
                                 capture.fileName.GetAnsiString(1), capture.table, capture.tableID,
                                 AnsiString("Layout"), 1, capture.Custom());
  return error.IsEmpty() ? UniString("OK") : error;
}

// (table; notes {; custom lines}): captures a logged action. "OK" or the error.
UniString CaptureAccess(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  stcCapture capture;
  error = PrepareCapture(environment, vars, Argument(arguments, 0), Argument(arguments, 2), &capture);
  if (error.IsNotEmpty()) return error;
  error = vars->AddToAccessCache(kLocalStamp, kLocalStamp, AnsiString("Ann"), AnsiString("ann"),
                                 AnsiString("[Full Access]"), 0, AnsiString("Viewed"),
                                 Argument(arguments, 1).GetAnsiString(1), capture.fileName.GetAnsiString(1),
                                 capture.table, capture.tableID, AnsiString("Layout"), 1, capture.Custom());
  return error.IsEmpty() ? UniString("OK") : error;
}

UniString ReportText(long answer, const stcCacheMoveReport& report) {
  return UniString(answer) + UniString(";") + Flag(report.bolMoved) + UniString(";") +
         UniString(report.intSetAside) + UniString(";") + report.ustrError;
}

// (drain): one ProcessCache call: answer;moved;set aside;error.
UniString Move(const fmx::ExprEnv& environment, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  stcCacheMoveReport report;
  const long answer = vars->ProcessCache(environment, IsTrue(Argument(arguments, 0)), &report);
  return ReportText(answer, report);
}

// (): drains the file as ShutdownFile does, calling until the answer is 0:
// the number of calls;the last call's report.
UniString Drain(const fmx::ExprEnv& environment, const tArguments&) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  clsPumpGuard guard(vars);
  stcCacheMoveReport report;
  long calls = 0;
  long answer = 0;
  do {
    answer = vars->ProcessCache(environment, true, &report);
    ++calls;
  } while (answer > 0 && calls < 100000);
  return UniString(calls) + UniString(";") + ReportText(answer, report);
}

// A statement's rows on a connection: each row's cells joined by "|" (NULL
// as "(null)"), the rows by character 30; "ERROR: " and SQLite's message
// when it fails.
UniString RunSQL(sqlite3* db, const UniString& text) {
  const std::string sql = UniStringToUTF8(text);
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  std::string rows;
  bool first = true;
  while (code == SQLITE_OK || code == SQLITE_ROW) {
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW) break;
    if (!first) rows += '\x1E';
    first = false;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      const unsigned char* text = sqlite3_column_text(statement, c);
      if (c > 0) rows += '|';
      rows += text ? reinterpret_cast<const char*>(text) : "(null)";
    }
  }
  sqlite3_finalize(statement);
  if (code != SQLITE_DONE) return UniString("ERROR: ") + UniString(sqlite3_errmsg(db));
  return UTF8ToUniString(rows);
}

// (sql): runs a statement on the plug-in's own connection to "cache.db", so
// that a test reads or changes the cache as the plug-in sees it, never
// through a second copy of SQLite in the same process (whose locks the
// plug-in's copy would not see). The rows separated by character 30 (cells
// may hold returns), each row's cells joined by "|", NULL as "(null)";
// "(closed)" while the cache is not open.
UniString CacheSQL(const fmx::ExprEnv&, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  if (!vars->m_udtCacheDB) return UniString("(closed)");
  return RunSQL(vars->m_udtCacheDB, Argument(arguments, 0));
}

// (sql): as CacheSQL, on the connection to the repeat check's places (opened
// here when the mover has not yet); "(closed)" when it cannot be had.
UniString NewestSQL(const fmx::ExprEnv&, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  sqlite3* db = OpenNewestPlaces(*vars);
  if (!db) return UniString("(closed)");
  return RunSQL(db, Argument(arguments, 0));
}

// (on): a second connection of this process to the repeat check's places
// holds their write lock, as another process writing them would, while on
// is 1; 0 lets it go. "OK", or why the lock could not be taken.
UniString HoldNewest(const fmx::ExprEnv&, const tArguments& arguments) {
  static sqlite3* holder = nullptr;
  if (holder) {
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    holder = nullptr;
  }
  if (!IsTrue(Argument(arguments, 0))) return UniString("OK");
  XFileSpec folder;
  const UniString error = LocateCacheFolder(&folder);
  if (error.IsNotEmpty()) return error;
  folder.AddFileOrDirName(UniString(kCacheNewestFileName));
  const std::string path = UniStringToUTF8(folder.GetPath(CachePathStyle(), true));
  int code = sqlite3_open_v2(path.c_str(), &holder, SQLITE_OPEN_READWRITE, CacheVfsName());
  if (code == SQLITE_OK) code = sqlite3_exec(holder, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) return UniString("OK");
  const UniString why = UniString("ERROR: ") + UniString(sqlite3_errmsg(holder));
  sqlite3_close(holder);
  holder = nullptr;
  return why;
}

// (): the bytes the cache's file layer has read and written, over every
// file of the cache's folder it opened: "read;written".
UniString CacheBytes(const fmx::ExprEnv&, const tArguments&) {
  const stcCacheFileBytes bytes = CacheFileBytes();
  return UniString(std::to_string(bytes.read).c_str()) + UniString(";") +
         UniString(std::to_string(bytes.written).c_str());
}

// (seconds): the state object's clock runs that many seconds ahead.
UniString ShiftClock(const fmx::ExprEnv&, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  const long offset = Argument(arguments, 0).Trim().ToInt();
  vars->SetClock([offset]() {
    clsDateTime now;
    now.SetToNow();
    now.SetAsSeconds(now.GetAsSeconds() + static_cast<unsigned long>(offset));
    return now;
  });
  return UniString("OK");
}

// (entries): at most that many entries per mover call (0: no limit). "OK".
UniString BatchLimit(const fmx::ExprEnv&, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  vars->SetMoveBatchLimit(Argument(arguments, 0).Trim().ToInt());
  return UniString("OK");
}

// (on): AddToAuditCache skips its write into the cache while on is not 0. "OK".
UniString SkipAuditCacheWrite(const fmx::ExprEnv&, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  vars->SetAuditCacheWriteSkipped(IsTrue(Argument(arguments, 0)));
  return UniString("OK");
}

// The step a test names: "decided" (a batch, just before its commit),
// "claimed", "added" or "removed" of the mover, or "captured" (a capture's
// rows are on the disk, its record not yet written); 0 for any other.
clsPluginVars::enumMoveStep StepNamed(const UniString& name) {
  const UniString step = name.Trim().UpperCase();
  return step == UniString("DECIDED")    ? clsPluginVars::msDecided
         : step == UniString("CLAIMED")  ? clsPluginVars::msClaimed
         : step == UniString("ADDED")    ? clsPluginVars::msAdded
         : step == UniString("REMOVED")  ? clsPluginVars::msRemoved
         : step == UniString("CAPTURED") ? clsPluginVars::msCaptured
                                         : clsPluginVars::enumMoveStep(0);
}

// (step; folder): the mover (or a capture) holds the first time it reaches
// the step: it makes the file "held" in the folder and goes on once the test
// has made the file "go" there (after a minute at most), so that another
// process works on the same cache at that very moment, whatever the timing;
// any other step removes the hold. "OK".
UniString HoldAt(const fmx::ExprEnv&, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  const clsPluginVars::enumMoveStep at = StepNamed(Argument(arguments, 0));
  if (at == 0) {
    vars->SetMoveStepHook(nullptr);
    return UniString("OK");
  }
  const std::filesystem::path folder = std::filesystem::u8path(UniStringToUTF8(Argument(arguments, 1)));
  auto once = std::make_shared<bool>(false);
  vars->SetMoveStepHook([at, folder, once](clsPluginVars::enumMoveStep reached) {
    if (reached != at || *once) return;
    *once = true;
    std::error_code ignored;
    std::ofstream(folder / "held").put('1');
    for (int i = 0; i < 6000 && !std::filesystem::exists(folder / "go", ignored); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  return UniString("OK");
}

// (fault): the volume of the run's files from now on, in this process:
// "nolocks" (every lock fails, as on a volume without them), "nospace" (a
// run file cannot be made: the disk is full), anything else none. Set it
// before the cache is opened (the run starts with it). "OK".
UniString RunFault(const fmx::ExprEnv&, const tArguments& arguments) {
  const UniString fault = Argument(arguments, 0).Trim().UpperCase();
  SetRunLockFault(fault == UniString("NOLOCKS")   ? rlfNoLocks
                  : fault == UniString("NOSPACE") ? rlfNoSpace
                                                  : rlfNone);
  return UniString("OK");
}

// (code): from now on, in this process, every opening of a cache file
// answers that SQLite code in place of the system's (as a full disk or a
// folder that refuses access does); 0 removes the fault. "OK".
UniString CacheOpenFault(const fmx::ExprEnv&, const tArguments& arguments) {
  static int code = 0;
  code = int(Argument(arguments, 0).Trim().ToInt());
  SetCacheFileFault(code == 0 ? nullptr : +[](enumCacheFileCall call, const char*) {
    return call == cfcOpen ? code : SQLITE_OK;
  });
  return UniString("OK");
}

// (): the ID of the plug-in's run ("" before the cache is open).
UniString RunID(const fmx::ExprEnv&, const tArguments&) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  return UTF8ToUniString(vars->m_udtRun.ID());
}

// (): "1" when the run is known to be the plug-in's first in its host
// process (only such a run may confirm kept rows), else "0".
UniString FirstInHostProcess(const fmx::ExprEnv&, const tArguments&) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  return Flag(vars->m_udtRun.FirstInHostProcess());
}

// (name): from now on the module plays the host process of that name (see
// TestHostProcess.cpp): for a program that keeps one copy of the module
// loaded across the starts of the host it plays, where a new copy would
// stand for a new start. The run that asks goes on as it began; the next
// start of the plug-in in this module, under a name not played before, is
// the first in its host process (the host of the old name has ended).
// "OK".
UniString NewHostProcess(const fmx::ExprEnv&, const tArguments& arguments) {
  const std::string name = UniStringToUTF8(Argument(arguments, 0));
  if (name.empty()) return UniString("ERROR: a host process needs a name");
  SetHostProcessSalt(name);
  return UniString("OK");
}

// (step { ; times }): the process kills itself the moment the mover has
// "claimed" a row, "added" its record or "removed" the row, or a capture has
// "captured" a change before the host writes its record, as a crash there
// would end it: the first time it gets there, or the times-th time (a
// capture that first notes a lost change gets there twice); any other step
// removes the stop. "OK".
UniString StopAt(const fmx::ExprEnv&, const tArguments& arguments) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  if (!vars) return error;
  const clsPluginVars::enumMoveStep at = StepNamed(Argument(arguments, 0));
  const long times = arguments.size() > 1 ? Argument(arguments, 1).Trim().ToInt() : 1;
  if (at == 0) {
    vars->SetMoveStepHook(nullptr);
  } else {
    auto left = std::make_shared<long>(times > 1 ? times : 1);
    vars->SetMoveStepHook([at, left](clsPluginVars::enumMoveStep reached) {
      if (reached == at && --*left == 0) KillThisProcess();
    });
  }
  return UniString("OK");
}

// (step): the process kills itself the first time a salvage of the damaged
// cache reaches the step: "locked" (the salvage lock and the damaged file's
// write lock held, nothing read yet), "committed" (its new file whole under
// the run's own name), "aside" (the damaged file moved aside, the salvage not
// yet in place) or "placed" (the salvage in place, its notice not yet told);
// any other step removes the stop. "OK".
UniString StopSalvageAt(const fmx::ExprEnv&, const tArguments& arguments) {
  static enumCacheSetupStep stop = cssBeforeSchema;
  const UniString step = Argument(arguments, 0).Trim().UpperCase();
  const bool known = step == UniString("LOCKED") || step == UniString("COMMITTED") || step == UniString("ASIDE") ||
                     step == UniString("PLACED");
  stop = step == UniString("LOCKED")      ? cssSalvageLocked
         : step == UniString("COMMITTED") ? cssSalvageCommitted
         : step == UniString("ASIDE")     ? cssSalvageAside
                                          : cssSalvagePlaced;
  void (*kill)(enumCacheSetupStep) = [](enumCacheSetupStep reached) {
    if (reached == stop) KillThisProcess();
  };
  SetCacheSetupHook(known ? kill : nullptr);
  return UniString("OK");
}

// (step; folder): this copy finds the cache damaged at its next opening
// (every read of "cache.db" through the cache's file layer answers
// SQLITE_CORRUPT until its salvage has read the file and committed the new
// one: another copy that has the file open reads it whole), and its salvage
// holds the first time it reaches the step, as HoldAt holds: "locked" (the
// salvage lock and the damaged file's write lock held, nothing read yet),
// "committed" (the new cache whole under its own name, the damaged file not
// yet moved), "aside" (the damaged file moved aside, the salvage not yet in
// place) or "placed" (in place, the salvage lock not yet released). "OK", or
// an error for another step.
UniString SalvageAt(const fmx::ExprEnv&, const tArguments& arguments) {
  static enumCacheSetupStep at = cssSalvageLocked;
  static std::filesystem::path folder;
  static bool damaged = false, held = false;
  const UniString step = Argument(arguments, 0).Trim().UpperCase();
  if (step == UniString("LOCKED")) {
    at = cssSalvageLocked;
  } else if (step == UniString("COMMITTED")) {
    at = cssSalvageCommitted;
  } else if (step == UniString("ASIDE")) {
    at = cssSalvageAside;
  } else if (step == UniString("PLACED")) {
    at = cssSalvagePlaced;
  } else {
    return UniString("ERROR: no such step of a salvage");
  }
  folder = std::filesystem::u8path(UniStringToUTF8(Argument(arguments, 1)));
  damaged = true;
  held = false;
  SetCacheFileFault([](enumCacheFileCall call, const char* path) {
    const std::string name(path);
    const bool cache = name.size() >= 9 && name.compare(name.size() - 9, 9, "/cache.db") == 0;
    return damaged && call == cfcRead && cache ? SQLITE_CORRUPT : SQLITE_OK;
  });
  SetCacheSetupHook([](enumCacheSetupStep reached) {
    if (reached == cssSalvageCommitted) damaged = false;
    if (reached != at || held) return;
    held = true;
    std::error_code ignored;
    std::ofstream(folder / "held").put('1');
    for (int i = 0; i < 6000 && !std::filesystem::exists(folder / "go", ignored); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  return UniString("OK");
}

// (on): every write transaction of the cache looks whether another copy
// moved the file aside (on, the default) or not (0), for the commit
// benchmark's two sides. "OK".
UniString MoveCheck(const fmx::ExprEnv&, const tArguments& arguments) {
  SetCacheMoveCheck(IsTrue(Argument(arguments, 0)));
  return UniString("OK");
}

// (): the full path of the plug-in's debug log.
UniString DebugLogPath(const fmx::ExprEnv&, const tArguments&) { return g_ustrDebugLogFileName; }

// (): what the scripted user of the windows saw go wrong (TestUser.h).
UniString UserReport(const fmx::ExprEnv&, const tArguments&) { return TestUserReport(); }

// (): the File Setup dialog on the environment's file, its model and its
// tables' preferences loaded first as SetupFile loads them. "OK" or the error.
UniString SetupDialog(const fmx::ExprEnv& environment, const tArguments&) {
  UniString error;
  clsPluginVars* vars = Vars(&error);
  const UniString fileName = FrontFile(environment, &error);
  if (error.IsEmpty()) error = vars->LoadCurrentFile(environment, fileName, false);
  if (error.IsEmpty()) error = vars->LoadTablePrefs(environment, fileName, UniString());
  if (error.IsEmpty()) error = ShowSetupDialog(environment, fileName);
  return error.IsEmpty() ? UniString("OK") : error;
}

struct stcTestFunction {
  stcPluginFunction registration;
  tWorker worker;
};

fmx::errcode TestCallback(fmx::int16 functionId, const fmx::ExprEnv& environment, const fmx::DataVect& arguments,
                          fmx::Data& result);

// The test functions, registered after the product's under their own names.
const std::vector<stcTestFunction>& TestFunctionTable() {
  static const std::vector<stcTestFunction> table = {
      {{9001, "ZQVTest_LoadModel", "ZQVTest_LoadModel( force ; keep )", 1, 2, TestCallback, nullptr}, LoadModel},
      {{9002, "ZQVTest_Branch", "ZQVTest_Branch", 0, 0, TestCallback, nullptr}, Branch},
      {{9003, "ZQVTest_SiblingIDs", "ZQVTest_SiblingIDs( table )", 1, 1, TestCallback, nullptr}, SiblingIDs},
      {{9004, "ZQVTest_CheckForTable", "ZQVTest_CheckForTable( table )", 1, 1, TestCallback, nullptr},
       CheckForTable},
      {{9005, "ZQVTest_CheckForField", "ZQVTest_CheckForField( table ; field )", 2, 2, TestCallback, nullptr},
       CheckForField},
      {{9006, "ZQVTest_FieldList", "ZQVTest_FieldList( table ; skip )", 2, 2, TestCallback, nullptr}, FieldList},
      {{9007, "ZQVTest_SetupTable", "ZQVTest_SetupTable( kind ; immediate { ; custom } )", 2, 3, TestCallback,
        nullptr},
       SetupTable},
      {{9008, "ZQVTest_SetFlag", "ZQVTest_SetFlag( name ; value )", 2, 2, TestCallback, nullptr}, SetFlag},
      {{9009, "ZQVTest_DirtyPrefs", "ZQVTest_DirtyPrefs( table ; name ; value )", 3, 3, TestCallback, nullptr},
       DirtyPrefs},
      {{9010, "ZQVTest_MachineAddress", "ZQVTest_MachineAddress", 0, 0, TestCallback, nullptr}, MachineAddress},
      {{9011, "ZQVTest_GenerateID", "ZQVTest_GenerateID", 0, 0, TestCallback, nullptr}, GenerateID},
      {{9012, "ZQVTest_DebugLogPath", "ZQVTest_DebugLogPath", 0, 0, TestCallback, nullptr}, DebugLogPath},
      {{9013, "ZQVTest_LoadPrefs", "ZQVTest_LoadPrefs( table )", 1, 1, TestCallback, nullptr}, LoadPrefs},
      {{9014, "ZQVTest_SavePrefs", "ZQVTest_SavePrefs", 0, 0, TestCallback, nullptr}, SavePrefs},
      {{9015, "ZQVTest_CaptureAudit",
        "ZQVTest_CaptureAudit( table ; field ; value ; recordID { ; hostTimestamp ; custom } )", 4, 6, TestCallback,
        nullptr},
       CaptureAudit},
      {{9016, "ZQVTest_CaptureDelete", "ZQVTest_CaptureDelete( table ; recordID )", 2, 2, TestCallback, nullptr},
       CaptureDelete},
      {{9017, "ZQVTest_CaptureAccess", "ZQVTest_CaptureAccess( table ; notes { ; custom } )", 2, 3, TestCallback,
        nullptr},
       CaptureAccess},
      {{9018, "ZQVTest_Move", "ZQVTest_Move( drain )", 1, 1, TestCallback, nullptr}, Move},
      {{9019, "ZQVTest_Drain", "ZQVTest_Drain", 0, 0, TestCallback, nullptr}, Drain},
      {{9020, "ZQVTest_ShiftClock", "ZQVTest_ShiftClock( seconds )", 1, 1, TestCallback, nullptr}, ShiftClock},
      {{9021, "ZQVTest_UserReport", "ZQVTest_UserReport", 0, 0, TestCallback, nullptr}, UserReport},
      {{9022, "ZQVTest_SetupDialog", "ZQVTest_SetupDialog", 0, 0, TestCallback, nullptr}, SetupDialog},
      {{9250, "ZQVTest_StopAt", "ZQVTest_StopAt( step { ; times } )", 1, 2, TestCallback, nullptr}, StopAt},
      {{9251, "ZQVTest_StopSalvageAt", "ZQVTest_StopSalvageAt( step )", 1, 1, TestCallback, nullptr},
       StopSalvageAt},
      {{9252, "ZQVTest_SalvageAt", "ZQVTest_SalvageAt( step ; folder )", 2, 2, TestCallback, nullptr}, SalvageAt},
      {{9262, "ZQVTest_MoveCheck", "ZQVTest_MoveCheck( on )", 1, 1, TestCallback, nullptr}, MoveCheck},
      {{9270, "ZQVTest_CacheSQL", "ZQVTest_CacheSQL( sql )", 1, 1, TestCallback, nullptr}, CacheSQL},
      {{9671, "ZQVTest_NewestSQL", "ZQVTest_NewestSQL( sql )", 1, 1, TestCallback, nullptr}, NewestSQL},
      {{9672, "ZQVTest_CacheBytes", "ZQVTest_CacheBytes", 0, 0, TestCallback, nullptr}, CacheBytes},
      {{9673, "ZQVTest_HoldNewest", "ZQVTest_HoldNewest( on )", 1, 1, TestCallback, nullptr}, HoldNewest},
      {{9581, "ZQVTest_HoldAt", "ZQVTest_HoldAt( step ; folder )", 2, 2, TestCallback, nullptr}, HoldAt},
      {{9582, "ZQVTest_RunFault", "ZQVTest_RunFault( fault )", 1, 1, TestCallback, nullptr}, RunFault},
      {{9583, "ZQVTest_RunID", "ZQVTest_RunID", 0, 0, TestCallback, nullptr}, RunID},
      {{9584, "ZQVTest_CacheOpenFault", "ZQVTest_CacheOpenFault( code )", 1, 1, TestCallback, nullptr},
       CacheOpenFault},
      {{9585, "ZQVTest_FirstInHostProcess", "ZQVTest_FirstInHostProcess", 0, 0, TestCallback, nullptr},
       FirstInHostProcess},
      {{9586, "ZQVTest_NewHostProcess", "ZQVTest_NewHostProcess( name )", 1, 1, TestCallback, nullptr},
       NewHostProcess},
      {{9260, "ZQVTest_BatchLimit", "ZQVTest_BatchLimit( entries )", 1, 1, TestCallback, nullptr}, BatchLimit},
      {{9261, "ZQVTest_SkipAuditCacheWrite", "ZQVTest_SkipAuditCacheWrite( on )", 1, 1, TestCallback, nullptr},
       SkipAuditCacheWrite},
  };
  return table;
}

fmx::errcode TestCallback(fmx::int16 functionId, const fmx::ExprEnv& environment, const fmx::DataVect& arguments,
                          fmx::Data& result) {
  UniString answer;
  try {
    tArguments texts;
    for (fmx::uint32 i = 0; i < arguments.Size(); ++i) texts.push_back(ExtractFromFMXText(arguments.AtAsText(i)));
    answer = UniString("ERROR: unknown test function");
    for (const stcTestFunction& function : TestFunctionTable()) {
      if (function.registration.id == functionId) {
        answer = function.worker(environment, texts);
        break;
      }
    }
  } catch (...) {
    answer = UniString("ERROR: exception");
  }
  result.SetAsText(HostTextOf(answer), fmx::Locale());
  return 0;
}

// Hands the table to the shell when the module is loaded.
struct XRegisterTestFunctions {
  XRegisterTestFunctions() {
    static std::vector<stcPluginFunction> registrations;
    for (const stcTestFunction& function : TestFunctionTable()) registrations.push_back(function.registration);
    SetTestFunctions(registrations.data(), registrations.size());
  }
} g_udtRegisterTestFunctions;

}  // namespace
