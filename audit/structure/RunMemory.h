// What the plug-in remembers while it runs, beside the per-file tree: per
// file name, what it learnt of the file (its identity, its catalogue, the
// lists the captures work out, the schema changes the host refused or that
// failed), and per
// queue of cached entries, what the mover learnt of them (how many wait, which
// failed and which wait for their record to go). Every part has a typed key
// and is forgotten by one call that names what it forgets.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audit/structure/KeptHistoryMemory.h"
#include "core/UniString.h"
#include "core/UniStringList.h"

// The kinds of cached entries, as the cache numbers its tables: changes,
// logged actions, deletions.
inline constexpr int kCacheKinds = 3;
// The kind of deletions (each kind's tables number their rows apart, so a
// row's ID names a row only together with its kind).
inline constexpr int kDeletionKind = 2;

// A file's name as a key: trimmed, ASCII letters upper-cased, UTF-8 (the
// host compares file names so).
struct stcFileKey {
  std::string strName;

  stcFileKey() = default;
  explicit stcFileKey(const UniString& fileName);
  bool operator<(const stcFileKey& other) const { return strName < other.strName; }
  bool operator==(const stcFileKey& other) const { return strName == other.strName; }
};

// One queue of cached entries: those captured in a file of this name that
// may move into the file at this path holding this ID (UTF-8, as the cache
// keeps them; an empty ID: the file holds none, so only entries without one
// may move).
struct stcQueueKey {
  stcFileKey udtFile;
  std::string strPath;
  std::string strID;

  stcQueueKey() = default;
  stcQueueKey(const UniString& fileName, const UniString& filePath, const UniString& fileID);
  bool operator<(const stcQueueKey& other) const;
  bool operator==(const stcQueueKey& other) const;
  // Whether an entry captured at that path with that ID (empty: not known)
  // may move into this queue's file.
  bool Takes(const std::string& path, const std::string& id) const;
};

// The opening that keeps a row, as its "Move Kept" holds it: "<run>#<n>"
// in a text (the same bytes in a blob, where a cache was damaged so; bound
// back as stored, so that the row is found).
struct stcKeptToken {
  std::string strBytes;
  bool bolBlob = false;

  bool operator<(const stcKeptToken& other) const {
    return bolBlob != other.bolBlob ? bolBlob < other.bolBlob : strBytes < other.strBytes;
  }
  // The run that kept the row: the bytes before the last "#".
  std::string Keeper() const {
    const std::size_t mark = strBytes.rfind('#');
    return mark == std::string::npos ? strBytes : strBytes.substr(0, mark);
  }
};

