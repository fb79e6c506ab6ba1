// Capturing into the audit cache: AddToAuditCache, AddToAccessCache and
// AddToDeleteCache.
//
// Each call writes its rows in one write transaction: when it answers an empty
// text every row of the call is on the disk, and when it answers an error no
// row of the call is there. Any SQLite result but the one expected (done, or a
// row where one is read) is a failure. A cache file found damaged on the way
// is moved aside and the call is tried once more on a new cache.
#include <sqlite3.h>

#include <string>

#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheTimeStamp.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginVars.h"

namespace {

// A pending deletion that the mover has claimed is no longer rewritten: a
// second deletion then gets a row of its own; so does the deletion of the
// same record in a file at another path (a copy) or in another file there.
const char kCheckDeleteCacheSQL[] =
    "SELECT \"ID\" FROM \"ZQV Delete Log\" WHERE \"User Name\"=? AND \"Account Name\"=? AND \"Record ID\"=? "
    "AND \"File Name\"=? AND \"Table ID\"=? AND \"Move ID\" IS NULL AND \"File Path\" IS ? AND \"File ID\" IS ?";

// The statements' texts, made from the tables' columns once.
const std::string& InsertSQL(enumCacheTable table) {
  static const std::string texts[] = {CacheInsertSQL(ctAuditLog), CacheInsertSQL(ctAccessLog),
                                      CacheInsertSQL(ctDeleteLog)};
  return texts[table];
}

const std::string& UpdateDeleteSQL() {
  static const std::string text = CacheUpdateSQL(ctDeleteLog);
  return text;
}

// Where a column is bound in a table's insert, and in the update of a
// pending deletion.
int At(enumCacheTable table, enumCacheColumn column) { return CacheWrittenPosition(table, column); }

// The error text of a write and the SQLite code behind it.
struct stcWriteOutcome {
  UniString error;
  int code = SQLITE_OK;
};

stcWriteOutcome Failed(const char* text, int code) { return stcWriteOutcome{UniString(text), code}; }

// The outcome's error text; a failure with a SQLite code is logged first.
UniString LoggedFailure(const char* operation, const stcWriteOutcome& outcome) {
  if (outcome.error.IsNotEmpty() && outcome.code != SQLITE_OK)
    DebugOutput(dlError, UniString(operation) + UniString(": ") + outcome.error + UniString(" SQLite: ") +
                             SqliteResultText(nullptr, outcome.code));
  return outcome.error;
}

struct stcStamps {
  std::int64_t local = 0;
  std::int64_t host = 0;
};

// The two time stamps in seconds. An unreadable host text stores the local
// time; an unreadable local text stores the current time, with a warning.
stcStamps ReadStamps(clsPluginVars& vars, const char* operation, const AnsiString& local, const AnsiString& host) {
  unsigned long localSeconds = 0;
  if (!CacheTimeStampToSeconds(local, &localSeconds)) {
    localSeconds = vars.Now().GetAsSeconds();
    DebugOutput(dlWarning, UniString(operation) + UniString(": The local time stamp \"") + UniString(local) +
                               UniString("\" cannot be read; the current time is stored in its place."));
  }
  // The host's clock is usually the user's: the same text needs no second
  // conversion.
  unsigned long hostSeconds = localSeconds;
  if (!(host == local)) CacheTimeStampToSeconds(host, &hostSeconds);
  return stcStamps{std::int64_t(localSeconds), std::int64_t(hostSeconds)};
}

// The custom-field lines joined by carriage returns; an empty text without a list.
std::string CustomFieldsText(const UniStringList* customFields) {
  return customFields ? CacheUTF8(customFields->Text(leCR)) : std::string();
}

// Binds a text of the capture's origin, NULL when not known.
void BindOrigin(XCacheBinder& binder, int position, const UniString& text) {
  if (text.IsNotEmpty()) {
    binder.Text(position, CacheUTF8(text));
  } else {
    binder.Null(position);
  }
}

// Binds the capture's file path and its file ID at their positions.
void BindFile(XCacheBinder& binder, int pathPosition, int idPosition, const stcCaptureOrigin* origin) {
  BindOrigin(binder, pathPosition, origin ? origin->ustrFilePath : UniString());
  BindOrigin(binder, idPosition, origin ? origin->ustrFileID : UniString());
}

// Binds a capture's identity (its ID, the one before it, the text it found
// and the run), each NULL where there is none.
void BindCapture(XCacheBinder& binder, const stcCaptureOrigin* origin, const std::string& run) {
  const bool identified = origin && origin->ustrCaptureID.IsNotEmpty();
  BindOrigin(binder, At(ctAuditLog, ccCaptureID), identified ? origin->ustrCaptureID : UniString());
  BindOrigin(binder, At(ctAuditLog, ccCaptureBefore), identified ? origin->ustrBeforeID : UniString());
  if (identified && origin->bolKeepsFound) {
    binder.Text(At(ctAuditLog, ccCaptureFound), CacheUTF8(origin->ustrFound));
  } else {
    binder.Null(At(ctAuditLog, ccCaptureFound));
  }
  if (identified && !run.empty()) {
    binder.Text(At(ctAuditLog, ccCaptureRun), run);
  } else {
    binder.Null(At(ctAuditLog, ccCaptureRun));
  }
}

// Runs one write; when it found the cache file damaged, the file is replaced
// by a new cache holding what could be read of it, and the write runs once
// more; when another copy had moved the file aside (salvaging it), the write
// runs once more in the cache opened anew. A write that fails in the end is
// logged at level Error with SQLite's reason (read-only, full, locked, ...),
// which its answer does not carry.
template <typename Write>
UniString WriteWithFreshCacheOnDamage(clsPluginVars& vars, XCacheTrace& trace, const char* operation, Write write) {
  stcWriteOutcome outcome = write();
  const bool damaged = IsCacheDamage(outcome.code);
  if (damaged || outcome.code == kCacheMovedAside) {
    if (damaged && ReplaceDamagedCache(vars, trace).IsNotEmpty()) return LoggedFailure(operation, outcome);
    const UniString setup = vars.SetupCacheDB();
    if (setup.IsNotEmpty()) return setup;
    outcome = write();
  }
  return LoggedFailure(operation, outcome);
}

// What the three captures share: the time stamps read and the custom fields
// joined once, then, on the open cache (a new one after damage), the first
// statement prepared and a write transaction begun; `body` binds and steps
// in it and answers a failure, or nothing, and the transaction is committed.
// A failed begin or commit answers `failed`, which `body` may change for the
// commit.
template <typename Body>
UniString CaptureInTransaction(clsPluginVars& vars, XCacheTrace& trace, const char* operation,
                               const AnsiString& localTimestamp, const AnsiString& hostTimestamp,
                               const UniStringList* customFields, sqlite3_stmt** statement, const char* statementName,
                               const std::string& sql, const char* prepareFailed, const char* failed, Body body) {
  const stcStamps stamps = ReadStamps(vars, operation, localTimestamp, hostTimestamp);
  const std::string custom = CustomFieldsText(customFields);
  return WriteWithFreshCacheOnDamage(vars, trace, operation, [&]() {
    int code = PrepareCacheStatement(vars.m_udtCacheDB, statement, statementName, sql, trace);
    if (code != SQLITE_OK) return Failed(prepareFailed, code);
    XCacheTransaction transaction(vars.m_udtCacheDB, trace);
    code = transaction.Begin();
    if (code != SQLITE_OK) return Failed(failed, code);
    const char* commitFailed = failed;
    stcWriteOutcome outcome = body(stamps, custom, commitFailed);
    if (outcome.error.IsNotEmpty()) return outcome;
    code = transaction.Commit();
    if (code != SQLITE_OK) return Failed(commitFailed, code);
    return stcWriteOutcome();
  });
}

// Steps a bound statement that writes; answers the step's code, or the first
// failed bind's. The statement is reset afterwards.
int StepWrite(sqlite3* db, sqlite3_stmt* statement, const XCacheBinder& binder, const char* name,
              XCacheTrace& trace, bool traceAlways) {
  int code = binder.Code();
  if (code != SQLITE_OK) {
    trace.Result(db, "bind", name, code);
  } else {
    code = sqlite3_step(statement);
    if (traceAlways) trace.Result(db, "step", name, code);
  }
  const int reset = sqlite3_reset(statement);
  if (traceAlways || code != SQLITE_DONE) trace.Result(db, "reset", name, reset);
  return code;
}

}  // namespace

