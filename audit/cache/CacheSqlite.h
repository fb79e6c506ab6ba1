// What the cache's operations share in their dealings with SQLite: trace
// lines, preparing a member statement, binding, the write transaction and the
// handling of a damaged cache file.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/AnsiString.h"
#include "core/DebugLog.h"
#include "core/UniString.h"
#include "core/UniStringList.h"

class clsPluginVars;
class XFileSpec;

// Where an operation's trace lines go: through its trace object, or, without
// one, straight into the log; always at level Info.
class XCacheTrace {
 public:
  explicit XCacheTrace(clsFuncDebug* trace) : m_udtTrace(trace) {}
  bool Wanted() const { return DebugLevelWanted(dlInfo); }
  void Line(const UniString& text);
  // "sqlite3_" + call + " returned: " + SqliteResultText.
  void Result(sqlite3* db, const char* call, int code);
  // "sqlite3_" + call + "(" + statement + ") returned: " + SqliteResultText.
  void Result(sqlite3* db, const char* call, const char* statement, int code);
  // Prefix + the first 100 characters of the statement.
  void Statement(const char* prefix, const std::string& sql);

 private:
  clsFuncDebug* m_udtTrace;
};

// The result code in decimal; a failing code is followed by SQLite's message
// in parentheses, as in "5 (database is locked)".
UniString SqliteResultText(sqlite3* db, int code);

// Why a look into the cache could not be made: the code of a statement that
// failed, or a cache that is not open (db null: never read as a cache that
// holds nothing).
UniString CacheLookFailed(sqlite3* db, int code = 0);

// A damaged file: the bytes are not a database, or its structure is broken.
bool IsCacheDamage(int code);

// What XCacheTransaction::Begin answers when the connection's file was moved
// aside by another copy (SQLite's own code for a moved database file).
extern const int kCacheMovedAside;

// Prepares `sql` into *statement (named `name` in the trace) unless it is
// prepared already. A failed preparation finalises the statement and leaves
// it null, so that the next call prepares again. Answers the SQLite code.
int PrepareCacheStatement(sqlite3* db, sqlite3_stmt** statement, const char* name, const std::string& sql,
                          XCacheTrace& trace);

// UTF-8 of a text, character by character (charset 1), zero characters kept.
std::string CacheUTF8(const UniString& text);
// A column of a row read as text, from its UTF-8 (NULL: empty).
UniString CacheColumnText(sqlite3_stmt* statement, int column);
// Occurrence IDs as the numbers they read as, separated by commas, for a
// statement's IN list; those that read as 0 are left out (empty: none).
std::string CacheIDList(const UniStringList& ids);

// Binds values by position and keeps the first failing code. Texts are bound
// with their byte length and a pointer that is never null, so that a zero
// byte stays and an empty text is stored as an empty text, never NULL.
class XCacheBinder {
 public:
  explicit XCacheBinder(sqlite3_stmt* statement) : m_udtStatement(statement) {}
  void Text(int position, const char* bytes, std::size_t length);
  void Text(int position, const AnsiString& text) { Text(position, text.c_str(), std::size_t(text.Length())); }
  void Text(int position, const std::string& text) { Text(position, text.data(), text.size()); }
  // The same without a copy: the text must stay unchanged in place until the
  // statement has run for the last time with it, and the caller clears the
  // bindings before it goes.
  void Lasting(int position, const char* bytes, std::size_t length);
  void Lasting(int position, const AnsiString& text) { Lasting(position, text.c_str(), std::size_t(text.Length())); }
  void Lasting(int position, const std::string& text) { Lasting(position, text.data(), text.size()); }
  void Integer(int position, std::int64_t value);
  void Null(int position);
  int Code() const { return m_intCode; }

 private:
  sqlite3_stmt* m_udtStatement;
  int m_intCode = SQLITE_OK;
};

// One write transaction, BEGIN IMMEDIATE ... COMMIT: the write lock is taken
// at the start, so that every row of the transaction is written or none. A
// transaction begun and not committed is rolled back when the guard ends.
// Once it holds the write lock, Begin looks whether the connection's file is
// still the one at the cache's path (CacheFileMoved, CacheVfs.h): a file
// that another copy of the plug-in moved aside while salvaging it is rolled
// back at once and answered kCacheMovedAside, and the next SetupCacheDB
// opens the cache anew (where the caller makes the transaction again).
class XCacheTransaction {
 public:
  XCacheTransaction(sqlite3* db, XCacheTrace& trace) : m_udtDB(db), m_udtTrace(trace) {}
  ~XCacheTransaction();
  int Begin();
  int Commit();
  XCacheTransaction(const XCacheTransaction&) = delete;
  XCacheTransaction& operator=(const XCacheTransaction&) = delete;

 private:
  sqlite3* m_udtDB;
  XCacheTrace& m_udtTrace;
  bool m_bolOpen = false;
};

// Rolls back a transaction left open on the connection, if any.
void RollBackCacheTransaction(sqlite3* db, XCacheTrace& trace);

// Finalises every statement of the state object and closes the cache; the
// handle is null afterwards and the next SetupCacheDB opens the file anew.
void CloseCacheDB(clsPluginVars& vars, XCacheTrace& trace);

