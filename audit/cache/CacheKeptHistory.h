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
// second the later row), and the first that counts ends the look; the look
// goes through the index of the kept rows by a change's history
// (kCacheKeptHistoryIndex, CacheSchema.h), which holds no row that waits.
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

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audit/cache/CacheSchema.h"
#include "core/UniString.h"

struct sqlite3;
struct sqlite3_stmt;

// A change's repeat key, as its kept history is looked up: its field, its
// record (none for a global field: every record), and the occurrences whose
// history it shares (its own alone, or the base table's that share it).
struct stcKeptHistoryKey {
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
  // Whether the log holds a record under an "ID" (*logged); an error text
  // where it cannot tell.
  using tLogged = std::function<UniString(const UniString& logID, bool* logged)>;
  // Whether a kept row's capture never reached its record (judged never
  // written, or replaced).
  using tUnwritten = std::function<bool(const stcCacheEntry& row)>;

  // The queue's rows: its file's name, path and ID (UTF-8), as the mover
  // binds them (one queue for the object's life).
  struct stcQueue {
    const std::string& strFile;
    const std::string& strPath;
    const std::string& strID;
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

 private:
  // Whether the queue's file name has kept rows at all, asked once.
  bool AnyKept(sqlite3* cache, const std::string& file, UniString* error);
  // The look-up of a key with `tables` occurrences, global or not (made on
  // first use); null with the error text where it cannot be made.
  sqlite3_stmt* LookUp(sqlite3* cache, std::size_t tables, bool global, UniString* error);

  void FinalizeAll();

  sqlite3* m_udtCache = nullptr;  // the connection the look-ups were made on
  int m_intAnyKept = -1;          // -1: not asked yet on that connection
  // The look-ups made, by their count of occurrences and whether global.
  std::map<std::pair<std::size_t, bool>, sqlite3_stmt*> m_mapLookUps;
};
