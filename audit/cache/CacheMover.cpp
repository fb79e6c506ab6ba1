// The cache mover: ProcessCache moves cached entries of the environment's file
// from "cache.db" into the file's log tables, in batches: one idle call moves
// entries until kIdleBudget has passed (always at least one), one drain call
// until kDrainBudget has passed, so that Init and ShutdownFile show progress
// and can be cancelled between batches. Entries are handled in cache order,
// and each repeat check sees the entries written before it in the batch: the
// log is exactly the one a mover of one entry per call writes.
//
// A batch is read from the cache, decided entry by entry
// (CacheMoveDecisions.cpp), claimed in one transaction, added to the log in
// order and removed in one transaction.
//
// Exactly once: before a record is added, the row is claimed by writing the
// new record's audit ID into its "Move ID" and this run into its "Move Run",
// only where the row is still as it was read, its claim included (one row
// changed; else another run got there first, or the row is gone and a later
// entry bears its row ID: a conflict that leaves the batch's rows alone; all
// rows of a batch in one transaction). A claimed row found again, after a
// crash or a failed removal, is first looked up in the log by that ID: when
// its record is there the row is only removed, otherwise the record is added
// under the claimed ID. A claim of a run that has ended is taken over the
// same way, in the decision commit, before anything is added: this run
// writes itself into "Move Run" where the row still names the ended run. A
// row dropped without a record is claimed the same way before it goes. Just
// before a record is added, the run checks that the claim is still its own
// (where no lock shows that it lives, another run may have taken it for
// ended while it stalled). A removal names the claim ("Move ID", which no
// other row bears, as the row holds it), so that it never takes a row that
// bears the same row ID later; a row that another run removed after its
// record reached the log counts as moved.
//
// An entry that waited (captured before the file's current opening, or
// passed over by it) is not removed once its record is added: its row is
// kept under the opening's token until a run that may confirm it finds the
// record in the log (CacheKeptRows.h). The read of the rows that wait never
// meets a kept row, and no count includes one; a call confirms the kept
// rows its run may confirm before it moves the rows that wait, read by a
// reader of their own in row order across their openings
// (CacheKeptReader.h), and judged row by row as the rows that wait are. A
// kind's rows that wait move only in a call that has read every kept row
// of the kind (enumKeptLeft), so that the log takes the records in the
// order they were captured (the repeat check does not rest on it: it counts
// the kept rows whose records the log lacks, CacheKeptHistory.h); until
// then they are answered (a drain goes on, each call that confirms rows its
// progress) and passed over.
//
// A row that fails three times is set aside until the file is opened
// again (never deleted; StartupFile tries it again) so that the rows behind
// it move; set-aside rows are not counted, so a drain loop that runs until
// the answer is 0 ends. A kept row being confirmed is set aside apart from
// the rows that wait (stcQueueMemory::mapKeptAside), which no count of
// theirs includes; a drain tells it among the rows set aside while it is
// still kept so, since its record may be missing from the log
// (clsPluginVars::KeptRowsSetAside). A claim that meets
// a conflict on the same row twice in a row fails (another run's claim
// would have shown when the row was read again), and so does a removal or
// keeping of a row whose record is in the log that changes nothing twice in
// a row (another run's removal would have shown), and a row that lacks what
// its log record needs (CacheRowNeeds.h) is set aside at once.
//
// Entries wait with their base table: an entry that names a custom log
// field the host refused, while its table's choice in File Setup names it,
// holds every entry of that base table (of every kind and occurrence, its
// Init and "Change Lost" rows too: the repeat check of a global field spans
// the table) until the choice no longer names it; the entries then move
// without that value, and the commit that removes them counts them in the
// cache ("ZQV Logged Without"), so that the user is told of them whatever
// stops the run. A drain that finds a custom field not made yet holds the
// table for that call alone (idle time makes the field). The entries of
// other tables move past them in cache order, and a kind whose log table
// is missing no longer keeps the other kinds waiting. While tables are
// held, the rows at the head of each kind that are all held or set aside
// are passed over by where the reading starts, so that a call's cost does
// not grow with the entries that wait.
#include "audit/cache/CacheMover.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audit/cache/CacheKeptReader.h"
#include "audit/cache/CacheKeptRows.h"
#include "audit/cache/CacheMoveChecks.h"
#include "audit/cache/CacheRefusals.h"
#include "audit/cache/CacheRowNeeds.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheTimeStamp.h"
#include "audit/cache/CacheVfs.h"
#include "audit/cache/CustomFieldValues.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/Records.h"

namespace {

const unsigned short kEquals = '=';

std::string QuotedTable(enumCacheTable table) { return CacheQuoted(CacheTableDef(table).name); }

// The claim: the row gets its log record's ID (?1) and this run (?2) where
// it is still the row as it was read: its "ID" (?3) and every column the
// mover read, its claim ("Move ID", "Move Run") among them (?4 on): a new
// claim, or an ended run's taken over. A row another run claimed or removed
// since, or a later entry that bears its row ID now, is left alone.
std::string ClaimSQL(enumCacheTable table) {
  std::string sql = "UPDATE " + QuotedTable(table) + " SET \"Move ID\"=?1, \"Move Run\"=?2 WHERE \"ID\"=?3";
  int position = 4;
  for (enumCacheColumn column : CacheReadColumns(table)) {
    if (column == ccID) continue;
    sql += " AND " + CacheQuoted(CacheColumnName(column)) + " IS ?" + std::to_string(position++);
  }
  return sql;
}

// A removal names the row's claim (?2, the log record's ID, which no other
// row bears, bound as the row holds it: BindClaim).
std::string RemoveSQL(enumCacheTable table) {
  return "DELETE FROM " + QuotedTable(table) + " WHERE \"ID\"=?1 AND \"Move ID\"=?2";
}

// Keeps a row whose record was added rather than remove it (CacheKeptRows.h):
// "Move Kept" gets the opening's token (?3) where the row still holds its
// claim (?1 its "ID", ?2 its "Move ID" as in the removal).
std::string KeepSQL(enumCacheTable table) {
  return "UPDATE " + QuotedTable(table) + " SET \"Move Kept\"=?3 WHERE \"ID\"=?1 AND \"Move ID\"=?2";
}

// The run that holds a claim now (?2 as in the removal).
std::string ClaimCheckSQL(enumCacheTable table) {
  return "SELECT \"Move Run\" FROM " + QuotedTable(table) + " WHERE \"ID\"=?1 AND \"Move ID\"=?2";
}

const int kFailuresBeforeSetAside = 3;

// The statements of one kind of entry: their names in the trace, and the
// texts of the errors that name them.
struct stcKindSQL {
  const char* getName;
  const char* removeName;
  const char* claimName;
  const char* prepareGet;
  const char* getError;
};

// The run's memory numbers the kinds as the cache numbers its tables.
static_assert(int(ctDeleteLog) == kDeletionKind, "the deletion kind");

const stcKindSQL kAuditSQL = {"stmtGetAuditCacheItem", "stmtRemoveAuditCacheItem", "stmtClaimAuditCacheItem",
                              "Could not prepare get audit cache item statement.",
                              "Error executing GetAuditCacheItem"};
const stcKindSQL kDeleteSQL = {"stmtGetDeleteCacheItem", "stmtRemoveDeleteCacheItem", "stmtClaimDeleteCacheItem",
                               "Could not prepare get delete cache item statement.",
                               "Error executing stmtGetDeleteCacheItem"};
const stcKindSQL kAccessSQL = {"stmtGetAccessCacheItem", "stmtRemoveAccessCacheItem", "stmtClaimAccessCacheItem",
                               "Could not prepare get access cache item statement.",
                               "Error executing GetAccessCacheItem"};

// The order in which the kinds are moved.
const enumCacheTable kMoveOrder[] = {ctAuditLog, ctDeleteLog, ctAccessLog};

const stcKindSQL& SQLOf(int kind) {
  return kind == ctAuditLog ? kAuditSQL : kind == ctDeleteLog ? kDeleteSQL : kAccessSQL;
}

struct stcStatements {
  sqlite3_stmt** get;
  sqlite3_stmt** remove;
  sqlite3_stmt** claim;
};

stcStatements StatementsOf(clsPluginVars& vars, int kind) {
  switch (kind) {
    case ctAuditLog:
      return {&vars.stmtGetAuditCacheItem, &vars.stmtRemoveAuditCacheItem, &vars.stmtClaimAuditCacheItem};
    case ctDeleteLog:
      return {&vars.stmtGetDeleteCacheItem, &vars.stmtRemoveDeleteCacheItem, &vars.stmtClaimDeleteCacheItem};
    default:
      return {&vars.stmtGetAccessCacheItem, &vars.stmtRemoveAccessCacheItem, &vars.stmtClaimAccessCacheItem};
  }
}

// Prepares the statement of a kind with the mover's trace lines, unless it
// is prepared already; answers the code.
int Prepare(sqlite3* db, sqlite3_stmt** statement, const char* name, std::string (*text)(enumCacheTable), int kind) {
  if (*statement) return SQLITE_OK;
  XCacheTrace trace(nullptr);
  const std::string sql = text(enumCacheTable(kind));
  trace.Statement("ProcessCache: Preparing SQL (first 100 chars): ", sql);
  return PrepareCacheStatement(db, statement, name, sql, trace);
}

// A statement of a call's own, prepared on its first use; null (and left
// to be prepared again) when it cannot be.
sqlite3_stmt* PreparedOnce(sqlite3* db, sqlite3_stmt** statement, std::string (*text)(enumCacheTable), int kind) {
  if (!*statement && sqlite3_prepare_v2(db, text(enumCacheTable(kind)).c_str(), -1, statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  return *statement;
}

// Keeps a statement for its next use.
struct XResetGuard {
  sqlite3_stmt* statement;
  ~XResetGuard() {
    sqlite3_clear_bindings(statement);
    sqlite3_reset(statement);
  }
};


unsigned long ColumnSeconds(sqlite3_stmt* statement, int column) {
  return CacheSecondsFromStored(sqlite3_column_int64(statement, column));
}

// A time stamp of the cache as a date-time value.
clsDateTime StampOf(unsigned long seconds) {
  clsDateTime stamp;
  stamp.SetAsSeconds(seconds);
  return stamp;
}

// A row as the read statement gives it, its columns in CacheReadColumns'
// order.
stcCacheEntry ReadEntry(sqlite3_stmt* statement, enumCacheTable kind) {
  stcCacheEntry entry;
  entry.kind = kind;
  const std::vector<enumCacheColumn>& columns = CacheReadColumns(kind);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int c = int(i);
    switch (columns[i]) {
      case ccID: entry.id = sqlite3_column_int64(statement, c); break;
      case ccLocalTimestamp: entry.localSeconds = ColumnSeconds(statement, c); break;
      case ccHostTimestamp: entry.hostSeconds = ColumnSeconds(statement, c); break;
      case ccUserName: entry.user = CacheColumnText(statement, c); break;
      case ccAccountName: entry.account = CacheColumnText(statement, c); break;
      case ccPrivilegeSet: entry.privileges = CacheColumnText(statement, c); break;
      case ccAction: entry.action = CacheColumnText(statement, c); break;
      case ccNotes: entry.notes = CacheColumnText(statement, c); break;
      case ccFieldName: entry.fieldName = CacheColumnText(statement, c); break;
      case ccFieldID: entry.fieldID = long(sqlite3_column_int64(statement, c)); break;
      case ccFieldType: entry.fieldType = CacheColumnText(statement, c); break;
      case ccFieldValue: entry.fieldValue = CacheColumnText(statement, c); break;
      case ccRecordID: entry.recordID = sqlite3_column_int64(statement, c); break;
      case ccFileName: entry.fileName = CacheColumnText(statement, c); break;
      case ccTableName: entry.tableName = CacheColumnText(statement, c); break;
      case ccTableID: entry.tableID = long(sqlite3_column_int64(statement, c)); break;
      case ccLayoutName: entry.layoutName = CacheColumnText(statement, c); break;
      case ccLayoutID: entry.layoutID = long(sqlite3_column_int64(statement, c)); break;
      case ccMachineAddress: entry.machine = CacheColumnText(statement, c); break;
      case ccCustomFields: entry.custom = CacheColumnText(statement, c); break;
      case ccMoveID: entry.moveID = CacheColumnText(statement, c); break;
      case ccFilePath: entry.filePath = CacheColumnText(statement, c); break;
      case ccFileID: entry.fileID = CacheColumnText(statement, c); break;
      case ccMoveRun: entry.moveRun = CacheColumnText(statement, c); break;
      case ccCaptureID: entry.captureID = CacheColumnText(statement, c); break;
      case ccCaptureBefore: entry.captureBefore = CacheColumnText(statement, c); break;
      case ccCaptureFound:
        entry.hasCaptureFound = sqlite3_column_type(statement, c) != SQLITE_NULL;
        entry.captureFound = CacheColumnText(statement, c);
        break;
      case ccCaptureRun: entry.captureRun = CacheColumnText(statement, c); break;
      case ccMoveKept: entry.moveKept = CacheColumnText(statement, c); break;
      case ccCaptureRows:
      case ccRecordTimestamp:
      case ccColumnCount: break;
    }
  }
  return entry;
}

// The position of a column among those the read statement gives.
int ReadColumn(enumCacheTable kind, enumCacheColumn column) {
  const std::vector<enumCacheColumn>& columns = CacheReadColumns(kind);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == column) return int(i);
  return 0;
}

// Binds the claim that names a row ("Move ID") as the row holds it: the
// claim this run has written into it (`written`), a text, or else the value
// read, in the type it is stored in (a blob of the same bytes equals no
// text: bound as a text, it would name no row, and the row would stay for
// ever). Answers SQLite's code.
int BindClaim(sqlite3_stmt* statement, int position, int kind, const stcBatchEntry& entry, const UniString& claim,
              bool written) {
  const std::vector<sqlite3_value*>& values = entry.read.Values();
  const std::size_t column = std::size_t(ReadColumn(enumCacheTable(kind), ccMoveID));
  if (written || column >= values.size()) {
    const std::string text = CacheUTF8(claim);
    return sqlite3_bind_text(statement, position, text.data(), int(text.size()), SQLITE_TRANSIENT);
  }
  return values[column] ? sqlite3_bind_value(statement, position, values[column]) : SQLITE_NOMEM;
}

// Runs a vacuum statement; its outcome is only logged.
void Vacuum(sqlite3* db, const char* sql) {
  XCacheTrace trace(nullptr);
  trace.Statement("Executing SQL (first 100 chars): ", sql);
  const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  trace.Result(db, "exec", code);
}

// The full vacuum reads and rewrites every page in use to give the free ones
// back: worth it once the free pages are at least as many as those in use.
// Fewer free pages are kept for the next entries (the incremental vacuum
// steps give them back over time), so that a queue emptied after a few
// entries does not rewrite the whole file.
constexpr long long kVacuumFreePercent = 50;

// Whether free pages make up at least kVacuumFreePercent of the file.
bool MostlyFree(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  const char* sql =
      "SELECT (SELECT freelist_count FROM pragma_freelist_count), (SELECT page_count FROM pragma_page_count)";
  bool mostly = false;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    const long long free = sqlite3_column_int64(statement, 0), pages = sqlite3_column_int64(statement, 1);
    mostly = pages > 0 && free * 100 >= pages * kVacuumFreePercent;
  }
  sqlite3_finalize(statement);
  return mostly;
}

