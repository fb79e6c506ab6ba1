// The kept rows' part of a change's history (CacheKeptHistory.h).
#include "audit/cache/CacheKeptHistory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <limits>
#include <set>
#include <vector>

#include "audit/cache/CacheRowNeeds.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheTimeStamp.h"

namespace {

// The columns the row's statement reads, in this order.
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
  kcState,
  kcOwn,  // whether this run keeps it
};

// The row's claim and keeper, as one text that tells their types apart.
const char kKeptState[] = "quote(\"Move ID\") || ' ' || quote(\"Move Run\") || ' ' || quote(\"Move Kept\")";

// What the row's statement reads.
std::string KeptColumns() {
  return std::string(
             "\"ID\", \"Host Timestamp\", \"Action\", \"Field Value\", \"Table Name\", \"Table ID\", "
             "\"Record ID\", \"Move ID\", \"Capture ID\", \"Capture Before\", \"Capture Found\", ") +
         kKeptState;
}

// The columns the walk reads, in this order: no more than tells whether a
// row can make a record and whether the log holds it.
enum enumWalkColumn : int { kwID, kwHostTimestamp, kwAction, kwTableName, kwTableID, kwMoveID, kwState };

std::string WalkColumns() {
  return std::string("\"ID\", \"Host Timestamp\", \"Action\", \"Table Name\", \"Table ID\", \"Move ID\", ") +
         kKeptState;
}

// The parameters of the statements: the queue (?1 to ?3, kCacheQueueRows),
// this run's token prefix "<run>#" and its length (?4, ?5), the field (?6),
// the record (?7), the stored times or the row (?8, ?9), the occurrences
// (?10 on).
enum enumKeptParameter : int {
  kpRun = 4,
  kpRunLength = 5,
  kpField = 6,
  kpRecord = 7,
  kpLow = 8,
  kpHigh = 9,
  kpTables = 10,
};

// A stored time that stands for a host time: a negative one (an older
// writer's) is value + 2^32.
const std::int64_t kNegativeShift = std::int64_t(1) << 32;


std::string Bytes(sqlite3_stmt* statement, int column) {
  const unsigned char* bytes = sqlite3_column_text(statement, column);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), std::size_t(sqlite3_column_bytes(statement, column)))
               : std::string();
}

// A kept row as a look read it: what its record, its claim and its capture
// need.
stcCacheEntry ReadKept(sqlite3_stmt* statement) {
  stcCacheEntry row;
  row.kind = ctAuditLog;
  row.id = sqlite3_column_int64(statement, kcID);
  row.hostSeconds = CacheSecondsFromStored(sqlite3_column_int64(statement, kcHostTimestamp));
  row.action = CacheColumnText(statement, kcAction);
  row.fieldValue = CacheColumnText(statement, kcFieldValue);
  row.tableName = CacheColumnText(statement, kcTableName);
  row.tableID = long(sqlite3_column_int64(statement, kcTableID));
  row.recordID = sqlite3_column_int64(statement, kcRecordID);
  row.moveID = CacheColumnText(statement, kcMoveID);
  row.captureID = CacheColumnText(statement, kcCaptureID);
  row.captureBefore = CacheColumnText(statement, kcCaptureBefore);
  row.hasCaptureFound = sqlite3_column_type(statement, kcCaptureFound) != SQLITE_NULL;
  row.captureFound = CacheColumnText(statement, kcCaptureFound);
  return row;
}

UniString Failed(sqlite3* cache, int code) {
  return UniString("Error finding kept cached entries: ") + SqliteResultText(cache, code);
}

// Binds the queue's rows (?1 to ?3) and the run whose own kept rows are left
// out ("<run>#" at ?4, its length at ?5).
void BindQueue(XCacheBinder& binder, const XKeptHistory::stcQueue& queue) {
  const std::string own = queue.strRun + "#";
  binder.Text(1, queue.strFile);
  binder.Text(2, queue.strPath);
  binder.Text(3, queue.strID);
  binder.Text(kpRun, own);
  binder.Integer(kpRunLength, std::int64_t(own.size()));
}

}  // namespace

