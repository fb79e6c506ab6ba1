// Where a mover call's entries may move, and how many wait there.
//
// Entries move only into the file they were captured in: the file at the
// path they were captured at, holding the ID they carry (older rows, without
// an ID, into the file at that path; without a path, into any file of the
// name). The path is read at every call. The rows that may move are first
// counted for the ID kept for the file at this path (read from the file when
// none is kept), so that a call with nothing to move asks the host nothing
// more; a call that may move reads the ID from the file itself before it
// moves anything, and that ID is the one the captures in this file use from
// then on.
#include <sqlite3.h>

#include <map>
#include <set>
#include <string>

#include "audit/cache/CacheMoveChecks.h"
#include "audit/cache/CacheMover.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/ModelTree.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"

namespace {

struct stcCountSQL {
  const char* name;
  const char* prepareFailed;
  const char* failed;
};

// By cache table kind (enumCacheTable).
const stcCountSQL kCountSQL[] = {
    {"stmtCountAuditCacheForFile", "Could not prepare count audit cache for file statement.",
     "Error getting the audit cache count for: "},
    {"stmtCountAccessCacheForFile", "Could not prepare count access cache for file statement.",
     "Error getting the access cache count for: "},
    {"stmtCountDeleteCacheForFile", "Could not prepare count delete cache for file statement.",
     "Error getting the delete cache count for: "},
};

sqlite3_stmt** CountStatementOf(clsPluginVars& vars, int kind) {
  return kind == ctAuditLog ? &vars.stmtCountAuditCacheForFile
         : kind == ctDeleteLog ? &vars.stmtCountDeleteCacheForFile
                               : &vars.stmtCountAccessCacheForFile;
}

// The kinds in the order in which they are counted (and moved).
const enumCacheTable kCountOrder[] = {ctAuditLog, ctDeleteLog, ctAccessLog};

}  // namespace

bool clsCacheMover::CountQueue(clsPluginVars& vars, const stcMoveTarget& target, int kind, long* rows,
                               UniString* error) {
  const stcCountSQL& sql = kCountSQL[kind];
  sqlite3_stmt** count = CountStatementOf(vars, kind);
  XCacheTrace trace(nullptr);
  const std::string text = *count ? std::string() : CacheCountSQL(enumCacheTable(kind));
  if (!*count) trace.Statement("ProcessCache: Preparing SQL (first 100 chars): ", text);
  if (PrepareCacheStatement(vars.m_udtCacheDB, count, sql.name, text, trace) != SQLITE_OK) {
    *error = UniString(sql.prepareFailed);
    return false;
  }
  XCacheBinder binder(*count);
  binder.Text(1, CacheUTF8(target.ustrFile));
  binder.Text(2, target.udtKey.strPath);
  binder.Text(3, target.udtKey.strID);
  const int code = binder.Code() == SQLITE_OK ? sqlite3_step(*count) : binder.Code();
  if (code == SQLITE_ROW) *rows = long(sqlite3_column_int64(*count, 0));
  sqlite3_clear_bindings(*count);
  sqlite3_reset(*count);
  if (code != SQLITE_ROW) {
    *error = UniString(sql.failed) + target.ustrFile;
    return false;
  }
  return true;
}

void clsCacheMover::ListKeptOpenings(clsPluginVars& vars, const UniString& file, stcQueueMemory* queue) {
  if (queue->bolConfirmListed) return;
  queue->bolConfirmListed = true;
  const stcFileMemory* memory = vars.m_udtFiles.Find(file);
  if (memory)
    for (auto& openings : queue->mapToConfirm)
      for (const stcKeptToken& opening : memory->udtConfirmation.setOpenings) openings[opening];
}

bool clsCacheMover::CountTarget(clsPluginVars& vars, stcMoveTarget* target, UniString* error) {
  target->udtKey = stcQueueKey(target->ustrFile, target->ustrPath, target->ustrID);
  stcQueueMemory& queue = vars.m_udtQueues.Of(target->udtKey);
  if (!queue.bolCounted) {
    long counted[kCacheKinds] = {0, 0, 0};
    for (enumCacheTable kind : kCountOrder)
      if (!CountQueue(vars, *target, kind, &counted[kind], error)) return false;
    queue.bolCounted = true;
    for (int kind = 0; kind < kCacheKinds; ++kind) queue.intPending[kind] = counted[kind];
  }
  // The kept rows this run may confirm, looked for in the queue.
  ListKeptOpenings(vars, target->ustrFile, &queue);
  target->bolToConfirm = queue.HasRowsToConfirm();
  target->intPending = 0;
  for (int kind = 0; kind < kCacheKinds; ++kind) {
    const long rows = queue.intPending[kind] - long(queue.setAside[kind].size());
    target->intPending += rows > 0 ? rows : 0;
  }
  target->intSetAside = queue.SetAsideCount();
  return true;
}

