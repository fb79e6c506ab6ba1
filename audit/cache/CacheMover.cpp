// The cache mover: ProcessCache moves at most one cached entry of the
// environment's file from "cache.db" into the file's log tables per call.
//
// Exactly once: before a record is added, the row is claimed by writing the
// new record's audit ID into its "Move ID" (only where that is still NULL, one
// row changed). A claimed row found again, after a crash or a failed removal,
// is first looked up in the log by that ID: when its record is there the row
// is only removed, otherwise the record is added under the claimed ID.
//
// A row that fails three times is set aside for the rest of the run (never
// deleted) so that the rows behind it move; set-aside rows are not counted,
// so a drain loop that runs until the answer is 0 ends.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "audit/cache/CacheMoveChecks.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheTimeStamp.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/HostSQL.h"
#include "hostdata/Quoting.h"
#include "hostdata/Records.h"
#include "hostdata/SchemaQueries.h"

namespace {

enum enumMoveOutcome : int {
  moDone = 0,          // written and removed, or dropped
  moWaiting = 1,       // nothing of this kind may move now; another kind may
  moFailed = 2,        // the error text says why; the row stays
  moSchemaChanged = 3, // the log table was made or completed; the item waits
  moNoLogTable = 4,    // draining, and the log table is missing: answer 0
};

const unsigned short kEquals = '=';
const int kFailuresBeforeSetAside = 3;
const unsigned long kDeleteWaitSeconds = 60;

struct stcKindSQL {
  const char* countName;
  const char* count;
  const char* get;
  const char* remove;
  const char* claim;
  const char* countError;
  const char* prepareCount;
  const char* prepareGet;
  const char* getError;
};

const stcKindSQL kAuditSQL = {
    "stmtCountAuditCacheForFile",
    "SELECT count(\"ID\") FROM \"ZQV Audit Log\" WHERE \"File Name\"=?1 AND (\"File Path\" IS NULL OR "
    "\"File Path\"=?2)",
    "SELECT \"ID\", \"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", "
    "\"Action\", \"Field Name\", \"Field ID\", \"Field Type\", \"Field Value\", \"Record ID\", \"Table Name\", "
    "\"Table ID\", \"Layout Name\", \"Layout ID\", \"Machine Address\", \"Custom Fields\", \"Move ID\", "
    "\"Record Timestamp\" FROM \"ZQV Audit Log\" WHERE \"File Name\"=?1 AND (\"File Path\" IS NULL OR "
    "\"File Path\"=?2) ORDER BY \"ID\"",
    "DELETE FROM \"ZQV Audit Log\" WHERE \"ID\"=?",
    "UPDATE \"ZQV Audit Log\" SET \"Move ID\"=? WHERE \"ID\"=? AND \"Move ID\" IS NULL",
    "Error getting the audit cache count for: ",
    "Could not prepare count audit cache for file statement.",
    "Could not prepare get audit cache item statement.",
    "Error executing GetAuditCacheItem",
};

const stcKindSQL kDeleteSQL = {
    "stmtCountDeleteCacheForFile",
    "SELECT count(\"ID\") FROM \"ZQV Delete Log\" WHERE \"File Name\"=?1 AND (\"File Path\" IS NULL OR "
    "\"File Path\"=?2)",
    "SELECT \"ID\", \"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", "
    "\"Action\", \"Record ID\", \"Table Name\", \"Table ID\", \"Layout Name\", \"Layout ID\", \"Machine Address\", "
    "\"Custom Fields\", \"Move ID\" FROM \"ZQV Delete Log\" WHERE \"File Name\"=?1 AND (\"File Path\" IS NULL "
    "OR \"File Path\"=?2) ORDER BY \"ID\"",
    "DELETE FROM \"ZQV Delete Log\" WHERE \"ID\"=?",
    "UPDATE \"ZQV Delete Log\" SET \"Move ID\"=? WHERE \"ID\"=? AND \"Move ID\" IS NULL",
    "Error getting the delete cache count for: ",
    "Could not prepare count delete cache for file statement.",
    "Could not prepare get delete cache item statement.",
    "Error executing stmtGetDeleteCacheItem",
};

const stcKindSQL kAccessSQL = {
    "stmtCountAccessCacheForFile",
    "SELECT count(\"ID\") FROM \"ZQV Access Log\" WHERE \"File Name\"=?1 AND (\"File Path\" IS NULL OR "
    "\"File Path\"=?2)",
    "SELECT \"ID\", \"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", "
    "\"Action\", \"Notes\", \"Record ID\", \"Table Name\", \"Table ID\", \"Layout Name\", \"Layout ID\", "
    "\"Machine Address\", \"Custom Fields\", \"Move ID\" FROM \"ZQV Access Log\" WHERE \"File Name\"=?1 AND (\"File Path\" IS "
    "NULL OR \"File Path\"=?2) ORDER BY \"ID\"",
    "DELETE FROM \"ZQV Access Log\" WHERE \"ID\"=?",
    "UPDATE \"ZQV Access Log\" SET \"Move ID\"=? WHERE \"ID\"=? AND \"Move ID\" IS NULL",
    "Error getting the access cache count for: ",
    "Could not prepare count access cache for file statement.",
    "Could not prepare get access cache item statement.",
    "Error executing GetAccessCacheItem",
};

// The order in which the kinds are counted and moved.
const enumCacheTable kMoveOrder[] = {ctAuditLog, ctDeleteLog, ctAccessLog};

const stcKindSQL& SQLOf(int kind) {
  return kind == ctAuditLog ? kAuditSQL : kind == ctDeleteLog ? kDeleteSQL : kAccessSQL;
}

struct stcStatements {
  sqlite3_stmt** count;
  sqlite3_stmt** get;
  sqlite3_stmt** remove;
  sqlite3_stmt** claim;
};

stcStatements StatementsOf(clsPluginVars& vars, int kind) {
  switch (kind) {
    case ctAuditLog:
      return {&vars.stmtCountAuditCacheForFile, &vars.stmtGetAuditCacheItem, &vars.stmtRemoveAuditCacheItem,
              &vars.stmtClaimAuditCacheItem};
    case ctDeleteLog:
      return {&vars.stmtCountDeleteCacheForFile, &vars.stmtGetDeleteCacheItem, &vars.stmtRemoveDeleteCacheItem,
              &vars.stmtClaimDeleteCacheItem};
    default:
      return {&vars.stmtCountAccessCacheForFile, &vars.stmtGetAccessCacheItem, &vars.stmtRemoveAccessCacheItem,
              &vars.stmtClaimAccessCacheItem};
  }
}

// Prepares the statement with the mover's trace lines; answers the code.
int Prepare(sqlite3* db, sqlite3_stmt** statement, const char* name, const char* sql) {
  XCacheTrace trace(nullptr);
  if (*statement) return SQLITE_OK;
  trace.Statement("ProcessCache: Preparing SQL (first 100 chars): ", sql);
  return PrepareCacheStatement(db, statement, name, sql, trace);
}

// Keeps a statement for its next use.
struct XResetGuard {
  sqlite3_stmt* statement;
  ~XResetGuard() {
    sqlite3_clear_bindings(statement);
    sqlite3_reset(statement);
  }
};

UniString ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* bytes = sqlite3_column_text(statement, column);
  if (!bytes) return UniString();
  return UniString(reinterpret_cast<const char*>(bytes), 1, sqlite3_column_bytes(statement, column));
}

