// The cache mover: ProcessCache moves cached entries of the environment's file
// from "cache.db" into the file's log tables, in batches: one idle call moves
// entries until kIdleBudget has passed (always at least one), one drain call
// until kDrainBudget has passed, so that Init and ShutdownFile show progress
// and can be cancelled between batches. Entries are handled in cache order,
// and each repeat check sees the entries written before it in the batch: the
// log is exactly the one a mover of one entry per call writes.
//
// A batch is read from the cache, decided entry by entry, claimed in one
// transaction, added to the log in order and removed in one transaction.
//
// Exactly once: before a record is added, the row is claimed by writing the
// new record's audit ID into its "Move ID" (only where that is still NULL, one
// row changed; all rows of a batch in one transaction). A claimed row found again, after a crash or a failed removal,
// is first looked up in the log by that ID: when its record is there the row
// is only removed, otherwise the record is added under the claimed ID.
//
// A row that fails three times is set aside for the rest of the run (never
// deleted) so that the rows behind it move; set-aside rows are not counted,
// so a drain loop that runs until the answer is 0 ends.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>
#include <set>
#include <string>

#include "audit/cache/CacheMoveChecks.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheTimeStamp.h"
#include "audit/cache/CustomFieldValues.h"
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
    "\"File Path\"=?2) AND (\"File ID\" IS NULL OR \"File ID\"=?3)",
    "SELECT \"ID\", \"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", "
    "\"Action\", \"Field Name\", \"Field ID\", \"Field Type\", \"Field Value\", \"Record ID\", \"Table Name\", "
    "\"Table ID\", \"Layout Name\", \"Layout ID\", \"Machine Address\", \"Custom Fields\", \"Move ID\", "
    "\"Record Timestamp\" FROM \"ZQV Audit Log\" WHERE \"File Name\"=?1 AND (\"File Path\" IS NULL OR "
    "\"File Path\"=?2) AND (\"File ID\" IS NULL OR \"File ID\"=?3) ORDER BY \"ID\"",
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
    "\"File Path\"=?2) AND (\"File ID\" IS NULL OR \"File ID\"=?3)",
    "SELECT \"ID\", \"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", "
    "\"Action\", \"Record ID\", \"Table Name\", \"Table ID\", \"Layout Name\", \"Layout ID\", \"Machine Address\", "
    "\"Custom Fields\", \"Move ID\" FROM \"ZQV Delete Log\" WHERE \"File Name\"=?1 AND (\"File Path\" IS NULL "
    "OR \"File Path\"=?2) AND (\"File ID\" IS NULL OR \"File ID\"=?3) ORDER BY \"ID\"",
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
    "\"File Path\"=?2) AND (\"File ID\" IS NULL OR \"File ID\"=?3)",
    "SELECT \"ID\", \"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", "
    "\"Action\", \"Notes\", \"Record ID\", \"Table Name\", \"Table ID\", \"Layout Name\", \"Layout ID\", "
    "\"Machine Address\", \"Custom Fields\", \"Move ID\" FROM \"ZQV Access Log\" WHERE \"File Name\"=?1 AND (\"File Path\" IS "
    "NULL OR \"File Path\"=?2) AND (\"File ID\" IS NULL OR \"File ID\"=?3) ORDER BY \"ID\"",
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

// How long one call moves entries: an idle call must never stall the host;
// a drain call is one batch between two looks at the progress window.
constexpr std::chrono::milliseconds kIdleBudget(5);
constexpr std::chrono::milliseconds kDrainBudget(100);
// Rows read from the cache at once.
constexpr std::size_t kBatchRows = 64;

// The arguments of the host's look-ups, named.
constexpr bool kSkipTableCheck = true;
constexpr bool kSkipFieldCheck = true;
constexpr bool kCaseSensitive = true;
constexpr bool kVerbatim = true;
constexpr bool kImmediately = true;

// What the repeat check compares with: the newest value logged for a field of
// a record (or of all records, for a global field) in a base table.
struct stcNewest {
  bool found = false;
  unsigned long hostSeconds = 0;
  UniString value;
};

// One entry of a batch and what was decided for it.
struct stcBatchEntry {
  stcItem item;
  UniStringList custom;
  enum enumDecision { edWrite, edDrop, edRemoveOnly, edWait } decision = edWrite;
  UniString moveID;  // the log record's ID (claimed earlier, or now)
};

}  // namespace

// One call of the mover on one file: its steps, each a small function.
class clsCacheMover {
 public:
  enum enumTables { tbMayChangeSchema = 0, tbMustExist = 1 };

  clsCacheMover(clsPluginVars& vars, const fmx::ExprEnv& environment, const UniString& fileName,
                const UniString& filePath, const UniString& fileID, enumTables tables, stcCacheMoveReport* report)
      : m_udtVars(vars), m_udtEnvironment(environment), m_ustrFile(fileName), m_ustrPath(filePath),
        m_ustrID(fileID), m_strFile(CacheUTF8(fileName)), m_strPath(CacheUTF8(filePath)),
        m_strID(CacheUTF8(fileID)), m_intTables(tables), m_pReport(report) {}

