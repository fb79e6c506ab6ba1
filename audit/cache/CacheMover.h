// The cache mover's parts, shared by its three files: the driver and the
// batches (CacheMover.cpp), where a call's entries may move
// (CacheMoveTarget.cpp) and what is decided for each entry
// (CacheMoveDecisions.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audit/cache/CacheKeptHistory.h"
#include "audit/cache/CacheSchema.h"
#include "audit/structure/PluginRun.h"
#include "audit/structure/PluginVars.h"
#include "audit/structure/RunMemory.h"
#include "core/DateTime.h"
#include "core/NamedValues.h"
#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXExprEnv.h"

// The two ways the mover runs, and what each allows.
enum class enumMoveMode {
  idle,   // the idle step: 5 ms at a time, in whole batches (at least one)
  drain,  // ShutdownFile and Init: until nothing more can move
};
// Idle time may make or complete a log table (the entry then waits for the
// next call); a drain never changes the file's schema.
inline bool MayChangeSchema(enumMoveMode mode) { return mode == enumMoveMode::idle; }
// Idle time lets a deletion wait a minute for the host to delete its record;
// a drain decides at once.
inline bool LetsDeletionsWait(enumMoveMode mode) { return mode == enumMoveMode::idle; }
// Idle time gives a file without an identity its ID (a schema change).
inline bool MayGiveFileAnID(enumMoveMode mode) { return mode == enumMoveMode::idle; }

// How long idle time lets a deletion wait for its record to go.
inline constexpr unsigned long kDeleteWaitSeconds = 60;

// Where one call's entries may move: the environment's file, at the path it
// is at, holding the ID it holds; and how many of them wait there.
struct stcMoveTarget {
  UniString ustrFile, ustrPath, ustrID;
  stcQueueKey udtKey;
  long intPending = 0;   // entries that may move (set-aside rows left out): what is told
  long intSetAside = 0;  // rows of the queue that wait set aside for this run (kept rows apart)
  // Kept rows this run may confirm are left (CacheKeptRows.h): the mover has
  // work though no entry waits.
  bool bolToConfirm = false;
  // An idle call that finds the queue still waiting for other runs that
  // live, as the last one left it: nothing moves, and the host is not asked.
  bool bolQuietWait = false;
};

// How a batch ended.
enum class enumBatchOutcome {
  done,           // its entries were written or dropped
  waiting,        // nothing of this kind may move now; another kind may
  failed,         // the error text says why; the row stays
  schemaChanged,  // the log table was made or completed; the entry waits
  noLogTable,     // the log table or one of its own fields is missing and is not made now:
                  // nothing of this kind moves; another kind may
  held,           // every entry read waits with its table (a custom log field); the rows after them may move
};

// A cache row's values as the mover read them (SQLite's own copies, in the
// order of CacheReadColumns), so that a claim changes the row only where it
// is still that row as it was read.
class XReadRow {
 public:
  XReadRow() = default;
  explicit XReadRow(sqlite3_stmt* statement);
  ~XReadRow();
  XReadRow(XReadRow&& other) noexcept : m_values(std::move(other.m_values)) { other.m_values.clear(); }
  XReadRow& operator=(XReadRow&& other) noexcept;
  XReadRow(const XReadRow&) = delete;
  XReadRow& operator=(const XReadRow&) = delete;
  const std::vector<sqlite3_value*>& Values() const { return m_values; }

 private:
  std::vector<sqlite3_value*> m_values;
};

// One entry of a batch and what was decided for it.
struct stcBatchEntry {
  stcCacheEntry item;
  XReadRow read;
  UniStringList custom;
  enum enumDecision { edWrite, edDrop, edRemoveOnly, edWait } decision = edWrite;
  UniString moveID;  // the log record's ID (claimed earlier, or now)
  // A claim of a run that has ended, which this run takes over in its
  // commit.
  bool takeOver = false;
  // An entry that waited (CacheKeptRows.h): once its record is added (or
  // found added by this run), its row is kept rather than removed.
  bool keep = false;
  // This run wrote its claim into the row in this call: "Move ID" holds
  // `moveID` as text. Otherwise it holds the value read, whatever its type
  // (a crafted or damaged cache may hold a blob), and a statement that names
  // the row by its claim binds that value.
  bool claimWritten = false;
  // Dropped because its record never took the write (or another change
  // replaced it): the occurrence it was judged in. The drop is counted
  // (CaptureNotes.h) once its removal is committed.
  UniString unwrittenIn;
  // The custom log fields the host refused that its table's choice no
  // longer names: left out of `custom`, and counted under its base table by
  // the commit that removes the entry (logged, or dropped as a repeat).
  std::vector<UniString> without;
  UniString baseTable;
};