UniString clsPluginVars::AddToAuditCache(clsSingleVar* record, const AnsiString& localTimestamp,
                                         const AnsiString& hostTimestamp, const AnsiString& userName,
                                         const AnsiString& accountName, const AnsiString& privilegeSet,
                                         std::int64_t recordID, const AnsiString& action, const AnsiString& fileName,
                                         const AnsiString& tableName, long tableID, const AnsiString& layoutName,
                                         long layoutID, UniStringList* customFields, UniStringList* fieldIDs,
                                         UniStringList* fieldTypes, const stcCaptureOrigin* origin) {
  clsFuncDebug function(UniString("AddToAuditCache"), dlFull);
  XCacheTrace trace(&function);
  const UniString setup = SetupCacheDB();
  if (setup.IsNotEmpty()) return setup;
  if (!record || record->GetType() != pvtArray || !record->GetArrayValue())
    return UniString("Record Variable is invalid.");
  if (!fieldIDs) return UniString("FieldIDs List is NULL.");
  if (!fieldTypes) return UniString("FieldTypes List is NULL.");
  clsMultiVar& fields = *record->GetArrayValue();
  if (fields.IsEmpty()) return UniString();
  // A new capture changes what the cache tells of the captures before it
  // (it may name one as the one before it): the mover judges them afresh.
  m_udtKeptCheck = stcKeptCheck();
  if (m_bolSkipAuditCacheWrite) return UniString();

  const char kFailed[] = "Error adding field values to audit cache.";
  const UniString written = CaptureInTransaction(
      *this, trace, "AddToAuditCache", localTimestamp, hostTimestamp, customFields, &stmtAddToAuditCache,
      "stmtAddToAuditCache", InsertSQL(ctAuditLog), "Could not prepare add to audit cache statement.", kFailed,
      [&](const stcStamps& stamps, const std::string& custom, const char*&) {
        // What all rows of the record share is bound once, the field per row;
        // the texts stay in place until the last row is written, and the
        // bindings are cleared before the call ends.
        XCacheBinder shared(stmtAddToAuditCache);
        shared.Integer(At(ctAuditLog, ccLocalTimestamp), stamps.local);
        shared.Integer(At(ctAuditLog, ccHostTimestamp), stamps.host);
        shared.Lasting(At(ctAuditLog, ccUserName), userName);
        shared.Lasting(At(ctAuditLog, ccAccountName), accountName);
        shared.Lasting(At(ctAuditLog, ccPrivilegeSet), privilegeSet);
        shared.Lasting(At(ctAuditLog, ccAction), action);
        shared.Integer(At(ctAuditLog, ccRecordID), recordID);
        shared.Lasting(At(ctAuditLog, ccFileName), fileName);
        shared.Lasting(At(ctAuditLog, ccTableName), tableName);
        shared.Integer(At(ctAuditLog, ccTableID), tableID);
        shared.Lasting(At(ctAuditLog, ccLayoutName), layoutName);
        shared.Integer(At(ctAuditLog, ccLayoutID), layoutID);
        shared.Lasting(At(ctAuditLog, ccMachineAddress), m_astrMachineAddress);
        shared.Lasting(At(ctAuditLog, ccCustomFields), custom);
        BindFile(shared, At(ctAuditLog, ccFilePath), At(ctAuditLog, ccFileID), origin);
        BindCapture(shared, origin, m_udtRun.ID());
        if (shared.Code() != SQLITE_OK) {
          trace.Result(m_udtCacheDB, "bind", "stmtAddToAuditCache", shared.Code());
          return Failed(kFailed, shared.Code());
        }
        // A field's ID and type are looked up by name: indexed, since a wide
        // table's every field is written, and kept for the table's next
        // capture.
        const XModelIndex& ids = FieldIDIndex(*fieldIDs);
        const XModelIndex& types = FieldTypeIndex(*fieldTypes);
        // The capture's first row says how many it wrote: the one row of the
        // capture in the index of the mover's look-up.
        const bool identified = origin && origin->ustrCaptureID.IsNotEmpty();
        bool first = true;
        for (const clsSingleVar& field : fields) {
          const UniString name = field.GetName();
          const std::string nameText = CacheUTF8(name);
          const std::string typeText = CacheUTF8(types.ValueOf(name));
          const std::string valueText = CacheUTF8(field.GetValue_AsString());
          XCacheBinder row(stmtAddToAuditCache);
          row.Lasting(At(ctAuditLog, ccFieldName), nameText);
          row.Integer(At(ctAuditLog, ccFieldID), ids.ValueOf(name).ToInt());
          row.Lasting(At(ctAuditLog, ccFieldType), typeText);
          row.Lasting(At(ctAuditLog, ccFieldValue), valueText);
          if (first && identified) {
            row.Integer(At(ctAuditLog, ccCaptureRows), std::int64_t(fields.Count()));
          } else {
            row.Null(At(ctAuditLog, ccCaptureRows));
          }
          first = false;
          const int code = StepWrite(m_udtCacheDB, stmtAddToAuditCache, row, "stmtAddToAuditCache", trace, true);
          if (code != SQLITE_DONE) return Failed(kFailed, code);
        }
        return stcWriteOutcome();
      });
  if (stmtAddToAuditCache) sqlite3_clear_bindings(stmtAddToAuditCache);
  if (written.IsEmpty()) {
    NoteCachedRows(fileName, origin, ctAuditLog, long(fields.Count()));
    if (m_fncMoveStep && origin && origin->ustrCaptureID.IsNotEmpty()) m_fncMoveStep(msCaptured);
  }
  return written;
}