// ---- The journal (CacheJournal.cpp) ----
// Puts a newly opened cache into its journal mode. On a local disk: the
// write-ahead log with a full sync at every commit (one sync per commit; a
// commit is on the disk when it returns), automatic checkpoints off. Where the
// log cannot serve (the folder lies on another machine, or SQLite answers
// another mode than "wal"): the rollback journal with EXTRA sync. Answers a
// SQLite code; a failure other than a damaged file falls back to the rollback
// journal.
int SetupCacheJournal(clsPluginVars& vars, const std::string& folder, XCacheTrace& trace);
// Copies what the write-ahead log holds into the database file (a passive
// checkpoint: it waits for nobody) unless that is done already; nothing with
// the rollback journal. Called at idle time and between the batches of a
// drain, so that the captures never pay for it.
void CheckpointCache(clsPluginVars& vars);
// The log's size in frames beyond which the idle step checkpoints even when
// it has nothing to move, and beyond which a commit checkpoints itself
// (idle messages may not come while a script captures thousands of records).
extern const int kCacheIdleCheckpointFrames;
extern const int kCacheBoundCheckpointFrames;
// For tests: the check whether the cache's folder is remote (null: the
// platform's own, CacheFolderIsRemote).
void SetCacheRemoteCheck(bool (*check)(const std::string& folder));
// For tests: the bound in frames (0: kCacheBoundCheckpointFrames).
void SetCacheCheckpointBound(int frames);

// The folder "ZQV Audit" in the folder "ZQV" of the user's preferences
// folder, made when missing. Answers an error text, empty on success.
// *madeIn (may be null) receives the folders in which a folder was made, in
// their order (the platform's path style, UTF-8).
UniString LocateCacheFolder(XFileSpec* folder, std::vector<std::string>* madeIn = nullptr);

// Syncs a folder of the cache's way (SyncCacheFolder, CachePlatform.h); a
// folder that cannot be synced is logged at level Warning.
void SyncCacheWayFolder(const std::string& folder);
// For tests: called with each folder the cache syncs, in place of the
// platform's SyncCacheFolder (null: the platform's own).
void SetCacheFolderSync(bool (*sync)(const std::string& folder));

// For tests: called at moments of the cache's opening: just before the
// tables of a cache file are made or repaired under its write lock (another
// connection may make or repair them first); just before a new cache, made
// whole under a name of the run's own, is put in place (another run may put
// its own there first); and at the steps of a salvage (CacheDamage.h): the
// salvage lock and the damaged file's write lock held, nothing read yet; its
// file committed under the run's own name (the damaged file's write lock
// still held); the damaged file moved aside (the salvage named
// "cache.db.salvage" waits beside a missing "cache.db"); and the salvage put
// in place (its notice not told yet, the salvage lock still held). A test
// that stops the run there sees what a crash leaves. Null: nothing.
enum enumCacheSetupStep {
  cssBeforeSchema = 0,
  cssBeforePlace = 1,
  cssSalvageCommitted = 2,
  cssSalvageAside = 3,
  cssSalvagePlaced = 4,
  cssSalvageLocked = 5,
};
void SetCacheSetupHook(void (*hook)(enumCacheSetupStep step));
// Calls the hook, when one is set, with the step reached.
void CacheSetupStep(enumCacheSetupStep step);

// A free name for a damaged cache file in the cache's folder,
// "cache.db.bad-YYYYMMDD-HHMMSS" (a counter appended when that is taken):
// free for the file and for each of its companions. Empty when none is.
UniString FreeDamagedCacheName(clsPluginVars& vars, XFileSpec& folder);
// Moves the damaged cache file (and a journal or log beside it) in the
// folder aside under that name, logging both paths at level Error. Answers
// an error text, empty when the file was moved (or was gone already).
UniString MoveDamagedCache(XFileSpec& folder, const UniString& badName);

// What the integrity check of an opened cache found.
enum enumCacheIntegrity {
  ciIntact = 0,
  ciIndexesRebuilt = 1,  // an index disagreed with its table and was made anew
  ciDamaged = 2,         // the file must be salvaged
};
// Runs PRAGMA integrity_check (which compares every index with its table);
// when it finds anything, the indexes are rebuilt and the file checked again,
// in one transaction that is kept only when the file is whole then: a file
// that is still damaged is salvaged as it was found (its indexes count what
// it held).
enumCacheIntegrity CheckCacheIntegrity(sqlite3* db, XCacheTrace& trace);

// Replaces a damaged (or emptied) cache: the cache is closed and, under the
// salvage lock, the file at the cache's path is looked at again (another run
// may have replaced it meanwhile: then nothing is done); a damaged or
// emptied one is salvaged (CacheDamage.h): every row that can still be read
// (a scan that trusts no index, going on past pages it cannot read) goes
// into a new file with the notice of what was recovered, and lost where that
// can be known, which the new file keeps for the next StartupFile,
// ShutdownFile or Init (CacheNotices.h); the damaged file is moved aside and
// the new file takes its place. Answers an error text, empty when a cache
// file may be opened again.
UniString ReplaceDamagedCache(clsPluginVars& vars, XCacheTrace& trace);

// The name of the cache file in its folder.
extern const char kCacheFileName[];
// The name of the file beside it that keeps the repeat check's places
// (CacheNewestFile.h).
extern const char kCacheNewestFileName[];