// What the repeat check compares with: the newest value logged for a field of
// a record (or of all records, for a global field) in a base table.
struct stcNewest {
  bool found = false;
  unsigned long hostSeconds = 0;
  UniString value;
};

// A row of a file's audit log: its record ID and its "ID" (a record ID of 0:
// none).
struct stcLogPlace {
  std::int64_t intRecordID = 0;
  UniString ustrLogID;
};

// The repeat check's kept places in one queue's audit log
// (CacheMoveDecisions.cpp): per repeat key, the newest logged row a look-up
// found, from which the next look-up reads, in this run or a later one. Kept
// in a file of their own beside the cache (CacheNewestFile.h), read there
// once per record and call (all its fields' places in one read); those found
// since are written after each commit of the mover's decisions, in a
// transaction of their own, so that a run that stops without shutting down
// leaves them too. A place is only where a look-up starts: the look-up checks
// it against the log, and a place lost or stale costs a whole read.
class XNewestPlaces {
 public:
  XNewestPlaces(clsPluginVars& vars, const std::string& file, const std::string& path, const std::string& id)
      : m_udtVars(vars), m_strFile(file), m_strPath(path), m_strID(id) {}
  ~XNewestPlaces();
  XNewestPlaces(const XNewestPlaces&) = delete;
  XNewestPlaces& operator=(const XNewestPlaces&) = delete;
  // The key's kept place; false when it has none.
  bool Find(const std::string& key, stcLogPlace* place);
  // The key's newest row as a look-up found it (a record ID of 0: none).
  void Found(const std::string& key, const stcLogPlace& place);
  // Writes the places found since the last call, in one transaction of the
  // places' own, and removes those written more than kCacheNewestKept writes
  // ago. Places that cannot be written now (the file is locked) wait for the
  // next call in this mover's call; a place never written only makes a
  // later look-up read more.
  void Write();

 private:
  struct stcKnown {
    stcLogPlace udtPlace;
    bool bolChanged = false;
  };
  // Prepares the statement when it is not yet, and binds the queue (?1 to
  // ?3; none for the pruning); false when it cannot be had: *failure is
  // SQLite's code, or SQLITE_OK when the places are not used in this call.
  bool Ready(sqlite3_stmt** statement, std::string (*sql)(), int* failure);
  // A statement failed: the statements go, the file is dealt with
  // (NewestPlacesFailed), and the places are not used again in this call.
  void Failed(int code);
  void FinalizeAll();

  clsPluginVars& m_udtVars;
  const std::string m_strFile, m_strPath, m_strID;
  std::map<std::string, stcKnown> m_mapKnown;
  std::set<std::string> m_setRecordsRead;  // the keys' first parts (a record) read from the file
  sqlite3_stmt* m_udtRead = nullptr;
  sqlite3_stmt* m_udtWrite = nullptr;
  sqlite3_stmt* m_udtRewrite = nullptr;  // the newest row written where it lies
  sqlite3_stmt* m_udtDrop = nullptr;
  sqlite3_stmt* m_udtPrune = nullptr;
  bool m_bolUnavailable = false;  // the places are not used in this call
};

class XKeptReader;

// One call of the mover on one file.
class clsCacheMover {
 public:
  // Names the environment's file and finds where its entries may move, with
  // every rule of the file's identity: the ID kept for the file at its path,
  // the ID the file itself holds once anything may move, and a new ID given
  // at idle time to a file that holds none. False when the call has nothing
  // to do (the file's model is not loaded) or failed (the error text).
  static bool ResolveTarget(clsPluginVars& vars, const fmx::ExprEnv& environment, enumMoveMode mode,
                            stcMoveTarget* target, UniString* error);
  // Whether the last idle call left the queue waiting for other runs that
  // still live, before rows that still wait for them, and this run cached
  // nothing since: the call then asks the host nothing (a look at a run's
  // lock or sign, or at a row of the cache, is no host call).
  static bool StillWaitsForOtherRuns(clsPluginVars& vars, const stcMoveTarget& target);

