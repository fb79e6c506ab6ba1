// Kept rows (CacheKeptRows.h): the openings of a file in this run, what
// each keeps, which kept rows the run may confirm, and the statements that
// keep and look at kept rows.
#include "audit/cache/CacheKeptRows.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"

namespace {

std::string QuotedTable(enumCacheTable table) { return CacheQuoted(CacheTableDef(table).name); }

// The rows at each end of a queue that the vacuum's look reads.
constexpr int kKeptLookRows = 64;

}  // namespace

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
  // between. A row waits as every look says (kCacheWaits). A wrong answer
  // costs no entry: the full vacuum runs only once most of the file is
  // free, and one put off runs once the queues are empty or look so.
  std::string sql = "SELECT ";
  bool first = true;
  for (enumCacheTable table : kCacheTables) {
    for (const char* order : {"DESC", "ASC"}) {
      if (!first) sql += " AND ";
      first = false;
      sql += "NOT EXISTS(SELECT 1 FROM (SELECT \"Move Kept\" FROM " + QuotedTable(table) + " ORDER BY \"ID\" " +
             order + " LIMIT " + std::to_string(kKeptLookRows) + ") WHERE " + kCacheWaits + ")";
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

int CacheBindKeptToken(sqlite3_stmt* statement, int position, const stcKeptToken& token) {
  const char* bytes = token.strBytes.data();
  const int size = int(token.strBytes.size());
  return token.bolBlob ? sqlite3_bind_blob(statement, position, bytes, size, SQLITE_TRANSIENT)
                       : sqlite3_bind_text(statement, position, bytes, size, SQLITE_TRANSIENT);
}

namespace {

// The openings named by the kept rows of a file's name ("Move Kept" as
// stored), through the index by file name: its kept rows alone are read.
bool KeptOpeningsOf(sqlite3* db, const std::string& fileName, std::vector<stcKeptToken>* openings) {
  for (enumCacheTable table : kCacheTables) {
    const std::string sql = "SELECT DISTINCT \"Move Kept\" FROM " + QuotedTable(table) +
                            " WHERE \"File Name\"=?1 AND \"Move Kept\" IS NOT NULL";
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (code == SQLITE_OK) code = sqlite3_bind_text(statement, 1, fileName.data(), int(fileName.size()), SQLITE_TRANSIENT);
    while (code == SQLITE_OK || code == SQLITE_ROW) {
      code = sqlite3_step(statement);
      if (code != SQLITE_ROW) break;
      stcKeptToken token;
      token.bolBlob = sqlite3_column_type(statement, 0) == SQLITE_BLOB;
      const void* bytes = token.bolBlob ? sqlite3_column_blob(statement, 0) : sqlite3_column_text(statement, 0);
      if (bytes) token.strBytes.assign(static_cast<const char*>(bytes), std::size_t(sqlite3_column_bytes(statement, 0)));
      openings->push_back(std::move(token));
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE) return false;
  }
  return true;
}

}  // namespace

void clsPluginVars::NoteConfirmableRows(const UniString& fileName, bool taken) {
  stcKeptConfirmation& confirmation = m_udtFiles.Of(fileName).udtConfirmation;
  if (taken ? !confirmation.bolAlone : confirmation.bolNoted) return;
  if (!taken) {
    confirmation.bolNoted = true;
    // Another run that may live may hold the file open, with records its
    // host has not written out; and a run that is not the first of the
    // plug-in in its host process (the plug-in turned off and on, or
    // loaded again, since the host started, also before any file was
    // opened) cannot know that its host wrote out what an earlier run
    // logged: nothing is confirmed in this run.
    confirmation.bolAlone = m_udtRun.FirstInHostProcess() && !m_udtRun.OtherRunsMayLive();
    if (!confirmation.bolAlone) {
      if (!m_udtRun.FirstInHostProcess())
        DebugOutput(dlInfo, UniString("This run may not be the plug-in's first in its host process: kept cached "
                                      "entries of \"") +
                                fileName + UniString("\" wait for a new start of the host."));
      return;
    }
  }
  // Nor while another host process that ran the plug-in may live, now, at
  // the file's first opening in this run or at its takeover: its plug-in
  // may be turned off while it holds the file open, its records not
  // written out (its record in "Runs" tells; the run's start may have come
  // before that host's).
  if (m_udtRun.OtherHostsMayLive()) {
    if (!taken) confirmation.bolAlone = false;
    DebugOutput(dlInfo, UniString("Another copy of the host that ran the plug-in may still hold \"") + fileName +
                            UniString("\" open: its kept cached entries wait until it has quit."));
    return;
  }
  std::vector<stcKeptToken> openings;
  if (!KeptOpeningsOf(m_udtCacheDB, CacheUTF8(fileName), &openings)) {
    DebugOutput(dlWarning, UniString("Could not read which kept cached entries of \"") + fileName +
                               UniString("\" this run may confirm (they stay in the cache): ") +
                               SqliteResultText(m_udtCacheDB, sqlite3_errcode(m_udtCacheDB)));
    return;
  }
  // Never this run's own rows. Rows just taken over from the file's old
  // name or place only where their keeper has ended: no other run lived at
  // this run's first opening, so such a keeper ended before it. Never rows
  // whose keeper's host process may still live (its record tells; a keeper
  // without one is judged by the rest): that host may hold the file open,
  // its records not written out, though its plug-in was turned off.
  std::map<std::string, bool> hostLives;
  for (stcKeptToken& opening : openings) {
    const std::string keeper = opening.Keeper();
    if (keeper == m_udtRun.ID() || (taken && m_udtRun.StateOf(keeper) != rsEnded)) continue;
    const auto known = hostLives.find(keeper);
    const bool lives = known != hostLives.end() ? known->second
                                                 : (hostLives[keeper] = m_udtRun.HostProcessMayLive(keeper));
    if (lives) continue;
    confirmation.setOpenings.insert(std::move(opening));
  }
}

const stcFileOpening& clsPluginVars::EnsureFileOpening(const UniString& fileName, int kind, long rows) {
  stcFileOpening& opening = m_udtFiles.Of(fileName).udtOpening;
  if (opening.bolStarted || !m_udtCacheDB || !m_udtRun.Started()) return opening;
  // The run's first opening of the file notes what it may confirm.
  NoteConfirmableRows(fileName, false);
  // Every row the queues hold now was captured before this opening (but
  // those a capture that begins it has just written).
  opening.bolStarted = true;
  opening.strToken = m_udtRun.ID() + "#" + std::to_string(m_udtFiles.NextOpening());
  for (enumCacheTable table : kCacheTables) {
    std::int64_t highest = CacheHighestRow(m_udtCacheDB, table);
    if (int(table) == kind && highest != INT64_MAX) highest -= rows;
    opening.intKeepUpTo[table] = highest;
  }
  // The queues are counted anew, and read from their first rows.
  m_udtQueues.ForgetOpening(stcFileKey(fileName));
  return opening;
}

void clsPluginVars::BeginFileOpening(const UniString& fileName) {
  if (!m_udtCacheDB || !m_udtRun.Started()) return;
  // An opening under way (the file was closed or lost without ShutdownFile,
  // or StartupFile runs again in a second window) ends: whatever this run
  // claimed or kept stays its own, since the host may not have written the
  // file out.
  m_udtFiles.Of(fileName).udtOpening = stcFileOpening();
  EnsureFileOpening(fileName);
}

void clsPluginVars::NotePassedOver(const UniString& fileName, int kind, std::int64_t row) {
  if (kind < 0 || kind >= kCacheKinds) return;
  stcFileOpening& opening = m_udtFiles.Of(fileName).udtOpening;
  if (opening.bolStarted && row > opening.intKeepUpTo[kind]) opening.intKeepUpTo[kind] = row;
}

void clsPluginVars::EndFileOpening(const UniString& fileName) { m_udtFiles.Of(fileName).udtOpening = stcFileOpening(); }