// What the mover remembers of one queue.
struct stcQueueMemory {
  // The entries of each kind that wait: counted once, then kept up to date
  // by this run's captures and moves, and counted anew for a kind whose
  // entries a drain tells as waiting (another copy of the host may have
  // captured or moved entries since).
  bool bolCounted = false;
  long intPending[kCacheKinds] = {0, 0, 0};
  // Failed moves per cache row; a row that failed three times, or that
  // lacks what its log record needs, is set aside until the file is opened
  // again, so that the rows behind it move (ForgetFailures: StartupFile
  // tries it again). A claim, removal or keep that met a conflict on the
  // same row twice in a row, or that changed nothing, counts one failure.
  std::map<std::int64_t, int> mapFailures[kCacheKinds];
  std::set<std::int64_t> setAside[kCacheKinds];
  // Kept rows being confirmed that were set aside so (their records could
  // not be added again), apart from the rows that wait, since no count of
  // the entries that wait includes a kept row: per kind, the row and the
  // opening that kept it, as its "Move Kept" held it then (UTF-8). A drain
  // counts those still kept so among the entries that remain
  // (clsPluginVars::KeptRowsSetAside); a row added again, or gone, is not.
  std::map<std::int64_t, std::string> mapKeptAside[kCacheKinds];
  // Cached deletions whose record was still there: the second it was first
  // seen so (the host may delete it a moment later).
  std::map<std::int64_t, unsigned long> mapDeleteSeen;
  // The last idle call found every entry that may move waiting for other
  // runs that live: per kind that waited, the row it stopped before and the
  // run that row waited for (none: it did not). Until one of those rows has
  // moved or its run has ended, or this run has cached more entries, an idle
  // call asks the host nothing.
  struct stcWaitedRow {
    int intKind = 0;
    std::int64_t intRow = 0;
    std::string strRun;
  };
  std::vector<stcWaitedRow> vecWaitedRows;
  long intWaitingRows = 0;           // the entries that waited then
  bool bolWaitMayHaveEnded = false;  // a run waited for may have ended (no lock tells)
  // Base tables whose entries wait while the table's choice names a custom
  // log field that the host refused, by the base table's key (UpperKey of
  // its first occurrence's name): reviewed at every call, forgotten once
  // the choice no longer names the field or the refusal is gone. While one
  // is held, every row of the queue below intHeldBelow (per kind) is known
  // to be of a held table or set aside, and reading starts there, so that a
  // call's cost does not grow with the entries that wait; 0 while no table
  // is held (the rows are read from the first).
  struct stcHeldTable {
    UniString ustrTable;        // its first occurrence's name
    std::set<long> setIDs;      // its occurrences' IDs
    UniString ustrField;        // the refused custom log field its choice names
    bool bolAccessLog = false;  // the log table that refused it
  };
  std::map<std::string, stcHeldTable> mapHeldTables;
  std::int64_t intHeldBelow[kCacheKinds] = {0, 0, 0};
  // The last idle call found nothing that could move but the entries of
  // held tables: the entries of the queue then (-1: not so). While the
  // count stays the same, idle calls do not read the file's ID from the
  // host again (the holds are reviewed from what the run knows, and a table
  // let go moves under the ID read last in this opening).
  long intHeldOnly = -1;
  // The openings whose kept rows this run may confirm (the file's
  // stcKeptConfirmation), per kind, with what is known of their rows in
  // this queue (CacheKeptRows.h): taken from the file's list when the queue
  // is counted, and each dropped once a read from the first row finds none
  // of its rows left. A kind's openings are read together, their rows in
  // row order across them (audit/cache/CacheKeptReader.h): the map's own
  // order (the tokens' bytes) decides nothing.
  struct stcToConfirm {
    // Every row of the opening below this one is held or set aside, so that
    // reading starts there; 0: read from the first.
    std::int64_t intFrom = 0;
    // Why the opening went quiet, not read again until its rows may move:
    // read to its end with only rows that wait left of it (held or set
    // aside: rowsWait; read again from the first when a table is let go or
    // the failures are forgotten), or its kind's log table (or one of its
    // own fields) was missing (forLogTable: read again before the kind's
    // entries that wait move, which may find the table there by then).
    enum class enumQuiet { no, rowsWait, forLogTable };
    enumQuiet enmQuiet = enumQuiet::no;
    bool Quiet() const { return enmQuiet != enumQuiet::no; }
  };
  bool bolConfirmListed = false;
  std::map<stcKeptToken, stcToConfirm> mapToConfirm[kCacheKinds];
  // The row (per kind) whose claim met a conflict in the last commit of its
  // kind that did not succeed (0: none): a conflict on the same row again
  // counts as the row's failure, since another process's claim would have
  // shown when the row was read again.
  std::int64_t intConflictRow[kCacheKinds] = {0, 0, 0};
  // What the repeat check learnt of the queue's kept rows: the walks of its
  // keys, forgotten whenever the queue is counted anew (rows may have joined
  // it), and the rows found in the log, forgotten at a new opening of the
  // file (it may be another copy of it), and a key's where its log's newest
  // falls.
  stcKeptHistoryMemory udtKeptHistory;