clsDateTime ColumnStamp(sqlite3_stmt* statement, int column) {
  clsDateTime stamp;
  stamp.SetAsSeconds(CacheSecondsFromStored(sqlite3_column_int64(statement, column)));
  return stamp;
}

// One cached row, as the get statements read it.
struct stcItem {
  std::int64_t id = 0;
  clsDateTime local, host;
  UniString user, account, privileges, action;
  UniString fieldName, fieldType, fieldValue, notes;
  long fieldID = 0;
  std::int64_t recordID = 0;
  UniString tableName;
  long tableID = 0;
  UniString layoutName;
  long layoutID = 0;
  UniString machine, custom, moveID;
  // A change: the record's "ZQV Audit Timestamp" once its write is kept.
  bool hasRecordStamp = false;
  unsigned long recordStamp = 0;
};

stcItem ReadItem(sqlite3_stmt* statement, int kind) {
  stcItem item;
  int c = 0;
  item.id = sqlite3_column_int64(statement, c++);
  item.local = ColumnStamp(statement, c++);
  item.host = ColumnStamp(statement, c++);
  item.user = ColumnText(statement, c++);
  item.account = ColumnText(statement, c++);
  item.privileges = ColumnText(statement, c++);
  item.action = ColumnText(statement, c++);
  if (kind == ctAuditLog) {
    item.fieldName = ColumnText(statement, c++);
    item.fieldID = long(sqlite3_column_int64(statement, c++));
    item.fieldType = ColumnText(statement, c++);
    item.fieldValue = ColumnText(statement, c++);
  } else if (kind == ctAccessLog) {
    item.notes = ColumnText(statement, c++);
  }
  item.recordID = sqlite3_column_int64(statement, c++);
  item.tableName = ColumnText(statement, c++);
  item.tableID = long(sqlite3_column_int64(statement, c++));
  item.layoutName = ColumnText(statement, c++);
  item.layoutID = long(sqlite3_column_int64(statement, c++));
  item.machine = ColumnText(statement, c++);
  item.custom = ColumnText(statement, c++);
  item.moveID = ColumnText(statement, c++);
  if (kind == ctAuditLog && sqlite3_column_type(statement, c) != SQLITE_NULL) {
    item.hasRecordStamp = true;
    item.recordStamp = CacheSecondsFromStored(sqlite3_column_int64(statement, c));
  }
  return item;
}

