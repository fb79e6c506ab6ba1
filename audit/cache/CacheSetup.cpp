// clsPluginVars::SetupCacheDB: opens "cache.db", or creates it, and brings its
// tables (the three queues and the tables beside them, CacheSchema.h) up to
// the current format. clsPluginVars::LeaveHostRecord: at the plug-in's start,
// before any file or the cache is opened, the record of the host process
// left in the cache's folder ("Runs"), under the run's ID chosen then.
//
// The cache is opened lazily by the first capture (or by StartupFile) and
// stays open until the state object is deleted. A call that fails closes
// whatever it opened (nothing stays half set up, no transaction stays open),
// so the next call tries again. Every opening checks the file's integrity: a
// damaged index is rebuilt; a file that turns out not to be a database, or a
// damaged one (any answer of SQLite that says so, a header that forbids
// writing, or rows that the repair of an older version's tables cannot
// copy), is replaced by a new cache holding every row that could still be
// read and the notice of what was lost, and the damaged file is moved aside
// (CacheDamage.h). A file emptied before the opening is replaced the same
// way before SQLite sees it, and moved aside with the log beside it. A whole
// salvage found beside a missing "cache.db" (a run stopped between moving
// the damaged file aside and putting the salvage in its place) is put in
// place, never replaced by an empty new cache.
//
// Several processes may open the cache at once. A new cache is made whole
// under a name of the run's own beside "cache.db", closed, and then put in
// place only where no "cache.db" is there yet (never over one): a run that
// finds one there removes its own and opens that one. So "cache.db" is never
// seen without its tables, and an empty "cache.db" is one that was emptied
// after it held its tables. A file that lacks tables, columns or indexes (an
// older version's) is completed once, under the database's write lock, with
// the tables probed again inside it: a second run that finds it completed
// meanwhile does nothing. Before the first capture in a new cache folder is
// confirmed, every folder on its way has been synced (SyncCacheFolder), so
// that a power cut cannot take the folders, or the cache's name, back; the
// cache's folder is synced again once "Runs" is made in it (by the plug-in's
// start, or by the run's start at the first opening). Every opening shares
// the salvage lock with the other openings (CacheDamage.h): none runs while
// another copy salvages a damaged cache, moving it aside and putting the
// salvage in its place; it waits for that to end. A connection
// whose file another copy moved aside is closed by the next call, and the
// cache at the path opened in its place.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <set>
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
// A new cache is made under this name, followed by the run's ID.
const char kNewCachePrefix[] = "cache.db.new-";
// A new cache left under its own name longer than this was left by a run
// that stopped while making it.
const long kLeftNewCacheSeconds = 10 * 60;

void (*g_fncSetupHook)(enumCacheSetupStep) = nullptr;

struct stcSetupOutcome {
  UniString error;       // empty on success
  bool damaged = false;  // the file is no usable database (IsCacheDamageAnswer)
  bool emptied = false;  // the file has no bytes (CacheFileIsEmptied)
  bool gone = false;     // no file at the path could be opened
};

// What a cache file lacks: the tables to make (with their indexes), and the
// repair of those it has (columns, row IDs, indexes), with the tables that
// are no queues it lacks.
struct stcSchemaPlan {
  std::string create;
  std::string repair;
  bool Empty() const { return create.empty() && repair.empty(); }
};

// One attempt to open an existing cache file and bring it into shape. On
// failure everything it opened is closed again and the handle is null.
class clsCacheOpener {
 public:
  clsCacheOpener(clsPluginVars& vars, XCacheTrace& trace) : m_udtVars(vars), m_udtTrace(trace) {}
  ~clsCacheOpener() { FinalizeProbe(); }

  stcSetupOutcome Open(const std::string& folder, const std::string& path, bool existed);