  clsCacheMover(clsPluginVars& vars, const fmx::ExprEnv& environment, const stcMoveTarget& target,
                enumMoveMode mode, stcCacheMoveReport* report);
  ~clsCacheMover();
  clsCacheMover(const clsCacheMover&) = delete;
  clsCacheMover& operator=(const clsCacheMover&) = delete;
  // Moves batches until the mode's time budget has passed since `start`
  // (once an entry has moved); answers the entries that could move when the
  // call began, those of this call included (never fewer than moved, though
  // the count kept said none), and at least 1 while entries wait behind kept
  // rows left for a later call, so that a drain calls again; 0 only when
  // none could move and none waits so.
  long Run(std::chrono::steady_clock::time_point start, UniString* error);

 private:
  // Counts the queue's entries (once per run; kept up to date after) into
  // the target, and lists the openings whose kept rows the run may confirm
  // in the queue (once per count).
  static bool CountTarget(clsPluginVars& vars, stcMoveTarget* target, UniString* error);
  // Lists the openings whose kept rows the run may confirm in the queue, to
  // be read from their first rows, unless they are listed.
  static void ListKeptOpenings(clsPluginVars& vars, const UniString& file, stcQueueMemory* queue);
  // Counts the queue's entries of a kind that wait (kCacheWaits), in the
  // cache, whatever this run remembers.
  static bool CountQueue(clsPluginVars& vars, const stcMoveTarget& target, int kind, long* rows, UniString* error);
  // The write-ahead log into the database, and the vacuums' counting.
  void Housekeeping();
  // How long the call moves entries once one has moved: the mode's budget.
  std::chrono::steady_clock::duration Budget() const;
  // ---- The steps of a call (Run), in their order ----
  // Kept rows left quiet while their log table was missing are read again
  // before the kind's entries that wait.
  void ReadQuietKeptRowsAgain();
  // What a call's confirmation left of a kind's kept rows, and so whether
  // the kind's entries that wait may move in the call: every kept row of the
  // kind that this run may confirm was read (decided, or passed over as a
  // row that waits is: set aside, held with its table, a deletion that
  // waits for its record to go, a kind whose log table is missing), or none
  // is left (`read`: they move); rows are left for a later call (`unread`:
  // the call's time was up, the kind was not reached, a batch made the log
  // table or failed); or the read stopped at a row another run that lives
  // holds (`otherRun`: the entries wait for that run, as behind a row of its
  // that waits).
  enum class enumKeptLeft { read, unread, otherRun };
  // What a call's confirmation answers: per kind, what it left, and the row
  // its reader stopped at where that is another live run's (the reader's
  // stop); whether it confirmed rows (progress for a drain); and the text
  // of a batch that failed (the call's error).
  struct stcConfirmed {
    enumKeptLeft left[kCacheKinds] = {enumKeptLeft::read, enumKeptLeft::read, enumKeptLeft::read};
    stcQueueMemory::stcWaitedRow stops[kCacheKinds];
    bool bolConfirmed = false;
    UniString ustrFailure;
  };
  // Confirms the kept rows this run may confirm (CacheKeptRows.h), each
  // kind in the order of the moves, in row order across their openings
  // (XKeptReader, CacheKeptReader.h), until the call's time is up.
  stcConfirmed ConfirmKeptRows(std::chrono::steady_clock::time_point start,
                               std::chrono::steady_clock::duration budget);
  // One kind's kept rows confirmed, batch after batch, until its openings
  // are read, or a batch stops the kind, or the call's time is up (once a
  // row was confirmed, *confirmed): how the last batch ended.
  enumBatchOutcome ConfirmKind(int kind, XKeptReader& reader, std::chrono::steady_clock::time_point start,
                               std::chrono::steady_clock::duration budget, bool* confirmed, UniString* failure);
  // The entries of each kind that wait stand behind kept rows the
  // confirmation left: they do not move, and are passed over (kept once
  // they move: their edits may reach the disk meanwhile). Answers whether
  // any of them waits behind rows left for a later call (not for another
  // run), so that the call is not a drain's last.
  bool WaitBehindKeptRows(const stcConfirmed& confirmed);
  // What the moves of a call found: an entry that could move (moved,
  // dropped, failed, or waiting for the next call), and per kind whether
  // its log table (or one of its own fields) is missing.
  struct stcMoves {
    bool bolFoundAny = false;
    bool bolKindWaited[kCacheKinds] = {false, false, false};
  };
  // Moves batches of the kinds whose kept rows were all read, in the order
  // of the moves, until the budget has passed since `start` once an entry
  // has moved.
  stcMoves MoveKinds(const stcConfirmed& confirmed, std::chrono::steady_clock::time_point start,
                     std::chrono::steady_clock::duration budget, UniString* error);
  // Whether idle time found nothing but held tables' entries, kept in the
  // queue's memory.
  void NoteHeldOnly(const stcMoves& moves, bool behindKept);
  // A call that found nothing that may move: what waits, and for what,
  // into the report, and the runs waited for into the queue's memory.
  void TellWhatWaits(const stcMoves& moves);
  // The full vacuum, where the queues look empty and most of the file is
  // free.
  void VacuumIfEmpty();
  // The call's answer: the entries that could move when it began, or 0
  // where none could (`nothingMoves`); never 0 while entries wait behind
  // kept rows, never below what moved.
  long Answer(bool nothingMoves, bool behindKept) const;
  // ---- What the steps share: the counts, the batches ----
  // The entries of a kind that wait as the queue's count keeps them (set
  // aside rows left out); the whole queue's where the count was forgotten
  // in this call (a held table let go).
  long WaitingOfKind(int kind);
  // A drain's count of a kind's entries that wait, made anew in the cache
  // (set-aside rows among them; another copy of the host may have captured
  // or moved entries since this run counted the queue), which the queue's
  // count takes; -1 where it cannot be made (said in the debug log).
  long RecountQueue(int kind);
  // Reads one batch of a kind: the rows that wait (ReadBatch), or the kept
  // rows to confirm (ReadKeptBatch).
  using tBatchReader = std::function<enumBatchOutcome(std::vector<stcBatchEntry>*, UniString*)>;
  // Moves one batch of the rows of a kind that wait; *handled counts the
  // entries written or dropped, which the report tells.
  enumBatchOutcome MoveBatch(int kind, long* handled, UniString* error);
  // Moves one batch of a kind as `read` reads it; *handled counts the
  // entries written or dropped (a kept row confirmed is one).
  enumBatchOutcome MoveBatchFrom(int kind, const tBatchReader& read, long* handled, UniString* error);
  // Nothing could move: the entries of the kinds that found their log table
  // missing (or one of its own fields), and of those that stopped before a
  // row of another run that lives, into the report, each entry once, in the
  // line of what stopped its kind.
  void CountWaiting(const bool (&forTable)[kCacheKinds], const bool (&forRun)[kCacheKinds]);
  // ---- Tables whose entries wait for a custom log field ----
  // The queue's held tables reviewed (a table whose choice no longer names
  // its refused field, or whose field is no longer refused, is let go, and
  // the queue is read from its first row again), and where this call's
  // reading of each kind starts.
  void ReviewHeldTables();
  bool IsHeld(long tableID) const { return m_setHeldIDs.count(tableID) != 0; }
  // The entry's custom fields that the host refused: while its table's
  // choice names one, the entry waits and its table is held (true); one the
  // choice no longer names is left out of the entry.
  bool HoldsForRefusedField(int kind, stcBatchEntry& entry);
  // Holds the entry's base table: for the rest of the queue's life while
  // its choice names a refused field (`refused`), else for this call (a
  // custom field not made yet).
  void Hold(const stcCacheEntry& item, const UniString& field, bool accessLog, bool refused);
  // The base table of an occurrence (its first occurrence's name) and its
  // occurrences' IDs, as the model knows them (the entry's own name and ID
  // where it does not).
  void BaseTableOf(long tableID, const UniString& tableName, UniString* name, std::set<long>* ids);
  // A drain: how many entries of each held table wait, into the report.
  void CountHeld();
  // What a log table lacks, added to the report for the answer's lines.
  void ReportLack(bool accessLog, const stcOwnTableLack& lack);
  // Whether the log table or one of its own fields is missing, as this call
  // met it or, where it has not met it, as a look (no change) tells.
  bool LogTableMissing(bool accessLog);
  // The queue's count of the entries of a kind that wait, brought up to
  // date after a batch.
  void UpdateWaitingCount(int kind, long handled, enumBatchOutcome outcome);
  // Steps of a batch, in their order.
  enumBatchOutcome ReadBatch(int kind, std::vector<stcBatchEntry>* batch, UniString* error);
  enumBatchOutcome ReadKeptBatch(int kind, XKeptReader& reader, std::vector<stcBatchEntry>* batch, UniString* error);
  // What a read finds a row of the queue to be (the statement on it): set
  // aside; of a table held (for this call, or for the queue's life); a
  // deletion that waits for its record to go; a row another run that lives
  // is to move (`entry` holds it as read, *run names the run); or a row
  // to take (`entry` holds it, claimed or taken over where it is so; its
  // keep is the reader's).
  enum class enumRowLook { setAside, heldForCall, heldForQueue, deletionWaits, otherRun, take };
  enumRowLook LookAtRow(int kind, sqlite3_stmt* statement, stcBatchEntry* entry, UniString* run);
  // The batch's entries decided in cache order, up to the first that cannot
  // be decided now: how many were (`count`), how the batch ends (done, or
  // what the first entry that stopped it met), how many wait with their
  // table, a failure's text, and the log table's field types read.
  struct stcDecided {
    std::size_t count = 0;
    enumBatchOutcome outcome = enumBatchOutcome::done;
    std::size_t held = 0;
    UniString failure;
    UniStringList types;
  };
  stcDecided DecideBatch(int kind, std::vector<stcBatchEntry>& batch);
  // The records of the claimed entries among the first `count`, in cache
  // order; answers how many of the batch stand, up to the entry that failed
  // (its text into *failure, unless one is there) or whose claim another run
  // took over.
  std::size_t AddRecords(int kind, const std::vector<stcBatchEntry>& batch, std::size_t count,
                         const UniStringList& types, UniString* failure);
  // The log table as the entry needs it: done, schemaChanged (idle time made
  // or completed it), noLogTable (it, or one of its own fields, is missing),
  // or held (only custom fields are missing and not made now: the entry's
  // table waits for them in this call).
  enumBatchOutcome EnsureLogTable(int kind, const stcBatchEntry& entry);
  // A copy: a later entry's schema change reloads the model, which drops
  // the kept types.
  UniString LogTypes(int kind, UniStringList* types);
  UniString AlreadyLogged(int kind, stcBatchEntry& entry, const UniStringList& types, bool* logged);
  UniString DecideAudit(stcBatchEntry& entry, const UniStringList& types);
  // A change's history beside the log (CacheKeptHistory.h): *newest, the
  // log's newest record of its key (`repeatKey`; its "ID" `loggedID`), gives
  // way to the newest kept row whose record the log lacks, where one counts.
  UniString NewestKept(const stcCacheEntry& item, bool global, const UniStringList* occurrences,
                       const std::string& repeatKey, const UniString& loggedID, stcNewest* newest);
  UniString DecideDeletion(stcBatchEntry& entry);
  // The batch's decisions in one commit: the entries to write claimed (their
  // log record's ID and this run), the others that are settled removed. A
  // conflict names the row it met (*conflicted; 0 without one).
  enum class enumCommit { done, failed, conflict };
  enumCommit CommitDecisions(int kind, std::vector<stcBatchEntry>& batch, std::size_t count, UniString* error,
                             std::int64_t* conflicted);
  UniString Add(int kind, const stcBatchEntry& entry, const UniStringList& types);
  // Whether the entry's claim is still this run's, just before its record
  // is added (another run may have taken it over while this one stalled,
  // or removed the row once its record was in the log).
  UniString ClaimStillOwn(int kind, const stcBatchEntry& entry, bool* own);
  // Removes the entries written, each named by its claim, or keeps those
  // that waited; *removed counts them (one that another run removed after
  // its record reached the log among them; a row the statement did not
  // change stays counted among the entries that wait until a reading finds
  // it gone).
  UniString Remove(int kind, const std::vector<stcBatchEntry>& batch, std::size_t count, long* removed);
  // Whether a row claimed or captured by that run waits for it: another run
  // that lives, or was seen lately (asked once per call and run; kept for
  // the report and the quiet idle calls).
  bool WaitsForRun(const UniString& run);
  // A failure counts against the entry; the third sets it aside.
  void CountFailure(int kind, const stcCacheEntry& item);
  // Sets the entry aside until the file is opened again (StartupFile tries
  // it again), and says why in the debug log (`why` follows the entry's
  // name: "failed 3 times").
  void SetAside(int kind, const stcCacheEntry& item, const UniString& why);
  // The opening passes over a row (or every row of a kind up to the
  // newest, 0): it is kept once it moves.
  void PassedOver(int kind, std::int64_t row);
  // The statement that keeps a row of a kind (made on first use in this
  // call); null when it cannot be had.
  sqlite3_stmt* KeepStatement(int kind);
  stcQueueMemory& Queue() { return m_udtVars.m_udtQueues.Of(m_udtTarget.udtKey); }