std::string FailureKey(int kind, std::int64_t id) { return std::to_string(kind) + "\r" + std::to_string(id); }

std::string SetAsideKey(int kind, const UniString& fileName) {
  return std::to_string(kind) + "\r" + CacheUTF8(fileName);
}

UniString Decimal(std::int64_t value) { return UniString(std::to_string(value).c_str()); }

// A text variable holding the value exactly (AddStringVar would take the
// quotes off a value enclosed in them).
void AddText(clsMultiVar& set, const UniString& name, const UniString& value) {
  clsSingleVar variable;
  variable.SetName(name);
  variable.SetStringValue(value);
  set.AddVar(&variable, true);
}

// An integer variable; a record ID beyond 32 bits goes as its decimal text.
void AddInteger(clsMultiVar& set, const char* name, std::int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) {
    set.AddIntegerVar(UniString(name), long(value), true);
  } else {
    AddText(set, UniString(name), Decimal(value));
  }
}

// Runs a vacuum statement; its outcome is only logged.
void Vacuum(sqlite3* db, const char* sql) {
  XCacheTrace trace(nullptr);
  trace.Statement("Executing SQL (first 100 chars): ", sql);
  const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  trace.Result(db, "exec", code);
}

// Whether no table of the cache holds any row, for any file.
bool CacheIsEmpty(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  const char* sql =
      "SELECT EXISTS(SELECT 1 FROM \"ZQV Audit Log\") OR EXISTS(SELECT 1 FROM \"ZQV Access Log\") OR "
      "EXISTS(SELECT 1 FROM \"ZQV Delete Log\")";
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  const bool empty = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 0;
  sqlite3_finalize(statement);
  return empty;
}

const char* const kAuditStandard[] = {"ID",          "Local Timestamp", "Host Timestamp", "User Name",
                                      "Account Name", "Privilege Set",  "Action",         "Field Name",
                                      "Field ID",    "Field Type",      "Field Value",    "Notes",
                                      "Record ID",   "File Name",       "Table Name",     "Table ID",
                                      "Layout Name", "Layout ID",       "Machine Address"};

}  // namespace

