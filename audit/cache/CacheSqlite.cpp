// Shared SQLite handling of the audit cache.
#include "audit/cache/CacheSqlite.h"

#include <climits>
#include <cstdio>

#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheVfs.h"
#include "audit/structure/PluginVars.h"
#include "core/SystemText.h"
#include "files/XFileSpec.h"

// FreeDamagedCacheName builds the damaged file's new name from this one, and MoveDamagedCache
// renames this file and its companions in the cache folder.
const char kCacheFileName[] = "cache.db";
const char kCacheNewestFileName[] = "newest.db";

namespace {

// The files SQLite may keep beside a database (the rollback journal, the
// write-ahead log and its index); a damaged database takes them along, so
// that a new file of the old name never meets its predecessor's journal or
// log.
const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// Every statement member of the state object, in member order.
sqlite3_stmt* clsPluginVars::*const kStatementMembers[] = {
    &clsPluginVars::stmtAddToAuditCache,     &clsPluginVars::stmtCountAuditCacheForFile,
    &clsPluginVars::stmtGetAuditCacheItem,   &clsPluginVars::stmtRemoveAuditCacheItem,
    &clsPluginVars::stmtAddToAccessCache,    &clsPluginVars::stmtCountAccessCacheForFile,
    &clsPluginVars::stmtGetAccessCacheItem,  &clsPluginVars::stmtRemoveAccessCacheItem,
    &clsPluginVars::stmtCheckDeleteCache,    &clsPluginVars::stmtUpdateDeleteCache,
    &clsPluginVars::stmtAddToDeleteCache,    &clsPluginVars::stmtCountDeleteCacheForFile,
    &clsPluginVars::stmtGetDeleteCacheItem,  &clsPluginVars::stmtRemoveDeleteCacheItem,
    &clsPluginVars::stmtClaimAuditCacheItem, &clsPluginVars::stmtClaimAccessCacheItem,
    &clsPluginVars::stmtClaimDeleteCacheItem,
};

// The folder is taken by value, so adding the name leaves the caller's XFileSpec pointing at the
// folder; the result is used only in log text.
UniString PathOf(XFileSpec folder, const UniString& name) {
  folder.AddFileOrDirName(name);
  return folder.GetPath(CachePathStyle(), true);
}

// A name held by a folder counts as taken too, so a damaged file is never renamed onto a
// directory.
bool EntryExists(XFileSpec& folder, const UniString& name) {
  return folder.XFileExists(name) || folder.XDirExists(name);
}

}  // namespace

void XCacheTrace::Line(const UniString& text) {
  if (m_udtTrace)
    m_udtTrace->Output(dlInfo, text);
  else
    DebugOutput(dlInfo, text);
}

// Returning before the text is built skips the concatenation and the error-message lookup whenever
// Info is not logged.
void XCacheTrace::Result(sqlite3* db, const char* call, int code) {
  if (!Wanted()) return;
  Line(UniString("sqlite3_") + UniString(call) + UniString(" returned: ") + SqliteResultText(db, code));
}

void XCacheTrace::Result(sqlite3* db, const char* call, const char* statement, int code) {
  if (!Wanted()) return;
  Line(UniString("sqlite3_") + UniString(call) + UniString("(") + UniString(statement) + UniString(") returned: ") +
       SqliteResultText(db, code));
}

void XCacheTrace::Statement(const char* prefix, const std::string& sql) {
  if (!Wanted()) return;
  // The SQL is converted as charset 1, as CacheUTF8 writes it, and cut to 100 characters after
  // conversion, not to 100 bytes.
  Line(UniString(prefix) + UniString(sql.c_str(), 1, int(sql.size())).Left(100));
}

UniString SqliteResultText(sqlite3* db, int code) {
  UniString text{long(code)};
  // This code is produced by XCacheTransaction::Begin, not by a failing SQLite call, so the
  // connection's message would describe something else.
  if (code == kCacheMovedAside) {
    // Answered by the transaction itself, not by SQLite.
    text += UniString(" (the cache file was moved aside by another copy of the plug-in)");
  } else if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE) {
    // With a connection, its most recent error message; without one, SQLite's generic text for the
    // code, so a failed open (db null) still reads as, for example, "14 (unable to open database
    // file)".
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    text += UniString(" (") + UniString(message) + UniString(")");
  }
  return text;
}