  // The rows that wait set aside (kept rows left out).
  long SetAsideCount() const;
  // Whether a row of the kind, one that waits or a kept one, is set aside.
  bool IsSetAside(int kind, std::int64_t row) const {
    return setAside[kind].count(row) != 0 || mapKeptAside[kind].count(row) != 0;
  }
  // Whether a kept row may be confirmed now (an opening not yet quiet).
  bool HasRowsToConfirm() const;
  // Whether an opening of the kind went quiet because the kind's log table
  // was missing.
  bool KeptAwaitLogTable(int kind) const;
  // Every opening's rows (of every kind, or of one) are read from the first
  // again (what waited may move now).
  void ConfirmFromTheFirst();
  void ConfirmFromTheFirst(int kind);
};

// Every queue the mover has met in this run.
class XQueueMemory {
 public:
  // The queue's memory, made empty when it has none.
  stcQueueMemory& Of(const stcQueueKey& key) { return m_mapQueues[key]; }
  // Captured rows of a kind, counted in every counted queue of the file's
  // name they may move into.
  void NoteCachedRows(const stcFileKey& file, const std::string& path, const std::string& id, int kind, long rows);
  // Forgets how many entries wait in the queue (they are counted anew), and
  // for which runs; its rows are read from the first again (rows may have
  // joined it below those read), and the repeat check walks its keys' kept
  // rows anew.
  void ForgetPendingCount(const stcQueueKey& key);
  // Forgets a row's failures, its deletion sighting and its setting aside
  // as a kept row (it moved).
  void ForgetRow(const stcQueueKey& key, int kind, std::int64_t row);
  // Forgets the failures and the set-aside rows of a queue, kept rows among
  // them: they are tried again (its file is opened again), read from the
  // first row.
  void ForgetFailures(const stcQueueKey& key);
  // A new opening of the file: every queue of its name is counted anew and
  // read from the first row, its kept rows set aside are tried again, and
  // the kept rows found in the log are looked up again.
  void ForgetOpening(const stcFileKey& file);

 private:
  std::map<stcQueueKey, stcQueueMemory> m_mapQueues;
};

// Which kept rows of a file this run may confirm (CacheKeptRows.h): noted
// once, at the run's first opening of the file, and added to when the file,
// moved or renamed, takes over the rows of another path (only where the
// first opening found the run alone). clsPluginVars::NoteConfirmableRows
// makes its checks in this order: the run is the first of the plug-in in
// its host process; no other run of the plug-in may live (one that may hold
// the file open, its records not yet written out by its host); no other
// host process that started the plug-in may live (its record in "Runs"
// tells; judged again at a takeover); then, per opening the file's kept
// rows name, its keeper is not this run and, at a takeover, has ended; and
// the keeper's host process, where its record tells, no longer lives. The
// openings that pass are noted; none, for the run's whole life, where the
// first three failed at the first opening.
struct stcKeptConfirmation {
  bool bolNoted = false;
  // The first three checks held when it was noted: the run is the first in
  // its host process, and neither another run nor another host process
  // that started the plug-in (its record in "Runs") may have lived.
  bool bolAlone = false;
  // The openings that passed the checks of each opening too.
  std::set<stcKeptToken> setOpenings;
};

// One opening of a file in this run: from its StartupFile (or, without one,
// from the run's first capture or move in the file, or the first after its
// ShutdownFile) to its ShutdownFile. An entry captured before the opening
// (a row at or below intKeepUpTo when it began), or one the opening passed
// over (held, set aside, waiting for a log table or for another run: the
// rows up to intKeepUpTo once it did), is kept in the cache once its record
// is added, under the opening's token, until a run that may confirm it
// finds the record in the log (audit/cache/CacheKeptRows.h).
struct stcFileOpening {
  // Begun by StartupFile or at a first use, and not yet ended by a
  // ShutdownFile: a StartupFile that finds it so knows the file was closed
  // (or lost) without one.
  bool bolStarted = false;
  std::string strToken;  // "<run>#<opening>", as "Move Kept" holds it
  std::int64_t intKeepUpTo[kCacheKinds] = {0, 0, 0};
};