long clsPluginVars::ProcessCache(const fmx::ExprEnv& environment, bool tablesMustExist,
                                 stcCacheMoveReport* report) {
  stcCacheMoveReport own;
  if (!report) report = &own;
  *report = stcCacheMoveReport();
  if (!m_udtCacheDB) return 0;

  long answer = 0;
  UniString error;
  auto end = [&]() {
    if (error.IsNotEmpty()) {
      DebugOutput(dlError, UniString("ProcessCache: ") + error);
      report->ustrError = error;
    }
    return answer;
  };

  UniString fileName;
  UniString evaluated = DoEvaluate(environment, UniString("Get(FileName)"), &fileName, true);
  if (evaluated.IsNotEmpty()) {
    error = UniString("Could not get File Name: ") + evaluated;
    return end();
  }
  clsMultiVar* branch = nullptr;
  switch (FindArray(m_udtVars, fileName, &branch)) {
    case tlMissing:
      return end();
    case tlInvalid:
      error = UniString("File Variable is invalid.");
      return end();
    case tlFound:
      break;
  }

  // Entries move only into the file at the path they were captured in
  // (older rows, without a path, into any file of the name).
  const UniString filePath = CurrentFilePath(environment);

  // The rows of each kind that can move.
  long counts[3] = {0, 0, 0};
  const std::string fileUTF8 = CacheUTF8(fileName);
  const std::string pathUTF8 = CacheUTF8(filePath);
  for (enumCacheTable kind : kMoveOrder) {
    const stcKindSQL& sql = SQLOf(kind);
    sqlite3_stmt** count = StatementsOf(*this, kind).count;
    if (Prepare(m_udtCacheDB, count, sql.countName, sql.count) != SQLITE_OK) {
      error = UniString(sql.prepareCount);
      return end();
    }
    XResetGuard reset{*count};
    XCacheBinder binder(*count);
    binder.Text(1, fileUTF8);
    binder.Text(2, pathUTF8);
    const int code = binder.Code() == SQLITE_OK ? sqlite3_step(*count) : binder.Code();
    if (code != SQLITE_ROW) {
      error = UniString(sql.countError) + fileName;
      return end();
    }
    long rows = long(sqlite3_column_int64(*count, 0));
    auto aside = m_mapSetAside.find(SetAsideKey(kind, fileName));
    if (aside != m_mapSetAside.end()) {
      report->intSetAside += long(aside->second.size());
      rows -= long(aside->second.size());
    }
    counts[kind] = rows > 0 ? rows : 0;
    answer += counts[kind];
  }

  if (answer == 0) {
    // The full vacuum rewrites the whole file: only once nothing of any file
    // is left. Otherwise the incremental one keeps the file small.
    if (m_bolVacuumPending && CacheIsEmpty(m_udtCacheDB)) {
      m_bolVacuumPending = false;
      Vacuum(m_udtCacheDB, "VACUUM;");
    }
    return end();
  }
  m_bolVacuumPending = true;
  if (++m_intCacheItemsProcessed > 100) {
    m_intCacheItemsProcessed = 0;
    Vacuum(m_udtCacheDB, "PRAGMA incremental_vacuum;");
  }

  for (enumCacheTable kind : kMoveOrder) {
    if (counts[kind] == 0) continue;
    switch (MoveCacheItem(environment, fileName, filePath, kind, tablesMustExist, &error)) {
      case moDone:
        report->bolMoved = true;
        return end();
      case moWaiting:
        continue;
      case moNoLogTable:
        answer = 0;
        return end();
      default:
        return end();
    }
  }
  return end();
}