// How long one call moves entries: an idle call must not stall the host for
// long; a drain call is one batch between two looks at the progress window.
// The time is looked at after each batch, so a call takes a whole batch at
// least: a batch of kept rows whose records a power cut took, each added to
// the log again, takes more than twice the idle budget
// (docs/performance.md).
constexpr std::chrono::milliseconds kIdleBudget(5);
constexpr std::chrono::milliseconds kDrainBudget(100);
// Rows read from the cache at once.
constexpr std::size_t kBatchRows = 64;

// The arguments of the log record's insert, named.
constexpr bool kSkipTableCheck = true;
constexpr bool kSkipFieldCheck = true;

}  // namespace

UniString MoverDecimal(std::int64_t value) { return UniString(std::to_string(value).c_str()); }

XReadRow::XReadRow(sqlite3_stmt* statement) {
  const int columns = sqlite3_column_count(statement);
  m_values.reserve(std::size_t(columns));
  for (int c = 0; c < columns; ++c) m_values.push_back(sqlite3_value_dup(sqlite3_column_value(statement, c)));
}

XReadRow::~XReadRow() {
  for (sqlite3_value* value : m_values) sqlite3_value_free(value);
}

XReadRow& XReadRow::operator=(XReadRow&& other) noexcept {
  if (this != &other) {
    for (sqlite3_value* value : m_values) sqlite3_value_free(value);
    m_values = std::move(other.m_values);
    other.m_values.clear();
  }
  return *this;
}

void MoverAddText(clsMultiVar& set, const UniString& name, const UniString& value) {
  clsSingleVar variable;
  variable.SetName(name);
  variable.SetStringValue(value);
  set.AddVar(&variable, true);
}

void MoverAddInteger(clsMultiVar& set, const char* name, std::int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) {
    set.AddIntegerVar(UniString(name), long(value), true);
  } else {
    MoverAddText(set, UniString(name), MoverDecimal(value));
  }
}

UniString LogTableOf(int kind) { return UniString(kind == ctAccessLog ? kAccessLogTable : kAuditLogTable); }

clsCacheMover::clsCacheMover(clsPluginVars& vars, const fmx::ExprEnv& environment, const stcMoveTarget& target,
                             enumMoveMode mode, stcCacheMoveReport* report)
    : m_udtVars(vars), m_udtEnvironment(environment), m_udtTarget(target), m_strFile(CacheUTF8(target.ustrFile)),
      m_strPath(target.udtKey.strPath), m_strID(target.udtKey.strID), m_enmMode(mode), m_pReport(report),
      m_udtPlaces(vars, m_strFile, m_strPath, m_strID), m_udtOpening(vars.EnsureFileOpening(target.ustrFile)) {}

clsCacheMover::~clsCacheMover() {
  for (sqlite3_stmt* statement : m_udtClaimChecks) sqlite3_finalize(statement);
  for (sqlite3_stmt* statement : m_udtKeeps) sqlite3_finalize(statement);
}

void clsCacheMover::PassedOver(int kind, std::int64_t row) {
  m_udtVars.NotePassedOver(m_udtTarget.ustrFile, kind,
                           row > 0 ? row : CacheHighestRow(m_udtVars.m_udtCacheDB, enumCacheTable(kind)));
}

sqlite3_stmt* clsCacheMover::KeepStatement(int kind) {
  return PreparedOnce(m_udtVars.m_udtCacheDB, &m_udtKeeps[kind], KeepSQL, kind);
}

void clsCacheMover::Housekeeping() {
  // The write-ahead log goes into the database file here, at idle time or
  // between the batches of a drain, and just before this call's first write,
  // which then starts the log anew (CacheJournal.cpp).
  const bool work = m_udtTarget.intPending > 0 || m_udtTarget.bolToConfirm;
  if (work || m_udtVars.m_intCacheWalFrames >= kCacheIdleCheckpointFrames) CheckpointCache(m_udtVars);
  if (!work) return;
  m_udtVars.m_bolVacuumPending = true;
  if (++m_udtVars.m_intCacheItemsProcessed > 100) {
    m_udtVars.m_intCacheItemsProcessed = 0;
    Vacuum(m_udtVars.m_udtCacheDB, "PRAGMA incremental_vacuum;");
  }
}

void clsCacheMover::CountWaiting(const bool (&forTable)[kCacheKinds], const bool (&forRun)[kCacheKinds]) {
  // A kind's entries that wait keep their order behind the one that stopped
  // it: each is told once, for what stopped its kind (a kind whose first
  // waiting entry found its log table missing waits for it, whatever runs
  // the rows behind it wait for). Entries held with their table are counted
  // with it (CountHeld), and set-aside rows as such. A drain, whose answer
  // tells them, counts them in the cache: another copy of the host may have
  // captured or moved entries since this run counted the queue (its count
  // is made anew here); idle time takes the count kept.
  stcQueueMemory& queue = Queue();
  const bool drain = m_enmMode == enumMoveMode::drain;
  for (int kind = 0; kind < kCacheKinds; ++kind) {
    if (!forTable[kind] && !forRun[kind]) continue;
    long rows = queue.intPending[kind];
    if (drain) {
      const long counted = RecountQueue(kind);
      if (counted >= 0) rows = counted;
      if (!m_setHeldIDs.empty())
        rows -= m_udtVars.CountQueueEntries(m_udtTarget.ustrFile, m_udtTarget.ustrPath, m_udtTarget.ustrID,
                                            m_setHeldIDs, kind);
    }
    rows -= long(queue.setAside[kind].size());
    if (rows <= 0) continue;
    if (!forTable[kind]) {
      m_pReport->intWaitingForAnotherRun += rows;
    } else {
      (kind == ctAccessLog ? m_pReport->intWaitingForAccessLog : m_pReport->intWaitingForAuditLog) += rows;
    }
  }
  // Until something changes, idle time need not ask the host about the log
  // tables.
  if (forTable[ctAuditLog] || forTable[ctDeleteLog] || forTable[ctAccessLog]) {
    const bool access = !forTable[ctAuditLog] && !forTable[ctDeleteLog] && forTable[ctAccessLog];
    m_udtVars.NoteQueueWaitsForLogTable(m_udtTarget.ustrFile, access, m_udtTarget.intPending);
  }
}

