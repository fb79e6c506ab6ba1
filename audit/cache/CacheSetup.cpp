// clsPluginVars::SetupCacheDB: opens "cache.db", or creates it, and brings its
// three tables up to the current format.
//
// The cache is opened lazily by the first capture (or by StartupFile) and
// stays open until the state object is deleted. A call that fails closes
// whatever it opened (nothing stays half set up, no transaction stays open),
// so the next call tries again. Every opening checks the file's integrity: a
// damaged index is rebuilt; a file that turns out not to be a database, or a
// damaged one (any answer of SQLite that says so, or a header that forbids
// writing), is replaced by a new cache holding every row that could still be
// read, and the damaged file is moved aside. A file emptied before the
// opening is moved aside before SQLite sees it, with the log beside it.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audit/cache/CacheDamage.h"
#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheVfs.h"
#include "audit/structure/PluginVars.h"
#include "core/MTRand.h"
#include "core/SystemText.h"
#include "files/XFileSpec.h"

namespace {

const char kExecuting[] = "Executing SQL (first 100 chars): ";

// The cache file that an opening of this run made and left without a byte
// (it failed before its first write, on a full disk for instance). No cache
// was expected in it: the next opening takes it for a new file, not for an
// emptied cache, and does not set it aside and tell the user every time.
std::string g_strMadeEmpty;

struct stcSetupOutcome {
  UniString error;       // empty on success
  bool damaged = false;  // the file is no usable database (IsCacheDamageAnswer)
};

// One attempt to open the cache file and bring it into shape. On failure
// everything it opened is closed again and the handle is null.
class clsCacheOpener {
 public:
  clsCacheOpener(clsPluginVars& vars, XCacheTrace& trace) : m_udtVars(vars), m_udtTrace(trace) {}
  ~clsCacheOpener() { FinalizeProbe(); }

  stcSetupOutcome Open(const std::string& folder, const std::string& path, bool existed);

 private:
  sqlite3* DB() const { return m_udtVars.m_udtCacheDB; }
  // Ends the attempt with an error: the connection is closed.
  stcSetupOutcome Fail(const char* text, int code);
  int Exec(const std::string& sql);
  int QueryInteger(const char* sql, long long* value);
  void FinalizeProbe();
  int ProbeTables(bool exists[3]);
  // Columns of an existing table: appends to the repair script what the
  // table lacks. Answers a SQLite code.
  int RepairTable(enumCacheTable table, std::string* script);
  // Appends to the script the index of a table that existed, made anew when
  // an older cache has it on other columns. Answers a SQLite code.
  int RepairIndex(enumCacheTable table, std::string* script);

  clsPluginVars& m_udtVars;
  XCacheTrace& m_udtTrace;
  sqlite3_stmt* m_udtProbe = nullptr;
};

stcSetupOutcome clsCacheOpener::Fail(const char* text, int code) {
  stcSetupOutcome outcome;
  outcome.error = UniString(text);
  outcome.damaged = IsCacheDamageAnswer(DB(), code);
  FinalizeProbe();
  CloseCacheDB(m_udtVars, m_udtTrace);
  return outcome;
}

int clsCacheOpener::Exec(const std::string& sql) {
  m_udtTrace.Statement(kExecuting, sql);
  const int code = sqlite3_exec(DB(), sql.c_str(), nullptr, nullptr, nullptr);
  m_udtTrace.Result(DB(), "exec", code);
  return code;
}

int clsCacheOpener::QueryInteger(const char* sql, long long* value) {
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(DB(), sql, -1, &statement, nullptr);
  if (code == SQLITE_OK) {
    code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
      *value = sqlite3_column_int64(statement, 0);
      code = SQLITE_OK;
    }
  }
  if (code != SQLITE_OK) m_udtTrace.Line(UniString(sql) + UniString(" returned: ") + SqliteResultText(DB(), code));
  sqlite3_finalize(statement);
  return code;
}

void clsCacheOpener::FinalizeProbe() {
  if (!m_udtProbe) return;
  const int code = sqlite3_finalize(m_udtProbe);
  m_udtProbe = nullptr;
  m_udtTrace.Result(DB(), "finalize(stmtCheckForTable)", code);
}

int clsCacheOpener::ProbeTables(bool exists[3]) {
  for (enumCacheTable table : kCacheTables) {
    const char* name = CacheTableDef(table).name;
    int code = sqlite3_bind_text(m_udtProbe, 1, name, -1, SQLITE_TRANSIENT);
    if (code == SQLITE_OK) code = sqlite3_step(m_udtProbe);
    m_udtTrace.Result(DB(), "step(stmtCheckForTable)", code);
    exists[table] = code == SQLITE_ROW;
    m_udtTrace.Result(DB(), "reset(stmtCheckForTable)", sqlite3_reset(m_udtProbe));
    if (code != SQLITE_ROW && code != SQLITE_DONE) return code;
  }
  return SQLITE_OK;
}