UniString clsPluginVars::NewCaptureID() {
  // The count goes on over every run of the process: what makes the ID unique
  // is the run's, and a number never given twice under it.
  static std::uint64_t captures = 0;
  // An open cache is the usual case: no call (SetupCacheDB traces each one).
  if (!m_udtCacheDB && SetupCacheDB().IsNotEmpty()) return UniString();
  if (!m_udtRun.Started()) return UniString();
  return UniString((m_udtRun.ID() + "-" + std::to_string(++captures)).c_str());
}

UniString clsPluginVars::AddToAccessCache(const AnsiString& localTimestamp, const AnsiString& hostTimestamp,
                                          const AnsiString& userName, const AnsiString& accountName,
                                          const AnsiString& privilegeSet, std::int64_t recordID,
                                          const AnsiString& action, const AnsiString& notes,
                                          const AnsiString& fileName, const AnsiString& tableName, long tableID,
                                          const AnsiString& layoutName, long layoutID,
                                          UniStringList* customFields, const stcCaptureOrigin* origin) {
  clsFuncDebug function(UniString("AddToAccessCache"), dlFull);
  XCacheTrace trace(&function);
  const UniString setup = SetupCacheDB();
  if (setup.IsNotEmpty()) return setup;

  const char kFailed[] = "Error adding field values to access cache.";
  const UniString written = CaptureInTransaction(
      *this, trace, "AddToAccessCache", localTimestamp, hostTimestamp, customFields, &stmtAddToAccessCache,
      "stmtAddToAccessCache", InsertSQL(ctAccessLog), "Could not prepare add to access cache statement.", kFailed,
      [&](const stcStamps& stamps, const std::string& custom, const char*&) {
        XCacheBinder bind(stmtAddToAccessCache);
        bind.Integer(At(ctAccessLog, ccLocalTimestamp), stamps.local);
        bind.Integer(At(ctAccessLog, ccHostTimestamp), stamps.host);
        bind.Text(At(ctAccessLog, ccUserName), userName);
        bind.Text(At(ctAccessLog, ccAccountName), accountName);
        bind.Text(At(ctAccessLog, ccPrivilegeSet), privilegeSet);
        bind.Text(At(ctAccessLog, ccAction), action);
        bind.Text(At(ctAccessLog, ccNotes), notes);
        bind.Integer(At(ctAccessLog, ccRecordID), recordID);
        bind.Text(At(ctAccessLog, ccFileName), fileName);
        bind.Text(At(ctAccessLog, ccTableName), tableName);
        bind.Integer(At(ctAccessLog, ccTableID), tableID);
        bind.Text(At(ctAccessLog, ccLayoutName), layoutName);
        bind.Integer(At(ctAccessLog, ccLayoutID), layoutID);
        bind.Text(At(ctAccessLog, ccMachineAddress), m_astrMachineAddress);
        bind.Text(At(ctAccessLog, ccCustomFields), custom);
        BindFile(bind, At(ctAccessLog, ccFilePath), At(ctAccessLog, ccFileID), origin);
        const int code = StepWrite(m_udtCacheDB, stmtAddToAccessCache, bind, "stmtAddToAccessCache", trace, true);
        if (code != SQLITE_DONE) return Failed(kFailed, code);
        return stcWriteOutcome();
      });
  if (written.IsEmpty()) NoteCachedRows(fileName, origin, ctAccessLog, 1);
  return written;
}

