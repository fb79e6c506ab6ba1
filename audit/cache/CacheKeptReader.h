// The read of the kept rows a run may confirm (CacheKeptRows.h), of one
// kind in one queue: the rows of every opening the run may confirm, in row
// order across them (the order their entries were captured), so that the
// records a confirmation adds again are decided as the entries were
// captured, whichever opening or run kept each.
//
// Each opening is read through the index by file name ("File Name", "Move
// Kept", "ID"): its row IDs a few at a time, from its own position on
// (CacheKeptIDsSQL); the openings' next IDs are merged by the lowest, and a
// row is read whole, by its ID, only when its turn comes (CacheKeptReadSQL).
// Nothing is sorted, and no row of another file name, nor one that waits,
// is read. Where an opening's reading starts is kept per opening: for the
// call, past the rows at its head that are held or set aside, and for the
// queue's life (stcQueueMemory::stcToConfirm::intFrom) past those held for
// the queue's life or set aside. An opening read to its end without a row
// taken becomes quiet, and one of which no row is left goes.
//
// The mover judges each row as it judges a row that waits
// (clsCacheMover::ReadKeptBatch) and tells the reader what became of it;
// the reader keeps what that leaves: where it stopped and at whose row (a
// row another live run holds, for the call), and why each opening went
// quiet (in the queue's memory, for the calls after it), which the mover's
// confirmation answers from (clsCacheMover::ConfirmKeptRows).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audit/cache/CacheSchema.h"
#include "audit/structure/RunMemory.h"

struct sqlite3;
struct sqlite3_stmt;

class XKeptReader {
 public:
  using tOpenings = std::map<stcKeptToken, stcQueueMemory::stcToConfirm>;
  // The openings of the queue's kind that are not quiet are read (?1 the
  // file's name, ?2 its path, ?3 its ID, as the queue binds them).
  XKeptReader(sqlite3* db, enumCacheTable kind, const std::string& file, const std::string& path,
              const std::string& id, tOpenings* openings);
  ~XKeptReader();
  XKeptReader(const XKeptReader&) = delete;
  XKeptReader& operator=(const XKeptReader&) = delete;

  // Whether an opening is left to read in this call (not quiet, gone or
  // stopped).
  bool AnyToRead() const;
  // Begins a read (a batch): each opening from where its reading starts.
  // SQLite's code of a statement that cannot be prepared, or SQLITE_OK.
  int Begin();
  // The next row in row order across the openings: SQLITE_ROW with *row on
  // it (its columns in CacheReadColumns' order), SQLITE_DONE once every
  // opening is read to its end or stopped, or SQLite's code of a failure.
  int Next(sqlite3_stmt** row);
  // What the row Next gave is to its opening. Passed over (held or set
  // aside): while every row of the opening met in this read was, its
  // reading starts past it for the rest of the call, and for the queue's
  // life where it is passed over for that long (`lasting`).
  void PassOver(bool lasting);
  // Met: taken into the batch (`taken`), or left to wait in it.
  void Meet(bool taken);
  // Held by another run that lives (`run`, its ID as the cache binds it):
  // no opening is read further in this call, so that no row after it is
  // decided before it (as the rows that wait stop before such a row). The
  // first such row is kept (StoppedAt).
  void Stop(const std::string& run);
  // The row at which the read stopped, with the kind and the run that holds
  // it; null where it did not stop.
  const stcQueueMemory::stcWaitedRow* StoppedAt() const { return m_udtStop.intRow != 0 ? &m_udtStop : nullptr; }
  // Ends the read: an opening read to its end without a row taken becomes
  // quiet (only rows that wait are left of it), and one read from its first
  // row that met none goes from the openings to confirm.
  void End();
  // Every opening still read in this call becomes quiet because the kind's
  // log table (or one of its own fields) is missing: its rows wait with the
  // kind's entries, and are read again before those move
  // (stcQueueMemory::KeptAwaitLogTable).
  void QuietForLogTable();

 private:
  struct stcCursor {
    stcKeptToken udtToken;
    std::int64_t intCallFrom = 0;  // where reading starts in this call
    bool bolStopped = false;       // another live run holds a row the read met
    bool bolDone = false;          // quiet or gone: not read again in this call
    // This read:
    std::int64_t intReadFrom = 0;
    std::vector<std::int64_t> vecIDs;  // its next rows' IDs, read ahead
    std::size_t intNext = 0;           // the next of them
    std::int64_t intNextFrom = 0;      // where the next IDs are read from
    bool bolIDsEnded = false;          // no ID after those read ahead
    bool bolEnded = false;             // read to its end
    bool bolHeadForCall = false, bolHeadForQueue = false;
    bool bolTook = false;
    long intSeen = 0;  // its rows met
    bool Active() const { return !bolStopped && !bolDone; }
  };
  // Reads the cursor's next IDs ahead; SQLite's code.
  int ReadIDs(stcCursor& cursor);
  stcQueueMemory::stcToConfirm* StateOf(const stcCursor& cursor);

  sqlite3* m_udtDB;
  const enumCacheTable m_enmKind;
  const std::string m_strFile, m_strPath, m_strID;
  tOpenings* m_pOpenings;
  std::vector<stcCursor> m_vecCursors;
  stcCursor* m_pCurrent = nullptr;  // the opening of the row Next gave
  std::int64_t m_intCurrentRow = 0;
  stcQueueMemory::stcWaitedRow m_udtStop;  // the row the read stopped at (a row ID of 0: none)
  sqlite3_stmt* m_udtIDs = nullptr;
  sqlite3_stmt* m_udtRow = nullptr;
};