  // The file's pending entries per kind (kept, or counted once); false with
  // the error text when a count failed.
  bool PendingCounts(long counts[3], UniString* error);
  // Moves one batch of a kind: an enumMoveOutcome; *handled counts the
  // entries written or dropped.
  int MoveBatch(int kind, long* handled, UniString* error);

 private:
  // Steps of a batch, in their order.
  int ReadBatch(int kind, std::vector<stcBatchEntry>* batch, UniString* error);
  int EnsureLogTable(int kind, const stcBatchEntry& entry);
  // A copy: a later entry's schema change reloads the model, which drops
  // the kept list.
  UniString LogTypes(int kind, UniStringList* types);
  UniString AlreadyLogged(int kind, stcBatchEntry& entry, const UniStringList& types, bool* logged);
  UniString DecideAudit(stcBatchEntry& entry, const UniStringList& types);
  UniString DecideDeletion(stcBatchEntry& entry);
  UniString Claim(int kind, std::vector<stcBatchEntry>& batch, std::size_t count);
  UniString Add(int kind, const stcBatchEntry& entry, const UniStringList& types);
  UniString Remove(int kind, const std::vector<stcBatchEntry>& batch, std::size_t count);
  // A failure counts against the entry; the third sets it aside.
  void CountFailure(int kind, const stcItem& item);
  UniString NewestInBatch(const UniString& key, stcNewest* newest) const;

  clsPluginVars& m_udtVars;
  const fmx::ExprEnv& m_udtEnvironment;
  const UniString m_ustrFile, m_ustrPath, m_ustrID;
  const std::string m_strFile, m_strPath, m_strID;
  const enumTables m_intTables;
  stcCacheMoveReport* m_pReport;
  // The values written earlier in this batch, by repeat key.
  std::map<std::string, stcNewest> m_mapWritten;

 public:
  // The last batch passed over deletions that wait for their record to go.
  bool m_bolSkippedWaiting = false;
};

namespace {

std::string PendingKey(const UniString& fileName, const UniString& filePath, const UniString& fileID) {
  return UpperKey(fileName) + "\r" + CacheUTF8(filePath) + "\r" + CacheUTF8(fileID);
}

const char* GetName(int kind) {
  return kind == ctAuditLog ? "stmtGetAuditCacheItem" : kind == ctDeleteLog ? "stmtGetDeleteCacheItem"
                                                                             : "stmtGetAccessCacheItem";
}
const char* RemoveName(int kind) {
  return kind == ctAuditLog ? "stmtRemoveAuditCacheItem" : kind == ctDeleteLog ? "stmtRemoveDeleteCacheItem"
                                                                                : "stmtRemoveAccessCacheItem";
}
const char* ClaimName(int kind) {
  return kind == ctAuditLog ? "stmtClaimAuditCacheItem" : kind == ctDeleteLog ? "stmtClaimDeleteCacheItem"
                                                                               : "stmtClaimAccessCacheItem";
}

UniString LogTableOf(int kind) { return UniString(kind == ctAccessLog ? "ZQV Access Log" : "ZQV Audit Log"); }

}  // namespace

bool clsCacheMover::PendingCounts(long counts[3], UniString* error) {
  auto kept = m_udtVars.m_mapPendingCounts.find(PendingKey(m_ustrFile, m_ustrPath, m_ustrID));
  if (kept != m_udtVars.m_mapPendingCounts.end()) {
    for (int kind = 0; kind < 3; ++kind) counts[kind] = kept->second.intRows[kind];
    return true;
  }
  clsPluginVars::stcPendingCount counted;
  for (enumCacheTable kind : kMoveOrder) {
    const stcKindSQL& sql = SQLOf(kind);
    sqlite3_stmt** count = StatementsOf(m_udtVars, kind).count;
    if (Prepare(m_udtVars.m_udtCacheDB, count, sql.countName, sql.count) != SQLITE_OK) {
      *error = UniString(sql.prepareCount);
      return false;
    }
    XResetGuard reset{*count};
    XCacheBinder binder(*count);
    binder.Text(1, m_strFile);
    binder.Text(2, m_strPath);
    binder.Text(3, m_strID);
    const int code = binder.Code() == SQLITE_OK ? sqlite3_step(*count) : binder.Code();
    if (code != SQLITE_ROW) {
      *error = UniString(sql.countError) + m_ustrFile;
      return false;
    }
    counted.intRows[kind] = long(sqlite3_column_int64(*count, 0));
  }
  m_udtVars.m_mapPendingCounts[PendingKey(m_ustrFile, m_ustrPath, m_ustrID)] = counted;
  for (int kind = 0; kind < 3; ++kind) counts[kind] = counted.intRows[kind];
  return true;
}