int clsPluginVars::MoveCacheItem(const fmx::ExprEnv& environment, const UniString& fileName,
                                 const UniString& filePath, int kind, bool tablesMustExist, UniString* error) {
  const stcKindSQL& sql = SQLOf(kind);
  const stcStatements statements = StatementsOf(*this, kind);
  const std::string fileUTF8 = CacheUTF8(fileName);
  const std::set<std::int64_t>* aside = nullptr;
  {
    auto found = m_mapSetAside.find(SetAsideKey(kind, fileName));
    if (found != m_mapSetAside.end()) aside = &found->second;
  }
  const unsigned long now = Now().GetAsSeconds();

  // The oldest row that may move: set-aside rows are passed over, and so are
  // deletions whose record was still there less than a minute ago.
  if (Prepare(m_udtCacheDB, statements.get, kind == ctAuditLog    ? "stmtGetAuditCacheItem"
                                            : kind == ctDeleteLog ? "stmtGetDeleteCacheItem"
                                                                  : "stmtGetAccessCacheItem",
              sql.get) != SQLITE_OK) {
    *error = UniString(sql.prepareGet);
    return moFailed;
  }
  stcItem item;
  bool found = false;
  std::set<std::int64_t> asideSeen;  // set-aside rows that are still there
  {
    XResetGuard reset{*statements.get};
    XCacheBinder binder(*statements.get);
    binder.Text(1, fileUTF8);
    binder.Text(2, CacheUTF8(filePath));
    int code = binder.Code();
    while (code == SQLITE_OK || code == SQLITE_ROW) {
      code = sqlite3_step(*statements.get);
      if (code != SQLITE_ROW) break;
      const std::int64_t id = sqlite3_column_int64(*statements.get, 0);
      if (aside && aside->count(id)) {
        asideSeen.insert(id);
        continue;
      }
      if (kind == ctDeleteLog && !tablesMustExist) {
        auto seen = m_mapDeleteSeen.find(id);
        if (seen != m_mapDeleteSeen.end() && now - seen->second < kDeleteWaitSeconds && now >= seen->second)
          continue;
      }
      item = ReadItem(*statements.get, kind);
      found = true;
      break;
    }
    if (!found) {
      if (code == SQLITE_DONE && aside) {
        // Rows removed by another process no longer count as set aside.
        const bool pruned = asideSeen.size() != aside->size();
        m_mapSetAside[SetAsideKey(kind, fileName)] = asideSeen;
        if (pruned) return moWaiting;
      }
      if (code == SQLITE_DONE && kind == ctDeleteLog && !tablesMustExist) return moWaiting;
      *error = UniString(sql.getError);
      return moFailed;
    }
  }

  // From here on a failure counts against the row.
  auto fail = [&](const UniString& text) {
    *error = text;
    int& failures = m_mapMoveFailures[FailureKey(kind, item.id)];
    if (++failures >= kFailuresBeforeSetAside) {
      m_mapMoveFailures.erase(FailureKey(kind, item.id));
      m_mapSetAside[SetAsideKey(kind, fileName)].insert(item.id);
      DebugOutput(dlError, UniString("ProcessCache: the cached entry ") + Decimal(item.id) + UniString(" of \"") +
                               UniString(CacheTableDef(enumCacheTable(kind)).name) +
                               UniString("\" failed 3 times and is set aside until the plug-in starts again."));
    }
    return int(moFailed);
  };
  // Removes the row; exactly one row must go.
  auto remove = [&]() {
    if (Prepare(m_udtCacheDB, statements.remove, kind == ctAuditLog    ? "stmtRemoveAuditCacheItem"
                                                 : kind == ctDeleteLog ? "stmtRemoveDeleteCacheItem"
                                                                       : "stmtRemoveAccessCacheItem",
                sql.remove) != SQLITE_OK)
      return fail(UniString("Could not prepare delete cache item statement."));
    XResetGuard reset{*statements.remove};
    XCacheBinder binder(*statements.remove);
    binder.Integer(1, item.id);
    const int code = binder.Code() == SQLITE_OK ? sqlite3_step(*statements.remove) : binder.Code();
    if (code != SQLITE_DONE || sqlite3_changes(m_udtCacheDB) != 1) {
      return fail(UniString("Could not remove the cached entry ") + Decimal(item.id) + UniString(": ") +
                  SqliteResultText(m_udtCacheDB, code));
    }
    m_mapMoveFailures.erase(FailureKey(kind, item.id));
    m_mapDeleteSeen.erase(item.id);
    if (m_fncMoveStep) m_fncMoveStep(msRemoved);
    return int(moDone);
  };

  // The custom list, one "name=value" line each.
  UniStringList custom;
  if (item.custom.IsNotEmpty()) custom.AddText(&item.custom);

  // The log table must be there and complete.
  const UniString logTable(kind == ctAccessLog ? "ZQV Access Log" : "ZQV Audit Log");
  if (tablesMustExist) {
    if (!CheckForTable(fileName, logTable)) return moNoLogTable;
  } else {
    UniStringList* customFields = custom.IsEmpty() ? nullptr : &custom;
    const bool changed = kind == ctAccessLog
                             ? MaybeSetupAccessLogTable(environment, fileName, customFields, true)
                             : MaybeSetupAuditLogTable(environment, fileName, customFields, true);
    if (changed) return moSchemaChanged;
  }
  // Its field types, read once per load of the file's model.
  stcLogTypes& types = m_mapLogTypes[UpperKey(fileName)];
  bool& typesRead = kind == ctAccessLog ? types.bolAccess : types.bolAudit;
  UniStringList& typeList = kind == ctAccessLog ? types.ulstAccess : types.ulstAudit;
  if (!typesRead) {
    UniString typed = GetFieldTypes(environment, UniString(), logTable, &typeList, nullptr, true);
    if (typed.IsNotEmpty()) return fail(UniString("Error getting the log table's field types: ") + typed);
    typesRead = true;
  }

  // A row claimed earlier: its record may be in the log already.
  UniString newID = item.moveID;
  if (newID.IsNotEmpty()) {
    clsMultiVar criteria;
    AddText(criteria, UniString("ID"), newID);
    UniStringList idField;
    idField.Add(UniString("ID"));
    clsMultiVar records;
    UniString looked = FindRecords(environment, UniString(), logTable, &criteria, &records, &idField, nullptr, true,
                                   true, true, nullptr, true, &typeList);
    if (looked.IsNotEmpty()) return fail(UniString("Error looking up a claimed entry: ") + looked);
    if (records.IsNotEmpty()) return remove();
  }

  bool write = true;
  if (kind == ctAuditLog && item.hasRecordStamp) {
    // A change whose record never took the write is not logged.
    const UniString occurrence = CurrentOccurrenceName(m_udtVars, fileName, item.tableID, item.tableName);
    if (!ChangeWasKept(environment, occurrence, item.id, item.recordID, item.recordStamp, &m_udtKeptCheck)) {
      DebugOutput(dlWarning, UniString("ProcessCache: the cached change ") + Decimal(item.id) + UniString(" (") +
                                 item.fieldName + UniString(" of record ") + Decimal(item.recordID) +
                                 UniString(" in ") + occurrence +
                                 UniString(") is not logged: the record never took that write (its ZQV Audit "
                                           "Timestamp is older than the capture's)."));
      return remove();
    }
  }
  if (kind == ctAuditLog) {
    // The base table's array: by the occurrence's ID first (a renamed
    // occurrence keeps it), then by the cached name.
    clsMultiVar* tables = nullptr;
    UniString look = FindTables(m_udtVars, fileName, nullptr, &tables);
    if (look.IsNotEmpty()) return fail(look);
    clsMultiVar* table = nullptr;
    if (ResolveTable(*tables, UniString(item.tableID), &table).IsNotEmpty()) {
      look = ResolveTable(*tables, item.tableName, &table);
      if (look.IsNotEmpty()) return fail(look);
    }
    UniStringList* siblings = nullptr;
    switch (FindList(*table, UniString("SiblingIDs"), &siblings)) {
      case tlMissing:
        return fail(UniString("Could not load SiblingIDs Variable."));
      case tlInvalid:
        return fail(UniString("SiblingIDs Variable is invalid."));
      case tlFound:
        break;
    }
    clsMultiVar criteria;
    criteria.AddIntegerVar(UniString("Field ID"), item.fieldID, true);
    if (item.fieldType.UpperCase().Pos(UniString("GLOBAL"), false, 1, 1) == 0)
      AddInteger(criteria, "Record ID", item.recordID);
    if (siblings->Count() == 1) {
      criteria.AddIntegerVar(UniString("Table ID"), item.tableID, true);
    } else {
      auto ids = std::make_unique<UniStringList>();
      ids->Assign(siblings);
      criteria.AddListVar(UniString("Table ID"), ids.release(), true, true);
    }
    UniStringList fields;
    fields.Add(UniString("Field Value"));
    // Newest first; within one second the later record wins.
    clsMultiVar sortOrder;
    sortOrder.AddStringVar(UniString("Host Timestamp"), UniString("DESC"), true);
    sortOrder.AddStringVar(UniString("rowid"), UniString("DESC"), true);
    clsMultiVar history;
    UniString looked = FindRecords(environment, UniString(), logTable, &criteria, &history, &fields, &sortOrder,
                                   true, true, false, nullptr, true, &typeList);
    if (looked.IsNotEmpty()) return fail(UniString("Error finding previous audit records: ") + looked);
    if (history.IsEmpty()) {
      write = item.fieldValue.IsNotEmpty();
    } else {
      clsMultiVar* newest = history.begin()->GetArrayValue();
      if (!newest) return fail(UniString("Record is invalid."));
      clsMultiVar::iterator value;
      if (!newest->GetVar(UniString("Field Value"), value))
        return fail(UniString("Couldn't load Field Value variable."));
      const UniString before = value->GetValue_AsString();
      write = !(before.Length() == item.fieldValue.Length() && before == item.fieldValue);
    }
  } else if (kind == ctDeleteLog) {
    // The occurrence's current name comes from the model by its ID.
    const UniString tableName = CurrentOccurrenceName(m_udtVars, fileName, item.tableID, item.tableName);
    UniString result;
    UniString tested = DoSQL(environment,
                             UniString("SELECT rowid FROM ") + SQLName(tableName) + UniString(" WHERE rowid=") +
                                 Decimal(item.recordID),
                             &result, 44, 13, true, false);
    if (tested.IsNotEmpty())
      return fail(UniString("Error checking if deleted record is actually deleted; ") + tested);
    if (result.Trim() == Decimal(item.recordID)) {
      // The record is still there: the host may not have deleted it yet.
      // Wait a minute of this run (not when draining) before dropping.
      if (!tablesMustExist) {
        auto seen = m_mapDeleteSeen.find(item.id);
        if (seen == m_mapDeleteSeen.end()) {
          m_mapDeleteSeen[item.id] = now;
          return moWaiting;
        }
        if (now >= seen->second && now - seen->second < kDeleteWaitSeconds) return moWaiting;
      }
      write = false;
    }
  }
  if (!write) return remove();

  // Claim the row under the new record's ID, then add the record.
  if (newID.IsEmpty()) {
    newID = GenerateID();
    if (Prepare(m_udtCacheDB, statements.claim, kind == ctAuditLog    ? "stmtClaimAuditCacheItem"
                                                : kind == ctDeleteLog ? "stmtClaimDeleteCacheItem"
                                                                      : "stmtClaimAccessCacheItem",
                sql.claim) != SQLITE_OK)
      return fail(UniString("Could not prepare claim cache item statement."));
    XResetGuard reset{*statements.claim};
    XCacheBinder binder(*statements.claim);
    binder.Text(1, CacheUTF8(newID));
    binder.Integer(2, item.id);
    const int code = binder.Code() == SQLITE_OK ? sqlite3_step(*statements.claim) : binder.Code();
    if (code != SQLITE_DONE || sqlite3_changes(m_udtCacheDB) != 1)
      return fail(UniString("Could not claim the cached entry ") + Decimal(item.id) + UniString(": ") +
                  SqliteResultText(m_udtCacheDB, code));
  }
  if (m_fncMoveStep) m_fncMoveStep(msClaimed);

  clsMultiVar record;
  AddText(record, UniString("ID"), newID);
  record.AddDateTimeVar(UniString("Local Timestamp"), item.local, true);
  record.AddDateTimeVar(UniString("Host Timestamp"), item.host, true);
  AddText(record, UniString("User Name"), item.user);
  AddText(record, UniString("Account Name"), item.account);
  AddText(record, UniString("Privilege Set"), item.privileges);
  AddText(record, UniString("Action"), item.action);
  if (kind == ctAuditLog) {
    AddText(record, UniString("Field Name"), item.fieldName);
    record.AddIntegerVar(UniString("Field ID"), item.fieldID, true);
    AddText(record, UniString("Field Type"), item.fieldType);
    AddText(record, UniString("Field Value"), item.fieldValue);
  } else if (kind == ctAccessLog) {
    AddText(record, UniString("Notes"), item.notes);
  }
  AddInteger(record, "Record ID", item.recordID);
  AddText(record, UniString("File Name"), fileName);
  AddText(record, UniString("Table Name"), item.tableName);
  record.AddIntegerVar(UniString("Table ID"), item.tableID, true);
  AddText(record, UniString("Layout Name"), item.layoutName);
  record.AddIntegerVar(UniString("Layout ID"), item.layoutID, true);
  AddText(record, UniString("Machine Address"), item.machine);
  for (const UniString& line : custom) {
    if (line.Pos(kEquals) == 0) continue;
    const UniString name = line.GetName(kEquals);
    if (name.IsEmpty()) continue;
    bool clash = record.HasVar(name);
    for (const char* standard : kAuditStandard) clash = clash || name.UpperCase() == UniString(standard).UpperCase();
    if (clash) {
      DebugOutput(dlWarning, UniString("ProcessCache: the custom field \"") + name +
                                 UniString("\" clashes with a standard or earlier field and is left out."));
      continue;
    }
    AddText(record, name, line.GetValue(kEquals).StrSub(UniString("<CR>"), UniString("\r"), false));
  }
  UniString added = AddRecord(environment, UniString(), logTable, &record, true, true, &typeList);
  if (added.IsNotEmpty()) return fail(UniString("Error adding record: ") + added);
  if (m_fncMoveStep) m_fncMoveStep(msAdded);
  return remove();
}