enumBatchOutcome clsCacheMover::EnsureLogTable(int kind, const stcBatchEntry& entry) {
  // Idle time makes what the entry needs, or completes it (the entry then
  // waits for the next call); a drain changes nothing and only asks whether
  // another client has made it meanwhile. What cannot be had now keeps the
  // entry waiting, never failing: the drain tells the user what it waits for.
  const bool access = kind == ctAccessLog;
  stcOwnTableLack lack;
  const enumOwnTableState state =
      m_udtVars.CheckLogTable(m_udtEnvironment, m_udtTarget.ustrFile, access,
                              entry.custom.IsEmpty() ? nullptr : &entry.custom,
                              MayChangeSchema(m_enmMode) ? otmMake : otmLook, &lack);
  if (state == otsReady) return enumBatchOutcome::done;
  if (state == otsChanged) return enumBatchOutcome::schemaChanged;
  ReportLack(access, lack);
  if (lack.bolTable || lack.bolOwnFields) return enumBatchOutcome::noLogTable;
  // Only custom fields are missing, and they are not made now (a drain
  // makes none; one queued for idle time waits for the queue): the entry's
  // table waits for them in this call, the other tables' entries move.
  Hold(entry.item, lack.ulstFields.IsEmpty() ? UniString() : lack.ulstFields.At(0), access, false);
  return enumBatchOutcome::held;
}

void clsCacheMover::ReportLack(bool accessLog, const stcOwnTableLack& lack) {
  stcOwnTableLack& reported = accessLog ? m_pReport->udtAccessLogLack : m_pReport->udtAuditLogLack;
  reported.bolTable = reported.bolTable || lack.bolTable;
  reported.bolOwnFields = reported.bolOwnFields || lack.bolOwnFields;
  for (const UniString& field : lack.ulstFields)
    if (reported.ulstFields.IndexOf(field, false) < 0) reported.ulstFields.Add(field);
  if (reported.ustrRefusal.IsEmpty()) reported.ustrRefusal = lack.ustrRefusal;
  if (reported.ustrFieldFailure.IsEmpty()) reported.ustrFieldFailure = lack.ustrFieldFailure;
}

bool clsCacheMover::LogTableMissing(bool accessLog) {
  const stcOwnTableLack& reported = accessLog ? m_pReport->udtAccessLogLack : m_pReport->udtAuditLogLack;
  if (reported.bolTable || reported.bolOwnFields) return true;
  stcOwnTableLack lack;
  const enumOwnTableState state =
      m_udtVars.CheckLogTable(m_udtEnvironment, m_udtTarget.ustrFile, accessLog, nullptr, otmLook, &lack);
  if (state == otsReady || state == otsChanged || !(lack.bolTable || lack.bolOwnFields)) return false;
  ReportLack(accessLog, lack);
  return true;
}

void clsCacheMover::BaseTableOf(long tableID, const UniString& tableName, UniString* name, std::set<long>* ids) {
  auto known = m_mapBaseTables.find(tableID);
  if (known == m_mapBaseTables.end()) {
    std::pair<UniString, std::set<long>> found(tableName, {tableID});
    clsMultiVar* tables = nullptr;
    clsMultiVar* table = nullptr;
    if (FindTables(m_udtVars.m_udtVars, m_udtTarget.ustrFile, nullptr, &tables).IsEmpty() &&
        (ResolveTable(*tables, UniString(tableID), &table).IsEmpty() ||
         ResolveTable(*tables, tableName, &table).IsEmpty())) {
      for (clsSingleVar& entry : *tables) {
        if (entry.GetType() != pvtArray || entry.GetArrayValue() != table) continue;
        found.first = entry.GetName();
        break;
      }
      UniStringList* siblings = nullptr;
      if (FindList(*table, UniString("SiblingIDs"), &siblings) == tlFound)
        for (const UniString& id : *siblings)
          if (id.Trim().ToInt() != 0) found.second.insert(id.Trim().ToInt());
    }
    known = m_mapBaseTables.emplace(tableID, std::move(found)).first;
  }
  if (name) *name = known->second.first;
  if (ids) *ids = known->second.second;
}

void clsCacheMover::Hold(const stcCacheEntry& item, const UniString& field, bool accessLog, bool refused) {
  UniString name;
  std::set<long> ids;
  BaseTableOf(item.tableID, item.tableName, &name, &ids);
  ids.insert(item.tableID);  // so that its rows are passed over, whatever the model says
  m_setHeldIDs.insert(ids.begin(), ids.end());
  const std::string key = UpperKey(name);
  if (!refused) {
    stcCallHold& hold = m_mapCallHolds[key];
    if (hold.ustrTable.IsEmpty()) {
      hold.ustrTable = name;
      hold.ustrField = field;
      hold.bolAccessLog = accessLog;
    }
    hold.setIDs.insert(ids.begin(), ids.end());
    return;
  }
  stcQueueMemory::stcHeldTable& held = Queue().mapHeldTables[key];
  if (held.ustrTable.IsEmpty()) {
    held.ustrTable = name;
    held.ustrField = field;
    held.bolAccessLog = accessLog;
    DebugOutput(dlWarning, UniString("ProcessCache: the entries of \"") + name +
                               UniString("\" wait: its choice names the custom log field \"") + field +
                               UniString("\", which the host refused."));
  }
  held.setIDs.insert(ids.begin(), ids.end());
  m_setQueueHeldIDs.insert(ids.begin(), ids.end());
}

void clsCacheMover::ReviewHeldTables() {
  stcQueueMemory& queue = Queue();
  // A drain counts a refusal that the file's opening asks for again (it
  // makes nothing); idle time asks for it once more.
  const bool evenIfAskedAgain = !MayChangeSchema(m_enmMode);
  bool letGo = false;
  for (auto held = queue.mapHeldTables.begin(); held != queue.mapHeldTables.end();) {
    stcQueueMemory::stcHeldTable& table = held->second;
    const long anyID = table.setIDs.empty() ? 0 : *table.setIDs.begin();
    if (!m_udtVars.CustomFieldRefused(m_udtTarget.ustrFile, table.bolAccessLog, table.ustrField, evenIfAskedAgain,
                                      nullptr) ||
        !m_udtVars.ChoiceNamesCustomField(m_udtEnvironment, m_udtTarget.ustrFile, anyID, table.ustrTable,
                                          table.ustrField)) {
      DebugOutput(dlInfo, UniString("ProcessCache: the entries of \"") + table.ustrTable +
                              UniString("\" no longer wait for the custom log field \"") + table.ustrField +
                              UniString("\"."));
      held = queue.mapHeldTables.erase(held);
      letGo = true;
      continue;
    }
    // Its occurrences as the model knows them now.
    std::set<long> ids;
    BaseTableOf(anyID, table.ustrTable, nullptr, &ids);
    table.setIDs.insert(ids.begin(), ids.end());
    m_setHeldIDs.insert(table.setIDs.begin(), table.setIDs.end());
    m_setQueueHeldIDs.insert(table.setIDs.begin(), table.setIDs.end());
    ++held;
  }
  // The rows of a table let go are read again from the first, and counted
  // anew; the kept rows to confirm likewise.
  if (letGo || queue.mapHeldTables.empty()) {
    const bool counted = queue.bolCounted;
    for (std::int64_t& below : queue.intHeldBelow) below = 0;
    if (letGo) queue.ConfirmFromTheFirst();
    if (letGo && counted) {
      m_udtVars.m_udtQueues.ForgetPendingCount(m_udtTarget.udtKey);
      // The kept rows to confirm are read in this call all the same, before
      // the entries that wait.
      ListKeptOpenings(m_udtVars, m_udtTarget.ustrFile, &queue);
    }
  }
  // Reading starts past the head of rows held or set aside.
  for (int kind = 0; kind < kCacheKinds; ++kind) m_intReadFrom[kind] = queue.intHeldBelow[kind];
}

bool clsCacheMover::HoldsForRefusedField(int kind, stcBatchEntry& entry) {
  if (entry.custom.IsEmpty()) return false;
  const bool access = kind == ctAccessLog;
  const bool evenIfAskedAgain = !MayChangeSchema(m_enmMode);
  UniStringList kept;
  for (const UniString& line : entry.custom) {
    const UniString name = line.GetName(kEquals);
    if (name.IsEmpty() ||
        !m_udtVars.CustomFieldRefused(m_udtTarget.ustrFile, access, name, /*evenIfAskedAgain=*/true, nullptr)) {
      kept.Add(line);
      continue;
    }
    if (m_udtVars.ChoiceNamesCustomField(m_udtEnvironment, m_udtTarget.ustrFile, entry.item.tableID,
                                         entry.item.tableName, name)) {
      // Still chosen: the log table that refused it asks for it once more
      // where the file's opening asks so; no choice: never asked again.
      if (!m_udtVars.CustomFieldRefused(m_udtTarget.ustrFile, access, name, evenIfAskedAgain, nullptr)) {
        kept.Add(line);
        continue;
      }
      Hold(entry.item, name, access, true);
      return true;
    }
    // No longer chosen: the entry moves without it.
    entry.without.push_back(name);
  }
  if (!entry.without.empty()) {
    entry.custom.Assign(&kept);
    BaseTableOf(entry.item.tableID, entry.item.tableName, &entry.baseTable, nullptr);
  }
  return false;
}

void clsCacheMover::CountHeld() {
  const stcQueueMemory& queue = Queue();
  // The entries of these occurrences that wait (of one kind, or of all: -1).
  const auto waiting = [this](const std::set<long>& ids, int kind) {
    return m_udtVars.CountQueueEntries(m_udtTarget.ustrFile, m_udtTarget.ustrPath, m_udtTarget.ustrID, ids, kind);
  };
  for (const auto& [key, held] : queue.mapHeldTables) {
    stcRefusedFieldWait wait;
    wait.ustrTable = held.ustrTable;
    wait.ustrField = held.ustrField;
    wait.bolAccessLog = held.bolAccessLog;
    wait.intWaiting = waiting(held.setIDs, -1);
    m_pReport->vecRefusedWaits.push_back(wait);
  }
  // A table held for a custom field of one log table holds its entries of
  // every kind: they are told in that table's line, but where the other log
  // table is missing as well, its own entries (a table's actions, held with
  // its changes, or the reverse) are told in the other table's line, so that
  // the answer names it.
  for (const auto& [key, hold] : m_mapCallHolds) {
    if (queue.mapHeldTables.count(key)) continue;
    long own = 0, other = 0;
    for (const enumCacheTable kind : kCacheTables)
      ((kind == ctAccessLog) == hold.bolAccessLog ? own : other) += waiting(hold.setIDs, kind);
    const bool told = other > 0 && LogTableMissing(!hold.bolAccessLog);
    long& line = hold.bolAccessLog ? m_pReport->intWaitingForAccessLog : m_pReport->intWaitingForAuditLog;
    long& otherLine = hold.bolAccessLog ? m_pReport->intWaitingForAuditLog : m_pReport->intWaitingForAccessLog;
    line += told ? own : own + other;
    if (told) otherLine += other;
  }
}