bool clsCacheMover::ResolveTarget(clsPluginVars& vars, const fmx::ExprEnv& environment, enumMoveMode mode,
                                  stcMoveTarget* target, UniString* error) {
  const UniString evaluated = DoEvaluate(environment, UniString("Get(FileName)"), &target->ustrFile, true);
  if (evaluated.IsNotEmpty()) {
    *error = UniString("Could not get File Name: ") + evaluated;
    return false;
  }
  clsMultiVar* branch = nullptr;
  switch (FindArray(vars.m_udtVars, target->ustrFile, &branch)) {
    case tlMissing:
      return false;
    case tlInvalid:
      *error = UniString("File Variable is invalid.");
      return false;
    case tlFound:
      break;
  }
  const UniString& file = target->ustrFile;
  // A run's first move in the file begins its opening.
  vars.EnsureFileOpening(file);
  target->ustrPath = CurrentFilePath(environment);
  const UniString& path = target->ustrPath;
  if (!vars.KeptFileID(file, path, &target->ustrID) && vars.ReadFileID(environment, file, &target->ustrID).IsEmpty())
    vars.KeepFileID(file, path, target->ustrID);
  if (!CountTarget(vars, target, error)) return false;
  if (target->intPending == 0 && !target->bolToConfirm) return true;
  // Idle time while everything waits for other runs that live asks the host
  // nothing more.
  if (mode == enumMoveMode::idle && StillWaitsForOtherRuns(vars, *target)) {
    target->bolQuietWait = true;
    return true;
  }
  // Everything waits for a log table that the host is not to be asked about
  // again yet: idle time asks the host nothing, the file's ID included.
  if (MayChangeSchema(mode) && vars.QueueWaitsForLogTable(file, target->intPending)) return true;
  // Everything waits with its table for a custom log field the host
  // refused, as the last idle call found, and nothing was cached since: the
  // same.
  if (MayChangeSchema(mode) && vars.m_udtQueues.Of(target->udtKey).intHeldOnly == target->intPending) return true;

  // Something may move: the ID as the file holds it now. Entries that carry
  // an ID wait while it cannot be read.
  UniString current;
  const UniString idError = vars.ReadFileID(environment, file, &current);
  if (idError.IsNotEmpty()) {
    DebugOutput(dlWarning, UniString("ProcessCache: ") + idError);
    current = UniString();
  } else {
    vars.KeepFileID(file, path, current);
  }
  if (!(current == target->ustrID)) {
    target->ustrID = current;
    if (!CountTarget(vars, target, error)) return false;
  }
  if (target->intPending == 0 || !MayGiveFileAnID(mode) || idError.IsNotEmpty() || target->ustrID.IsNotEmpty())
    return true;

  // The first write into a file that holds no ID gives it one. Its table is
  // made as the log tables are, with the model loaded anew; no entry needs
  // that table, so the move goes on in the same call. The rows that may move
  // stay the same: none carries the new ID yet.
  bool schemaChanged = false;
  UniString made = vars.EnsureFileID(environment, file, &target->ustrID, &schemaChanged);
  if (schemaChanged && made.IsEmpty()) made = vars.EnsureFileID(environment, file, &target->ustrID, &schemaChanged);
  if (made.IsNotEmpty()) DebugOutput(dlError, UniString("ProcessCache: ") + made);
  if (target->ustrID.IsEmpty()) return true;
  vars.KeepFileID(file, path, target->ustrID);
  vars.m_udtQueues.ForgetPendingCount(target->udtKey);
  return CountTarget(vars, target, error);
}

long clsPluginVars::KeptRowsSetAside(const UniString& fileName, const UniString& filePath, const UniString& fileID,
                                     std::int64_t recordID, const UniStringList* tableIDs) {
  stcQueueMemory& queue = m_udtQueues.Of(stcQueueKey(fileName, filePath, fileID));
  std::set<long> occurrences;
  if (tableIDs)
    for (const UniString& id : *tableIDs) occurrences.insert(id.Trim().ToInt());
  long count = 0;
  for (int kind = 0; kind < kCacheKinds; ++kind) {
    std::map<std::int64_t, std::string>& aside = queue.mapKeptAside[kind];
    // A record's history: its changes and deletions, not its actions.
    if (aside.empty() || (recordID != 0 && kind == ctAccessLog)) continue;
    // The row as it was set aside: its "Move Kept" the same bytes, stored as
    // a text or (a damaged cache) a blob.
    const std::string sql = "SELECT \"Record ID\", \"Table ID\" FROM " +
                            CacheQuoted(CacheTableDef(enumCacheTable(kind)).name) +
                            " WHERE \"ID\"=?1 AND CAST(\"Move Kept\" AS BLOB)=CAST(?2 AS BLOB)";
    // A closed cache is a look that fails: each row counts.
    sqlite3_stmt* statement = nullptr;
    const bool prepared =
        m_udtCacheDB && sqlite3_prepare_v2(m_udtCacheDB, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
    for (auto row = aside.begin(); row != aside.end();) {
      int code = SQLITE_ERROR;
      if (prepared) {
        sqlite3_reset(statement);
        XCacheBinder binder(statement);
        binder.Integer(1, row->first);
        binder.Text(2, row->second);
        code = binder.Code() == SQLITE_OK ? sqlite3_step(statement) : binder.Code();
      }
      if (code == SQLITE_DONE) {
        row = aside.erase(row);
        continue;
      }
      const bool ofRecord = recordID == 0 || code != SQLITE_ROW ||
                            (sqlite3_column_int64(statement, 0) == recordID &&
                             occurrences.count(long(sqlite3_column_int64(statement, 1))) != 0);
      if (ofRecord) ++count;
      ++row;
    }
    sqlite3_finalize(statement);
  }
  return count;
}

void clsPluginVars::NoteCachedRows(const AnsiString& fileName, const stcCaptureOrigin* origin, int kind,
                                   long rows) {
  const UniString name(fileName.c_str(), 1, int(fileName.Length()));
  // A run's first capture in the file begins its opening: the rows it has
  // just written are not kept.
  EnsureFileOpening(name, kind, rows);
  m_udtQueues.NoteCachedRows(stcFileKey(name), origin ? CacheUTF8(origin->ustrFilePath) : std::string(),
                             origin ? CacheUTF8(origin->ustrFileID) : std::string(), kind, rows);
}