int clsCacheMover::ReadBatch(int kind, std::vector<stcBatchEntry>* batch, UniString* error) {
  const stcKindSQL& sql = SQLOf(kind);
  const stcStatements statements = StatementsOf(m_udtVars, kind);
  const std::set<std::int64_t>* aside = nullptr;
  {
    auto found = m_udtVars.m_mapSetAside.find(SetAsideKey(kind, m_ustrFile));
    if (found != m_udtVars.m_mapSetAside.end()) aside = &found->second;
  }
  const unsigned long now = m_udtVars.Now().GetAsSeconds();
  if (Prepare(m_udtVars.m_udtCacheDB, statements.get, GetName(kind), sql.get) != SQLITE_OK) {
    *error = UniString(sql.prepareGet);
    return moFailed;
  }
  // The oldest rows that may move: set-aside rows are passed over, and so are
  // deletions whose record was still there less than a minute ago.
  std::set<std::int64_t> asideSeen;  // set-aside rows that are still there
  int code = SQLITE_OK;
  {
    XResetGuard reset{*statements.get};
    XCacheBinder binder(*statements.get);
    binder.Text(1, m_strFile);
    binder.Text(2, m_strPath);
    binder.Text(3, m_strID);
    code = binder.Code();
    const std::size_t limit = m_udtVars.m_intMoveBatchLimit > 0 ? std::size_t(m_udtVars.m_intMoveBatchLimit) : kBatchRows;
    while ((code == SQLITE_OK || code == SQLITE_ROW) && batch->size() < limit) {
      code = sqlite3_step(*statements.get);
      if (code != SQLITE_ROW) break;
      const std::int64_t id = sqlite3_column_int64(*statements.get, 0);
      if (aside && aside->count(id)) {
        asideSeen.insert(id);
        continue;
      }
      if (kind == ctDeleteLog && m_intTables == tbMayChangeSchema) {
        auto seen = m_udtVars.m_mapDeleteSeen.find(id);
        if (seen != m_udtVars.m_mapDeleteSeen.end() && now - seen->second < kDeleteWaitSeconds &&
            now >= seen->second) {
          m_bolSkippedWaiting = true;
          continue;
        }
      }
      batch->emplace_back();
      batch->back().item = ReadItem(*statements.get, kind);
      batch->back().moveID = batch->back().item.moveID;
    }
  }
  if (!batch->empty()) return moDone;
  if (code == SQLITE_DONE && aside) {
    // Rows removed by another process no longer count as set aside.
    const bool pruned = asideSeen.size() != aside->size();
    m_udtVars.m_mapSetAside[SetAsideKey(kind, m_ustrFile)] = asideSeen;
    if (pruned) return moWaiting;
  }
  if (code == SQLITE_DONE) return moWaiting;
  *error = UniString(sql.getError);
  return moFailed;
}

void clsCacheMover::CountFailure(int kind, const stcItem& item) {
  int& failures = m_udtVars.m_mapMoveFailures[FailureKey(kind, item.id)];
  if (++failures < kFailuresBeforeSetAside) return;
  m_udtVars.m_mapMoveFailures.erase(FailureKey(kind, item.id));
  m_udtVars.m_mapSetAside[SetAsideKey(kind, m_ustrFile)].insert(item.id);
  DebugOutput(dlError, UniString("ProcessCache: the cached entry ") + Decimal(item.id) + UniString(" of \"") +
                           UniString(CacheTableDef(enumCacheTable(kind)).name) +
                           UniString("\" failed 3 times and is set aside until the plug-in starts again."));
}

int clsCacheMover::EnsureLogTable(int kind, const stcBatchEntry& entry) {
  const UniString logTable = LogTableOf(kind);
  if (m_intTables == tbMustExist) return m_udtVars.CheckForTable(m_ustrFile, logTable) ? moDone : moNoLogTable;
  UniStringList* customFields = entry.custom.IsEmpty() ? nullptr : const_cast<UniStringList*>(&entry.custom);
  const bool changed = kind == ctAccessLog
                           ? m_udtVars.MaybeSetupAccessLogTable(m_udtEnvironment, m_ustrFile, customFields, kImmediately)
                           : m_udtVars.MaybeSetupAuditLogTable(m_udtEnvironment, m_ustrFile, customFields, kImmediately);
  return changed ? moSchemaChanged : moDone;
}

UniString clsCacheMover::LogTypes(int kind, UniStringList* types) {
  // Read once per load of the file's model.
  clsPluginVars::stcLogTypes& kept = m_udtVars.m_mapLogTypes[UpperKey(m_ustrFile)];
  bool& read = kind == ctAccessLog ? kept.bolAccess : kept.bolAudit;
  UniStringList& list = kind == ctAccessLog ? kept.ulstAccess : kept.ulstAudit;
  if (!read) {
    const UniString error = GetFieldTypes(m_udtEnvironment, UniString(), LogTableOf(kind), &list, nullptr, true);
    if (error.IsNotEmpty()) return UniString("Error getting the log table's field types: ") + error;
    read = true;
  }
  types->Assign(&list);
  return UniString();
}