void clsCacheMover::UpdateWaitingCount(int kind, long handled, enumBatchOutcome outcome) {
  stcQueueMemory& queue = Queue();
  if (!queue.bolCounted) return;
  long& pending = queue.intPending[kind];
  pending -= handled;
  // A kind that has nothing left to read has nothing pending, whatever the
  // count said (another process may have moved rows of it), unless the batch
  // passed over deletions that wait for their record to go.
  const bool none = outcome == enumBatchOutcome::waiting && !m_bolSkippedWaiting;
  if (pending < 0 || none) pending = 0;
}

long clsCacheMover::Run(std::chrono::steady_clock::time_point start, UniString* error) {
  Queue().vecWaitedRows.clear();
  Housekeeping();
  ReviewHeldTables();
  // Batches until the budget has passed, once an entry has moved: a slow
  // first batch that only found deletions still waiting for their record to
  // go does not end the call before the entries behind it, and a batch whose
  // entries all wait with their table is read past.
  const std::chrono::steady_clock::duration budget = Budget();
  // The kept rows this run may confirm go first: an entry that waits is
  // decided only once every kept row of its kind captured before it has
  // been read, so that a record a power cut took is in the log again before
  // a later change of its field (the log keeps the order of capture; the
  // repeat check counts the kept rows whose records the log lacks either
  // way, CacheKeptHistory.h). A kind whose
  // kept rows are not all read in this call moves none of its entries. (The
  // openings are looked at after the review of the held tables, which may
  // have made quiet ones to be read again.) A batch that failed leaves its
  // kind and the kinds after it to a later call; the kinds read before it
  // move.
  ReadQuietKeptRowsAgain();
  const stcConfirmed confirmed = ConfirmKeptRows(start, budget);
  if (confirmed.bolConfirmed) m_pReport->bolConfirmed = true;
  if (confirmed.ustrFailure.IsNotEmpty()) *error = confirmed.ustrFailure;
  const bool behindKept = WaitBehindKeptRows(confirmed);
  const stcMoves moves = MoveKinds(confirmed, start, budget, error);
  // The get found no movable row of the file, and none waits behind kept
  // rows still to be read: whatever the remembered count said, nothing is
  // pending. A drain ends here: what waits, and for what, goes into the
  // report.
  const bool nothingMoves = !moves.bolFoundAny && !behindKept;
  NoteHeldOnly(moves, behindKept);
  if (nothingMoves) {
    TellWhatWaits(moves);
    VacuumIfEmpty();
  }
  return Answer(nothingMoves, behindKept);
}

std::chrono::steady_clock::duration clsCacheMover::Budget() const {
  return m_enmMode == enumMoveMode::drain ? std::chrono::steady_clock::duration(kDrainBudget)
                                          : std::chrono::steady_clock::duration(kIdleBudget);
}

void clsCacheMover::ReadQuietKeptRowsAgain() {
  // Kept rows left quiet while their log table was missing are read again
  // before the kind's entries that wait (which may find it there now).
  stcQueueMemory& queue = Queue();
  for (int kind = 0; kind < kCacheKinds; ++kind)
    if (queue.KeptAwaitLogTable(kind) && WaitingOfKind(kind) > 0) queue.ConfirmFromTheFirst(kind);
}

clsCacheMover::stcMoves clsCacheMover::MoveKinds(const stcConfirmed& confirmed,
                                                 std::chrono::steady_clock::time_point start,
                                                 std::chrono::steady_clock::duration budget, UniString* error) {
  stcMoves moves;
  bool stop = false;
  for (int i = 0; i < 3 && !stop; ++i) {
    const enumCacheTable kind = kMoveOrder[i];
    if (confirmed.left[kind] != enumKeptLeft::read) continue;
    for (;;) {
      long handled = 0;
      const enumBatchOutcome outcome = MoveBatch(kind, &handled, error);
      moves.bolFoundAny = moves.bolFoundAny || handled > 0 ||
                          (outcome != enumBatchOutcome::waiting && outcome != enumBatchOutcome::held &&
                           outcome != enumBatchOutcome::noLogTable);
      UpdateWaitingCount(kind, handled, outcome);
      if (outcome == enumBatchOutcome::waiting) break;
      if (outcome == enumBatchOutcome::held) continue;
      if (outcome == enumBatchOutcome::noLogTable) {
        // This kind waits; the next kind may move.
        moves.bolKindWaited[kind] = true;
        break;
      }
      stop = outcome != enumBatchOutcome::done || m_udtVars.m_intMoveBatchLimit > 0 ||
             (m_pReport->intMoved > 0 && std::chrono::steady_clock::now() - start >= budget);
      if (stop) break;
    }
  }
  return moves;
}

void clsCacheMover::NoteHeldOnly(const stcMoves& moves, bool behindKept) {
  // Nothing but held tables' entries left: idle time need not ask the host
  // for the file's ID until something changes.
  const bool heldOnly = !moves.bolFoundAny && !behindKept && m_enmMode == enumMoveMode::idle &&
                        !m_setQueueHeldIDs.empty() && !moves.bolKindWaited[ctAuditLog] &&
                        !moves.bolKindWaited[ctDeleteLog] && !moves.bolKindWaited[ctAccessLog] &&
                        !m_bolWaitsForAnotherRun;
  Queue().intHeldOnly = heldOnly ? m_udtTarget.intPending : -1;
}

void clsCacheMover::TellWhatWaits(const stcMoves& moves) {
  bool kindWaitedForRun[kCacheKinds] = {false, false, false};
  for (const stcQueueMemory::stcWaitedRow& waited : m_vecWaitedRows) kindWaitedForRun[waited.intKind] = true;
  CountWaiting(moves.bolKindWaited, kindWaitedForRun);
  if (m_enmMode == enumMoveMode::drain) CountHeld();
  if (!m_bolWaitsForAnotherRun) return;
  m_pReport->bolWaitMayHaveEnded = m_bolWaitMayHaveEnded;
  // Idle calls ask the host nothing until one of these runs has ended.
  if (m_enmMode == enumMoveMode::idle) {
    stcQueueMemory& queue = Queue();
    queue.vecWaitedRows = m_vecWaitedRows;
    queue.intWaitingRows = m_udtTarget.intPending;
    queue.bolWaitMayHaveEnded = m_bolWaitMayHaveEnded;
  }
}

void clsCacheMover::VacuumIfEmpty() {
  // The full vacuum rewrites the whole file: only once the queues look as
  // if no row of any file waits in them (kept rows may be left:
  // CacheHoldsOnlyKeptRows looks at the newest and oldest rows of each),
  // and most of the file is free.
  if (!m_udtVars.m_bolVacuumPending || !CacheHoldsOnlyKeptRows(m_udtVars.m_udtCacheDB)) return;
  m_udtVars.m_bolVacuumPending = false;
  if (MostlyFree(m_udtVars.m_udtCacheDB)) Vacuum(m_udtVars.m_udtCacheDB, "VACUUM;");
}

long clsCacheMover::Answer(bool nothingMoves, bool behindKept) const {
  long answer = nothingMoves ? 0 : m_udtTarget.intPending;
  // Entries behind kept rows still to be read: the answer is never 0, so
  // that a drain calls again until they have moved (each call confirms
  // kept rows, its progress).
  if (behindKept && answer < 1) answer = 1;
  // Rows another process wrote since the count was kept (a count of none
  // among them): the answer is never below what moved, so that a drain calls
  // again, until a call finds nothing that may move and tells what waits.
  if (answer < m_pReport->intMoved) answer = m_pReport->intMoved;
  return answer;
}

long clsCacheMover::RecountQueue(int kind) {
  UniString failed;
  long counted = 0;
  if (!CountQueue(m_udtVars, m_udtTarget, kind, &counted, &failed)) {
    DebugOutput(dlError, UniString("ProcessCache: ") + failed);
    return -1;
  }
  stcQueueMemory& queue = Queue();
  if (queue.bolCounted) queue.intPending[kind] = counted;
  return counted;
}

long clsCacheMover::WaitingOfKind(int kind) {
  const stcQueueMemory& queue = Queue();
  if (!queue.bolCounted) return m_udtTarget.intPending;
  return queue.intPending[kind] - long(queue.setAside[kind].size());
}

bool clsCacheMover::WaitBehindKeptRows(const stcConfirmed& confirmed) {
  stcQueueMemory& queue = Queue();
  bool behindUnread = false;
  for (int kind = 0; kind < kCacheKinds; ++kind) {
    const enumKeptLeft left = confirmed.left[kind];
    if (left == enumKeptLeft::read) continue;
    if (left == enumKeptLeft::otherRun) {
      // As behind a row of that run that waits: told in the line of the
      // entries that wait for another copy (CountWaiting).
      m_bolWaitsForAnotherRun = true;
      m_vecWaitedRows.push_back(confirmed.stops[kind]);
    }
    // A drain counts them in the cache (another copy of the host may have
    // captured entries since this run counted the queue), so that it never
    // ends while one waits; idle time takes the count kept.
    long waiting = WaitingOfKind(kind);
    if (m_enmMode == enumMoveMode::drain && left == enumKeptLeft::unread) {
      const long counted = RecountQueue(kind);
      if (counted >= 0) waiting = counted - long(queue.setAside[kind].size());
    }
    if (waiting <= 0) continue;
    // Their edits may reach the disk while they wait: each is kept once its
    // record is added, as a row the opening passed over is.
    PassedOver(kind, 0);
    behindUnread = behindUnread || left == enumKeptLeft::unread;
  }
  return behindUnread;
}