// A null db reports the cache as not open, whatever code is passed.
UniString CacheLookFailed(sqlite3* db, int code) {
  return UniString("Could not look into the audit cache: ") +
         (db ? SqliteResultText(db, code) : UniString("it is not open."));
}

const int kCacheMovedAside = SQLITE_READONLY_DBMOVED;

bool IsCacheDamage(int code) {
  // The low byte is the primary code of an extended one: SQLITE_CORRUPT_INDEX is 779, and 779 &
  // 0xFF is 11, SQLITE_CORRUPT.
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

int PrepareCacheStatement(sqlite3* db, sqlite3_stmt** statement, const char* name, const std::string& sql,
                          XCacheTrace& trace) {
  // A statement stays prepared until CloseCacheDB finalizes it and sets it to null, so each member
  // is prepared once per connection.
  if (*statement) return SQLITE_OK;
  trace.Statement("Preparing SQL (first 100 chars): ", sql);
  const int code = sqlite3_prepare_v2(db, sql.c_str(), -1, statement, nullptr);
  trace.Result(db, "prepare", name, code);
  if (code != SQLITE_OK) {
    const int finalized = sqlite3_finalize(*statement);
    *statement = nullptr;
    trace.Result(db, "finalize", name, finalized);
  }
  return code;
}

UniString CacheColumnText(sqlite3_stmt* statement, int column) {
  // sqlite3_column_text must come before sqlite3_column_bytes, so that the length counts the UTF-8
  // form; the explicit length keeps zero bytes inside the text.
  const unsigned char* bytes = sqlite3_column_text(statement, column);
  if (!bytes) return UniString();
  return UniString(reinterpret_cast<const char*>(bytes), 1, sqlite3_column_bytes(statement, column));
}

std::string CacheIDList(const UniStringList& ids) {
  std::string list;
  for (const UniString& id : ids) {
    // Because each ID goes through ToInt and std::to_string, the list holds only numbers and
    // commas; for example, {" 12", "0", "7"} gives "12,7".
    const long number = id.Trim().ToInt();
    if (number == 0) continue;
    list += (list.empty() ? "" : ",") + std::to_string(number);
  }
  return list;
}

std::string CacheUTF8(const UniString& text) {
  // Charset 1 writes each unit as one to three bytes, a zero unit as a zero byte.
  std::size_t size = 0;
  // The byte count is worked out first: "aé€" needs 1 + 2 + 3 = 6 bytes, since é is below 0x800
  // and € is not.
  for (int i = 0; i < text.Length(); ++i) {
    const unsigned short unit = text.GetBytes()[i];
    size += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
  }
  // An empty text never reaches GetCString.
  if (size == 0) return std::string();
  // Beyond what one call can write, SQLite's own limit refuses the text anyway.
  if (size > std::size_t(INT_MAX)) size = std::size_t(INT_MAX);
  std::string bytes(size + 1, '\0');  // GetCString closes with a 0 byte
  const int written = text.GetCString(reinterpret_cast<unsigned char*>(&bytes[0]), int(size), 1);
  // The resize drops the closing zero and any space GetCString did not fill; zero units written as
  // zero bytes stay in the string.
  bytes.resize(std::size_t(written));
  return bytes;
}

void XCacheBinder::Text(int position, const char* bytes, std::size_t length) {
  static const char kEmpty[] = "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, so the caller's buffer
  // may go at once.
  const int code = sqlite3_bind_text64(m_udtStatement, position, bytes ? bytes : kEmpty,
                                       bytes ? length : 0, SQLITE_TRANSIENT, SQLITE_UTF8);
  // Later binds still run after a failure, so the caller can bind everything and then check Code()
  // once.
  if (m_intCode == SQLITE_OK) m_intCode = code;
}

void XCacheBinder::Lasting(int position, const char* bytes, std::size_t length) {
  static const char kEmpty[] = "";
  // SQLITE_STATIC makes SQLite keep only the pointer, which is why the header binds the caller to
  // keep the text in place.
  const int code = sqlite3_bind_text64(m_udtStatement, position, bytes ? bytes : kEmpty, bytes ? length : 0,
                                       SQLITE_STATIC, SQLITE_UTF8);
  if (m_intCode == SQLITE_OK) m_intCode = code;
}

void XCacheBinder::Integer(int position, std::int64_t value) {
  const int code = sqlite3_bind_int64(m_udtStatement, position, value);
  if (m_intCode == SQLITE_OK) m_intCode = code;
}

void XCacheBinder::Null(int position) {
  const int code = sqlite3_bind_null(m_udtStatement, position);
  if (m_intCode == SQLITE_OK) m_intCode = code;
}

int XCacheTransaction::Begin() {
  const int code = sqlite3_exec(m_udtDB, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  m_udtTrace.Result(m_udtDB, "exec(BEGIN IMMEDIATE)", code);
  // Only a successful BEGIN marks the transaction open, so the destructor never rolls back a
  // transaction this guard did not start.
  m_bolOpen = code == SQLITE_OK;
  // Under the write lock: a file that another copy set aside (it holds that
  // lock from its copy of the file to its move) gets nothing more.
  if (m_bolOpen && CacheFileMoved(m_udtDB)) {
    // The rollback releases the write lock before kCacheMovedAside is returned, so the reopen that
    // follows does not wait on this connection.
    RollBackCacheTransaction(m_udtDB, m_udtTrace);
    m_bolOpen = false;
    m_udtTrace.Line(UniString("The cache file was moved aside by another copy of the plug-in; it is opened again."));
    return kCacheMovedAside;
  }
  return code;
}

int XCacheTransaction::Commit() {
  const int code = sqlite3_exec(m_udtDB, "COMMIT;", nullptr, nullptr, nullptr);
  m_udtTrace.Result(m_udtDB, "exec(COMMIT)", code);
  // After a failed COMMIT the guard stays open, and its destructor rolls back unless SQLite has
  // already ended the transaction.
  if (code == SQLITE_OK) m_bolOpen = false;
  return code;
}

XCacheTransaction::~XCacheTransaction() {
  if (m_bolOpen) RollBackCacheTransaction(m_udtDB, m_udtTrace);
}

void RollBackCacheTransaction(sqlite3* db, XCacheTrace& trace) {
  // A failed COMMIT, a full disk or an I/O error may have ended the
  // transaction already.
  if (!db || sqlite3_get_autocommit(db)) return;
  const int code = sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  trace.Result(db, "exec(ROLLBACK)", code);
}

void CloseCacheDB(clsPluginVars& vars, XCacheTrace& trace) {
  // Every statement is finalized before the close, because sqlite3_close refuses (SQLITE_BUSY) a
  // connection that still has unfinalized statements.
  for (sqlite3_stmt* clsPluginVars::*member : kStatementMembers) {
    sqlite3_stmt*& statement = vars.*member;
    if (!statement) continue;
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  if (!vars.m_udtCacheDB) return;
  // A transaction still open is rolled back first, so the close does not end it implicitly.
  RollBackCacheTransaction(vars.m_udtCacheDB, trace);
  const int code = sqlite3_close(vars.m_udtCacheDB);
  // The trace is given no db, since a successful close has already freed the handle;
  // SqliteResultText then uses sqlite3_errstr.
  trace.Result(nullptr, "close", code);
  vars.m_udtCacheDB = nullptr;
  vars.m_bolCacheWal = false;
  // The rows told are known by their IDs in this file; a cache made anew
  // gives what it carries over new ones.
  vars.m_udtToldNotices.Clear();
}

UniString LocateCacheFolder(XFileSpec* folder, std::vector<std::string>* madeIn) {
  // The folder is moved in place: on success it points at the audit folder itself.
  if (!folder->FindSysFolder(sfPreferences)) return UniString("Could not find Preferences folder.");
  for (const char* name : {"ZQV", "ZQV Audit"}) {
    // The parent is read before the name is added, so creating both levels records the Preferences
    // path and then the ZQV path.
    const UniString parent = folder->GetPath(CachePathStyle(), true);
    folder->AddFileOrDirName(UniString(name));
    if (folder->XDirExists(UniString())) continue;
    // A folder made by someone else between the test and the creation is
    // just as good.
    if (folder->XCreateDir(UniString())) {
      if (madeIn) madeIn->push_back(UniStringToUTF8(parent));
    } else if (!folder->XDirExists(UniString())) {
      return UniString("Could not create ") + UniString(name) + UniString(" folder in Preferences folder.");
    }
  }
  return UniString();
}

namespace {

// Null means the platform's SyncCacheFolder is used.
bool (*g_fncFolderSync)(const std::string&) = nullptr;

}  // namespace

void SetCacheFolderSync(bool (*sync)(const std::string& folder)) { g_fncFolderSync = sync; }

void SyncCacheWayFolder(const std::string& folder) {
  // An empty path is passed over without syncing.
  if (folder.empty()) return;
  const bool synced = g_fncFolderSync ? g_fncFolderSync(folder) : SyncCacheFolder(folder);
  // A sync failure is only logged; the caller goes on.
  if (!synced)
    DebugOutput(dlWarning, UniString("Audit cache: Could not sync the folder ") + UTF8ToUniString(folder) +
                               UniString("; its new entries reach the disk when the system writes them."));
}

UniString FreeDamagedCacheName(clsPluginVars& vars, XFileSpec& folder) {
  // The fields start at zero, so the stamp still prints as digits if decoding leaves them
  // untouched; a month of 3 prints as "03".
  unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  vars.Now().DecodeDateTime(&year, &month, &day, &hour, &minute, &second);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, ".bad-%04u%02u%02u-%02u%02u%02u", unsigned(year), unsigned(month),
                unsigned(day), unsigned(hour), unsigned(minute), unsigned(second));
  const UniString base = UniString(kCacheFileName) + UniString(stamp);
  // The first candidate has no counter and the next is "-2", up to "-1000". Each candidate must be
  // free for the file and for its "-journal", "-wal" and "-shm" names, because MoveDamagedCache
  // renames the companions to those names.
  for (long n = 1; n <= 1000; ++n) {
    const UniString candidate = n == 1 ? base : base + UniString("-") + UniString(n);
    bool free = !EntryExists(folder, candidate);
    for (const char* suffix : kCompanionSuffixes)
      free = free && !EntryExists(folder, candidate + UniString(suffix));
    if (free) return candidate;
  }
  return UniString();
}

UniString MoveDamagedCache(XFileSpec& folder, const UniString& badName) {
  const UniString cacheName(kCacheFileName);
  // The companions go first: a journal left behind would be played into the
  // new file of the old name.
  for (const char* suffix : kCompanionSuffixes) {
    const UniString from = cacheName + UniString(suffix);
    // A companion that is not there is simply skipped.
    if (!folder.XFileExists(from)) continue;
    // XRenameFile takes the new name first and the existing name second.
    if (!folder.XRenameFile(badName + UniString(suffix), from)) {
      DebugOutput(dlError, UniString("Audit cache: Could not move ") + PathOf(folder, from) +
                               UniString(" aside: ") + folder.ErrorString());
      // Companions already renamed stay under the new name; cache.db itself stays where it is.
      return UniString("Could not move the damaged cache db aside.");
    }
  }
  // A cache.db that is already gone is not an error.
  if (folder.XFileExists(cacheName) && !folder.XRenameFile(badName, cacheName)) {
    DebugOutput(dlError, UniString("Audit cache: Could not move ") + PathOf(folder, cacheName) +
                             UniString(" aside: ") + folder.ErrorString());
    return UniString("Could not move the damaged cache db aside.");
  }
  DebugOutput(dlError, UniString("Audit cache: The cache db ") + PathOf(folder, cacheName) +
                           UniString(" is damaged; it was moved to ") + PathOf(folder, badName) +
                           UniString(" and a new one is made."));
  return UniString();
}
