// A record's kept changes whose records the log lacks, looked at before the
// roll-back of the record's deletion (clsPluginVars::MissingKeptRows and
// MissingKeptRowsLeft, PluginVars.h).
//
// The roll-back makes a deleted record anew from its history in the log
// (audit/functions/RollBack.cpp). A kept row's record was added to the log
// once, but a power cut may have taken it since (CacheKeptRows.h): until a
// run that may confirm the row adds the record again, the log lacks that
// change, and a record made from the log alone would hold the value from
// before it. The rows that count are those the mover would add again:
// - of the file's own queue: its name, and its path and ID where the row
//   knows them (kCacheQueueRows, as the mover reads its queue), never a row
//   of a copy of the file elsewhere;
// - changes captured through the record: its ID under any of the
//   occurrences the caller names, of every field, a global field's too. The
//   roll-back names every occurrence the model groups with the deletion's
//   (the table's "SiblingIDs"), twin tables among them: more than those
//   whose history it copies (which it tells apart only after this look), so
//   that a twin's kept row of the same record ID counts as well. That errs
//   toward a refusal in a start that may not confirm the row; a start that
//   may adds its record again first, as its idle time would anyway;
// - not kept by this run: this run added the records of the rows it keeps,
//   and no power cut came between, so the row needs no look-up;
// - not set aside by this run as a kept row whose record could not be added
//   again (KeptRowsSetAside counts those, with their own reason);
// - not lacking what a record needs (CacheEntryLacks), nor one whose
//   capture is judged never written or replaced (CacheMoveChecks.h, as the
//   mover judges it): the mover never adds either again, so its change is
//   no part of the record's history, and the roll-back does not wait for
//   it (in a start that may not confirm it, it would refuse for a row that
//   the next start only removes). Where the record is gone, as after a
//   deletion the host carried out, its trigger tells nothing, and the row
//   counts: the mover adds it again then;
// - whose record the log lacks: its "Move ID" is not found as an "ID" (the
//   look-up the repeat check makes of kept rows, LoggedAmong: all of them,
//   in statements of at most kLoggedAmongMost IDs).
// A row whose opening is among those this run may confirm
// (stcKeptConfirmation) is added again by a drain before the record is
// made; any other waits for a start of the host that may confirm it, and
// the roll-back with it.
//
// A file whose name keeps no row costs one look through the index by file
// name, whose second column, "Move Kept", holds the kept rows apart from
// the rows that wait. A cache that is not open is no cache without kept
// rows: the look answers an error.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audit/cache/CacheMoveChecks.h"
#include "audit/cache/CacheMover.h"
#include "audit/cache/CacheRowNeeds.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"

namespace {

// The columns the look reads, in this order.
enum enumKeptColumn : int {
  kcID,
  kcMoveKept,
  kcMoveID,
  kcAction,
  kcTableName,
  kcTableID,
  kcCaptureID,
  kcCaptureBefore,
  kcCaptureFound,
};

// A record's kept changes in the queue (?1 to ?3): its ID at ?4, under the
// occurrences listed (their IDs as numbers). The index by file name is read
// from the name's first kept row on ("Move Kept" IS NOT NULL), so that no
// row that waits is read past.
std::string RecordKeptSQL(const std::string& tableIDs) {
  return std::string("SELECT \"ID\", \"Move Kept\", \"Move ID\", \"Action\", \"Table Name\", \"Table ID\", "
                     "\"Capture ID\", \"Capture Before\", \"Capture Found\" FROM ") +
         CacheQuoted(CacheTableDef(ctAuditLog).name) + " WHERE " + kCacheQueueRows + " AND " + kCacheKept +
         " AND \"Record ID\"=?4 AND \"Table ID\" IN (" + tableIDs + ")";
}

// Whether a kept row is still kept by the opening that kept it when it was
// found (?1 its "ID", ?2 "Move Kept" as it was stored).
std::string StillKeptSQL() {
  return "SELECT 1 FROM " + CacheQuoted(CacheTableDef(ctAuditLog).name) +
         " WHERE \"ID\"=?1 AND CAST(\"Move Kept\" AS BLOB)=CAST(?2 AS BLOB)";
}

// A kept row as the look read it, with the opening that keeps it.
struct stcKeptRow {
  stcCacheEntry entry;
  stcKeptToken token;
};

stcKeptRow ReadKept(sqlite3_stmt* statement, std::int64_t recordID) {
  stcKeptRow row;
  stcCacheEntry& entry = row.entry;
  entry.kind = ctAuditLog;
  entry.id = sqlite3_column_int64(statement, kcID);
  entry.recordID = recordID;
  entry.moveID = CacheColumnText(statement, kcMoveID);
  entry.action = CacheColumnText(statement, kcAction);
  entry.tableName = CacheColumnText(statement, kcTableName);
  entry.tableID = long(sqlite3_column_int64(statement, kcTableID));
  entry.captureID = CacheColumnText(statement, kcCaptureID);
  entry.captureBefore = CacheColumnText(statement, kcCaptureBefore);
  entry.hasCaptureFound = sqlite3_column_type(statement, kcCaptureFound) != SQLITE_NULL;
  entry.captureFound = CacheColumnText(statement, kcCaptureFound);
  // "Move Kept" as stored: a text, or the same bytes in a blob.
  row.token.bolBlob = sqlite3_column_type(statement, kcMoveKept) == SQLITE_BLOB;
  const void* bytes =
      row.token.bolBlob ? sqlite3_column_blob(statement, kcMoveKept) : sqlite3_column_text(statement, kcMoveKept);
  if (bytes)
    row.token.strBytes.assign(static_cast<const char*>(bytes),
                              std::size_t(sqlite3_column_bytes(statement, kcMoveKept)));
  return row;
}

}  // namespace