UniString clsCacheMover::AlreadyLogged(int kind, stcBatchEntry& entry, const UniStringList& types, bool* logged) {
  // A row claimed earlier: its record may be in the log already.
  *logged = false;
  if (entry.moveID.IsEmpty()) return UniString();
  clsMultiVar criteria;
  AddText(criteria, UniString("ID"), entry.moveID);
  UniStringList idField;
  idField.Add(UniString("ID"));
  clsMultiVar records;
  const UniString looked = FindRecords(m_udtEnvironment, UniString(), LogTableOf(kind), &criteria, &records, &idField,
                                       nullptr, kSkipTableCheck, kSkipFieldCheck, kCaseSensitive, nullptr, kVerbatim,
                                       &types);
  if (looked.IsNotEmpty()) return UniString("Error looking up a claimed entry: ") + looked;
  *logged = records.IsNotEmpty();
  return UniString();
}

UniString clsCacheMover::DecideAudit(stcBatchEntry& entry, const UniStringList& types) {
  const stcItem& item = entry.item;
  // A change whose record never took the write is not logged.
  if (item.hasRecordStamp) {
    const UniString occurrence = CurrentOccurrenceName(m_udtVars.m_udtVars, m_ustrFile, item.tableID, item.tableName);
    if (!ChangeWasKept(m_udtEnvironment, occurrence, item.id, item.recordID, item.recordStamp,
                       &m_udtVars.m_udtKeptCheck)) {
      DebugOutput(dlWarning, UniString("ProcessCache: the cached change ") + Decimal(item.id) + UniString(" (") +
                                 item.fieldName + UniString(" of record ") + Decimal(item.recordID) +
                                 UniString(" in ") + occurrence +
                                 UniString(") is not logged: the record never took that write (its ZQV Audit "
                                           "Timestamp is older than the capture's)."));
      entry.decision = stcBatchEntry::edDrop;
      return UniString();
    }
  }

  // The base table's array: by the occurrence's ID first (a renamed
  // occurrence keeps it), then by the cached name.
  clsMultiVar* tables = nullptr;
  UniString look = FindTables(m_udtVars.m_udtVars, m_ustrFile, nullptr, &tables);
  if (look.IsNotEmpty()) return look;
  clsMultiVar* table = nullptr;
  if (ResolveTable(*tables, UniString(item.tableID), &table).IsNotEmpty()) {
    look = ResolveTable(*tables, item.tableName, &table);
    if (look.IsNotEmpty()) return look;
  }
  // Asked before the table's lists are taken: it may ask the host.
  const bool shared = m_udtVars.SiblingsShareHistory(m_udtEnvironment, m_ustrFile, *table);
  UniStringList* siblings = nullptr;
  switch (FindList(*table, UniString("SiblingIDs"), &siblings)) {
    case tlMissing:
      return UniString("Could not load SiblingIDs Variable.");
    case tlInvalid:
      return UniString("SiblingIDs Variable is invalid.");
    case tlFound:
      break;
  }
  // While the model could not tell whether the table's occurrences are one
  // base table or twins (copies with records of their own), only history
  // logged under the entry's own table ID counts: a repeat may then be
  // logged again, but no change is dropped for another table's value.
  const bool ownOnly = siblings->Count() == 1 || !shared;
  const bool global = item.fieldType.UpperCase().Pos(UniString("GLOBAL"), false, 1, 1) != 0;
  clsMultiVar criteria;
  criteria.AddIntegerVar(UniString("Field ID"), item.fieldID, true);
  if (!global) AddInteger(criteria, "Record ID", item.recordID);
  if (ownOnly) {
    criteria.AddIntegerVar(UniString("Table ID"), item.tableID, true);
  } else {
    auto ids = std::make_unique<UniStringList>();
    ids->Assign(siblings);
    criteria.AddListVar(UniString("Table ID"), ids.release(), true, true);
  }
  UniStringList fields;
  fields.Add(UniString("Field Value"));
  fields.Add(UniString("Host Timestamp"));
  // Newest first; within one second the later record wins.
  clsMultiVar sortOrder;
  sortOrder.AddStringVar(UniString("Host Timestamp"), UniString("DESC"), true);
  sortOrder.AddStringVar(UniString("rowid"), UniString("DESC"), true);
  clsMultiVar history;
  const UniString looked = FindRecords(m_udtEnvironment, UniString(), LogTableOf(ctAuditLog), &criteria, &history,
                                       &fields, &sortOrder, kSkipTableCheck, kSkipFieldCheck, !kCaseSensitive,
                                       nullptr, kVerbatim, &types);
  if (looked.IsNotEmpty()) return UniString("Error finding previous audit records: ") + looked;

  stcNewest newest;
  if (!history.IsEmpty()) {
    clsMultiVar* record = history.begin()->GetArrayValue();
    if (!record) return UniString("Record is invalid.");
    clsMultiVar::iterator value;
    if (!record->GetVar(UniString("Field Value"), value)) return UniString("Couldn't load Field Value variable.");
    newest.found = true;
    newest.value = value->GetValue_AsString();
    clsMultiVar::iterator stamp;
    if (record->GetVar(UniString("Host Timestamp"), stamp)) ReadRecordStamp(stamp->GetValue_AsString(), &newest.hostSeconds);
  }
  // An entry written earlier in this batch is newer unless the log holds a
  // later host time stamp (the log's order: host time, then the later record).
  UniString key = UniString(long(item.fieldID)) + UniString("\r") + (global ? UniString("*") : Decimal(item.recordID)) +
                  UniString("\r");
  if (ownOnly) {
    key += UniString(long(item.tableID));
  } else {
    for (const UniString& id : *siblings) key += id + UniString(",");
  }
  const auto written = m_mapWritten.find(CacheUTF8(key));
  if (written != m_mapWritten.end() && (!newest.found || written->second.hostSeconds >= newest.hostSeconds))
    newest = written->second;

  bool write;
  if (!newest.found) {
    write = item.fieldValue.IsNotEmpty();
  } else {
    write = !(newest.value.Length() == item.fieldValue.Length() && newest.value == item.fieldValue);
  }
  entry.decision = write ? stcBatchEntry::edWrite : stcBatchEntry::edDrop;
  if (write) {
    stcNewest& mine = m_mapWritten[CacheUTF8(key)];
    const unsigned long seconds = item.host.GetAsSeconds();
    if (!mine.found || seconds >= mine.hostSeconds) {
      mine.found = true;
      mine.hostSeconds = seconds;
      mine.value = item.fieldValue;
    }
  }
  return UniString();
}

