// What makes the cache file damage: the answers of SQLite that say its
// contents are no usable database, a header that forbids writing, rows that
// the repair of an older version's tables cannot copy, and a file
// emptied before SQLite opens it (a new cache is named "cache.db" only once
// it holds its tables, so an empty one was emptied after it held them: by a
// program, a failing disk or file system, or a power cut on a file system
// that did not keep what it was told to write).
// Damage is salvaged into a new cache and set aside (below); everything else
// that goes wrong (a lock held by another process, a folder that refuses
// access, an I/O error, a full disk) is answered as an error and the file
// stays where it is, because another process may be writing into it.
#pragma once

#include <sqlite3.h>

#include <string>

#include "core/UniString.h"
#include "files/XFileSpec.h"

class clsPluginVars;
class XCacheTrace;

// Whether an answer of SQLite on the connection (may be null) says that the
// file is no usable database: not a database, corrupt, or of a format this
// SQLite does not know (a schema format number beyond its own, which it
// answers as a plain error with the text "unsupported file format").
bool IsCacheDamageAnswer(sqlite3* db, int code);

// Whether an answer of SQLite to the repair of an existing cache (an older
// version's tables rebuilt with their rows, columns and indexes added) says
// that the file's content refused it: damage as above, or a constraint that
// its rows break (a damaged page that gives one row ID twice, which a table
// whose row IDs are never given twice does not take). A full disk, a lock or
// an I/O error is no such answer.
bool IsCacheRepairRefusal(sqlite3* db, int code);

// Whether the file at `path` has no bytes while no other connection uses it:
// SQLite would take it for a new database and delete a write-ahead log
// beside it. Looked at through SQLite's own file layer, whose locks every
// connection to the cache takes, before any connection opens it. A file in
// use, or one that cannot be looked at, is left to SQLite.
bool CacheFileIsEmptied(const std::string& path);

// Whether the open connection can only read the cache although the system
// lets it write the file: the file's header forbids writing (a write version
// this SQLite does not know), and every capture would fail.
bool CacheHeaderForbidsWriting(sqlite3* db, const std::string& path);

// ---- The salvage of a damaged or emptied cache (CacheRepair.cpp) ----
// A salvage makes the new cache whole under a name of the run's own: every
// row that can be read of the damaged file (none of an emptied one), the
// notices the damaged file still kept, and the notice of this damage, which
// names the free name the damaged file will get (CacheNotices.h), in one
// commit. Only then is the file named "cache.db.salvage": a file of that
// name is always a whole salvage, so that a run stopped before it leaves
// nothing that could be taken for one. Then the damaged file (and its
// journal or log) is moved aside, and the salvage is put where "cache.db"
// was, never over a file of that name. Each step reaches the disk (the
// folder is synced) before the next begins.
//
// A run stopped between the two moves leaves "cache.db.salvage" beside a
// missing "cache.db": the next opening puts it in place (PlaceKeptSalvage)
// and its notice is told then, never a new empty cache made in its place. A
// run stopped before the damaged file went aside leaves it there with the
// salvage beside it: the next opening finds it damaged again, and its
// salvage replaces the old one.
//
// Two runs opening the damaged file at once salvage it once: a salvage
// holds the salvage lock alone, and looks at the file at the cache's path
// again under it (ReplaceDamagedCache, CacheSetup.cpp). Every opening of the
// cache shares that lock with the other openings (SetupCacheDB), so that no
// run opens the cache, puts a salvage in place or makes a new cache while a
// salvage is under way: it waits for the salvage to end, up to
// kSalvageWaitMilliseconds, and then answers its usual error.
//
// Another copy of the plug-in may have the damaged file open. From before
// the salvage reads the file until the file has been moved aside, the
// salvaging run holds the file's write lock (the write-ahead log's, or the
// rollback journal's RESERVED lock): a copy that writes meanwhile waits for
// it (the cache's busy time), and then finds its file moved aside
// (XCacheTransaction, CacheSqlite.h), so that nothing is written into the
// file after its rows were read. A copy that keeps a write transaction open
// longer than that makes the salvage fail; the next opening tries again.
// On Windows a file that another process holds open cannot be moved: the
// lock is dropped before the move, which then fails while another copy has
// the file open (the salvage is removed and the next opening tries again).

// How long a run waits for the salvage lock: for a salvage under way, or
// for the openings under way before a salvage.
extern const int kSalvageWaitMilliseconds;

// The salvage lock, through SQLite's own file layer, on the empty file
// "cache.db.salvage-lock" of the cache's folder (made when missing, never
// removed, so that every run locks the same file), held while the object
// lives; a run that is killed drops it. An opening shares it with other
// openings; a salvage has it alone. Each waits for the other up to
// kSalvageWaitMilliseconds.
enum enumSalvageLockKind { slkOpening = 0, slkSalvage = 1 };
class XSalvageLock {
 public:
  XSalvageLock(const XFileSpec& folder, enumSalvageLockKind kind);
  ~XSalvageLock();
  XSalvageLock(const XSalvageLock&) = delete;
  XSalvageLock& operator=(const XSalvageLock&) = delete;
  bool Held() const { return m_bolHeld; }
  // Another run held it all the time waited (rather than the file not
  // being there to lock: a folder that cannot be written).
  bool Busy() const { return m_bolBusy; }

 private:
  sqlite3* m_udtDB = nullptr;
  bool m_bolHeld = false;
  bool m_bolBusy = false;
};

// Salvages the damaged cache file of the folder (`emptied`: the file has no
// bytes, and nothing is read of it), its new file made under the name
// `madeName` first, and puts the salvage in place as described above; the
// notice is logged at level Error. Answers an error text, empty when a cache
// file may be opened; on an error the damaged file stays where it is (a
// salvage that could not be made) or the salvage waits beside it to be put
// in place.
UniString SalvageDamagedCache(clsPluginVars& vars, XFileSpec folder, const UniString& madeName, bool emptied);

// Where no "cache.db" is in the folder: puts a whole salvage found there
// ("cache.db.salvage") in its place, never over a file of that name. True
// when a cache file is there now (this run's placing, or another run's).
// A "cache.db.salvage" with a rollback journal beside it was left by an
// older version while it made it: it is no whole salvage, and is removed.
bool PlaceKeptSalvage(XFileSpec folder);