std::string XKeptHistory::LookSQL(enumLook look, std::size_t tables, bool global) {
  const std::string table = CacheQuoted(CacheTableDef(ctAuditLog).name);
  if (look == enumLook::row)
    return "SELECT " + KeptColumns() + ", substr(\"Move Kept\", 1, ?5) IS ?4 FROM " + table +
           " WHERE \"ID\"=?8 AND " + kCacheQueueRows + " AND " + kCacheKept;
  std::string ids;
  for (std::size_t i = 0; i < tables; ++i) ids += (i ? ", ?" : "?") + std::to_string(kpTables + i);
  // The occurrences are no column of the indexes: "+" keeps any index that
  // has them (an older version's) from being chosen, which would have the
  // rows of several occurrences sorted.
  std::string sql = "SELECT " + WalkColumns() + " FROM " + table + " WHERE " + kCacheQueueRows + " AND " +
                    kCacheKept + " AND substr(\"Move Kept\", 1, ?5) IS NOT ?4 AND \"Field ID\"=?6" +
                    (global ? "" : " AND \"Record ID\"=?7") + " AND +\"Table ID\" IN (" + ids + ")";
  if (look == enumLook::second) return sql + " AND \"Host Timestamp\"=?8 AND \"ID\"<?9 ORDER BY \"ID\" DESC";
  return sql + " AND \"Host Timestamp\" BETWEEN ?8 AND ?9 ORDER BY \"Host Timestamp\" DESC, \"ID\" DESC";
}

XKeptHistory::~XKeptHistory() { FinalizeAll(); }

void XKeptHistory::FinalizeAll() {
  for (auto& made : m_mapStatements) sqlite3_finalize(made.second);
  m_mapStatements.clear();
}