clsCacheMover::stcConfirmed clsCacheMover::ConfirmKeptRows(std::chrono::steady_clock::time_point start,
                                                           std::chrono::steady_clock::duration budget) {
  stcConfirmed confirmed;
  stcQueueMemory& queue = Queue();
  if (!queue.HasRowsToConfirm()) return confirmed;
  // The call's time is up, or a batch failed: the kinds after it are read
  // at a later call.
  bool ended = false;
  for (const enumCacheTable kind : kMoveOrder) {
    // Every opening of the kind at once, its rows in the order they were
    // captured.
    XKeptReader reader(m_udtVars.m_udtCacheDB, kind, m_strFile, m_strPath, m_strID, &queue.mapToConfirm[kind]);
    if (!reader.AnyToRead()) continue;
    if (ended) {
      confirmed.left[kind] = enumKeptLeft::unread;
      continue;
    }
    const enumBatchOutcome outcome =
        ConfirmKind(kind, reader, start, budget, &confirmed.bolConfirmed, &confirmed.ustrFailure);
    // The log table is missing: the kind's rows wait with the others (as
    // a kind's entries that wait do), quiet until an entry of the kind may
    // find it there.
    if (outcome == enumBatchOutcome::noLogTable) {
      reader.QuietForLogTable();
      continue;
    }
    // Every opening read to its end, or up to a row another live run holds
    // (read again at the next call).
    if (outcome == enumBatchOutcome::waiting) {
      if (const stcQueueMemory::stcWaitedRow* stop = reader.StoppedAt()) {
        confirmed.left[kind] = enumKeptLeft::otherRun;
        confirmed.stops[kind] = *stop;
      }
      continue;
    }
    // The call's time is up, the log table was made (the row waits for the
    // next call), or the batch failed (its text is the call's error).
    confirmed.left[kind] = enumKeptLeft::unread;
    ended = true;
  }
  return confirmed;
}

enumBatchOutcome clsCacheMover::ConfirmKind(int kind, XKeptReader& reader, std::chrono::steady_clock::time_point start,
                                            std::chrono::steady_clock::duration budget, bool* confirmed,
                                            UniString* failure) {
  const tBatchReader read = [&](std::vector<stcBatchEntry>* batch, UniString* error) {
    return ReadKeptBatch(kind, reader, batch, error);
  };
  for (;;) {
    long handled = 0;
    const enumBatchOutcome outcome = MoveBatchFrom(kind, read, &handled, failure);
    *confirmed = *confirmed || handled > 0;
    if (outcome == enumBatchOutcome::held) continue;
    if (outcome != enumBatchOutcome::done) return outcome;
    if (m_udtVars.m_intMoveBatchLimit > 0 || (*confirmed && std::chrono::steady_clock::now() - start >= budget))
      return outcome;
  }
}