UniString clsCacheMover::DecideDeletion(stcBatchEntry& entry) {
  const stcItem& item = entry.item;
  // The occurrence's current name comes from the model by its ID.
  const UniString tableName = CurrentOccurrenceName(m_udtVars.m_udtVars, m_ustrFile, item.tableID, item.tableName);
  UniString result;
  const UniString tested = DoSQL(m_udtEnvironment,
                                 UniString("SELECT rowid FROM ") + SQLName(tableName) + UniString(" WHERE rowid=") +
                                     Decimal(item.recordID),
                                 &result, kSQLColumnComma, kSQLRowReturn, /*immediate=*/true, /*forceQueue=*/false);
  if (tested.IsNotEmpty()) return UniString("Error checking if deleted record is actually deleted; ") + tested;
  entry.decision = stcBatchEntry::edWrite;
  if (result.Trim() != Decimal(item.recordID)) return UniString();
  // The record is still there: the host may not have deleted it yet. Wait a
  // minute of this run (not when draining) before dropping.
  if (m_intTables == tbMayChangeSchema) {
    const unsigned long now = m_udtVars.Now().GetAsSeconds();
    auto seen = m_udtVars.m_mapDeleteSeen.find(item.id);
    if (seen == m_udtVars.m_mapDeleteSeen.end()) {
      m_udtVars.m_mapDeleteSeen[item.id] = now;
      entry.decision = stcBatchEntry::edWait;
      return UniString();
    }
    if (now >= seen->second && now - seen->second < kDeleteWaitSeconds) {
      entry.decision = stcBatchEntry::edWait;
      return UniString();
    }
  }
  entry.decision = stcBatchEntry::edDrop;
  return UniString();
}

UniString clsCacheMover::Claim(int kind, std::vector<stcBatchEntry>& batch, std::size_t count) {
  // Every entry to write gets its log record's ID before any record is added.
  bool any = false;
  for (std::size_t i = 0; i < count; ++i)
    any = any || (batch[i].decision == stcBatchEntry::edWrite && batch[i].moveID.IsEmpty());
  if (!any) return UniString();
  const stcStatements statements = StatementsOf(m_udtVars, kind);
  if (Prepare(m_udtVars.m_udtCacheDB, statements.claim, ClaimName(kind), SQLOf(kind).claim) != SQLITE_OK)
    return UniString("Could not prepare claim cache item statement.");
  XCacheTrace trace(nullptr);
  XCacheTransaction transaction(m_udtVars.m_udtCacheDB, trace);
  int code = transaction.Begin();
  std::vector<UniString> ids(count);
  for (std::size_t i = 0; i < count && code == SQLITE_OK; ++i) {
    if (batch[i].decision != stcBatchEntry::edWrite || batch[i].moveID.IsNotEmpty()) continue;
    ids[i] = m_udtVars.GenerateID();
    XResetGuard reset{*statements.claim};
    XCacheBinder binder(*statements.claim);
    binder.Text(1, CacheUTF8(ids[i]));
    binder.Integer(2, batch[i].item.id);
    code = binder.Code() == SQLITE_OK ? sqlite3_step(*statements.claim) : binder.Code();
    if (code == SQLITE_DONE) code = sqlite3_changes(m_udtVars.m_udtCacheDB) == 1 ? SQLITE_OK : SQLITE_CONSTRAINT;
  }
  if (code == SQLITE_OK) code = transaction.Commit();
  if (code != SQLITE_OK)
    return UniString("Could not claim the cached entries: ") + SqliteResultText(m_udtVars.m_udtCacheDB, code);
  for (std::size_t i = 0; i < count; ++i)
    if (ids[i].IsNotEmpty()) batch[i].moveID = ids[i];
  return UniString();
}