bool XKeptHistory::AnyKept(sqlite3* cache, const std::string& file, UniString* error) {
  if (m_intAnyKept >= 0) return m_intAnyKept != 0;
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "SELECT 1 FROM " + CacheQuoted(CacheTableDef(ctAuditLog).name) +
                          " WHERE \"File Name\"=?1 AND " + kCacheKept + " LIMIT 1";
  int code = sqlite3_prepare_v2(cache, sql.c_str(), -1, &statement, nullptr);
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

sqlite3_stmt* XKeptHistory::Statement(sqlite3* cache, enumLook look, std::size_t tables, bool global,
                                      UniString* error) {
  sqlite3_stmt*& statement = m_mapStatements[{look, tables, global}];
  if (statement) return statement;
  const int code = sqlite3_prepare_v2(cache, LookSQL(look, tables, global).c_str(), -1, &statement, nullptr);
  if (code != SQLITE_OK) {
    *error = Failed(cache, code);
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  return statement;
}

UniString XKeptHistory::StillMissing(sqlite3* cache, const stcQueue& queue, const stcLoggedNewest& logged,
                                     const tLogged& inLog, std::set<std::int64_t>& found, stcKeptMissing& met,
                                     bool* missing, stcCacheEntry* row) {
  *missing = false;
  UniString error;
  sqlite3_stmt* statement = Statement(cache, enumLook::row, 0, false, &error);
  if (!statement) return error;
  XCacheBinder binder(statement);
  BindQueue(binder, queue);
  binder.Integer(kpLow, met.intRow);
  int code = binder.Code();
  if (code == SQLITE_OK) code = sqlite3_step(statement);
  bool ownRow = false;
  std::string state;
  if (code == SQLITE_ROW) {
    *row = ReadKept(statement);
    state = Bytes(statement, kcState);
    ownRow = sqlite3_column_int(statement, kcOwn) != 0;
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Failed(cache, code);
  // Gone: a run that may confirm it found its record in the log. Kept by
  // this run now: it added the record again.
  if (code == SQLITE_DONE) return UniString();
  if (ownRow || (logged.bolFound && row->moveID.IsNotEmpty() && row->moveID == logged.ustrLogID)) {
    found.insert(met.intRow);
    return UniString();
  }
  if (state != met.strState && row->moveID.IsNotEmpty()) {
    // Claimed or kept anew since it was met: its record may be back.
    std::vector<bool> logs;
    error = inLog({row->moveID}, &logs);
    if (error.IsNotEmpty()) return error;
    if (!logs.empty() && logs[0]) {
      found.insert(met.intRow);
      return UniString();
    }
  }
  met.strState = state;
  *missing = true;
  return UniString();
}

// A row the walk met, before its record was looked up.
struct XKeptHistory::stcMet {
  std::int64_t intRow = 0;
  unsigned long intSeconds = 0;
  UniString ustrMoveID;
  std::string strState;
};

// The rows one step of the walk met, and where the walk stands past them.
struct XKeptHistory::stcMetBatch {
  std::vector<stcMet> vecRows;
  bool bolEnded = false;  // the part has no rows left
  bool bolStarted = false;
  std::int64_t intStored = 0;
  std::int64_t intRow = 0;
};

// Steps through one part of a key's kept rows from where the walk stands,
// down to a floor: the rest of the stored second it stands in, then the
// stored times below it.
class XKeptHistory::XWalk {
 public:
  XWalk(sqlite3_stmt* second, sqlite3_stmt* range, const stcQueue& queue, const stcKeptHistoryKey& key,
        const stcKeptWalk& walk, std::int64_t floor)
      : m_udtSecond(second), m_udtRange(range), m_udtQueue(queue), m_udtKey(key), m_intFloor(floor) {
    const bool negative = walk.enmPart == stcKeptWalk::enumPart::negative;
    // Below the lowest stored time there is, no range is left.
    const bool lowest = walk.bolStarted && walk.intStored == std::numeric_limits<std::int64_t>::min();
    m_bolRangeDone = lowest;
    m_intHigh = lowest ? 0
                : walk.bolStarted ? walk.intStored - 1
                : negative        ? -1
                                  : std::numeric_limits<std::int64_t>::max();
    m_udtActive = walk.bolStarted ? m_udtSecond : nullptr;
    if (m_udtActive) m_intCode = Bind(m_udtSecond, walk.intStored, walk.intRow);
  }
  ~XWalk() { Release(m_udtActive); }

  // The next row (SQLITE_ROW, read from the statement answered), the end of
  // the part (SQLITE_DONE) or a failure.
  int Next(sqlite3_stmt** statement) {
    for (;;) {
      if (m_intCode != SQLITE_OK) return m_intCode;
      if (!m_udtActive) {
        if (m_bolRangeDone || m_intHigh < m_intFloor) return SQLITE_DONE;
        m_udtActive = m_udtRange;
        m_bolRangeDone = true;
        m_intCode = Bind(m_udtRange, m_intFloor, m_intHigh);
        continue;
      }
      const int code = sqlite3_step(m_udtActive);
      if (code == SQLITE_ROW) {
        *statement = m_udtActive;
        return code;
      }
      Release(m_udtActive);
      m_udtActive = nullptr;
      if (code != SQLITE_DONE) m_intCode = code;
    }
  }

 private:
  int Bind(sqlite3_stmt* statement, std::int64_t low, std::int64_t high) {
    XCacheBinder binder(statement);
    BindQueue(binder, m_udtQueue);
    binder.Integer(kpField, m_udtKey.intFieldID);
    if (!m_udtKey.bolGlobal) binder.Integer(kpRecord, m_udtKey.intRecordID);
    binder.Integer(kpLow, low);
    binder.Integer(kpHigh, high);
    for (std::size_t i = 0; i < m_udtKey.vecTableIDs.size(); ++i)
      binder.Integer(int(kpTables + i), m_udtKey.vecTableIDs[i]);
    return binder.Code();
  }
  static void Release(sqlite3_stmt* statement) {
    if (!statement) return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }

  sqlite3_stmt* m_udtSecond;
  sqlite3_stmt* m_udtRange;
  const stcQueue& m_udtQueue;
  const stcKeptHistoryKey& m_udtKey;
  std::int64_t m_intFloor;
  std::int64_t m_intHigh = 0;
  sqlite3_stmt* m_udtActive = nullptr;
  bool m_bolRangeDone = false;
  int m_intCode = SQLITE_OK;
};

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

  stcKeptHistoryMemory& memory = queue.udtMemory;
  const unsigned long floor = logged.bolFound ? logged.intHostSeconds : 0;
  auto known = memory.mapWalks.find(key.strKey);
  if (known == memory.mapWalks.end()) {
    if (memory.mapWalks.size() >= stcKeptHistoryMemory::kKeys) memory.mapWalks.clear();
    known = memory.mapWalks.emplace(key.strKey, stcKeptWalk()).first;
  }
  stcKeptWalk& walk = known->second;
  // Records gone from the log: rows below where the walk reached count now,
  // and the rows found in the log may be those whose records went.
  if (floor < walk.intFloor) walk = stcKeptWalk();
  walk.intFloor = floor;
  stcKeptInLog& foundInLog = memory.mapInLog[key.strKey];
  if (floor < foundInLog.intFloor) foundInLog.setRows.clear();
  foundInLog.intFloor = floor;
  const stcWalkContext walking{cache, queue, key, logged, floor, inLog, unwritten, foundInLog.setRows};
  error = Walk(walking, walk, newest);
  // Only a key with rows found in the log takes a place in the memory.
  if (foundInLog.setRows.empty()) memory.mapInLog.erase(key.strKey);
  return error;
}

UniString XKeptHistory::Counts(const stcWalkContext& context, std::deque<stcKeptMissing>& part, std::size_t from,
                               stcKeptNewest* newest) {
  for (std::size_t at = from; at < part.size() && part[at].intSeconds >= context.floor;) {
    bool missing = false;
    stcCacheEntry row;
    const UniString looked = StillMissing(context.cache, context.queue, context.logged, context.inLog,
                                          context.found, part[at], &missing, &row);
    if (looked.IsNotEmpty()) return looked;
    if (!missing) {
      part.erase(part.begin() + std::ptrdiff_t(at));
      continue;
    }
    if (!context.unwritten(row)) {
      newest->bolFound = true;
      newest->intHostSeconds = row.hostSeconds;
      newest->ustrValue = row.fieldValue;
      newest->intRow = row.id;
      return UniString();
    }
    ++at;
  }
  return UniString();
}

UniString XKeptHistory::Walk(const stcWalkContext& context, stcKeptWalk& walk, stcKeptNewest* newest) {
  // First the rows met missing before, part by part.
  for (std::deque<stcKeptMissing>& part : walk.dqMissing) {
    const UniString error = Counts(context, part, 0, newest);
    if (error.IsNotEmpty() || newest->bolFound) return error;
  }
  // Then the walk goes on, part by part, down to the log's newest host time.
  // The rows it meets are looked up a few at first, then more at a time; the
  // walk's place moves past them once they are.
  std::size_t batch = 1;
  while (walk.enmPart != stcKeptWalk::enumPart::done) {
    const bool negative = walk.enmPart == stcKeptWalk::enumPart::negative;
    std::deque<stcKeptMissing>& part = walk.dqMissing[negative ? 0 : 1];
    stcMetBatch met;
    const std::size_t before = part.size();
    UniString error = Meet(context, walk, batch, &met);
    if (error.IsEmpty()) error = LookUp(context, met.vecRows, part);
    if (error.IsNotEmpty()) return error;
    walk.bolStarted = met.bolStarted;
    walk.intStored = met.intStored;
    walk.intRow = met.intRow;
    // The rows met missing are read whole (their claims as met: no look-up).
    error = Counts(context, part, before, newest);
    if (error.IsNotEmpty() || newest->bolFound) return error;
    if (met.bolEnded) {
      walk.enmPart = negative ? stcKeptWalk::enumPart::positive : stcKeptWalk::enumPart::done;
      walk.bolStarted = false;
      walk.intStored = walk.intRow = 0;
    }
    if (!met.vecRows.empty()) batch = std::min(batch * 2, kLoggedAmongMost);
  }
  return UniString();
}

UniString XKeptHistory::Meet(const stcWalkContext& context, const stcKeptWalk& walk, std::size_t batch,
                             stcMetBatch* met) {
  const unsigned long floor = context.floor;
  const bool negative = walk.enmPart == stcKeptWalk::enumPart::negative;
  const std::int64_t low = negative ? (floor == 0 ? std::numeric_limits<std::int64_t>::min()
                                                  : std::int64_t(floor) - kNegativeShift)
                                    : std::int64_t(floor);
  const stcKeptHistoryKey& key = context.key;
  UniString error;
  sqlite3_stmt* second = Statement(context.cache, enumLook::second, key.vecTableIDs.size(), key.bolGlobal, &error);
  sqlite3_stmt* range =
      second ? Statement(context.cache, enumLook::range, key.vecTableIDs.size(), key.bolGlobal, &error) : nullptr;
  if (!range) return error;
  met->bolStarted = walk.bolStarted;
  met->intStored = walk.intStored;
  met->intRow = walk.intRow;
  XWalk rows(second, range, context.queue, key, walk, low);
  for (;;) {
    sqlite3_stmt* statement = nullptr;
    const int code = rows.Next(&statement);
    if (code == SQLITE_DONE) {
      met->bolEnded = true;
      return UniString();
    }
    if (code != SQLITE_ROW) return Failed(context.cache, code);
    stcMet one;
    one.intRow = sqlite3_column_int64(statement, kwID);
    met->intStored = sqlite3_column_int64(statement, kwHostTimestamp);
    one.intSeconds = CacheSecondsFromStored(met->intStored);
    met->bolStarted = true;
    met->intRow = one.intRow;
    // Older than the log's newest record (a stored time beyond the seconds'
    // range is read cut to it), a row that can make no record, or one whose
    // record the log holds.
    if (one.intSeconds < floor || context.found.count(one.intRow) != 0) continue;
    stcCacheEntry needs;
    needs.action = CacheColumnText(statement, kwAction);
    needs.tableName = CacheColumnText(statement, kwTableName);
    needs.tableID = long(sqlite3_column_int64(statement, kwTableID));
    if (CacheEntryLacks(needs).IsNotEmpty()) continue;
    one.ustrMoveID = CacheColumnText(statement, kwMoveID);
    if (context.logged.bolFound && one.ustrMoveID.IsNotEmpty() && one.ustrMoveID == context.logged.ustrLogID) {
      context.found.insert(one.intRow);
      continue;
    }
    one.strState = Bytes(statement, kwState);
    met->vecRows.push_back(std::move(one));
    if (met->vecRows.size() >= batch) return UniString();
  }
}

UniString XKeptHistory::LookUp(const stcWalkContext& context, const std::vector<stcMet>& met,
                               std::deque<stcKeptMissing>& part) {
  // Their records looked up at once (a row without a claim has none).
  std::vector<UniString> ids;
  for (const stcMet& one : met)
    if (one.ustrMoveID.IsNotEmpty()) ids.push_back(one.ustrMoveID);
  std::vector<bool> logs;
  if (!ids.empty()) {
    const UniString error = context.inLog(ids, &logs);
    if (error.IsNotEmpty()) return error;
    if (logs.size() != ids.size()) return UniString("Error looking up the records of kept cached entries.");
  }
  std::size_t looked = 0;
  for (const stcMet& one : met) {
    if (one.ustrMoveID.IsNotEmpty() && logs[looked++]) {
      context.found.insert(one.intRow);
      continue;
    }
    stcKeptMissing missing;
    missing.intRow = one.intRow;
    missing.intSeconds = one.intSeconds;
    missing.strState = one.strState;
    part.push_back(missing);
  }
  return UniString();
}