int clsCacheOpener::RepairTable(enumCacheTable table, std::string* script) {
  const stcCacheTableDef& def = CacheTableDef(table);
  std::vector<bool> hasColumn(def.columnCount, false);
  bool idIsRowID = false;
  for (std::size_t i = 0; i < def.columnCount; ++i) {
    const char* dataType = nullptr;
    int primaryKey = 0;
    const int code = sqlite3_table_column_metadata(DB(), nullptr, def.name, def.columns[i].name, &dataType,
                                                   nullptr, nullptr, &primaryKey, nullptr);
    if (code != SQLITE_OK && code != SQLITE_ERROR) return code;  // not "no such column"
    hasColumn[i] = code == SQLITE_OK;
    if (i == 0 && hasColumn[0])
      idIsRowID = primaryKey && dataType && sqlite3_stricmp(dataType, "INTEGER") == 0;
  }

  const std::string quoted = CacheQuoted(def.name);
  if (!idIsRowID) {
    // Without "ID" as its row id a table's rows cannot be addressed: it is
    // made anew under the current definition, its rows copied in the order
    // in which they were written, and they get their "ID" from SQLite.
    const std::string old = std::string(def.name) + " (old)";
    std::string columns;
    for (std::size_t i = 1; i < def.columnCount; ++i) {
      if (!hasColumn[i]) continue;
      if (!columns.empty()) columns += ", ";
      columns += CacheQuoted(def.columns[i].name);
    }
    *script += "ALTER TABLE " + quoted + " RENAME TO " + CacheQuoted(old.c_str()) + ";\r";
    *script += CacheCreateTableSQL(table);
    if (!columns.empty())
      *script += "INSERT INTO " + quoted + " (" + columns + ") SELECT " + columns + " FROM " +
                 CacheQuoted(old.c_str()) + " ORDER BY rowid;\r";
    *script += "DROP TABLE " + CacheQuoted(old.c_str()) + ";\r";
    return SQLITE_OK;
  }
  for (std::size_t i = 1; i < def.columnCount; ++i) {
    if (hasColumn[i]) continue;
    *script += "ALTER TABLE " + quoted + " ADD " + CacheQuoted(def.columns[i].name) + " " +
               def.columns[i].type + ";\r";
  }
  return SQLITE_OK;
}

int clsCacheOpener::RepairIndex(enumCacheTable table, std::string* script) {
  const stcCacheTableDef& def = CacheTableDef(table);
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(DB(), "SELECT name FROM pragma_index_info(?) ORDER BY seqno", -1, &statement, nullptr);
  if (code == SQLITE_OK) code = sqlite3_bind_text(statement, 1, def.indexName, -1, SQLITE_STATIC);
  std::vector<std::string> columns;
  while (code == SQLITE_OK || code == SQLITE_ROW) {
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW) break;
    const unsigned char* name = sqlite3_column_text(statement, 0);
    columns.push_back(name ? reinterpret_cast<const char*>(name) : "");
  }
  sqlite3_finalize(statement);
  if (code != SQLITE_DONE) return code;
  if (!columns.empty() && columns != CacheIndexColumns())
    *script += "DROP INDEX IF EXISTS " + CacheQuoted(def.indexName) + ";\r";
  *script += CacheCreateIndexSQL(table);
  return SQLITE_OK;
}