UniString clsCacheMover::Add(int kind, const stcBatchEntry& entry, const UniStringList& types) {
  const stcItem& item = entry.item;
  clsMultiVar record;
  AddText(record, UniString("ID"), entry.moveID);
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
  AddText(record, UniString("File Name"), m_ustrFile);
  AddText(record, UniString("Table Name"), item.tableName);
  record.AddIntegerVar(UniString("Table ID"), item.tableID, true);
  AddText(record, UniString("Layout Name"), item.layoutName);
  record.AddIntegerVar(UniString("Layout ID"), item.layoutID, true);
  AddText(record, UniString("Machine Address"), item.machine);
  const bool escaped = HasEscapedCustomFields(entry.custom);
  for (const UniString& line : entry.custom) {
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
    AddText(record, name, CustomFieldValue(line, escaped));
  }
  const UniString added = AddRecord(m_udtEnvironment, UniString(), LogTableOf(kind), &record, kSkipTableCheck,
                                    kSkipFieldCheck, &types);
  if (added.IsNotEmpty()) return UniString("Error adding record: ") + added;
  if (m_udtVars.m_fncMoveStep) m_udtVars.m_fncMoveStep(clsPluginVars::msAdded);
  return UniString();
}

UniString clsCacheMover::Remove(int kind, const std::vector<stcBatchEntry>& batch, std::size_t count) {
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) any = any || batch[i].decision != stcBatchEntry::edWait;
  if (!any) return UniString();
  const stcStatements statements = StatementsOf(m_udtVars, kind);
  if (Prepare(m_udtVars.m_udtCacheDB, statements.remove, RemoveName(kind), SQLOf(kind).remove) != SQLITE_OK)
    return UniString("Could not prepare delete cache item statement.");
  XCacheTrace trace(nullptr);
  XCacheTransaction transaction(m_udtVars.m_udtCacheDB, trace);
  int code = transaction.Begin();
  std::int64_t failed = 0;
  for (std::size_t i = 0; i < count && code == SQLITE_OK; ++i) {
    if (batch[i].decision == stcBatchEntry::edWait) continue;
    XResetGuard reset{*statements.remove};
    XCacheBinder binder(*statements.remove);
    binder.Integer(1, batch[i].item.id);
    code = binder.Code() == SQLITE_OK ? sqlite3_step(*statements.remove) : binder.Code();
    if (code == SQLITE_DONE) code = sqlite3_changes(m_udtVars.m_udtCacheDB) == 1 ? SQLITE_OK : SQLITE_NOTFOUND;
    if (code != SQLITE_OK) failed = batch[i].item.id;
  }
  if (code == SQLITE_OK) code = transaction.Commit();
  if (code != SQLITE_OK)
    return UniString("Could not remove the cached entry ") + Decimal(failed) + UniString(": ") +
           SqliteResultText(m_udtVars.m_udtCacheDB, code);
  for (std::size_t i = 0; i < count; ++i) {
    if (batch[i].decision == stcBatchEntry::edWait) continue;
    m_udtVars.m_mapMoveFailures.erase(FailureKey(kind, batch[i].item.id));
    m_udtVars.m_mapDeleteSeen.erase(batch[i].item.id);
  }
  if (m_udtVars.m_fncMoveStep) m_udtVars.m_fncMoveStep(clsPluginVars::msRemoved);
  return UniString();
}