// What a run keeps of one file name.
struct stcFileMemory {
  // The file's ID as the captures record it, and the path it was read at.
  bool bolHasFileID = false;
  UniString ustrFileIDPath;
  UniString ustrFileID;  // empty: the file held none
  // The log tables' field types as the host answered them (GetFieldTypes'
  // lines), read once per load of the file's model.
  bool bolAuditLogTypes = false, bolAccessLogTypes = false;
  UniStringList ulstAuditLogTypes, ulstAccessLogTypes;
  // The host's catalogue of the plug-in's own tables, asked when the model
  // shows one missing or short, by upper-case table name, and when it was
  // asked (seconds of the state object's clock).
  struct stcCatalogue {
    bool bolExists = false;
    UniStringList ulstFields;
    unsigned long ulngAskedAt = 0;
  };
  std::map<std::string, stcCatalogue> mapCatalogue;
  // Lists the captures work out from the model and the layouts, by the
  // caller's key.
  std::map<std::string, UniStringList> mapKeptLists;
  // The schema changes of the plug-in's own tables asked of the host, by
  // (upper-case table, upper-case field; an empty field stands for the
  // table's creation): how the last one ended. A change that failed keeps
  // the host's reason until it is made, for the answers that tell what waits
  // for it. A custom log field whose name itself the host refused
  // (RefusesName) is not asked for again until the file's next StartupFile
  // or Init, since nothing here changes a lasting refusal; the cache keeps
  // such refusals for later runs. Any other failure of a custom field is
  // asked for again at those calls too, and at idle time once a minute. The
  // table and its own fields, whose names are the plug-in's, are asked for
  // again at StartupFile or Init whatever the failure. What the host was
  // asked, the file keeps across loads of its model.
  struct stcOwnChange {
    UniString ustrField;             // the field as it was asked for; empty: the table
    UniString ustrRefusal;           // the host's answer, "<words> (<code>)"; empty: not failed
    bool bolNameRefused = false;     // a custom field's name refused by the host itself
    unsigned long ulngFailedAt = 0;  // when it last failed (seconds of the state object's clock)
    bool bolAskAgain = false;        // failed, and asked for again at the next chance
    std::uint64_t intQueued = 0;     // the queued statement of the last try, its outcome not learnt yet
  };
  std::map<std::pair<std::string, std::string>, stcOwnChange> mapOwnChanges;
  // The log table (upper-case name) that the last move found lacking what
  // the first waiting entry needs, and how many entries could move then:
  // while nothing changed and the host is not to be asked about that table
  // again yet, idle time asks the host nothing.
  std::string strQueueWaitsFor;
  long intQueueWaitsWith = 0;
  // What the model was loaded anew for because the host showed a table, or
  // fields of it, that the model lacked (another client made them): the
  // upper-case table and the fields it lacked. Once per opening of the file,
  // since a model that still lacks the same then reads them otherwise.
  std::set<std::string> setModelBehind;
  // The record of the file's ID was refused.
  bool bolFileIDRecordRefused = false;
  // The refused custom log fields as the cache keeps them for later runs
  // (audit/cache/CacheRefusals.cpp): whether this run has read them, and
  // what the cache holds as last read or written (so that only a change is
  // written).
  bool bolKeptRefusalsRead = false;
  std::string strKeptRefusals;
  // The file's current opening.
  stcFileOpening udtOpening;
  // The kept rows this run may confirm.
  stcKeptConfirmation udtConfirmation;
};

// Every file name met in this run.
class XFileMemory {
 public:
  stcFileMemory& Of(const UniString& fileName) { return m_mapFiles[stcFileKey(fileName)]; }
  const stcFileMemory* Find(const UniString& fileName) const;
  // What a load of the file's model makes stale: the catalogue, the log
  // tables' field types, the kept lists and the file's ID (a model loaded
  // anew may be of another file of that name). What the host refused stays.
  void ForgetCatalogueListsAndFileID(const UniString& fileName);
  // The file's ID alone (the file closes).
  void ForgetFileID(const UniString& fileName);
  // The next opening's number in this run (openings of every file count
  // together, so that no two share a token).
  long NextOpening() { return ++m_intOpenings; }

 private:
  std::map<stcFileKey, stcFileMemory> m_mapFiles;
  long m_intOpenings = 0;
};
