// The kept rows' part of a change's history (CacheKeptHistory.h).
#include "audit/cache/CacheKeptHistory.h"

#include <sqlite3.h>

#include "audit/cache/CacheRowNeeds.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheTimeStamp.h"

namespace {

// The columns a look-up reads, in this order.
enum enumKeptColumn : int {
  kcID,
  kcHostTimestamp,
  kcAction,
  kcFieldValue,
  kcTableName,
  kcTableID,
  kcRecordID,
  kcMoveID,
  kcCaptureID,
  kcCaptureBefore,
  kcCaptureFound,
};

const char kKeptColumns[] =
    "\"ID\", \"Host Timestamp\", \"Action\", \"Field Value\", \"Table Name\", \"Table ID\", \"Record ID\", "
    "\"Move ID\", \"Capture ID\", \"Capture Before\", \"Capture Found\"";

// The kept rows of a key in the queue (?1 to ?3) at or above a host time
// (?6, in the stored form; a negative stored value, of an older writer,
// stands for a time past every positive one), newest first, within one
// second the later row: its field (?4), its record (?5; none for a global
// field) and its occurrences (?7 on). The conditions name the index's
// columns and its own condition, so that it is read from the key's first
// entry on and no row that waits is met.
std::string LookUpSQL(std::size_t tables, bool global) {
  std::string ids;
  for (std::size_t i = 0; i < tables; ++i) ids += (i ? ", ?" : "?") + std::to_string(7 + i);
  return std::string("SELECT ") + kKeptColumns + " FROM " + CacheQuoted(CacheTableDef(ctAuditLog).name) +
         " WHERE " + kCacheQueueRows + " AND " + kCacheKept + " AND \"Field ID\"=?4 AND \"Table ID\" IN (" + ids +
         ")" + (global ? "" : " AND \"Record ID\"=?5") +
         " AND (\"Host Timestamp\">=?6 OR \"Host Timestamp\"<0) ORDER BY (\"Host Timestamp\"<0) DESC, \"Host "
         "Timestamp\" DESC, \"ID\" DESC";
}

// Whether any row of a file's name is kept (?1).
std::string AnyKeptSQL() {
  return "SELECT 1 FROM " + CacheQuoted(CacheTableDef(ctAuditLog).name) + " WHERE \"File Name\"=?1 AND " +
         kCacheKept + " LIMIT 1";
}

UniString Text(sqlite3_stmt* statement, int column) {
  const unsigned char* bytes = sqlite3_column_text(statement, column);
  if (!bytes) return UniString();
  return UniString(reinterpret_cast<const char*>(bytes), 1, sqlite3_column_bytes(statement, column));
}

// A kept row as a look-up read it: what its record, its claim and its
// capture need.
stcCacheEntry ReadKept(sqlite3_stmt* statement) {
  stcCacheEntry row;
  row.kind = ctAuditLog;
  row.id = sqlite3_column_int64(statement, kcID);
  row.hostSeconds = CacheSecondsFromStored(sqlite3_column_int64(statement, kcHostTimestamp));
  row.action = Text(statement, kcAction);
  row.fieldValue = Text(statement, kcFieldValue);
  row.tableName = Text(statement, kcTableName);
  row.tableID = long(sqlite3_column_int64(statement, kcTableID));
  row.recordID = sqlite3_column_int64(statement, kcRecordID);
  row.moveID = Text(statement, kcMoveID);
  row.captureID = Text(statement, kcCaptureID);
  row.captureBefore = Text(statement, kcCaptureBefore);
  row.hasCaptureFound = sqlite3_column_type(statement, kcCaptureFound) != SQLITE_NULL;
  row.captureFound = Text(statement, kcCaptureFound);
  return row;
}

UniString Failed(sqlite3* cache, int code) {
  return UniString("Error finding kept cached entries: ") + SqliteResultText(cache, code);
}

}  // namespace

XKeptHistory::~XKeptHistory() { FinalizeAll(); }

void XKeptHistory::FinalizeAll() {
  for (auto& made : m_mapLookUps) sqlite3_finalize(made.second);
  m_mapLookUps.clear();
}

bool XKeptHistory::AnyKept(sqlite3* cache, const std::string& file, UniString* error) {
  if (m_intAnyKept >= 0) return m_intAnyKept != 0;
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(cache, AnyKeptSQL().c_str(), -1, &statement, nullptr);
  XCacheBinder binder(statement);
  if (code == SQLITE_OK) {
    binder.Text(1, file);
    code = binder.Code();
  }
  if (code == SQLITE_OK) code = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (code != SQLITE_ROW && code != SQLITE_DONE) {
    *error = Failed(cache, code);
    return false;
  }
  m_intAnyKept = code == SQLITE_ROW ? 1 : 0;
  return m_intAnyKept != 0;
}

sqlite3_stmt* XKeptHistory::LookUp(sqlite3* cache, std::size_t tables, bool global, UniString* error) {
  sqlite3_stmt*& statement = m_mapLookUps[{tables, global}];
  if (statement) return statement;
  const int code = sqlite3_prepare_v2(cache, LookUpSQL(tables, global).c_str(), -1, &statement, nullptr);
  if (code != SQLITE_OK) {
    *error = Failed(cache, code);
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  return statement;
}

UniString XKeptHistory::Newest(sqlite3* cache, const stcQueue& queue, const stcKeptHistoryKey& key,
                               const stcLoggedNewest& logged, const tLogged& inLog, const tUnwritten& unwritten,
                               stcKeptNewest* newest) {
  *newest = stcKeptNewest();
  if (!cache || key.vecTableIDs.empty()) return UniString();
  // Statements are of one connection: another one (the cache opened anew)
  // asks again.
  if (cache != m_udtCache) {
    FinalizeAll();
    m_udtCache = cache;
    m_intAnyKept = -1;
  }
  UniString error;
  if (!AnyKept(cache, queue.strFile, &error)) return error;
  sqlite3_stmt* statement = LookUp(cache, key.vecTableIDs.size(), key.bolGlobal, &error);
  if (!statement) return error;

  XCacheBinder binder(statement);
  binder.Text(1, queue.strFile);
  binder.Text(2, queue.strPath);
  binder.Text(3, queue.strID);
  binder.Integer(4, key.intFieldID);
  if (!key.bolGlobal) binder.Integer(5, key.intRecordID);
  binder.Integer(6, logged.bolFound ? std::int64_t(logged.intHostSeconds) : 0);
  for (std::size_t i = 0; i < key.vecTableIDs.size(); ++i) binder.Integer(int(7 + i), key.vecTableIDs[i]);
  int code = binder.Code();
  while (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
    code = SQLITE_OK;
    const stcCacheEntry row = ReadKept(statement);
    // Older than the log's newest record (a stored time beyond the seconds'
    // range is read cut to it).
    if (logged.bolFound && row.hostSeconds < logged.intHostSeconds) continue;
    if (CacheEntryLacks(row).IsNotEmpty()) continue;
    if (row.moveID.IsNotEmpty()) {
      // The log's newest record is this row's: it is in the log.
      if (logged.bolFound && row.moveID == logged.ustrLogID) continue;
      bool logs = false;
      error = inLog(row.moveID, &logs);
      if (error.IsNotEmpty()) break;
      if (logs) continue;
    }
    if (unwritten(row)) continue;
    newest->bolFound = true;
    newest->intHostSeconds = row.hostSeconds;
    newest->ustrValue = row.fieldValue;
    newest->intRow = row.id;
    code = SQLITE_DONE;
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (error.IsNotEmpty()) return error;
  if (code != SQLITE_DONE) return Failed(cache, code);
  return UniString();
}
