// The kept rows' part of a change's history, for the repeat check.
//
// A kept row's record was added to the log once, but a power cut may have
// taken it (CacheKeptRows.h): until a run that may confirm the row adds the
// record again, the log lacks the value the row holds. A change compared
// with the log alone would then be dropped as a repeat of the value logged
// before the kept rows ("A" logged, "B" kept, the cut takes the record of
// "B": a change back to "A" reads as a repeat of "A"), whichever run decides
// it, and whenever it is decided (a run that may not confirm the rows, one
// whose additions of them failed and set them aside, one that decides a
// change of a kind before the kept rows of another). So the repeat check
// compares a change with the log as it would read had the cut taken
// nothing: the log's records, and the kept rows whose records it lacks.
//
// A kept row counts only where it would be added again:
// - a row of the change's own queue: its file's name, and its path and ID
//   where the row knows them (kCacheQueueRows, as the mover reads its
//   queue), never a row of a copy of the file elsewhere;
// - under the change's repeat key: its field, its record (any record, for a
//   global field) and the occurrences whose history it shares; any action;
// - not a row that can never make a record (CacheEntryLacks), nor one whose
//   capture is judged never written or replaced (the cut took the edit
//   with its record: the row is never added again);
// - whose record the log lacks: the log's newest record of the key is not
//   its record (the first test, which needs no look-up), and a look-up of
//   its "Move ID" does not find it.
// The newest counts, by host time; a kept row wins a tie with the log's
// newest record (a cut takes the newest records). So only kept rows at or
// above the log's newest host time are looked at, newest first (within one
// second the later row), and the first that counts ends the look; a row
// found in the log, also one of the newest second, does not.
//
// What a look costs does not grow with the changes decided: the look walks
// a key's kept rows once in a run, newest first and only as far as it must,
// and remembers where it stands and which rows it met missing, in the
// queue's memory (stcKeptHistoryMemory, audit/structure/KeptHistoryMemory.h).
// A later change of the key goes on from there. That holds because every row
// that joins the key behind the walk has its record in the log (a row is
// kept once its record is added), and the rows this run kept itself are left
// out of the look by its condition (this run added their records). A row met
// missing is read again from the cache before it counts: where its claim or
// keeper changed since (this run or another copy of the host added it again,
// or is adding it), the log is asked again; a row gone from the cache, or
// kept by this run now, has its record in the log. The capture's judgement
// is made at every look, as it may change. The log is asked of a row met
// missing again only once its claim or keeper changed, and rows found there
// are remembered for the opening, per key, until the key's newest logged
// host time falls (records gone from the log: they are asked about again);
// rows the walk meets are looked up together, a few first and then
// more at a time, so that a key whose newest second holds many kept rows in
// the log costs one look-up per many rows. The negative stored times (an
// older writer's, past every positive one) are walked apart from the others,
// each part through an index whose order is the look's, for a record's field
// (kCacheKeptRecordIndex) and for a global field (kCacheKeptFieldIndex,
// CacheSchema.h): neither holds a row that waits, nor is read past the key's
// log's newest host time.
// A mover's call that finds no kept row of the file's name at its first
// look looks no further in that call: a kept row whose record is missing
// was kept before the call began (a row kept in it has its record in the
// log).
//
// A kept row whose record is missing is itself added again without a repeat
// check (clsCacheMover::DecideAudit): its record was written once, and it
// would otherwise be dropped as a repeat of a later change of the same
// value logged meanwhile (the history "A", "B", "C", "B" read "A", "C", "B").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "audit/cache/CacheSchema.h"
#include "audit/structure/KeptHistoryMemory.h"
#include "core/UniString.h"

struct sqlite3;
struct sqlite3_stmt;

// The most "ID"s one statement asks the log about: the walk's largest
// batch, and the size of each statement of LoggedAmong (CacheMover.h).
inline constexpr std::size_t kLoggedAmongMost = 256;

// A change's repeat key, as its kept history is looked up: its field, its
// record (none for a global field: every record), and the occurrences whose
// history it shares (its own alone, or the base table's that share it).
struct stcKeptHistoryKey {
  std::string strKey;  // as the repeat check names it, one text for each key
  long intFieldID = 0;
  bool bolGlobal = false;
  std::int64_t intRecordID = 0;
  std::vector<long> vecTableIDs;
};

// The log's newest record of the key, as the repeat check found it.
struct stcLoggedNewest {
  bool bolFound = false;
  unsigned long intHostSeconds = 0;
  UniString ustrLogID;  // its "ID"
};