  clsPluginVars& m_udtVars;
  const fmx::ExprEnv& m_udtEnvironment;
  const stcMoveTarget m_udtTarget;
  const std::string m_strFile, m_strPath, m_strID;  // UTF-8, as bound
  const enumMoveMode m_enmMode;
  stcCacheMoveReport* m_pReport;
  // The values written earlier in this batch, by repeat key.
  std::map<std::string, stcNewest> m_mapWritten;
  // The repeat check's kept places.
  XNewestPlaces m_udtPlaces;
  // The kept rows' part of each change's history (CacheKeptHistory.h).
  XKeptHistory m_udtKeptHistory;
  // The last batch passed over entries that wait: deletions whose record
  // has not gone yet, rows another live run claimed.
  bool m_bolSkippedWaiting = false;
  std::map<std::string, enumRunState> m_mapRunStates;  // by run ID
  // A batch of this call ended before an entry of another live run: the
  // runs it waited for, and whether one may have ended (no lock tells).
  bool m_bolWaitsForAnotherRun = false;
  std::vector<stcQueueMemory::stcWaitedRow> m_vecWaitedRows;
  bool m_bolWaitMayHaveEnded = false;
  // The check of a claim before its record is added, per kind (made on
  // first use in this call).
  sqlite3_stmt* m_udtClaimChecks[kCacheKinds] = {nullptr, nullptr, nullptr};
  sqlite3_stmt* m_udtKeeps[kCacheKinds] = {nullptr, nullptr, nullptr};
  // The file's opening in this run: what it keeps.
  const stcFileOpening& m_udtOpening;
  // The occurrences whose entries wait in this call (of the queue's held
  // tables, and of those held for this call alone), and those of the
  // queue's held tables; the tables held for this call alone, by key; the
  // first row each kind's reading starts at in this call.
  std::set<long> m_setHeldIDs, m_setQueueHeldIDs;
  struct stcCallHold {
    UniString ustrTable, ustrField;
    bool bolAccessLog = false;
    std::set<long> setIDs;
  };
  std::map<std::string, stcCallHold> m_mapCallHolds;
  std::int64_t m_intReadFrom[kCacheKinds] = {0, 0, 0};
  // Base tables looked up in this call, by occurrence ID.
  std::map<long, std::pair<UniString, std::set<long>>> m_mapBaseTables;
};

// ---- Small helpers the mover's files share ----
UniString MoverDecimal(std::int64_t value);
// A text variable holding the value exactly (AddStringVar would take the
// quotes off a value enclosed in them).
void MoverAddText(clsMultiVar& set, const UniString& name, const UniString& value);
// An integer variable; a record ID beyond 32 bits goes as its decimal text.
void MoverAddInteger(clsMultiVar& set, const char* name, std::int64_t value);
// The user's log table that takes entries of a kind.
UniString LogTableOf(int kind);
// Which of the "ID"s the environment's file's audit log holds records under
// (*logged, one answer per ID in their order): one statement for each
// kLoggedAmongMost of them (CacheKeptHistory.h), answering the IDs found (a
// host takes a statement of only so many terms). An error text where the
// host could not tell.
UniString LoggedAmong(const fmx::ExprEnv& environment, const std::vector<UniString>& logIDs,
                      std::vector<bool>* logged);
