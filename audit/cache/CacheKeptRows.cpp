// Kept rows (CacheKeptRows.h): the openings of a file in this run, what
// each keeps, and the statements that keep and look at kept rows.
#include "audit/cache/CacheKeptRows.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"

namespace {

std::string QuotedTable(enumCacheTable table) { return CacheQuoted(CacheTableDef(table).name); }

// The rows at each end of a queue that the vacuum's look reads.
constexpr int kKeptLookRows = 64;

}  // namespace

std::string CacheKeepSQL(enumCacheTable table) {
  return "UPDATE " + QuotedTable(table) + " SET \"Move Kept\"=?3 WHERE \"ID\"=?1 AND \"Move ID\"=?2";
}

std::int64_t CacheHighestRow(sqlite3* db, enumCacheTable table) {
  // A row removed from the top leaves no row between its ID and the next
  // one given: the highest row there is bounds every row there is.
  const std::string sql = "SELECT max(\"ID\") FROM " + QuotedTable(table);
  sqlite3_stmt* statement = nullptr;
  std::int64_t highest = INT64_MAX;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    highest = sqlite3_column_int64(statement, 0);  // NULL: an empty table, 0
  sqlite3_finalize(statement);
  return highest;
}

bool CacheHoldsOnlyKeptRows(sqlite3* db) {
  // A look at the newest and the oldest rows of each queue alone, so that
  // the look costs the same however many rows are kept: rows that wait are
  // mostly the newest (or, left by another file, the oldest), kept rows lie
  // between. A wrong answer costs no entry: the full vacuum runs only once
  // most of the file is free, and one put off runs once the queues are
  // empty or look so.
  std::string sql = "SELECT ";
  bool first = true;
  for (enumCacheTable table : kCacheTables) {
    for (const char* order : {"DESC", "ASC"}) {
      if (!first) sql += " AND ";
      first = false;
      sql += "NOT EXISTS(SELECT 1 FROM (SELECT \"Move Kept\" FROM " + QuotedTable(table) + " ORDER BY \"ID\" " +
             order + " LIMIT " + std::to_string(kKeptLookRows) + ") WHERE \"Move Kept\" IS NULL)";
    }
  }
  sqlite3_stmt* statement = nullptr;
  bool only = false;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    only = sqlite3_column_int(statement, 0) != 0;
  sqlite3_finalize(statement);
  return only;
}

const stcFileOpening& clsPluginVars::FileOpening(const UniString& fileName, int kind, long rows) {
  stcFileOpening& opening = m_udtFiles.Of(fileName).udtOpening;
  if (opening.bolStarted || !m_udtCacheDB || !m_udtRun.Started()) return opening;
  // Every row the queues hold now was captured before this opening (but
  // those a capture that begins it has just written).
  opening.bolStarted = true;
  opening.strToken = m_udtRun.ID() + "#" + std::to_string(m_udtFiles.NextOpening());
  for (enumCacheTable table : kCacheTables) {
    std::int64_t highest = CacheHighestRow(m_udtCacheDB, table);
    if (int(table) == kind && highest != INT64_MAX) highest -= rows;
    opening.intKeepUpTo[table] = highest;
  }
  // What an earlier opening counted and read past waits again.
  m_udtQueues.ForgetOpening(stcFileKey(fileName));
  return opening;
}

void clsPluginVars::BeginFileOpening(const UniString& fileName) {
  if (!m_udtCacheDB || !m_udtRun.Started()) return;
  stcFileOpening& opening = m_udtFiles.Of(fileName).udtOpening;
  if (opening.bolStarted) {
    // The file was closed (or lost) without ShutdownFile: what this run
    // claimed or kept in it is released as a run that has ended leaves it,
    // so that this opening looks each record up in the log (the host has
    // written the file since) rather than take it for its own.
    XCacheTrace trace(nullptr);
    XCacheTransaction transaction(m_udtCacheDB, trace);
    int code = transaction.Begin();
    for (enumCacheTable table : kCacheTables) {
      if (code != SQLITE_OK) break;
      const std::string sql =
          "UPDATE " + QuotedTable(table) + " SET \"Move Run\"=NULL WHERE \"File Name\"=?1 AND \"Move Run\"=?2";
      sqlite3_stmt* statement = nullptr;
      code = sqlite3_prepare_v2(m_udtCacheDB, sql.c_str(), -1, &statement, nullptr);
      if (code == SQLITE_OK) {
        XCacheBinder binder(statement);
        binder.Text(1, CacheUTF8(fileName));
        binder.Text(2, m_udtRun.ID());
        code = binder.Code() == SQLITE_OK ? sqlite3_step(statement) : binder.Code();
        if (code == SQLITE_DONE) code = SQLITE_OK;
      }
      sqlite3_finalize(statement);
    }
    if (code == SQLITE_OK) code = transaction.Commit();
    // Not released: this opening keeps them again once it finds them.
    if (code != SQLITE_OK)
      DebugOutput(dlWarning, UniString("StartupFile: could not release this run's claims of the file's cached "
                                       "entries: ") +
                                 SqliteResultText(m_udtCacheDB, code));
  }
  opening = stcFileOpening();
  FileOpening(fileName);
}

void clsPluginVars::NotePassedOver(const UniString& fileName, int kind, std::int64_t row) {
  if (kind < 0 || kind >= kCacheKinds) return;
  stcFileOpening& opening = m_udtFiles.Of(fileName).udtOpening;
  if (opening.bolStarted && row > opening.intKeepUpTo[kind]) opening.intKeepUpTo[kind] = row;
}

void clsPluginVars::EndFileOpening(const UniString& fileName) { m_udtFiles.Of(fileName).udtOpening = stcFileOpening(); }