UniString clsPluginVars::MissingKeptRows(const fmx::ExprEnv& environment, const UniString& fileName,
                                         const UniString& filePath, const UniString& fileID, std::int64_t recordID,
                                         const UniStringList& tableIDs, stcMissingKeptRows* rows) {
  *rows = stcMissingKeptRows();
  if (!m_udtCacheDB) return CacheLookFailed(nullptr);
  // The occurrences' IDs go into the statement as the numbers they read as.
  const std::string ids = CacheIDList(tableIDs);
  if (ids.empty()) return UniString();

  // Read whole before the host is asked anything: a host call may call the
  // plug-in again.
  std::vector<stcKeptRow> kept;
  {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(m_udtCacheDB, RecordKeptSQL(ids).c_str(), -1, &statement, nullptr);
    if (code == SQLITE_OK) {
      XCacheBinder binder(statement);
      binder.Text(1, CacheUTF8(fileName));
      binder.Text(2, CacheUTF8(filePath));
      binder.Text(3, CacheUTF8(fileID));
      binder.Integer(4, recordID);
      code = binder.Code();
    }
    while (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
      code = SQLITE_OK;
      kept.push_back(ReadKept(statement, recordID));
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE) return CacheLookFailed(m_udtCacheDB, code);
  }
  if (kept.empty()) return UniString();

  // The run's first opening of the file notes which kept rows it may
  // confirm; a roll-back before any StartupFile, capture or move begins it.
  EnsureFileOpening(fileName);
  const stcKeptConfirmation& confirmation = m_udtFiles.Of(fileName).udtConfirmation;
  const stcQueueMemory& queue = m_udtQueues.Of(stcQueueKey(fileName, filePath, fileID));
  const std::string path = CacheUTF8(filePath), id = CacheUTF8(fileID);
  // The rows that may count, and their records looked up in the log
  // together.
  std::vector<const stcKeptRow*> candidates;
  std::vector<UniString> logIDs;
  for (const stcKeptRow& row : kept) {
    if (row.token.Keeper() == m_udtRun.ID()) continue;
    if (queue.mapKeptAside[ctAuditLog].count(row.entry.id) != 0) continue;
    if (CacheEntryLacks(row.entry).IsNotEmpty()) continue;
    candidates.push_back(&row);
    if (row.entry.moveID.IsNotEmpty()) logIDs.push_back(row.entry.moveID);
  }
  std::vector<bool> logged;
  const UniString looked = LoggedAmong(environment, logIDs, &logged);
  if (looked.IsNotEmpty()) return UniString("Error looking up a kept entry's record: ") + looked;
  std::size_t at = 0;
  for (const stcKeptRow* row : candidates) {
    const stcCacheEntry& entry = row->entry;
    if (entry.moveID.IsNotEmpty() && logged[at++]) continue;
    // A change the record never took is never added again.
    stcKeptCheck last;
    UniString occurrence, why;
    if (CaptureNeverReached(JudgeCachedChange(*this, environment, fileName, path, id, entry, &last, &occurrence, &why)))
      continue;
    if (confirmation.setOpenings.count(row->token) != 0) {
      rows->vecConfirmable.emplace_back(entry.id, row->token);
    } else {
      ++rows->intUnconfirmable;
    }
  }
  return UniString();
}

long clsPluginVars::MissingKeptRowsLeft(const UniString& fileName, const UniString& filePath,
                                        const UniString& fileID, const stcMissingKeptRows& rows) {
  if (rows.vecConfirmable.empty()) return 0;
  if (!m_udtCacheDB) return long(rows.vecConfirmable.size());
  const stcQueueMemory& queue = m_udtQueues.Of(stcQueueKey(fileName, filePath, fileID));
  sqlite3_stmt* statement = nullptr;
  const bool prepared =
      sqlite3_prepare_v2(m_udtCacheDB, StillKeptSQL().c_str(), -1, &statement, nullptr) == SQLITE_OK;
  long left = 0;
  for (const auto& row : rows.vecConfirmable) {
    if (queue.mapKeptAside[ctAuditLog].count(row.first) != 0) continue;
    int code = SQLITE_ERROR;
    if (prepared) {
      sqlite3_reset(statement);
      XCacheBinder binder(statement);
      binder.Integer(1, row.first);
      binder.Text(2, row.second.strBytes);
      code = binder.Code() == SQLITE_OK ? sqlite3_step(statement) : binder.Code();
    }
    if (code != SQLITE_DONE) ++left;
  }
  sqlite3_finalize(statement);
  return left;
}