int clsCacheMover::MoveBatch(int kind, long* handled, UniString* error) {
  *handled = 0;
  std::vector<stcBatchEntry> batch;
  m_bolSkippedWaiting = false;
  const int read = ReadBatch(kind, &batch, error);
  if (read != moDone) return read;
  m_mapWritten.clear();

  // Decide entry by entry, in cache order; the batch ends before the first
  // entry that cannot be decided now.
  int outcome = moDone;
  std::size_t count = 0;
  UniString failure;
  UniStringList types;
  bool typesRead = false;
  for (; count < batch.size(); ++count) {
    stcBatchEntry& entry = batch[count];
    if (entry.item.custom.IsNotEmpty()) entry.custom.AddText(&entry.item.custom);
    outcome = EnsureLogTable(kind, entry);
    if (outcome != moDone) break;
    if (!typesRead) {
      failure = LogTypes(kind, &types);
      typesRead = failure.IsEmpty();
    }
    bool logged = false;
    if (failure.IsEmpty()) failure = AlreadyLogged(kind, entry, types, &logged);
    if (failure.IsEmpty() && logged) {
      entry.decision = stcBatchEntry::edRemoveOnly;
    } else if (failure.IsEmpty() && kind == ctAuditLog) {
      failure = DecideAudit(entry, types);
    } else if (failure.IsEmpty() && kind == ctDeleteLog) {
      failure = DecideDeletion(entry);
    }
    if (failure.IsNotEmpty()) {
      CountFailure(kind, entry.item);
      break;
    }
  }

  // One claim for the decided entries. When it fails nothing is claimed and
  // nothing is removed: a drop may rest on an entry before it being written.
  const UniString claimed = Claim(kind, batch, count);
  if (claimed.IsNotEmpty()) {
    if (count > 0) CountFailure(kind, batch[0].item);
    if (failure.IsEmpty()) failure = claimed;
    count = 0;
  }
  bool anyClaimed = false;
  for (std::size_t i = 0; i < count; ++i) anyClaimed = anyClaimed || batch[i].decision == stcBatchEntry::edWrite;
  if (anyClaimed && m_udtVars.m_fncMoveStep) m_udtVars.m_fncMoveStep(clsPluginVars::msClaimed);

  // The records in cache order; a failure ends the batch before that entry
  // (the claimed entries after it are found again by their ID).
  for (std::size_t i = 0; i < count; ++i) {
    if (batch[i].decision != stcBatchEntry::edWrite) continue;
    const UniString added = Add(kind, batch[i], types);
    if (added.IsEmpty()) continue;
    CountFailure(kind, batch[i].item);
    if (failure.IsEmpty()) failure = added;
    count = i;
    break;
  }

  // One removal for the entries written or dropped.
  const UniString removed = Remove(kind, batch, count);
  if (removed.IsNotEmpty()) {
    if (count > 0) CountFailure(kind, batch[0].item);
    if (failure.IsEmpty()) failure = removed;
    count = 0;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (batch[i].decision != stcBatchEntry::edWait) ++*handled;
  if (*handled > 0) m_pReport->bolMoved = true;
  m_pReport->intMoved += *handled;
  if (failure.IsNotEmpty()) {
    *error = failure;
    return moFailed;
  }
  return outcome;
}

void clsPluginVars::NoteCachedRows(const AnsiString& fileName, const stcCaptureOrigin* origin, int kind,
                                   long rows) {
  if (rows <= 0 || kind < 0 || kind > 2) return;
  const std::string file = UpperKey(UniString(fileName.c_str(), 1, int(fileName.Length()))) + "\r";
  const std::string path = origin ? CacheUTF8(origin->ustrFilePath) : std::string();
  const std::string id = origin ? CacheUTF8(origin->ustrFileID) : std::string();
  // A count is kept per file name, path and ID (PendingKey; a path holds no
  // carriage return): the rows count for every one they may move into.
  for (auto& kept : m_mapPendingCounts) {
    if (kept.first.compare(0, file.size(), file) != 0) continue;
    const std::size_t split = kept.first.rfind('\r');
    if (split < file.size()) continue;
    const std::string keptPath = kept.first.substr(file.size(), split - file.size());
    const std::string keptID = kept.first.substr(split + 1);
    if ((path.empty() || keptPath == path) && (id.empty() || keptID == id)) kept.second.intRows[kind] += rows;
  }
}

long clsPluginVars::ProcessCache(const fmx::ExprEnv& environment, bool tablesMustExist,
                                 stcCacheMoveReport* report) {
  const auto start = std::chrono::steady_clock::now();
  stcCacheMoveReport own;
  if (!report) report = &own;
  *report = stcCacheMoveReport();
  if (!m_udtCacheDB) return 0;

  long answer = 0;
  UniString error;
  auto end = [&]() {
    // Rows another process wrote since the count was kept.
    if (answer > 0 && answer < report->intMoved) answer = report->intMoved;
    if (error.IsNotEmpty()) {
      DebugOutput(dlError, UniString("ProcessCache: ") + error);
      report->ustrError = error;
    }
    return answer;
  };

  UniString fileName;
  const UniString evaluated = DoEvaluate(environment, UniString("Get(FileName)"), &fileName, true);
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

  // Entries move only into the file they were captured in: the file at the
  // path they were captured at, holding the ID they carry (older rows,
  // without an ID, into the file at that path; without a path, into any
  // file of the name). The path is read at every call. The rows that may
  // move are first counted for the ID kept for the file at this path (read
  // from the file when none is kept), so that a call with nothing to move
  // asks the host nothing more; a call that may move reads the ID from the
  // file itself before it moves anything, and that ID is the one the
  // captures in this file use from then on.
  const UniString filePath = CurrentFilePath(environment);
  UniString fileID;
  if (!KeptFileID(fileName, filePath, &fileID) && ReadFileID(environment, fileName, &fileID).IsEmpty())
    KeepFileID(fileName, filePath, fileID);
  const clsCacheMover::enumTables tables =
      tablesMustExist ? clsCacheMover::tbMustExist : clsCacheMover::tbMayChangeSchema;
  std::unique_ptr<clsCacheMover> mover;
  std::string pendingKey;
  // The rows of each kind that can move, set-aside rows left out.
  const auto countPending = [&]() {
    mover = std::make_unique<clsCacheMover>(*this, environment, fileName, filePath, fileID, tables, report);
    pendingKey = PendingKey(fileName, filePath, fileID);
    long counts[3] = {0, 0, 0};
    answer = 0;
    report->intSetAside = 0;
    if (!mover->PendingCounts(counts, &error)) return false;
    for (enumCacheTable kind : kMoveOrder) {
      auto aside = m_mapSetAside.find(SetAsideKey(kind, fileName));
      long rows = counts[kind];
      if (aside != m_mapSetAside.end()) {
        report->intSetAside += long(aside->second.size());
        rows -= long(aside->second.size());
      }
      answer += rows > 0 ? rows : 0;
    }
    return true;
  };
  if (!countPending()) return end();
  if (answer > 0) {
    UniString current;
    const UniString idError = ReadFileID(environment, fileName, &current);
    if (idError.IsNotEmpty()) {
      // Entries that carry an ID wait until it can be read.
      DebugOutput(dlWarning, UniString("ProcessCache: ") + idError);
      current = UniString();
    } else {
      KeepFileID(fileName, filePath, current);
    }
    if (!(current == fileID)) {
      fileID = current;
      if (!countPending()) return end();
    }
    // The first write into a file that holds no ID gives it one, at idle
    // time. Its table is made as the log tables are, with the model loaded
    // anew; no entry needs that table, so the move goes on in the same call.
    // The rows that may move stay the same: none carries the new ID yet.
    if (answer > 0 && !tablesMustExist && idError.IsEmpty() && fileID.IsEmpty()) {
      bool schemaChanged = false;
      UniString made = EnsureFileID(environment, fileName, &fileID, &schemaChanged);
      if (schemaChanged && made.IsEmpty()) made = EnsureFileID(environment, fileName, &fileID, &schemaChanged);
      if (made.IsNotEmpty()) DebugOutput(dlError, UniString("ProcessCache: ") + made);
      if (fileID.IsNotEmpty()) {
        KeepFileID(fileName, filePath, fileID);
        m_mapPendingCounts.erase(pendingKey);
        if (!countPending()) return end();
      }
    }
  }

  // The write-ahead log goes into the database file here, at idle time or
  // between the batches of a drain, and just before this call's first write,
  // which then starts the log anew (CacheJournal.cpp).
  if (answer > 0 || m_intCacheWalFrames >= kCacheIdleCheckpointFrames) CheckpointCache(*this);

  if (answer > 0) {
    m_bolVacuumPending = true;
    if (++m_intCacheItemsProcessed > 100) {
      m_intCacheItemsProcessed = 0;
      Vacuum(m_udtCacheDB, "PRAGMA incremental_vacuum;");
    }
  }

  // Batches until the budget has passed, once an entry has moved: a slow
  // first batch that only found deletions still waiting for their record to
  // go does not end the call before the entries behind it.
  const auto budget = tablesMustExist ? std::chrono::steady_clock::duration(kDrainBudget)
                                      : std::chrono::steady_clock::duration(kIdleBudget);
  bool foundAny = false;
  for (enumCacheTable kind : kMoveOrder) {
    for (;;) {
      long handled = 0;
      const int outcome = mover->MoveBatch(kind, &handled, &error);
      foundAny = foundAny || handled > 0 || outcome != moWaiting;
      auto kept = m_mapPendingCounts.find(pendingKey);
      if (kept != m_mapPendingCounts.end()) {
        kept->second.intRows[kind] -= handled;
        const bool none = outcome == moWaiting && !mover->m_bolSkippedWaiting;
        if (kept->second.intRows[kind] < 0 || none) kept->second.intRows[kind] = 0;
      }
      if (outcome == moWaiting) break;
      if (outcome == moNoLogTable) {
        answer = 0;
        return end();
      }
      if (outcome != moDone) return end();
      if (m_intMoveBatchLimit > 0) return end();
      if (report->intMoved > 0 && std::chrono::steady_clock::now() - start >= budget) return end();
    }
  }
  if (!foundAny) {
    // The get found no movable row of the file: whatever the kept count said,
    // nothing is pending. The full vacuum rewrites the whole file: only once
    // nothing of any file is left.
    answer = 0;
    if (m_bolVacuumPending && CacheIsEmpty(m_udtCacheDB)) {
      m_bolVacuumPending = false;
      Vacuum(m_udtCacheDB, "VACUUM;");
    }
  }
  return end();
}