// The kept row that counts, where one does.
struct stcKeptNewest {
  bool bolFound = false;
  unsigned long intHostSeconds = 0;
  UniString ustrValue;
  std::int64_t intRow = 0;  // its row in the queue
};

class XKeptHistory {
 public:
  // Whether the log holds records under "ID"s (*logged: one answer per ID,
  // in their order); an error text where it cannot tell.
  using tLogged = std::function<UniString(const std::vector<UniString>& logIDs, std::vector<bool>* logged)>;
  // Whether a kept row's capture never reached its record (judged never
  // written, or replaced).
  using tUnwritten = std::function<bool(const stcCacheEntry& row)>;

  // The queue's rows: its file's name, path and ID (UTF-8), as the mover
  // binds them (one queue for the object's life), the run's ID, whose own
  // kept rows are left out, and what the run remembers of the queue.
  struct stcQueue {
    const std::string& strFile;
    const std::string& strPath;
    const std::string& strID;
    const std::string& strRun;
    stcKeptHistoryMemory& udtMemory;
  };

  XKeptHistory() = default;
  ~XKeptHistory();
  XKeptHistory(const XKeptHistory&) = delete;
  XKeptHistory& operator=(const XKeptHistory&) = delete;

  // The newest kept row of the key that counts beside the log's newest
  // record (*newest; not found where none does); an error text where the
  // cache or the log cannot tell.
  UniString Newest(sqlite3* cache, const stcQueue& queue, const stcKeptHistoryKey& key,
                   const stcLoggedNewest& logged, const tLogged& inLog, const tUnwritten& unwritten,
                   stcKeptNewest* newest);

  // The statements of the walk: the rest of one stored second below a row,
  // or the stored times of a range, of a key with `tables` occurrences,
  // global or not; and the one that reads a row again.
  enum class enumLook { second, range, row };
  static std::string LookSQL(enumLook look, std::size_t tables, bool global);

 private:
  struct stcMet;
  class XWalk;
  // Whether the queue's file name has kept rows at all, asked once.
  bool AnyKept(sqlite3* cache, const std::string& file, UniString* error);
  // A statement of the walk (made on first use); null with the error text
  // where it cannot be made.
  sqlite3_stmt* Statement(sqlite3* cache, enumLook look, std::size_t tables, bool global, UniString* error);
  // Whether a row met missing still is (*missing, with the row as it reads
  // now); the log is asked again where its claim or keeper changed.
  // Rows found in the log go into `found`, the key's.
  UniString StillMissing(sqlite3* cache, const stcQueue& queue, const stcLoggedNewest& logged, const tLogged& inLog,
                         std::set<std::int64_t>& found, stcKeptMissing& met, bool* missing, stcCacheEntry* row);

  // What one look at a key's kept rows reads and remembers: the rows found
  // in the log go into `found`, the key's.
  struct stcWalkContext {
    sqlite3* cache;
    const stcQueue& queue;
    const stcKeptHistoryKey& key;
    const stcLoggedNewest& logged;
    unsigned long floor;  // the log's newest host time of the key (seconds), 0 without one
    const tLogged& inLog;
    const tUnwritten& unwritten;
    std::set<std::int64_t>& found;
  };
  struct stcMetBatch;
  // The rows met missing before, then the walk on from where it stands,
  // until a row counts (*newest) or the walk is done.
  UniString Walk(const stcWalkContext& context, stcKeptWalk& walk, stcKeptNewest* newest);
  // The rows met missing of a part, from the `from`th on, newest first: the
  // first that still is and whose capture reached its record counts
  // (*newest); those that no longer are leave the part.
  UniString Counts(const stcWalkContext& context, std::deque<stcKeptMissing>& part, std::size_t from,
                   stcKeptNewest* newest);
  // Up to `batch` rows of the walk's part that need their records looked up,
  // read from where the walk stands down to the floor (rows the log is known
  // to hold, or that can make no record, passed over).
  UniString Meet(const stcWalkContext& context, const stcKeptWalk& walk, std::size_t batch, stcMetBatch* met);
  // The records of the rows met looked up at once: those the log holds are
  // remembered as found, the others join the part as met missing.
  UniString LookUp(const stcWalkContext& context, const std::vector<stcMet>& met, std::deque<stcKeptMissing>& part);

  void FinalizeAll();

  sqlite3* m_udtCache = nullptr;  // the connection the statements were made on
  int m_intAnyKept = -1;          // -1: not asked yet on that connection
  // The statements made, by their look, count of occurrences and whether
  // global.
  std::map<std::tuple<enumLook, std::size_t, bool>, sqlite3_stmt*> m_mapStatements;
};