stcSetupOutcome clsCacheOpener::Open(const std::string& folder, const std::string& path, bool existed) {
  const char* openText = existed ? "Could not open cache db." : "Could not create cache db.";
  int code = sqlite3_open_v2(path.c_str(), &m_udtVars.m_udtCacheDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             CacheVfsName());
  m_udtTrace.Result(DB(), "open", code);
  if (code != SQLITE_OK) return Fail(openText, code);
  sqlite3_busy_timeout(DB(), 1000);

  // A file without pages gets incremental auto-vacuum before anything is
  // written into it (the write-ahead log's header is), which needs no
  // rebuild of the file.
  long long pages = 0;
  code = QueryInteger("PRAGMA page_count;", &pages);
  if (code != SQLITE_OK) return Fail(openText, code);
  // The header has been read: one that lets SQLite only read the file would
  // fail every capture.
  if (CacheHeaderForbidsWriting(DB(), path)) {
    m_udtTrace.Line(UniString("The cache file's header forbids writing."));
    return Fail(openText, SQLITE_CORRUPT);
  }
  if (pages == 0) {
    code = Exec("PRAGMA auto_vacuum=INCREMENTAL;");
    if (code != SQLITE_OK) return Fail("Could not create cache tables.", code);
  }

  // A change is on the disk once its capture answered (CacheJournal.cpp).
  code = SetupCacheJournal(m_udtVars, folder, m_udtTrace);
  if (code != SQLITE_OK) return Fail(openText, code);

  const std::string probe = "SELECT name FROM sqlite_master WHERE type='table' and name=?";
  m_udtTrace.Statement("Preparing SQL (first 100 chars): ", probe);
  code = sqlite3_prepare_v2(DB(), probe.c_str(), -1, &m_udtProbe, nullptr);
  m_udtTrace.Result(DB(), "prepare(stmtCheckForTable)", code);
  if (code != SQLITE_OK) return Fail("Could not prepare cache table check statement.", code);
  bool exists[3] = {false, false, false};
  code = ProbeTables(exists);
  if (code != SQLITE_OK) return Fail(openText, code);

  if (!exists[ctAuditLog] || !exists[ctAccessLog] || !exists[ctDeleteLog]) {
    std::string script = "BEGIN TRANSACTION;\r";
    for (enumCacheTable table : kCacheTables)
      if (!exists[table]) script += CacheCreateTableSQL(table) + CacheCreateIndexSQL(table);
    code = Exec(script + "COMMIT;");
    if (code != SQLITE_OK) return Fail("Could not create cache tables.", code);
  }

  std::string repair;
  for (enumCacheTable table : kCacheTables) {
    if (!exists[table]) continue;
    code = RepairTable(table, &repair);
    if (code == SQLITE_OK) code = RepairIndex(table, &repair);
    if (code != SQLITE_OK) return Fail("Could not alter cache tables.", code);
  }
  if (!repair.empty()) {
    code = Exec("BEGIN TRANSACTION;\r" + repair + "COMMIT;");
    if (code != SQLITE_OK) return Fail("Could not alter cache tables.", code);
  }

  // A damaged index hides rows from every statement that uses it: the
  // indexes are rebuilt, and a file that is still damaged is salvaged.
  if (CheckCacheIntegrity(DB(), m_udtTrace) == ciDamaged) return Fail(openText, SQLITE_CORRUPT);

  // An older file without incremental auto-vacuum is rebuilt once so that it
  // gets it; a file that has it is never rebuilt at opening.
  long long autoVacuum = 0;
  code = QueryInteger("PRAGMA auto_vacuum;", &autoVacuum);
  if (code == SQLITE_OK && autoVacuum != 2) code = Exec("PRAGMA auto_vacuum=INCREMENTAL;\rVACUUM;");
  if (code != SQLITE_OK) {
    if (IsCacheDamageAnswer(DB(), code)) return Fail("Could not vacuum cache tables.", code);
    // The cache works without it; the mover's vacuum steps just free less.
    DebugOutput(dlWarning, UniString("SetupCacheDB: Could not vacuum cache tables: ") +
                               SqliteResultText(DB(), code));
  }
  FinalizeProbe();
  return stcSetupOutcome();
}

// 128 random bits as 32 lower-case hexadecimal digits, from the system's
// random source (the plug-in's generator where it cannot be read).
std::string NewRunID(MTRand& random) {
  std::uint32_t words[4] = {0, 0, 0, 0};
  if (!ReadSystemRandomWords(words, 4)) {
    for (std::uint32_t& word : words) word = random.randInt();
  }
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
  return text;
}

}  // namespace

UniString clsPluginVars::SetupCacheDB() {
  clsFuncDebug function(UniString("SetupCacheDB"), dlFull);
  if (m_udtCacheDB) return UniString();
  XCacheTrace trace(&function);

  XFileSpec file;
  const UniString error = LocateCacheFolder(&file);
  if (error.IsNotEmpty()) return error;
  const std::string folder = UniStringToUTF8(file.GetPath(CachePathStyle(), true));
  file.AddFileOrDirName(UniString(kCacheFileName));
  const std::string path = UniStringToUTF8(file.GetPath(CachePathStyle(), true));
  if (path.empty()) return UniString("Could not create cache db.");

  bool existed = file.XFileExists(UniString());
  if (existed && path != g_strMadeEmpty && CacheFileIsEmptied(path)) {
    // SQLite would take it for a new database and delete the log beside it.
    const UniString aside = SetEmptiedCacheAside(*this, trace);
    if (aside.IsNotEmpty()) return aside;
    existed = false;
  }
  stcSetupOutcome outcome = clsCacheOpener(*this, trace).Open(folder, path, existed);
  bool made = !existed;  // the opening makes the file
  if (outcome.damaged) {
    // The rows that can still be read go into a new cache; the damaged file
    // stays beside it for a person to look at.
    const UniString moved = ReplaceDamagedCache(*this, trace);
    if (moved.IsNotEmpty()) return outcome.error;
    made = !file.XFileExists(UniString());  // else the salvaged cache is in place
    outcome = clsCacheOpener(*this, trace).Open(folder, path, false);
  }
  g_strMadeEmpty = outcome.error.IsNotEmpty() && made ? path : std::string();
  // The run begins with its first open cache: from here on it may claim.
  if (m_udtCacheDB) m_udtRun.Start(folder, NewRunID(m_udtRandom));
  return outcome.error;
}