 private:
  sqlite3* DB() const { return m_udtVars.m_udtCacheDB; }
  // Ends the attempt with an error: the connection is closed (and with it
  // any transaction rolled back). `damaged`: the file is damage whatever
  // the code says.
  stcSetupOutcome Fail(const char* text, int code, bool damaged = false);
  int Exec(const std::string& sql);
  int QueryInteger(const char* sql, long long* value);
  void FinalizeProbe();
  // Which of the names (tables) the file holds.
  int Probe(const char* name, bool* exists);
  // What the file lacks, as it stands now.
  int PlanSchema(stcSchemaPlan* plan);
  // Columns and row IDs of an existing table: appends to the repair script
  // what the table lacks. Answers a SQLite code.
  int RepairTable(enumCacheTable table, std::string* script);
  // Appends to the script the indexes a table lacks, made anew when an older
  // cache has one on other columns. Answers a SQLite code.
  int RepairIndexes(enumCacheTable table, std::string* script);

  clsPluginVars& m_udtVars;
  XCacheTrace& m_udtTrace;
  sqlite3_stmt* m_udtProbe = nullptr;
};

stcSetupOutcome clsCacheOpener::Fail(const char* text, int code, bool damaged) {
  stcSetupOutcome outcome;
  outcome.error = UniString(text);
  outcome.damaged = damaged || IsCacheDamageAnswer(DB(), code);
  outcome.gone = (code & 0xFF) == SQLITE_CANTOPEN;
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

int clsCacheOpener::Probe(const char* name, bool* exists) {
  int code = sqlite3_bind_text(m_udtProbe, 1, name, -1, SQLITE_TRANSIENT);
  if (code == SQLITE_OK) code = sqlite3_step(m_udtProbe);
  m_udtTrace.Result(DB(), "step(stmtCheckForTable)", code);
  *exists = code == SQLITE_ROW;
  m_udtTrace.Result(DB(), "reset(stmtCheckForTable)", sqlite3_reset(m_udtProbe));
  return code == SQLITE_ROW || code == SQLITE_DONE ? SQLITE_OK : code;
}

int clsCacheOpener::PlanSchema(stcSchemaPlan* plan) {
  *plan = stcSchemaPlan();
  for (enumCacheTable table : kCacheTables) {
    bool exists = false;
    int code = Probe(CacheTableDef(table).name, &exists);
    if (code != SQLITE_OK) return code;
    if (!exists) {
      plan->create += CacheCreateTableSQL(table) + CacheCreateIndexSQL(table);
      continue;
    }
    code = RepairTable(table, &plan->repair);
    if (code != SQLITE_OK) return code;
  }
  // The tables that are no queues are made where missing, the others left
  // as they are: a cache without one is complete otherwise.
  for (const stcCacheSideTable& side : kCacheSideTables) {
    bool exists = false;
    const int code = Probe(side.name, &exists);
    if (code != SQLITE_OK) return code;
    if (!exists) plan->repair += CacheCreateSideTableSQL(side);
  }
  // An older version kept the repeat check's places in the cache, where
  // every opening's integrity check walked them: they go (each key's history
  // is read whole once more); the places are kept in a file of their own.
  bool placesHere = false;
  const int code = Probe(kCacheNewestTable, &placesHere);
  if (code != SQLITE_OK) return code;
  if (placesHere) plan->repair += "DROP TABLE " + CacheQuoted(kCacheNewestTable) + ";\r";
  return SQLITE_OK;
}

int clsCacheOpener::RepairTable(enumCacheTable table, std::string* script) {
  const stcCacheTableDef& def = CacheTableDef(table);
  std::vector<bool> hasColumn(def.columnCount, false);
  bool idIsRowID = false, idNeverGivenTwice = false;
  for (std::size_t i = 0; i < def.columnCount; ++i) {
    const char* dataType = nullptr;
    int primaryKey = 0, autoIncrement = 0;
    const int code = sqlite3_table_column_metadata(DB(), nullptr, def.name, def.columns[i].name, &dataType,
                                                   nullptr, nullptr, &primaryKey, &autoIncrement);
    if (code != SQLITE_OK && code != SQLITE_ERROR) return code;  // not "no such column"
    hasColumn[i] = code == SQLITE_OK;
    if (i == 0 && hasColumn[0]) {
      idIsRowID = primaryKey && dataType && sqlite3_stricmp(dataType, "INTEGER") == 0;
      // A row ID given without AUTOINCREMENT is given again once the row
      // that bore the highest was removed.
      idNeverGivenTwice = idIsRowID && autoIncrement;
    }
  }

  const std::string quoted = CacheQuoted(def.name);
  if (!idNeverGivenTwice) {
    // The table is made anew under the current definition and its rows
    // copied in the order in which they were written: they keep their "ID"
    // where it was the row ID (claims and what runs remember name rows by
    // it), else SQLite gives them one. SQLite then gives the next row an ID
    // above every ID kept.
    const std::string old = std::string(def.name) + " (old)";
    std::string columns;
    for (std::size_t i = idIsRowID ? 0 : 1; i < def.columnCount; ++i) {
      if (!hasColumn[i]) continue;
      if (!columns.empty()) columns += ", ";
      columns += CacheQuoted(def.columns[i].name);
    }
    *script += "ALTER TABLE " + quoted + " RENAME TO " + CacheQuoted(old.c_str()) + ";\r";
    *script += CacheCreateTableSQL(table);
    if (!columns.empty())
      *script += "INSERT INTO " + quoted + " (" + columns + ") SELECT " + columns + " FROM " +
                 CacheQuoted(old.c_str()) + " ORDER BY rowid;\r";
    // The old table's indexes go with it; the new table's are made after.
    *script += "DROP TABLE " + CacheQuoted(old.c_str()) + ";\r";
    *script += CacheCreateIndexSQL(table);
    return SQLITE_OK;
  }
  for (std::size_t i = 1; i < def.columnCount; ++i) {
    if (hasColumn[i]) continue;
    *script += "ALTER TABLE " + quoted + " ADD " + CacheQuoted(def.columns[i].name) + " " +
               def.columns[i].type + ";\r";
  }
  return RepairIndexes(table, script);
}

int clsCacheOpener::RepairIndexes(enumCacheTable table, std::string* script) {
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(DB(), "SELECT name FROM pragma_index_info(?) ORDER BY seqno", -1, &statement, nullptr);
  for (const stcCacheIndexDef& index : CacheIndexes(table)) {
    if (code == SQLITE_OK) code = sqlite3_bind_text(statement, 1, index.name.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> columns;
    while (code == SQLITE_OK || code == SQLITE_ROW) {
      code = sqlite3_step(statement);
      if (code != SQLITE_ROW) break;
      const unsigned char* name = sqlite3_column_text(statement, 0);
      columns.push_back(name ? reinterpret_cast<const char*>(name) : "");
    }
    if (code != SQLITE_DONE) break;
    code = sqlite3_reset(statement);
    if (columns == index.columns) continue;
    if (!columns.empty()) *script += "DROP INDEX IF EXISTS " + CacheQuoted(index.name.c_str()) + ";\r";
    *script += CacheCreateIndexSQL(table, index);
  }
  for (const std::string& name : CacheRetiredIndexes(table)) {
    if (code == SQLITE_OK) code = sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (code == SQLITE_OK) code = sqlite3_step(statement);
    if (code == SQLITE_ROW) *script += "DROP INDEX IF EXISTS " + CacheQuoted(name.c_str()) + ";\r";
    if (code == SQLITE_ROW || code == SQLITE_DONE) code = sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  return code == SQLITE_DONE || code == SQLITE_OK ? SQLITE_OK : code;
}

stcSetupOutcome clsCacheOpener::Open(const std::string& folder, const std::string& path, bool existed) {
  const char* openText = existed ? "Could not open cache db." : "Could not create cache db.";
  // Never made here: a file that went meanwhile is made anew, whole.
  int code = sqlite3_open_v2(path.c_str(), &m_udtVars.m_udtCacheDB, SQLITE_OPEN_READWRITE, CacheVfsName());
  m_udtTrace.Result(DB(), "open", code);
  if (code != SQLITE_OK) return Fail(openText, code);
  // Every write transaction looks whether another copy moved the file aside.
  WatchCacheFileMoves(DB());
  sqlite3_busy_timeout(DB(), 1000);

  // A file without pages (an older version was making it) gets incremental
  // auto-vacuum before anything is written into it (the write-ahead log's
  // header is), which needs no rebuild of the file.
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

  // A damaged index hides rows from every statement that uses it: the
  // indexes are rebuilt, and a file that is still damaged is salvaged as it
  // was found, before anything is written into it.
  if (CheckCacheIntegrity(DB(), m_udtTrace) == ciDamaged) return Fail(openText, SQLITE_CORRUPT);

  const std::string probe = "SELECT name FROM sqlite_master WHERE type='table' and name=?";
  m_udtTrace.Statement("Preparing SQL (first 100 chars): ", probe);
  code = sqlite3_prepare_v2(DB(), probe.c_str(), -1, &m_udtProbe, nullptr);
  m_udtTrace.Result(DB(), "prepare(stmtCheckForTable)", code);
  if (code != SQLITE_OK) return Fail("Could not prepare cache table check statement.", code);
  stcSchemaPlan plan;
  code = PlanSchema(&plan);
  if (code != SQLITE_OK) return Fail(openText, code);

  if (!plan.Empty()) {
    // Made or repaired once: under the write lock, after probing again, for
    // another run may have done it since the probe.
    CacheSetupStep(cssBeforeSchema);
    const char* lockText = plan.create.empty() ? "Could not alter cache tables." : "Could not create cache tables.";
    code = Exec("BEGIN IMMEDIATE;");
    if (code != SQLITE_OK) return Fail(lockText, code);
    code = PlanSchema(&plan);
    if (code != SQLITE_OK) return Fail(lockText, code);
    if (!plan.create.empty()) {
      code = Exec(plan.create);
      if (code != SQLITE_OK) return Fail("Could not create cache tables.", code);
    }
    if (!plan.repair.empty()) {
      // A repair that the file's rows refuse would be refused at every
      // opening: the file is damaged, and salvaged as such.
      code = Exec(plan.repair);
      if (code != SQLITE_OK) return Fail("Could not alter cache tables.", code, IsCacheRepairRefusal(DB(), code));
    }
    code = Exec("COMMIT;");
    if (code != SQLITE_OK) return Fail(lockText, code);
  }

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

// The folders on the cache's way that a power cut must not take back, each
// synced once in this opening.
class XCacheWay {
 public:
  void Sync(const std::string& folder) {
    if (m_setSynced.insert(folder).second) SyncCacheWayFolder(folder);
  }
  // A folder that got another new entry after its sync.
  void SyncAgain(const std::string& folder) {
    m_setSynced.insert(folder);
    SyncCacheWayFolder(folder);
  }

 private:
  std::set<std::string> m_setSynced;
};

// The paths of an opening: the cache's folder and the two above it (the
// preferences folder and "ZQV", in which "ZQV" and "ZQV Audit" were made),
// the cache file, and the name under which this run makes a new one.
struct stcCachePaths {
  std::string preferences, zqv, folder, cache, made;
  UniString madeName;
};

enum enumMade { mdPlaced, mdTaken, mdFailed };

// Removes a new cache of the cache's folder, and the journal beside it
// (which only a making that failed leaves), if there.
void RemoveMade(XFileSpec folder, const UniString& name, bool failed) {
  if (folder.XFileExists(name)) folder.XRemoveFile(name);
  if (failed && folder.XFileExists(name + UniString("-journal"))) folder.XRemoveFile(name + UniString("-journal"));
}

// New caches that runs began and never put in place (they stopped while
// making them), or left under both names (a file system without a rename
// that never replaces puts the file in place by a second name): those older
// than a making could take are removed.
void RemoveLeftNewCaches(clsPluginVars& vars, XFileSpec folder, const UniString& own) {
  UniStringList names;
  if (!folder.XListFiles(&names, CachePathStyle())) return;
  const UniString prefix(kNewCachePrefix);
  const unsigned long now = vars.Now().GetAsSeconds();
  for (const UniString& name : names) {
    if (name.Left(prefix.Length()) != prefix || name == own) continue;
    const clsDateTime changed = folder.XGetModDate(name);
    if (folder.ErrorString().IsNotEmpty()) continue;
    const unsigned long then = changed.GetAsSeconds();
    if (now > then && now - then > unsigned(kLeftNewCacheSeconds)) folder.XRemoveFile(name);
  }
}

// Makes a new cache whole under the run's own name (every table and index;
// incremental auto-vacuum; synced by its commit), closes it and
// puts it in place where no cache file is; its folder is synced then. When
// another run put one there first, the own one is removed.
UniString MakeNewCache(XCacheTrace& trace, XFileSpec folderSpec, const stcCachePaths& paths,
                       XCacheWay& way, enumMade* made) {
  *made = mdFailed;
  sqlite3* db = nullptr;
  int code = sqlite3_open_v2(paths.made.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, CacheVfsName());
  trace.Result(db, "open", code);
  const char* failure = code == SQLITE_OK ? "Could not create cache tables." : "Could not create cache db.";
  if (code == SQLITE_OK) {
    const auto exec = [&](const std::string& sql) {
      trace.Statement(kExecuting, sql);
      const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
      trace.Result(db, "exec", result);
      return result;
    };
    code = exec("PRAGMA auto_vacuum=INCREMENTAL;\rPRAGMA journal_mode=DELETE;\rPRAGMA synchronous=FULL;");
    if (code == SQLITE_OK) code = exec("BEGIN TRANSACTION;\r" + CacheCreateSchemaSQL() + "COMMIT;");
  }
  const int closed = sqlite3_close(db);
  trace.Result(nullptr, "close", closed);
  if (code == SQLITE_OK) code = closed;
  if (code != SQLITE_OK) {
    RemoveMade(folderSpec, paths.madeName, true);
    return UniString(failure);
  }

  CacheSetupStep(cssBeforePlace);
  switch (PlaceCacheFile(paths.made, paths.cache)) {
    case cpPlaced:
      *made = mdPlaced;
      way.SyncAgain(paths.folder);
      return UniString();
    case cpTaken:
      // Another run's cache is in place: it is opened, and this one goes.
      *made = mdTaken;
      RemoveMade(folderSpec, paths.madeName, false);
      return UniString();
    case cpFailed:
      break;
  }
  DebugOutput(dlError, UniString("SetupCacheDB: Could not put the new cache ") + UTF8ToUniString(paths.made) +
                           UniString(" in place."));
  RemoveMade(folderSpec, paths.madeName, true);
  return UniString("Could not create cache db.");
}

// Opens the cache file, made whole first where there is none (a whole
// salvage waiting beside the missing file is put in place instead); a file
// set aside or removed meanwhile by another run is made anew. An emptied
// file is answered as such, for the salvage.
stcSetupOutcome OpenOrMake(clsPluginVars& vars, XCacheTrace& trace, const XFileSpec& folderSpec,
                           const stcCachePaths& paths, XCacheWay& way) {
  stcSetupOutcome outcome;
  for (int attempt = 0; attempt < 3; ++attempt) {
    XFileSpec file = folderSpec;
    file.AddFileOrDirName(UniString(kCacheFileName));
    bool existed = file.XFileExists(UniString());
    if (existed && CacheFileIsEmptied(paths.cache)) {
      // SQLite would take it for a new database and delete the log beside it.
      outcome = stcSetupOutcome();
      outcome.error = UniString("Could not open cache db.");
      outcome.emptied = true;
      return outcome;
    }
    if (!existed) {
      // A first start in this folder: the folders on its way may be new,
      // made by the cache or by the preferences store.
      way.Sync(paths.preferences);
      way.Sync(paths.zqv);
    }
    if (!existed && PlaceKeptSalvage(folderSpec)) existed = true;
    if (!existed) {
      enumMade made = mdFailed;
      outcome.error = MakeNewCache(trace, folderSpec, paths, way, &made);
      if (outcome.error.IsNotEmpty()) return outcome;
      existed = made == mdTaken;
    }
    outcome = clsCacheOpener(vars, trace).Open(paths.folder, paths.cache, existed);
    if (!outcome.gone || file.XFileExists(UniString())) break;
  }
  return outcome;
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

std::string PathOf(XFileSpec spec) { return UniStringToUTF8(spec.GetPath(CachePathStyle(), true)); }

// The folder "Runs" in the cache's folder (the runs' files and the records
// of their host processes), which a run's start makes where it is not: a
// new entry of the cache's folder, which is then synced again.
class XRunsFolder {
 public:
  XRunsFolder(const XFileSpec& folder, const std::string& folderPath) : m_strFolder(folderPath) {
    XFileSpec runs = folder;
    runs.AddFileOrDirName(UniString("Runs"));
    m_strRuns = PathOf(runs);
    m_bolThere = Present();
  }
  // Whether the cache's folder got "Runs" since this was made.
  bool Made() const { return !m_bolThere && Present(); }

 private:
  bool Present() const { return CacheFilePresence(m_strRuns, m_strFolder) == fpFound; }
  std::string m_strFolder, m_strRuns;
  bool m_bolThere = false;
};

}  // namespace

void SetCacheSetupHook(void (*hook)(enumCacheSetupStep step)) { g_fncSetupHook = hook; }

void CacheSetupStep(enumCacheSetupStep step) {
  if (g_fncSetupHook) g_fncSetupHook(step);
}

UniString ReplaceDamagedCache(clsPluginVars& vars, XCacheTrace& trace) {
  CloseCacheDB(vars, trace);
  XFileSpec folder;
  const UniString located = LocateCacheFolder(&folder);
  if (located.IsNotEmpty()) return located;
  XFileSpec file = folder;
  file.AddFileOrDirName(UniString(kCacheFileName));
  const std::string path = PathOf(file), folderPath = PathOf(folder);
  if (path.empty() || folderPath.empty()) return UniString("Could not open cache db.");

  // One run salvages at a time; another that finds the file damaged
  // meanwhile waits for it, or answers an error after a while and opens the
  // new cache at its next call.
  XSalvageLock lock(folder, slkSalvage);
  if (!lock.Held()) {
    if (lock.Busy())
      DebugOutput(dlWarning, UniString("Audit cache: The damaged cache is being made anew by another copy of the "
                                       "plug-in; it is opened again at the next call."));
    return UniString("Could not open cache db.");
  }
  // The file at the path is looked at again under the lock: another run may
  // have put its salvage in place since this one found the file damaged.
  bool emptied = false;
  if (!file.XFileExists(UniString())) {
    PlaceKeptSalvage(folder);
    return UniString();
  }
  emptied = CacheFileIsEmptied(path);
  if (!emptied) {
    const stcSetupOutcome found = clsCacheOpener(vars, trace).Open(folderPath, path, true);
    CloseCacheDB(vars, trace);
    if (!found.damaged) return UniString();
  }
  const std::string runID = NewRunID(vars.Random());
  return SalvageDamagedCache(vars, folder, UniString(kNewCachePrefix) + UniString(runID.c_str()) + UniString("-salvage"),
                             emptied);
}

namespace {

// Opens the cache (OpenOrMake) while no salvage is under way: an opening
// shares the salvage lock with other openings, waiting for a salvage to end.
// A folder in which the lock's file cannot be made cannot hold a salvage
// either: the opening goes on without it. A connection still open (its file
// moved aside by another copy) is closed only once the lock is held, so that
// a wait in vain leaves it for the next call to try again.
stcSetupOutcome OpenBesideSalvages(clsPluginVars& vars, XCacheTrace& trace, const XFileSpec& folderSpec,
                                   const stcCachePaths& paths, XCacheWay& way) {
  XSalvageLock lock(folderSpec, slkOpening);
  if (lock.Busy()) {
    DebugOutput(dlWarning, UniString("Audit cache: The damaged cache is being made anew by another copy of the "
                                     "plug-in; it is opened again at the next call."));
    stcSetupOutcome outcome;
    outcome.error = UniString("Could not open cache db.");
    return outcome;
  }
  CloseCacheDB(vars, trace);
  return OpenOrMake(vars, trace, folderSpec, paths, way);
}

}  // namespace

void clsPluginVars::LeaveHostRecord() noexcept {
  try {
    XFileSpec folder;
    std::vector<std::string> madeIn;
    if (LocateCacheFolder(&folder, &madeIn).IsNotEmpty()) return;
    // The folders made on the cache's way are synced as the first opening
    // would have synced them, had it made them, and so is the cache's
    // folder where the record's "Runs" is made in it (the first opening
    // then finds it there).
    for (const std::string& parent : madeIn) SyncCacheWayFolder(parent);
    const std::string path = PathOf(folder);
    if (path.empty()) return;
    const XRunsFolder runs(folder, path);
    m_udtRun.LeaveHostRecord(path, NewRunID(m_udtRandom));
    if (runs.Made()) SyncCacheWayFolder(path);
  } catch (...) {
    // The first opening of the cache writes the record.
  }
}

UniString clsPluginVars::SetupCacheDB() {
  clsFuncDebug function(UniString("SetupCacheDB"), dlFull);
  XCacheTrace trace(&function);
  if (m_udtCacheDB) {
    if (!CacheFileFoundMoved(m_udtCacheDB)) return UniString();
    // Another copy set the file aside while salvaging it: the cache at the
    // path is opened anew (the run goes on under its ID).
    trace.Line(UniString("The cache file was moved aside by another copy of the plug-in; it is opened again."));
  }

  XFileSpec folder;
  std::vector<std::string> madeIn;
  const UniString error = LocateCacheFolder(&folder, &madeIn);
  if (error.IsNotEmpty()) return error;
  XCacheWay way;
  for (const std::string& parent : madeIn) way.Sync(parent);

  stcCachePaths paths;
  paths.folder = PathOf(folder);
  XFileSpec above = folder;
  above.RemoveFileOrDirName();
  paths.zqv = PathOf(above);
  above.RemoveFileOrDirName();
  paths.preferences = PathOf(above);
  XFileSpec file = folder;
  file.AddFileOrDirName(UniString(kCacheFileName));
  paths.cache = PathOf(file);
  const std::string runID = NewRunID(m_udtRandom);
  paths.madeName = UniString(kNewCachePrefix) + UniString(runID.c_str());
  file = folder;
  file.AddFileOrDirName(paths.madeName);
  paths.made = PathOf(file);
  if (paths.folder.empty() || paths.cache.empty() || paths.made.empty()) return UniString("Could not create cache db.");
  RemoveLeftNewCaches(*this, folder, paths.madeName);

  stcSetupOutcome outcome = OpenBesideSalvages(*this, trace, folder, paths, way);
  if (outcome.damaged || outcome.emptied) {
    // The rows that can still be read go into a new cache; the damaged file
    // stays beside it for a person to look at.
    const UniString replaced = ReplaceDamagedCache(*this, trace);
    if (replaced.IsNotEmpty()) return outcome.damaged ? outcome.error : replaced;
    outcome = OpenBesideSalvages(*this, trace, folder, paths, way);
  }
  if (!m_udtCacheDB) return outcome.error;
  // The run begins with its first open cache: from here on it may claim
  // (under the ID chosen at the plug-in's start, where one was). A folder
  // "Runs" that its start made is a new entry of the cache's folder.
  const XRunsFolder runs(folder, paths.folder);
  m_udtRun.Start(paths.folder, runID, {CacheRunSignWriteSQL(), CacheRunSignReadSQL(), CacheRunSignDropSQL(), CacheRunSignListSQL()});
  if (runs.Made()) way.SyncAgain(paths.folder);
  return outcome.error;
}
