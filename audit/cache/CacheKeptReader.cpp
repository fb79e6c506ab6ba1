// The read of the kept rows a run may confirm, merged by row ID across their
// openings (CacheKeptReader.h).
#include "audit/cache/CacheKeptReader.h"

#include <sqlite3.h>

#include "audit/cache/CacheKeptRows.h"
#include "audit/cache/CacheSqlite.h"

namespace {

// The IDs of an opening's rows read ahead at a time: a few, so that an
// opening whose rows come late in the batch costs little more than its
// first row's look.
constexpr std::size_t kIDsAhead = 16;

}  // namespace

// Only openings that are not quiet get a cursor, each starting the call where its queue-life
// position (intFrom) stands. Cursors keep the token rather than a pointer into the map, so StateOf
// looks the state up each time and yields null once End has erased it.
XKeptReader::XKeptReader(sqlite3* db, enumCacheTable kind, const std::string& file, const std::string& path,
                         const std::string& id, tOpenings* openings)
    : m_udtDB(db), m_enmKind(kind), m_strFile(file), m_strPath(path), m_strID(id), m_pOpenings(openings) {
  for (const auto& [token, state] : *openings) {
    if (state.Quiet()) continue;
    m_vecCursors.emplace_back();
    m_vecCursors.back().udtToken = token;
    m_vecCursors.back().intCallFrom = state.intFrom;
  }
}

// Finalising a null statement is a no-op, so this holds whether or not Begin ever prepared them.
XKeptReader::~XKeptReader() {
  sqlite3_finalize(m_udtIDs);
  sqlite3_finalize(m_udtRow);
}

bool XKeptReader::AnyToRead() const {
  for (const stcCursor& cursor : m_vecCursors)
    if (cursor.Active()) return true;
  return false;
}

stcQueueMemory::stcToConfirm* XKeptReader::StateOf(const stcCursor& cursor) {
  const auto found = m_pOpenings->find(cursor.udtToken);
  return found == m_pOpenings->end() ? nullptr : &found->second;
}

int XKeptReader::Begin() {
  // Both statements are prepared once and reused by later reads. If either is missing (first call,
  // or an earlier failure), both are dropped and prepared again, so they never exist one without
  // the other.
  if (!m_udtIDs || !m_udtRow) {
    sqlite3_finalize(m_udtIDs);
    sqlite3_finalize(m_udtRow);
    m_udtIDs = m_udtRow = nullptr;
    int code = sqlite3_prepare_v2(m_udtDB, CacheKeptIDsSQL(m_enmKind).c_str(), -1, &m_udtIDs, nullptr);
    if (code == SQLITE_OK)
      code = sqlite3_prepare_v2(m_udtDB, CacheKeptReadSQL(m_enmKind).c_str(), -1, &m_udtRow, nullptr);
    // The queue's binds stay for every read: the texts are this reader's own.
    XCacheBinder ids(m_udtIDs), row(m_udtRow);
    if (code == SQLITE_OK) {
      ids.Lasting(1, m_strFile);
      row.Lasting(1, m_strFile);
      row.Lasting(2, m_strPath);
      row.Lasting(3, m_strID);
      // The first failing binder's code wins; a failure here finalises both statements, and the
      // next Begin retries.
      code = ids.Code() != SQLITE_OK ? ids.Code() : row.Code();
    }
    if (code != SQLITE_OK) {
      sqlite3_finalize(m_udtIDs);
      sqlite3_finalize(m_udtRow);
      m_udtIDs = m_udtRow = nullptr;
      return code;
    }
  }
  m_pCurrent = nullptr;
  for (stcCursor& cursor : m_vecCursors) {
    if (!cursor.Active()) continue;
    const stcQueueMemory::stcToConfirm* state = StateOf(cursor);
    // Each read restarts from the call position, with IDs refetched.
    cursor.intReadFrom = cursor.intNextFrom = cursor.intCallFrom;
    cursor.vecIDs.clear();
    cursor.intNext = 0;
    cursor.bolIDsEnded = cursor.bolEnded = false;
    cursor.bolHeadForCall = true;
    // The queue-life position may follow this read only while the call position still equals it.
    // An earlier non-lasting pass moves intCallFrom past intFrom, and then only the call position
    // advances.
    cursor.bolHeadForQueue = state && cursor.intCallFrom == state->intFrom;
    cursor.bolTook = false;
    cursor.intSeen = 0;
  }
  return SQLITE_OK;
}

// Fetches at most kIDsAhead IDs from intNextFrom. With 16 rows found, the loop breaks holding
// SQLITE_ROW, so more may follow from CacheRowAfter of the last. With 10 found, the step returns
// SQLITE_DONE and the opening's IDs end.
int XKeptReader::ReadIDs(stcCursor& cursor) {
  cursor.vecIDs.clear();
  cursor.intNext = 0;
  sqlite3_reset(m_udtIDs);
  XCacheBinder binder(m_udtIDs);
  binder.Integer(4, cursor.intNextFrom);
  int code = binder.Code();
  if (code == SQLITE_OK) code = CacheBindKeptToken(m_udtIDs, 5, cursor.udtToken);
  while (code == SQLITE_OK || code == SQLITE_ROW) {
    if (cursor.vecIDs.size() == kIDsAhead) break;
    code = sqlite3_step(m_udtIDs);
    if (code == SQLITE_ROW) cursor.vecIDs.push_back(sqlite3_column_int64(m_udtIDs, 0));
  }
  sqlite3_reset(m_udtIDs);
  if (code == SQLITE_DONE) cursor.bolIDsEnded = true;
  // A failure returns with whatever IDs were gathered, and intNextFrom is left unchanged.
  if (code != SQLITE_DONE && code != SQLITE_ROW) return code;
  if (!cursor.vecIDs.empty()) {
    // No row follows the highest ID there is: the opening's IDs end there.
    if (cursor.vecIDs.back() == INT64_MAX) cursor.bolIDsEnded = true;
    cursor.intNextFrom = CacheRowAfter(cursor.vecIDs.back());
  }
  return SQLITE_OK;
}