clsCacheMover::stcDecided clsCacheMover::DecideBatch(int kind, std::vector<stcBatchEntry>& batch) {
  stcDecided decided;
  UniString& failure = decided.failure;
  UniStringList& types = decided.types;
  bool typesRead = false;
  std::size_t& count = decided.count;
  for (; count < batch.size(); ++count) {
    stcBatchEntry& entry = batch[count];
    // A row that lacks what its log record needs never makes one: it is set
    // aside at once (trying it again changes nothing), and the entries
    // behind it are decided.
    const UniString lacks = CacheEntryLacks(entry.item);
    if (lacks.IsNotEmpty()) {
      SetAside(kind, entry.item, UniString("lacks ") + lacks + UniString(", which its log record needs,"));
      entry.decision = stcBatchEntry::edWait;
      continue;
    }
    if (entry.item.custom.IsNotEmpty()) entry.custom.AddText(&entry.item.custom);
    // A kept row being confirmed is looked up in the log first: found
    // there, the row only goes, whatever its table or log table wait for.
    if (entry.item.moveKept.IsNotEmpty()) {
      if (!typesRead) typesRead = LogTypes(kind, &types).IsEmpty();
      bool logged = false;
      if (typesRead && AlreadyLogged(kind, entry, types, &logged).IsEmpty() && logged) {
        entry.decision = stcBatchEntry::edRemoveOnly;
        continue;
      }
    }
    enumBatchOutcome outcome = enumBatchOutcome::held;
    if (!IsHeld(entry.item.tableID) && !HoldsForRefusedField(kind, entry)) outcome = EnsureLogTable(kind, entry);
    if (outcome == enumBatchOutcome::held) {
      // It waits with its table; the entries after it are decided.
      entry.decision = stcBatchEntry::edWait;
      ++decided.held;
      PassedOver(kind, entry.item.id);
      continue;
    }
    // Every entry of the kind waits for its log table.
    if (outcome == enumBatchOutcome::noLogTable) PassedOver(kind, 0);
    decided.outcome = outcome;
    if (outcome != enumBatchOutcome::done) break;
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
  return decided;
}

std::size_t clsCacheMover::AddRecords(int kind, const std::vector<stcBatchEntry>& batch, std::size_t count,
                                      const UniStringList& types, UniString* failure) {
  for (std::size_t i = 0; i < count; ++i) {
    if (batch[i].decision != stcBatchEntry::edWrite) continue;
    bool own = true;
    const UniString checked = ClaimStillOwn(kind, batch[i], &own);
    if (checked.IsEmpty() && !own) {
      DebugOutput(dlWarning, UniString("ProcessCache: the claim of the cached entry ") + MoverDecimal(batch[i].item.id) +
                                 UniString(" was taken over by another copy of the host; it moves that entry."));
      m_bolSkippedWaiting = true;
      return i;
    }
    const UniString added = checked.IsNotEmpty() ? checked : Add(kind, batch[i], types);
    if (added.IsEmpty()) continue;
    // A log table that lacks a field the entry names (the model listed it)
    // keeps the entry waiting: no failure of the entry's own.
    if (!m_udtVars.LogTableLacksField(m_udtEnvironment, m_udtTarget.ustrFile, kind == ctAccessLog,
                                      batch[i].custom.IsEmpty() ? nullptr : &batch[i].custom))
      CountFailure(kind, batch[i].item);
    if (failure->IsEmpty()) *failure = added;
    return i;
  }
  return count;
}

enumBatchOutcome clsCacheMover::MoveBatch(int kind, long* handled, UniString* error) {
  const enumBatchOutcome outcome = MoveBatchFrom(
      kind, [&](std::vector<stcBatchEntry>* batch, UniString* failure) { return ReadBatch(kind, batch, failure); },
      handled, error);
  // Only the rows that wait are told of: a confirmation moves none.
  if (*handled > 0) m_pReport->bolMoved = true;
  m_pReport->intMoved += *handled;
  return outcome;
}

enumBatchOutcome clsCacheMover::MoveBatchFrom(int kind, const tBatchReader& read, long* handled, UniString* error) {
  *handled = 0;
  std::vector<stcBatchEntry> batch;
  m_bolSkippedWaiting = false;
  const enumBatchOutcome outcome = read(&batch, error);
  if (outcome != enumBatchOutcome::done) return outcome;
  m_mapWritten.clear();

  // Decide entry by entry, in cache order; the batch ends before the first
  // entry that cannot be decided now.
  stcDecided decided = DecideBatch(kind, batch);
  std::size_t count = decided.count;
  UniString& failure = decided.failure;

  // One commit makes the batch's decisions durable: the entries to write are
  // claimed, the dropped ones and those found logged already are removed. A
  // batch read again after a crash finds only claimed entries to write, and
  // never decides an entry a second time. When the commit fails nothing of it
  // holds, and nothing is written.
  if (count > 0 && m_udtVars.m_fncMoveStep) m_udtVars.m_fncMoveStep(clsPluginVars::msDecided);
  UniString committed;
  std::int64_t conflicted = 0;
  const enumCommit commit = CommitDecisions(kind, batch, count, &committed, &conflicted);
  std::int64_t& lastConflict = Queue().intConflictRow[kind];
  if (commit == enumCommit::conflict) {
    m_bolSkippedWaiting = true;
    if (conflicted != lastConflict) {
      // Another process decided one of these rows first, or removed one: they
      // are read again at once, and the row then shows whose it is.
      lastConflict = conflicted;
      return MoveBatchFrom(kind, read, handled, error);
    }
    // The same row again: no other copy's doing (its claim, or its
    // removal, would have shown when the row was read again), but a row
    // that is not as the claim compares it, or that its removal or keeping
    // does not change. It fails as any entry that cannot move, so that it
    // is set aside and the rows behind it move.
    std::size_t at = 0;
    while (at + 1 < count && batch[at].item.id != conflicted) ++at;
    CountFailure(kind, batch[at].item);
    *error = UniString("Could not claim, remove or keep the cached entry ") + MoverDecimal(conflicted) +
             UniString(": its row does not change as it was read, at every try.");
    return enumBatchOutcome::failed;
  }
  lastConflict = 0;
  if (commit == enumCommit::failed) {
    if (count > 0) CountFailure(kind, batch[0].item);
    if (failure.IsEmpty()) failure = committed;
    count = 0;
  }
  long settled = 0;
  bool anyToWrite = false;
  for (std::size_t i = 0; i < count; ++i) {
    const stcBatchEntry::enumDecision decision = batch[i].decision;
    if (decision == stcBatchEntry::edDrop || decision == stcBatchEntry::edRemoveOnly) ++settled;
    if (decision == stcBatchEntry::edDrop && batch[i].unwrittenIn.IsNotEmpty())
      m_udtVars.m_udtCaptureNotes.CountDrop(m_udtTarget.ustrFile, batch[i].unwrittenIn, batch[i].item.captureID);
    anyToWrite = anyToWrite || decision == stcBatchEntry::edWrite;
  }
  if (anyToWrite && m_udtVars.m_fncMoveStep) m_udtVars.m_fncMoveStep(clsPluginVars::msClaimed);

  // The records in cache order; a failure ends the batch before that entry
  // (the claimed entries after it are found again by their ID), and so does
  // a claim another run has taken over (that run moves it and those after).
  count = AddRecords(kind, batch, count, decided.types, &failure);

  // One removal for the entries written.
  long written = 0;
  const UniString removed = Remove(kind, batch, count, &written);
  if (removed.IsNotEmpty()) {
    if (count > 0) CountFailure(kind, batch[0].item);
    if (failure.IsEmpty()) failure = removed;
  }
  *handled = settled + written;
  if (failure.IsNotEmpty()) {
    *error = failure;
    return enumBatchOutcome::failed;
  }
  // Every entry read waits with its table: the rows after them are read.
  const bool allHeld = decided.held > 0 && decided.held == batch.size();
  if (decided.outcome == enumBatchOutcome::done && allHeld) return enumBatchOutcome::held;
  return decided.outcome;
}

bool clsCacheMover::WaitsForRun(const UniString& run) {
  const std::string id = CacheUTF8(run);
  if (id == m_udtVars.m_udtRun.ID()) return false;
  auto known = m_mapRunStates.find(id);
  if (known == m_mapRunStates.end()) known = m_mapRunStates.emplace(id, m_udtVars.m_udtRun.StateOf(id)).first;
  if (known->second == rsEnded) return false;
  if (known->second == rsSeenLately) m_bolWaitMayHaveEnded = true;
  return true;
}

clsCacheMover::enumRowLook clsCacheMover::LookAtRow(int kind, sqlite3_stmt* statement, stcBatchEntry* added,
                                                    UniString* run) {
  stcQueueMemory& queue = Queue();
  const std::int64_t id = sqlite3_column_int64(statement, 0);
  if (queue.IsSetAside(kind, id)) return enumRowLook::setAside;
  const long tableID = long(sqlite3_column_int64(statement, ReadColumn(enumCacheTable(kind), ccTableID)));
  if (IsHeld(tableID)) {
    m_bolSkippedWaiting = true;
    PassedOver(kind, id);
    return m_setQueueHeldIDs.count(tableID) != 0 ? enumRowLook::heldForQueue : enumRowLook::heldForCall;
  }
  if (kind == ctDeleteLog && LetsDeletionsWait(m_enmMode)) {
    auto seen = queue.mapDeleteSeen.find(id);
    const unsigned long now = seen == queue.mapDeleteSeen.end() ? 0 : m_udtVars.Now().GetAsSeconds();
    if (seen != queue.mapDeleteSeen.end() && now - seen->second < kDeleteWaitSeconds && now >= seen->second) {
      m_bolSkippedWaiting = true;
      return enumRowLook::deletionWaits;
    }
  }
  // The row's values as stored, copied before any is read as text: a
  // text read converts a blob's value to text in place, and the claim,
  // which compares the copies with the row, would then find the row
  // changed at every try.
  XReadRow read(statement);
  stcCacheEntry entry = ReadEntry(statement, enumCacheTable(kind));
  // A row that another run claimed is that run's to move while it lives
  // (its record may be on its way into the log), and so is a change that
  // another live run captured (its record may be on its way into the
  // user's file: whether it got there is judged once that run has moved
  // on, CacheMoveChecks.h).
  const bool othersChange =
      kind == ctAuditLog && entry.captureRun.IsNotEmpty() && entry.action.UpperCase() != UniString("INIT");
  const UniString* waitedRun = entry.moveID.IsNotEmpty() && WaitsForRun(entry.moveRun) ? &entry.moveRun
                               : othersChange && WaitsForRun(entry.captureRun)     ? &entry.captureRun
                                                                                   : nullptr;
  if (waitedRun) *run = *waitedRun;
  added->read = std::move(read);
  // A claim of a run that has ended (or, kept, of the run that kept it):
  // this run takes it over.
  added->takeOver = entry.moveID.IsNotEmpty() && CacheUTF8(entry.moveRun) != m_udtVars.m_udtRun.ID();
  added->item = std::move(entry);
  added->moveID = added->item.moveID;
  return waitedRun ? enumRowLook::otherRun : enumRowLook::take;
}

enumBatchOutcome clsCacheMover::ReadBatch(int kind, std::vector<stcBatchEntry>* batch, UniString* error) {
  const stcKindSQL& sql = SQLOf(kind);
  const stcStatements statements = StatementsOf(m_udtVars, kind);
  stcQueueMemory& queue = Queue();
  std::set<std::int64_t>& aside = queue.setAside[kind];
  if (Prepare(m_udtVars.m_udtCacheDB, statements.get, sql.getName, CacheReadSQL, kind) != SQLITE_OK) {
    *error = UniString(sql.prepareGet);
    return enumBatchOutcome::failed;
  }
  sqlite3_stmt* statement = *statements.get;
  // The oldest rows that may move: set-aside rows are passed over, and so are
  // deletions whose record was still there less than a minute ago, and the
  // rows of held tables. Reading starts past the rows at the head that are
  // known to be all held or set aside: for this call, and (with the queue's
  // held tables alone, or set aside) for the calls after it.
  std::set<std::int64_t> asideSeen;  // set-aside rows that are still there
  std::int64_t& callFrom = m_intReadFrom[kind];
  std::int64_t& lastingFrom = queue.intHeldBelow[kind];
  const std::int64_t readFrom = callFrom;
  // Rows below where reading starts wait.
  if (readFrom > 0) m_bolSkippedWaiting = true;
  bool headForCall = true;
  bool headForQueue = readFrom == lastingFrom && !queue.mapHeldTables.empty();
  const auto passHead = [&](std::int64_t id, bool lasting) {
    if (headForCall) callFrom = CacheRowAfter(id);
    headForQueue = headForQueue && lasting;
    if (headForQueue) lastingFrom = CacheRowAfter(id);
  };
  int code = SQLITE_OK;
  {
    XResetGuard reset{statement};
    XCacheBinder binder(statement);
    binder.Text(1, m_strFile);
    binder.Text(2, m_strPath);
    binder.Text(3, m_strID);
    binder.Integer(4, readFrom);
    code = binder.Code();
    const std::size_t limit = m_udtVars.m_intMoveBatchLimit > 0 ? std::size_t(m_udtVars.m_intMoveBatchLimit) : kBatchRows;
    while ((code == SQLITE_OK || code == SQLITE_ROW) && batch->size() < limit) {
      code = sqlite3_step(statement);
      if (code != SQLITE_ROW) break;
      const std::int64_t id = sqlite3_column_int64(statement, 0);
      stcBatchEntry entry;
      UniString waitedRun;
      const enumRowLook look = LookAtRow(kind, statement, &entry, &waitedRun);
      if (look == enumRowLook::setAside) {
        asideSeen.insert(id);
        passHead(id, true);
        continue;
      }
      if (look == enumRowLook::heldForCall || look == enumRowLook::heldForQueue) {
        passHead(id, look == enumRowLook::heldForQueue);
        continue;
      }
      headForCall = headForQueue = false;
      if (look == enumRowLook::deletionWaits) continue;
      if (look == enumRowLook::otherRun) {
        // Left for that run: kept if it moves here after all. The batch
        // ends before it: the entries after it are decided once it is in
        // the log.
        PassedOver(kind, id);
        m_bolSkippedWaiting = true;
        m_bolWaitsForAnotherRun = true;
        stcQueueMemory::stcWaitedRow waited;
        waited.intKind = kind;
        waited.intRow = id;
        waited.strRun = CacheUTF8(waitedRun);
        m_vecWaitedRows.push_back(waited);
        code = SQLITE_DONE;
        break;
      }
      // An entry that waited: captured before this opening, passed over by
      // it, or claimed by a run that has ended.
      entry.keep = id <= m_udtOpening.intKeepUpTo[kind] || entry.takeOver;
      batch->push_back(std::move(entry));
    }
  }
  if (!batch->empty()) return enumBatchOutcome::done;
  if (code == SQLITE_DONE) {
    // Rows removed by another process no longer count as set aside (those
    // below where reading started were not looked at).
    for (const std::int64_t id : aside)
      if (id < readFrom) asideSeen.insert(id);
    aside.swap(asideSeen);
    return enumBatchOutcome::waiting;
  }
  *error = UniString(sql.getError);
  return enumBatchOutcome::failed;
}

enumBatchOutcome clsCacheMover::ReadKeptBatch(int kind, XKeptReader& reader, std::vector<stcBatchEntry>* batch,
                                              UniString* error) {
  const stcKindSQL& sql = SQLOf(kind);
  int code = reader.Begin();
  if (code != SQLITE_OK) {
    *error = UniString(sql.prepareGet);
    return enumBatchOutcome::failed;
  }
  // The rows of every opening in row order; passed over as the rows that
  // wait are, but every opening stops at a row another live run holds.
  const std::size_t limit =
      m_udtVars.m_intMoveBatchLimit > 0 ? std::size_t(m_udtVars.m_intMoveBatchLimit) : kBatchRows;
  sqlite3_stmt* row = nullptr;
  while (batch->size() < limit && (code = reader.Next(&row)) == SQLITE_ROW) {
    stcBatchEntry entry;
    UniString waitedRun;
    switch (LookAtRow(kind, row, &entry, &waitedRun)) {
      case enumRowLook::setAside:
      case enumRowLook::heldForQueue:
        reader.PassOver(true);
        break;
      case enumRowLook::heldForCall:
        reader.PassOver(false);
        break;
      case enumRowLook::deletionWaits:
        reader.Meet(false);
        break;
      case enumRowLook::otherRun:
        // A kept row another run took over: the openings are read again at
        // the next call, so that the rows after it, and the kind's entries
        // that wait, wait for it.
        reader.Stop(CacheUTF8(waitedRun));
        break;
      case enumRowLook::take:
        // Kept again once its record is added, under this opening.
        reader.Meet(true);
        entry.keep = true;
        batch->push_back(std::move(entry));
        break;
    }
  }
  reader.End();
  if (!batch->empty()) return enumBatchOutcome::done;
  if (code == SQLITE_DONE) return enumBatchOutcome::waiting;
  *error = UniString(sql.getError);
  return enumBatchOutcome::failed;
}

void clsCacheMover::CountFailure(int kind, const stcCacheEntry& item) {
  stcQueueMemory& queue = Queue();
  int& failures = queue.mapFailures[kind][item.id];
  if (++failures < kFailuresBeforeSetAside) return;
  SetAside(kind, item, UniString("failed 3 times"));
}

void clsCacheMover::SetAside(int kind, const stcCacheEntry& item, const UniString& why) {
  stcQueueMemory& queue = Queue();
  queue.mapFailures[kind].erase(item.id);
  // A kept row is set aside apart from the rows that wait: their counts
  // leave it out, and a drain tells it (KeptRowsSetAside).
  if (item.moveKept.IsNotEmpty()) {
    queue.mapKeptAside[kind][item.id] = CacheUTF8(item.moveKept);
  } else {
    queue.setAside[kind].insert(item.id);
  }
  PassedOver(kind, item.id);
  DebugOutput(dlError, UniString("ProcessCache: the cached entry ") + MoverDecimal(item.id) + UniString(" of \"") +
                           UniString(CacheTableDef(enumCacheTable(kind)).name) + UniString("\" ") + why +
                           UniString(" and is set aside until the file is opened again."));
}

clsCacheMover::enumCommit clsCacheMover::CommitDecisions(int kind, std::vector<stcBatchEntry>& batch,
                                                         std::size_t count, UniString* error,
                                                         std::int64_t* conflicted) {
  *conflicted = 0;
  bool any = false;
  bool claims = false;
  for (std::size_t i = 0; i < count; ++i) {
    const stcBatchEntry& entry = batch[i];
    const bool claim = entry.decision == stcBatchEntry::edWrite && (entry.moveID.IsEmpty() || entry.takeOver);
    claims = claims || claim;
    any = any || claim || entry.decision == stcBatchEntry::edDrop || entry.decision == stcBatchEntry::edRemoveOnly;
  }
  if (!any) return enumCommit::done;
  // A run whose file was removed while it stalled makes it again before it
  // claims (others then see it live again).
  if (claims) m_udtVars.m_udtRun.Renew();
  const stcStatements statements = StatementsOf(m_udtVars, kind);
  if (Prepare(m_udtVars.m_udtCacheDB, statements.claim, SQLOf(kind).claimName, ClaimSQL, kind) != SQLITE_OK) {
    *error = UniString("Could not prepare claim cache item statement.");
    return enumCommit::failed;
  }
  if (Prepare(m_udtVars.m_udtCacheDB, statements.remove, SQLOf(kind).removeName, RemoveSQL, kind) != SQLITE_OK) {
    *error = UniString("Could not prepare delete cache item statement.");
    return enumCommit::failed;
  }
  // A row another process claimed or removed since it was read changes
  // nothing here: the whole commit is given up.
  const int kConflict = -1;
  const std::string& run = m_udtVars.m_udtRun.ID();
  XCacheTrace trace(nullptr);
  XCacheTransaction transaction(m_udtVars.m_udtCacheDB, trace);
  int code = transaction.Begin();
  // One statement, bound (`bound`: the binding's code), which must change
  // its row. A row that another run removed since it was read (its record
  // in the log) makes a conflict too: the batch is read again at once, and
  // the row is no longer there; a row still there that the statement does
  // not change, again, is the row's failure (MoveBatch).
  const auto step = [&](sqlite3_stmt* statement, int bound) {
    XResetGuard reset{statement};
    int result = bound == SQLITE_OK ? sqlite3_step(statement) : bound;
    if (result != SQLITE_DONE) return result;
    return sqlite3_changes(m_udtVars.m_udtCacheDB) == 1 ? SQLITE_OK : kConflict;
  };
  const auto claim = [&](const stcBatchEntry& entry, const UniString& id) {
    XCacheBinder binder(*statements.claim);
    binder.Text(1, CacheUTF8(id));
    binder.Text(2, run);
    binder.Integer(3, entry.item.id);
    const std::vector<sqlite3_value*>& values = entry.read.Values();
    int code = binder.Code();
    for (std::size_t i = 1; i < values.size() && code == SQLITE_OK; ++i)
      code = values[i] ? sqlite3_bind_value(*statements.claim, int(i) + 3, values[i]) : SQLITE_NOMEM;
    return step(*statements.claim, code);
  };
  // The row named by its claim: `id`, written by this run in this commit
  // (`claimed`), or the claim as read.
  const auto remove = [&](const stcBatchEntry& entry, const UniString& id, bool claimed) {
    XCacheBinder binder(*statements.remove);
    binder.Integer(1, entry.item.id);
    const int bound = binder.Code() == SQLITE_OK ? BindClaim(*statements.remove, 2, kind, entry, id, claimed)
                                                 : binder.Code();
    return step(*statements.remove, bound);
  };
  const auto keep = [&](const stcBatchEntry& entry) {
    sqlite3_stmt* statement = KeepStatement(kind);
    if (!statement) return sqlite3_errcode(m_udtVars.m_udtCacheDB);
    XCacheBinder binder(statement);
    binder.Integer(1, entry.item.id);
    binder.Text(3, m_udtOpening.strToken);
    const int bound =
        binder.Code() == SQLITE_OK ? BindClaim(statement, 2, kind, entry, entry.moveID, false) : binder.Code();
    return step(statement, bound);
  };
  std::vector<UniString> ids(count);
  // The entries removed without a refused custom log field, counted with
  // their removal.
  tWithoutCounts without;
  for (std::size_t i = 0; i < count && code == SQLITE_OK; ++i) {
    const stcBatchEntry& entry = batch[i];
    *conflicted = entry.item.id;  // the row a conflict met, once the loop ends in one
    const bool own = entry.moveID.IsNotEmpty() && !entry.takeOver;
    switch (entry.decision) {
      case stcBatchEntry::edWrite:
        // The entry's log record gets its ID, and the claim this run's,
        // before any record is added; an ended run's claim keeps its ID.
        if (!own) {
          ids[i] = entry.moveID.IsEmpty() ? m_udtVars.GenerateID() : entry.moveID;
          code = claim(entry, ids[i]);
        }
        break;
      case stcBatchEntry::edDrop: {
        // A row this run does not hold yet is claimed before it goes, so
        // that a run that claimed or took it over first keeps it, and a
        // later entry under its row ID stays.
        const UniString id = own ? entry.moveID : entry.moveID.IsEmpty() ? m_udtVars.GenerateID() : entry.moveID;
        if (!own) code = claim(entry, id);
        if (code == SQLITE_OK) code = remove(entry, id, !own);
        // A change dropped as a repeat of the value logged before it.
        if (code == SQLITE_OK && kind == ctAuditLog && entry.unwrittenIn.IsEmpty())
          for (const UniString& field : entry.without) CountWithout(&without, entry.baseTable, field, false);
        break;
      }
      case stcBatchEntry::edRemoveOnly:
        // Its record is in the log. This run's own claim of an entry that
        // waited (its removal or keeping failed) is kept; a claim taken over
        // from a run that has ended, or a kept row confirmed, is removed.
        code = own && entry.keep ? keep(entry) : remove(entry, entry.moveID, false);
        // Its record reached the log before a stop: counted by the run that
        // removes or keeps it, unless a commit that kept it counted it.
        if (code == SQLITE_OK && sqlite3_changes(m_udtVars.m_udtCacheDB) == 1 && entry.item.moveKept.IsEmpty())
          for (const UniString& field : entry.without) CountWithout(&without, entry.baseTable, field, true);
        break;
      case stcBatchEntry::edWait:
        break;
    }
  }
  if (code == SQLITE_OK) code = WriteLoggedWithout(m_udtVars.m_udtCacheDB, m_strFile, m_strPath, m_strID, without);
  if (code == SQLITE_OK) code = transaction.Commit();
  // The repeat check's places found in this batch, in their own file (a
  // place not written only makes a later look-up read more).
  if (code == SQLITE_OK) m_udtPlaces.Write();
  if (code == kConflict) return enumCommit::conflict;
  *conflicted = 0;
  if (code != SQLITE_OK) {
    *error = UniString("Could not claim the cached entries: ") + SqliteResultText(m_udtVars.m_udtCacheDB, code);
    return enumCommit::failed;
  }
  for (std::size_t i = 0; i < count; ++i) {
    stcBatchEntry& entry = batch[i];
    if (ids[i].IsNotEmpty()) {
      entry.moveID = ids[i];
      entry.claimWritten = true;
    }
    if (entry.decision == stcBatchEntry::edWrite && ids[i].IsNotEmpty()) {
      entry.item.moveRun = UniString(run.c_str(), 1, int(run.size()));
      entry.takeOver = false;
    }
    if (entry.decision == stcBatchEntry::edDrop || entry.decision == stcBatchEntry::edRemoveOnly)
      m_udtVars.m_udtQueues.ForgetRow(m_udtTarget.udtKey, kind, entry.item.id);
  }
  return enumCommit::done;
}

UniString clsCacheMover::ClaimStillOwn(int kind, const stcBatchEntry& entry, bool* own) {
  *own = true;
  sqlite3_stmt*& statement = m_udtClaimChecks[kind];
  if (!statement && sqlite3_prepare_v2(m_udtVars.m_udtCacheDB, ClaimCheckSQL(enumCacheTable(kind)).c_str(), -1,
                                       &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    statement = nullptr;
    return UniString("Could not prepare the check of a claim: ") +
           SqliteResultText(m_udtVars.m_udtCacheDB, sqlite3_errcode(m_udtVars.m_udtCacheDB));
  }
  XResetGuard reset{statement};
  XCacheBinder binder(statement);
  binder.Integer(1, entry.item.id);
  int code = binder.Code();
  if (code == SQLITE_OK) code = BindClaim(statement, 2, kind, entry, entry.moveID, entry.claimWritten);
  if (code == SQLITE_OK) code = sqlite3_step(statement);
  if (code == SQLITE_ROW) {
    const unsigned char* holder = sqlite3_column_text(statement, 0);
    *own = holder && m_udtVars.m_udtRun.ID() == reinterpret_cast<const char*>(holder);
    return UniString();
  }
  if (code == SQLITE_DONE) {
    *own = false;  // removed: its record is in the log
    return UniString();
  }
  return UniString("Could not check the claim of the cached entry ") + MoverDecimal(entry.item.id) +
         UniString(": ") + SqliteResultText(m_udtVars.m_udtCacheDB, code);
}

UniString clsCacheMover::Add(int kind, const stcBatchEntry& entry, const UniStringList& types) {
  const stcCacheEntry& item = entry.item;
  clsMultiVar record;
  MoverAddText(record, UniString("ID"), entry.moveID);
  record.AddDateTimeVar(UniString("Local Timestamp"), StampOf(item.localSeconds), true);
  record.AddDateTimeVar(UniString("Host Timestamp"), StampOf(item.hostSeconds), true);
  MoverAddText(record, UniString("User Name"), item.user);
  MoverAddText(record, UniString("Account Name"), item.account);
  MoverAddText(record, UniString("Privilege Set"), item.privileges);
  MoverAddText(record, UniString("Action"), item.action);
  if (kind == ctAuditLog) {
    MoverAddText(record, UniString("Field Name"), item.fieldName);
    record.AddIntegerVar(UniString("Field ID"), item.fieldID, true);
    MoverAddText(record, UniString("Field Type"), item.fieldType);
    MoverAddText(record, UniString("Field Value"), item.fieldValue);
  } else if (kind == ctAccessLog) {
    MoverAddText(record, UniString("Notes"), item.notes);
  }
  MoverAddInteger(record, "Record ID", item.recordID);
  MoverAddText(record, UniString("File Name"), m_udtTarget.ustrFile);
  MoverAddText(record, UniString("Table Name"), item.tableName);
  record.AddIntegerVar(UniString("Table ID"), item.tableID, true);
  MoverAddText(record, UniString("Layout Name"), item.layoutName);
  record.AddIntegerVar(UniString("Layout ID"), item.layoutID, true);
  MoverAddText(record, UniString("Machine Address"), item.machine);
  const bool escaped = HasEscapedCustomFields(entry.custom);
  for (const UniString& line : entry.custom) {
    // A taken name is never written, not even where an earlier version made
    // the field (the user is told of the table's choice, not of each entry);
    // a line with no name, or no "=", names no field.
    UniString name;
    if (CustomFieldLineKind(line, &name) != cflField) continue;
    if (record.HasVar(name)) {
      DebugOutput(dlWarning, UniString("ProcessCache: the custom field \"") + name +
                                 UniString("\" repeats an earlier one and is left out."));
      continue;
    }
    MoverAddText(record, name, CustomFieldValue(line, escaped));
  }
  const UniString added = AddRecord(m_udtEnvironment, UniString(), LogTableOf(kind), &record, kSkipTableCheck,
                                    kSkipFieldCheck, &types);
  if (added.IsNotEmpty()) return UniString("Error adding record: ") + added;
  if (m_udtVars.m_fncMoveStep) m_udtVars.m_fncMoveStep(clsPluginVars::msAdded);
  return UniString();
}

UniString clsCacheMover::Remove(int kind, const std::vector<stcBatchEntry>& batch, std::size_t count,
                                long* removed) {
  *removed = 0;
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) any = any || batch[i].decision == stcBatchEntry::edWrite;
  if (!any) return UniString();
  const stcStatements statements = StatementsOf(m_udtVars, kind);
  if (Prepare(m_udtVars.m_udtCacheDB, statements.remove, SQLOf(kind).removeName, RemoveSQL, kind) != SQLITE_OK)
    return UniString("Could not prepare delete cache item statement.");
  bool keeps = false;
  for (std::size_t i = 0; i < count; ++i)
    keeps = keeps || (batch[i].decision == stcBatchEntry::edWrite && batch[i].keep);
  if (keeps && !KeepStatement(kind))
    return UniString("Could not prepare keep cache item statement: ") +
           SqliteResultText(m_udtVars.m_udtCacheDB, sqlite3_errcode(m_udtVars.m_udtCacheDB));
  XCacheTrace trace(nullptr);
  XCacheTransaction transaction(m_udtVars.m_udtCacheDB, trace);
  int code = transaction.Begin();
  std::int64_t failed = 0;
  // The entries logged without a refused custom log field, counted in the
  // commit that removes or first keeps them (a row another run removed, it
  // counted).
  tWithoutCounts without;
  // The rows the statement did not change: removed by another run after
  // their records reached the log (they count as moved), or still there.
  // They stay in the queue's count of the entries that wait until a reading
  // finds them gone: one still there is read again, and its removal or
  // keeping fails where it changes nothing again (CommitDecisions).
  std::vector<bool> unchanged(count, false);
  for (std::size_t i = 0; i < count && code == SQLITE_OK; ++i) {
    if (batch[i].decision != stcBatchEntry::edWrite) continue;
    // Named by its claim: a row that no longer holds it was removed by
    // another run that found its record in the log (and a row that bears
    // its row ID now is another entry). An entry that waited is kept.
    sqlite3_stmt* statement = batch[i].keep ? m_udtKeeps[kind] : *statements.remove;
    XResetGuard reset{statement};
    XCacheBinder binder(statement);
    binder.Integer(1, batch[i].item.id);
    if (batch[i].keep) binder.Text(3, m_udtOpening.strToken);
    code = binder.Code();
    if (code == SQLITE_OK) code = BindClaim(statement, 2, kind, batch[i], batch[i].moveID, batch[i].claimWritten);
    if (code == SQLITE_OK) code = sqlite3_step(statement);
    if (code == SQLITE_DONE) code = SQLITE_OK;
    if (code != SQLITE_OK) failed = batch[i].item.id;
    if (code == SQLITE_OK) unchanged[i] = sqlite3_changes(m_udtVars.m_udtCacheDB) != 1;
    if (code == SQLITE_OK && !unchanged[i] && batch[i].item.moveKept.IsEmpty())
      for (const UniString& field : batch[i].without) CountWithout(&without, batch[i].baseTable, field, true);
  }
  if (code == SQLITE_OK) code = WriteLoggedWithout(m_udtVars.m_udtCacheDB, m_strFile, m_strPath, m_strID, without);
  if (code == SQLITE_OK) code = transaction.Commit();
  if (code != SQLITE_OK)
    return UniString("Could not remove the cached entry ") + MoverDecimal(failed) + UniString(": ") +
           SqliteResultText(m_udtVars.m_udtCacheDB, code);
  stcQueueMemory& queue = Queue();
  for (std::size_t i = 0; i < count; ++i) {
    if (batch[i].decision != stcBatchEntry::edWrite) continue;
    ++*removed;
    if (!unchanged[i]) {
      m_udtVars.m_udtQueues.ForgetRow(m_udtTarget.udtKey, kind, batch[i].item.id);
    } else if (queue.bolCounted) {
      ++queue.intPending[kind];  // the batch's count takes it off again
    }
  }
  if (m_udtVars.m_fncMoveStep) m_udtVars.m_fncMoveStep(clsPluginVars::msRemoved);
  return UniString();
}

long clsPluginVars::ProcessCache(const fmx::ExprEnv& environment, bool tablesMustExist,
                                 stcCacheMoveReport* report) {
  const auto start = std::chrono::steady_clock::now();
  stcCacheMoveReport own;
  if (!report) report = &own;
  *report = stcCacheMoveReport();
  // A file another copy moved aside (salvaging it) is left for the cache at
  // its path, once that can be opened.
  if (m_udtCacheDB && CacheFileFoundMoved(m_udtCacheDB) && SetupCacheDB().IsNotEmpty()) return 0;
  if (!m_udtCacheDB) return 0;
  // The run's sign of life, where no lock shows it, whatever the call finds.
  m_udtRun.Touch();

  const enumMoveMode mode = tablesMustExist ? enumMoveMode::drain : enumMoveMode::idle;
  stcMoveTarget target;
  UniString error;
  long answer = 0;
  if (clsCacheMover::ResolveTarget(*this, environment, mode, &target, &error)) {
    // The refusals an earlier run met hold their entries from the first
    // call on.
    ReadKeptRefusals(environment, target.ustrFile);
    report->intSetAside = target.intSetAside;
    // A drain counts the file's kept rows whose records could not be added
    // again among those set aside, so that its answer tells them.
    if (tablesMustExist) report->intSetAside += KeptRowsSetAside(target.ustrFile, target.ustrPath, target.ustrID);
    if (target.bolQuietWait) {
      // Everything still waits for other runs that live: nothing to do.
      const stcQueueMemory& queue = m_udtQueues.Of(target.udtKey);
      report->intWaitingForAnotherRun = queue.intWaitingRows;
      report->bolWaitMayHaveEnded = queue.bolWaitMayHaveEnded;
    } else {
      clsCacheMover mover(*this, environment, target, mode, report);
      answer = mover.Run(start, &error);
    }
    // What the host refused in this call is kept for later runs.
    KeepRefusals(target.ustrFile, target.ustrPath, target.ustrID);
  }
  if (error.IsNotEmpty()) {
    DebugOutput(dlError, UniString("ProcessCache: ") + error);
    report->ustrError = error;
  }
  return answer;
}

bool clsCacheMover::StillWaitsForOtherRuns(clsPluginVars& vars, const stcMoveTarget& target) {
  const stcQueueMemory& queue = vars.m_udtQueues.Of(target.udtKey);
  if (queue.vecWaitedRows.empty() || target.intPending > queue.intWaitingRows || target.bolToConfirm) return false;
  for (const stcQueueMemory::stcWaitedRow& waited : queue.vecWaitedRows) {
    if (vars.m_udtRun.StateOf(waited.strRun) == rsEnded) return false;
    // The row still there, still that run's (it has not moved it meanwhile).
    const enumCacheTable kind = enumCacheTable(waited.intKind);
    std::string sql = "SELECT 1 FROM " + QuotedTable(kind) + " WHERE \"ID\"=?1 AND (\"Move Run\"=?2";
    if (kind == ctAuditLog) sql += " OR \"Capture Run\"=?2";
    sql += ")";
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(vars.m_udtCacheDB, sql.c_str(), -1, &statement, nullptr);
    if (code == SQLITE_OK) {
      XCacheBinder binder(statement);
      binder.Integer(1, waited.intRow);
      binder.Text(2, waited.strRun);
      code = binder.Code() == SQLITE_OK ? sqlite3_step(statement) : binder.Code();
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_ROW) return false;
  }
  return true;
}

void clsPluginVars::SettleRunEntries(const fmx::ExprEnv& environment) {
  if (!m_udtCacheDB || !m_udtRun.Started()) return;
  UniString fileName;
  if (DoEvaluate(environment, UniString("Get(FileName)"), &fileName, true).IsNotEmpty()) return;
  // The file's opening ends: what it kept waits for the next one.
  EndFileOpening(fileName);
  const UniString path = CurrentFilePath(environment);
  UniString id;
  if (!KeptFileID(fileName, path, &id) && ReadFileID(environment, fileName, &id).IsNotEmpty()) id = UniString();
  // The rows of the file's queue that wait and name this run as their
  // capture's or their claim's: the run is no longer named, as in rows of a
  // run that has ended. Kept rows keep their run's mark: only a run that
  // may confirm them reads them (CacheKeptRows.h), and the close writes
  // none of them.
  const std::string kQueue = " AND " + CacheWaitingRows();
  std::vector<std::string> statements;
  statements.push_back("UPDATE " + QuotedTable(ctAuditLog) + " SET \"Capture Run\"=NULL WHERE \"Capture Run\"=?4" +
                       kQueue);
  for (enumCacheTable table : kCacheTables)
    statements.push_back("UPDATE " + QuotedTable(table) + " SET \"Move Run\"=NULL WHERE \"Move Run\"=?4" + kQueue);
  XCacheTrace trace(nullptr);
  XCacheTransaction transaction(m_udtCacheDB, trace);
  int code = transaction.Begin();
  for (const std::string& sql : statements) {
    if (code != SQLITE_OK) break;
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v2(m_udtCacheDB, sql.c_str(), -1, &statement, nullptr);
    XCacheBinder binder(statement);
    if (code == SQLITE_OK) {
      binder.Text(1, CacheUTF8(fileName));
      binder.Text(2, CacheUTF8(path));
      binder.Text(3, CacheUTF8(id));
      binder.Text(4, m_udtRun.ID());
      code = binder.Code() == SQLITE_OK ? sqlite3_step(statement) : binder.Code();
      if (code == SQLITE_DONE) code = SQLITE_OK;
    }
    sqlite3_finalize(statement);
  }
  if (code == SQLITE_OK) code = transaction.Commit();
  if (code != SQLITE_OK)
    DebugOutput(dlError, UniString("ShutdownFile: could not settle this run's cached entries of the file: ") +
                             SqliteResultText(m_udtCacheDB, code));
}