UniString clsPluginVars::AddToDeleteCache(const AnsiString& localTimestamp, const AnsiString& hostTimestamp,
                                          const AnsiString& userName, const AnsiString& accountName,
                                          const AnsiString& privilegeSet, std::int64_t recordID,
                                          const AnsiString& action, const AnsiString& fileName,
                                          const AnsiString& tableName, long tableID, const AnsiString& layoutName,
                                          long layoutID, UniStringList* customFields,
                                          const stcCaptureOrigin* origin) {
  // Its lines go straight into the log, without a trace object.
  XCacheTrace trace(nullptr);
  const UniString setup = SetupCacheDB();
  if (setup.IsNotEmpty()) return setup;

  const char kAddFailed[] = "Error adding field values to delete cache.";
  const char kUpdateFailed[] = "Error update field values to delete cache.";
  // The check and the write share the transaction, so no other writer comes
  // between them.
  bool inserted = false;
  const UniString written = CaptureInTransaction(
      *this, trace, "AddToDeleteCache", localTimestamp, hostTimestamp, customFields, &stmtCheckDeleteCache,
      "stmtCheckDeleteCache", kCheckDeleteCacheSQL, "Could not prepare check delete cache statement.", kAddFailed,
      [&](const stcStamps& stamps, const std::string& custom, const char*& commitFailed) {
        XCacheBinder check(stmtCheckDeleteCache);
        check.Text(1, userName);
        check.Text(2, accountName);
        check.Integer(3, recordID);
        check.Text(4, fileName);
        check.Integer(5, tableID);
        BindFile(check, 6, 7, origin);
        int code = check.Code() == SQLITE_OK ? sqlite3_step(stmtCheckDeleteCache) : check.Code();
        const std::int64_t pendingID = code == SQLITE_ROW ? sqlite3_column_int64(stmtCheckDeleteCache, 0) : 0;
        if (code != SQLITE_ROW && code != SQLITE_DONE) {
          trace.Result(m_udtCacheDB, "step", "stmtCheckDeleteCache", code);
          sqlite3_reset(stmtCheckDeleteCache);
          return Failed(kAddFailed, code);
        }
        sqlite3_reset(stmtCheckDeleteCache);

        // The insert and the update bind the same columns; the update then
        // the pending row's ID.
        const bool update = pendingID != 0;
        sqlite3_stmt** statement = update ? &stmtUpdateDeleteCache : &stmtAddToDeleteCache;
        const char* name = update ? "stmtUpdateDeleteCache" : "stmtAddToDeleteCache";
        code = PrepareCacheStatement(m_udtCacheDB, statement, name,
                                     update ? UpdateDeleteSQL() : InsertSQL(ctDeleteLog), trace);
        if (code != SQLITE_OK)
          return Failed(update ? "Could not prepare update delete cache statement."
                               : "Could not prepare add to delete cache statement.",
                        code);
        XCacheBinder bind(*statement);
        bind.Integer(At(ctDeleteLog, ccLocalTimestamp), stamps.local);
        bind.Integer(At(ctDeleteLog, ccHostTimestamp), stamps.host);
        bind.Text(At(ctDeleteLog, ccUserName), userName);
        bind.Text(At(ctDeleteLog, ccAccountName), accountName);
        bind.Text(At(ctDeleteLog, ccPrivilegeSet), privilegeSet);
        bind.Text(At(ctDeleteLog, ccAction), action);
        bind.Integer(At(ctDeleteLog, ccRecordID), recordID);
        bind.Text(At(ctDeleteLog, ccFileName), fileName);
        bind.Text(At(ctDeleteLog, ccTableName), tableName);
        bind.Integer(At(ctDeleteLog, ccTableID), tableID);
        bind.Text(At(ctDeleteLog, ccLayoutName), layoutName);
        bind.Integer(At(ctDeleteLog, ccLayoutID), layoutID);
        bind.Text(At(ctDeleteLog, ccMachineAddress), m_astrMachineAddress);
        bind.Text(At(ctDeleteLog, ccCustomFields), custom);
        BindFile(bind, At(ctDeleteLog, ccFilePath), At(ctDeleteLog, ccFileID), origin);
        if (update) bind.Integer(int(CacheWrittenColumns(ctDeleteLog).size()) + 1, pendingID);
        commitFailed = update ? kUpdateFailed : kAddFailed;
        code = StepWrite(m_udtCacheDB, *statement, bind, name, trace, false);
        if (code != SQLITE_DONE) return Failed(commitFailed, code);
        inserted = !update;
        return stcWriteOutcome();
      });
  if (written.IsEmpty() && inserted) NoteCachedRows(fileName, origin, ctDeleteLog, 1);
  return written;
}