// Resetting the row statement first releases the row the previous call returned.
int XKeptReader::Next(sqlite3_stmt** row) {
  *row = nullptr;
  m_pCurrent = nullptr;
  sqlite3_reset(m_udtRow);
  for (;;) {
    // The opening whose next row comes first.
    stcCursor* lowest = nullptr;
    for (stcCursor& cursor : m_vecCursors) {
      if (!cursor.Active() || cursor.bolEnded) continue;
      // A drained cursor refills here; one with no IDs left is marked ended and skipped from then
      // on.
      if (cursor.intNext == cursor.vecIDs.size()) {
        const int code = cursor.bolIDsEnded ? SQLITE_OK : ReadIDs(cursor);
        if (code != SQLITE_OK) return code;
        if (cursor.intNext == cursor.vecIDs.size()) {
          cursor.bolEnded = true;
          continue;
        }
      }
      // Strict less-than gives ties to the earlier cursor in the vector. For example, next IDs 12
      // and 7 pick the cursor holding 7.
      if (!lowest || cursor.vecIDs[cursor.intNext] < lowest->vecIDs[lowest->intNext]) lowest = &cursor;
    }
    if (!lowest) return SQLITE_DONE;
    const std::int64_t id = lowest->vecIDs[lowest->intNext++];
    XCacheBinder binder(m_udtRow);
    binder.Integer(4, id);
    int code = binder.Code();
    if (code == SQLITE_OK) code = CacheBindKeptToken(m_udtRow, 5, lowest->udtToken);
    if (code == SQLITE_OK) code = sqlite3_step(m_udtRow);
    if (code == SQLITE_ROW) {
      m_pCurrent = lowest;
      m_intCurrentRow = id;
      ++lowest->intSeen;
      *row = m_udtRow;
      return SQLITE_ROW;
    }
    sqlite3_reset(m_udtRow);
    // SQLITE_DONE means the ID no longer matches the row query, so the loop moves on to the next
    // lowest ID.
    if (code != SQLITE_DONE) return code;
    // No longer the opening's (another run took it since its ID was read),
    // or a row of the file's name kept for another queue.
  }
}

void XKeptReader::PassOver(bool lasting) {
  if (!m_pCurrent) return;
  stcCursor& cursor = *m_pCurrent;
  // The call position moves only while no row of this opening has been met in this read (Meet
  // clears the flag).
  if (cursor.bolHeadForCall) cursor.intCallFrom = CacheRowAfter(m_intCurrentRow);
  // One non-lasting pass clears the queue flag for the rest of the read, so later passes move only
  // the call position.
  cursor.bolHeadForQueue = cursor.bolHeadForQueue && lasting;
  stcQueueMemory::stcToConfirm* state = cursor.bolHeadForQueue ? StateOf(cursor) : nullptr;
  if (state) state->intFrom = CacheRowAfter(m_intCurrentRow);
}

void XKeptReader::Meet(bool taken) {
  if (!m_pCurrent) return;
  // After a met row, later passes move neither position: reading must come back to this row.
  m_pCurrent->bolHeadForCall = m_pCurrent->bolHeadForQueue = false;
  m_pCurrent->bolTook = m_pCurrent->bolTook || taken;
}

void XKeptReader::Stop(const std::string& run) {
  if (!m_pCurrent) return;
  // A row ID of 0 marks no stop yet, so only the first stop is kept. Stopped cursors are inactive,
  // so Next then returns SQLITE_DONE.
  if (m_udtStop.intRow == 0) {
    m_udtStop.intKind = int(m_enmKind);
    m_udtStop.intRow = m_intCurrentRow;
    m_udtStop.strRun = run;
  }
  for (stcCursor& cursor : m_vecCursors)
    if (cursor.Active()) cursor.bolStopped = true;
}

void XKeptReader::End() {
  sqlite3_reset(m_udtRow);
  m_pCurrent = nullptr;
  for (stcCursor& cursor : m_vecCursors) {
    if (!cursor.Active() || !cursor.bolEnded || cursor.bolTook) continue;
    cursor.bolDone = true;
    const auto found = m_pOpenings->find(cursor.udtToken);
    if (found == m_pOpenings->end()) continue;
    // Read from its very first row (position 0) and meeting none, the opening has no rows left and
    // is erased. Otherwise only rows that wait remain, and it turns quiet.
    if (cursor.intReadFrom == 0 && cursor.intSeen == 0)
      m_pOpenings->erase(found);
    else
      found->second.enmQuiet = stcQueueMemory::stcToConfirm::enumQuiet::rowsWait;
  }
}

void XKeptReader::QuietForLogTable() {
  for (stcCursor& cursor : m_vecCursors) {
    if (!cursor.Active()) continue;
    // Marked done, so AnyToRead skips these cursors for the rest of the call.
    cursor.bolDone = true;
    if (stcQueueMemory::stcToConfirm* state = StateOf(cursor))
      state->enmQuiet = stcQueueMemory::stcToConfirm::enumQuiet::forLogTable;
  }
}
