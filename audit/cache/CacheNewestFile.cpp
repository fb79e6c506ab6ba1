#include "audit/cache/CacheNewestFile.h"

#include <cctype>
#include <string>

#include "audit/cache/CacheDamage.h"
#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheVfs.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "core/SystemText.h"
#include "files/XFileSpec.h"

namespace {

// The files SQLite keeps beside a database: they go with a removed file, so
// that a new file of the name never meets its predecessor's log or journal.
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// The places' file and its folder; false when the folder cannot be found.
bool Locate(XFileSpec* folder, std::string* path) {
  if (LocateCacheFolder(folder).IsNotEmpty()) return false;
  XFileSpec file = *folder;
  file.AddFileOrDirName(UniString(kCacheNewestFileName));
  *path = UniStringToUTF8(file.GetPath(CachePathStyle(), true));
  return !path->empty();
}

// A file that must go: damaged, refusing writes, or not to be opened.
bool MustGo(sqlite3* db, int code) {
  const int primary = code & 0xFF;
  return IsCacheDamageAnswer(db, code) || primary == SQLITE_CANTOPEN ||
         (primary == SQLITE_READONLY && code != SQLITE_READONLY_DBMOVED);
}

// The journal mode SQLite answers to the statement, in lower case.
int JournalMode(sqlite3* db, const char* sql, std::string* mode) {
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (code == SQLITE_OK) code = sqlite3_step(statement);
  if (code == SQLITE_ROW) {
    for (const unsigned char* c = sqlite3_column_text(statement, 0); c && *c; ++c) *mode += char(std::tolower(*c));
    code = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  return code;
}

// The journal and the table on a connection just opened.
int Prepare(sqlite3* db, bool wal) {
  sqlite3_busy_timeout(db, kNewestBusyMilliseconds);
  std::string mode;
  int code = JournalMode(db, wal ? "PRAGMA journal_mode=WAL;" : "PRAGMA journal_mode=DELETE;", &mode);
  if (code != SQLITE_OK) return code;
  // NORMAL keeps a file with the write-ahead log whole through a power cut;
  // with the rollback journal only FULL does.
  const char* sync = mode == "wal" ? "PRAGMA synchronous=NORMAL;" : "PRAGMA synchronous=FULL;";
  code = sqlite3_exec(db, sync, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return code;
  // Reads the schema too: a file that is no database says so here.
  return sqlite3_exec(db, CacheCreateSideTableSQL(kCacheNewestTableDef).c_str(), nullptr, nullptr, nullptr);
}

// Removes the file and the files beside it; false when the file stays.
bool Remove(XFileSpec folder, const std::string& path) {
  const std::string at = UniStringToUTF8(folder.GetPath(CachePathStyle(), true));
  const UniString name(kCacheNewestFileName);
  if (CacheFilePresence(path, at) == fpFound && !folder.XRemoveFile(name)) return false;
  for (const char* companion : kCompanions) {
    if (CacheFilePresence(path + companion, at) == fpFound) folder.XRemoveFile(name + UniString(companion));
  }
  return true;
}

void Close(clsPluginVars& vars) {
  // Statements left over would keep the file open until they go.
  sqlite3_close_v2(vars.m_udtNewestDB);
  vars.m_udtNewestDB = nullptr;
}

void GiveUp(clsPluginVars& vars, const UniString& why) {
  vars.m_bolNewestGivenUp = true;
  DebugOutput(dlWarning, UniString("Audit cache: The repeat check's places cannot be kept (") + why +
                             UniString("): each change's history is read whole in this run."));
}

// Removes a file that cannot be used, to be made anew; false (the run gives
// the places up) when it stays.
bool MakeAnew(clsPluginVars& vars, const XFileSpec& folder, const std::string& path, const UniString& why) {
  DebugOutput(dlWarning, UniString("Audit cache: The repeat check's places file ") + UTF8ToUniString(path) +
                             UniString(" cannot be used (") + why + UniString("); it is made anew."));
  if (Remove(folder, path)) return true;
  GiveUp(vars, UTF8ToUniString(path) + UniString(" cannot be removed"));
  return false;
}

}  // namespace

sqlite3* OpenNewestPlaces(clsPluginVars& vars) {
  if (vars.m_udtNewestDB) return vars.m_udtNewestDB;
  if (vars.m_bolNewestGivenUp || !vars.m_udtCacheDB) return nullptr;
  XFileSpec folder;
  std::string path;
  if (!Locate(&folder, &path)) {
    GiveUp(vars, UniString("the cache's folder cannot be found"));
    return nullptr;
  }
  for (int attempt = 0;; ++attempt) {
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, CacheVfsName());
    if (code == SQLITE_OK) code = Prepare(db, vars.m_bolCacheWal);
    if (code == SQLITE_OK) {
      vars.m_udtNewestDB = db;
      return db;
    }
    const int primary = code & 0xFF;
    const bool mustGo = MustGo(db, code);
    const UniString why = SqliteResultText(db, code);
    sqlite3_close_v2(db);
    // Another process holds a lock: the places wait for the next call.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return nullptr;
    if (!mustGo || attempt > 0) {
      GiveUp(vars, UTF8ToUniString(path) + UniString(": ") + why);
      return nullptr;
    }
    if (!MakeAnew(vars, folder, path, why)) return nullptr;
  }
}

void NewestPlacesFailed(clsPluginVars& vars, int code) {
  sqlite3* db = vars.m_udtNewestDB;
  const int primary = code & 0xFF;
  if (!db || primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return;
  if (!MustGo(db, code)) {
    // The next opening starts afresh: it finds a file that another process
    // made in place of this one, or makes the table again.
    Close(vars);
    return;
  }
  const UniString why = SqliteResultText(db, code);
  Close(vars);
  XFileSpec folder;
  std::string path;
  if (!Locate(&folder, &path)) {
    GiveUp(vars, UniString("the cache's folder cannot be found"));
    return;
  }
  MakeAnew(vars, folder, path, why);
}
