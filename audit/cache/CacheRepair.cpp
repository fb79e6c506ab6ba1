// A damaged cache: its integrity check at opening, the rebuild of its
// indexes, and the salvage of every row that can still be read into a new
// cache before the damaged file is moved aside; an emptied cache, which has
// nothing to salvage, is moved aside as it is.
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audit/cache/CacheDamage.h"
#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"
#include "core/SystemText.h"
#include "files/XFileSpec.h"

namespace {

// The first lines of PRAGMA integrity_check; "ok" alone when nothing is
// wrong. False when the check itself could not run to its end.
bool IntegrityLines(sqlite3* db, std::vector<std::string>* lines) {
  lines->clear();
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db, "PRAGMA integrity_check(20)", -1, &statement, nullptr);
  while (code == SQLITE_OK || code == SQLITE_ROW) {
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW) break;
    const unsigned char* text = sqlite3_column_text(statement, 0);
    lines->push_back(text ? reinterpret_cast<const char*>(text) : "");
  }
  sqlite3_finalize(statement);
  return code == SQLITE_DONE;
}

bool Intact(const std::vector<std::string>& lines) { return lines.size() == 1 && lines[0] == "ok"; }

// Runs a statement on a connection of this file's own; answers the code.
int Run(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// What a salvage found of one table, and of the whole file.
struct stcSalvage {
  long long recovered = 0;
  long long expected = 0;    // rows the damaged file's index counts, where it could
  bool complete = true;      // every row of every table was read
  bool countKnown = true;    // `expected` holds for every table
};

// Whether a row read from a damaged file is one the cache wrote: its "ID" is
// one SQLite gave (1 or more), and no text holds a 0 byte. A page past the
// end of a file cut short reads as zeros: a row whose value runs on into
// such a page is cut there, and a zeroed cell reads as a row of NULLs.
bool WholeRow(sqlite3_stmt* read, std::int64_t id, const std::vector<int>& columns) {
  if (id < 1) return false;
  for (int column : columns) {
    if (sqlite3_column_type(read, column) != SQLITE_TEXT) continue;
    const unsigned char* text = sqlite3_column_text(read, column);
    const int bytes = sqlite3_column_bytes(read, column);
    if (text && std::memchr(text, 0, std::size_t(bytes))) return false;
  }
  return true;
}

// What the damaged file's index of the table counts, when it can still be
// read whole; -1 when it cannot.
long long IndexCount(sqlite3* source, const stcCacheTableDef& def) {
  sqlite3_stmt* count = nullptr;
  long long expected = -1;
  const std::string sql =
      "SELECT count(*) FROM " + CacheQuoted(def.name) + " INDEXED BY " + CacheQuoted(def.indexName);
  if (sqlite3_prepare_v2(source, sql.c_str(), -1, &count, nullptr) == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW)
    expected = sqlite3_column_int64(count, 0);
  sqlite3_finalize(count);
  return expected;
}

// Adds the rows whose "ID" an earlier row held, each under an ID the new
// cache gives (the insert `write` with its ID at ?1 and the row's values
// after it), and frees their values; answers how many were added.
long long AddUnderNewIDs(sqlite3* target, sqlite3_stmt* write, std::vector<std::vector<sqlite3_value*>>& rows) {
  long long added = 0;
  for (std::vector<sqlite3_value*>& values : rows) {
    sqlite3_bind_null(write, 1);
    for (std::size_t i = 0; i < values.size(); ++i) sqlite3_bind_value(write, int(i) + 2, values[i]);
    if (sqlite3_step(write) == SQLITE_DONE && sqlite3_changes(target) == 1) ++added;
    sqlite3_reset(write);
    for (sqlite3_value* value : values) sqlite3_value_free(value);
  }
  rows.clear();
  return added;
}

// The damaged table's rows, in rowid order, read without trusting any index:
// where a page cannot be read the scan goes on after it (the rowids behind it
// are probed at growing distances), so one bad page loses only its rows.
void SalvageTable(sqlite3* source, sqlite3* target, enumCacheTable table, stcSalvage* outcome) {
  const stcCacheTableDef& def = CacheTableDef(table);
  const std::string quoted = CacheQuoted(def.name);

  const long long expected = IndexCount(source, def);

  sqlite3_stmt* read = nullptr;
  const std::string select = "SELECT rowid, * FROM " + quoted + " NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid";
  if (sqlite3_prepare_v2(source, select.c_str(), -1, &read, nullptr) != SQLITE_OK) {
    sqlite3_finalize(read);
    outcome->complete = false;
    outcome->countKnown = false;
    return;
  }
  // The columns both files know, by name; "ID" is the rowid.
  std::vector<int> from;
  std::string names = "\"ID\"", places = "?1";
  std::vector<std::string> to;
  for (int c = 1; c < sqlite3_column_count(read); ++c) {
    const char* name = sqlite3_column_name(read, c);
    for (std::size_t d = 1; name && d < def.columnCount; ++d) {
      if (sqlite3_stricmp(name, def.columns[d].name) != 0) continue;
      from.push_back(c);
      to.push_back(CacheQuoted(def.columns[d].name));
      names += ", " + to.back();
      places += ", ?" + std::to_string(from.size() + 1);
      break;
    }
  }
  sqlite3_stmt* write = nullptr;
  // Whether the new cache holds the row as read, under its "ID".
  sqlite3_stmt* same = nullptr;
  std::string sameness = "SELECT 1 FROM " + quoted + " WHERE \"ID\"=?1";
  for (std::size_t i = 0; i < to.size(); ++i) sameness += " AND " + to[i] + " IS ?" + std::to_string(i + 2);
  if (sqlite3_prepare_v2(target, ("INSERT OR IGNORE INTO " + quoted + " (" + names + ") VALUES(" + places + ")").c_str(),
                         -1, &write, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(target, sameness.c_str(), -1, &same, nullptr) != SQLITE_OK) {
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_finalize(same);
    outcome->complete = false;
    outcome->countKnown = false;
    return;
  }
  // Rows whose "ID" a row read before them holds (a damaged page can give one
  // row ID twice): each is kept under an ID given after the scan, above every
  // ID kept. The same row read twice is kept once.
  std::vector<std::vector<sqlite3_value*>> twice;

  long long recovered = 0;
  bool complete = true;
  std::int64_t start = INT64_MIN;
  // Where the probes for the next readable row start, and how far they have
  // gone. A damaged page can answer its rows out of order; a scan that reads
  // no row past its start has made no progress, and the probes go on further
  // from the same place rather than finding the same start again.
  std::int64_t base = 0, distance = 0;
  for (;;) {
    sqlite3_bind_int64(read, 1, start);
    std::int64_t furthest = start;
    bool progressed = false;
    int code;
    while ((code = sqlite3_step(read)) == SQLITE_ROW) {
      const std::int64_t rowid = sqlite3_column_int64(read, 0);
      if (rowid > furthest) {
        furthest = rowid;
        progressed = true;
      }
      if (!WholeRow(read, rowid, from)) continue;
      sqlite3_bind_int64(write, 1, rowid);
      for (std::size_t i = 0; i < from.size(); ++i)
        sqlite3_bind_value(write, int(i) + 2, sqlite3_column_value(read, from[i]));
      const int written = sqlite3_step(write);
      sqlite3_reset(write);
      if (written != SQLITE_DONE) continue;
      if (sqlite3_changes(target) == 1) {
        ++recovered;
        continue;
      }
      sqlite3_bind_int64(same, 1, rowid);
      for (std::size_t i = 0; i < from.size(); ++i)
        sqlite3_bind_value(same, int(i) + 2, sqlite3_column_value(read, from[i]));
      const bool kept = sqlite3_step(same) == SQLITE_ROW;
      sqlite3_reset(same);
      if (kept) {
        // The page gave this row in the place of another, which the scan
        // then could not reach: rows may have been lost.
        complete = false;
        continue;
      }
      std::vector<sqlite3_value*> values;
      for (int column : from) {
        values.push_back(sqlite3_value_dup(sqlite3_column_value(read, column)));
        if (!values.back()) break;  // no memory: the row is lost
      }
      if (values.empty() || values.back()) {
        twice.push_back(std::move(values));
      } else {
        for (sqlite3_value* value : values) sqlite3_value_free(value);
        complete = false;
      }
    }
    sqlite3_reset(read);
    if (code == SQLITE_DONE) break;
    complete = false;
    // Past the unreadable part: the next rowid that can be reached.
    if (progressed) {
      base = furthest;
      distance = 1;
    } else {
      distance = distance ? distance * 2 : 1;
    }
    bool resumed = false;
    for (; distance <= (std::int64_t(1) << 40) && (base < 0 || distance <= INT64_MAX - base); distance *= 2) {
      sqlite3_bind_int64(read, 1, base + distance);
      const int probe = sqlite3_step(read);
      sqlite3_reset(read);
      if (probe == SQLITE_ROW) {
        start = base + distance;
        resumed = true;
        break;
      }
      if (probe == SQLITE_DONE) break;
    }
    if (!resumed) break;
  }
  sqlite3_finalize(read);
  recovered += AddUnderNewIDs(target, write, twice);
  sqlite3_finalize(write);
  sqlite3_finalize(same);

  // A scan that read every row it reached can still have missed rows that a
  // damaged page no longer links (a row given in another's place): the
  // index, where it could be counted, tells how many.
  if (complete && expected > recovered) complete = false;
  outcome->recovered += recovered;
  outcome->complete = outcome->complete && complete;
  if (complete) {
    outcome->expected += recovered;
  } else if (expected >= recovered) {
    outcome->expected += expected;
  } else {
    outcome->countKnown = false;
  }
}

const char kSalvageName[] = "cache.db.salvage";

// Removes a file of the cache's folder, when it is there.
void RemoveIfThere(XFileSpec& folder, const UniString& name) {
  if (folder.XFileExists(name)) folder.XRemoveFile(name);
}

// A new cache at `to` (replaced when it is there) holding what can be read of
// the damaged file at `from`. False when the new file could not be made.
bool Salvage(XFileSpec& folder, const std::string& from, const std::string& to, stcSalvage* outcome) {
  RemoveIfThere(folder, UniString(kSalvageName));
  for (const char* suffix : {"-journal", "-wal", "-shm"})
    RemoveIfThere(folder, UniString(kSalvageName) + UniString(suffix));
  sqlite3* target = nullptr;
  if (sqlite3_open(to.c_str(), &target) != SQLITE_OK) {
    sqlite3_close(target);
    return false;
  }
  const std::string schema = "BEGIN;\r" + CacheCreateSchemaSQL();
  bool made = Run(target, "PRAGMA auto_vacuum=INCREMENTAL;") == SQLITE_OK && Run(target, schema) == SQLITE_OK;

  sqlite3* source = nullptr;
  if (made && sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // A file shorter than its header says is read as far as it goes (SQLite
    // refuses it otherwise); the connection cannot write.
    Run(source, "PRAGMA writable_schema=ON;");
    for (enumCacheTable table : kCacheTables) SalvageTable(source, target, table, outcome);
  } else {
    outcome->complete = false;
    outcome->countKnown = false;
  }
  sqlite3_close(source);
  made = made && Run(target, "COMMIT;") == SQLITE_OK;
  sqlite3_close(target);
  if (!made) RemoveIfThere(folder, UniString(kSalvageName));
  return made;
}

UniString Number(long long value) { return UniString(std::to_string(value).c_str()); }

// What the user must know of the cache: logged at level Error and kept, a
// line of its own, for the next StartupFile.
void Tell(clsPluginVars& vars, const UniString& notice) {
  DebugOutput(dlError, UniString("Audit cache: ") + notice);
  if (vars.m_ustrCacheNotice.IsNotEmpty()) vars.m_ustrCacheNotice += UniString("\r");
  vars.m_ustrCacheNotice += notice;
}

}  // namespace

enumCacheIntegrity CheckCacheIntegrity(sqlite3* db, XCacheTrace& trace) {
  std::vector<std::string> lines;
  if (IntegrityLines(db, &lines) && Intact(lines)) return ciIntact;
  DebugOutput(dlWarning, UniString("Audit cache: The integrity check found: ") +
                             UniString(lines.empty() ? "no answer" : lines[0].c_str()) +
                             UniString("; the indexes are rebuilt."));
  // An index that disagrees with its table is made anew from the table.
  const int code = Run(db, "REINDEX;");
  trace.Result(db, "exec(REINDEX)", code);
  if (code == SQLITE_OK && IntegrityLines(db, &lines) && Intact(lines)) return ciIndexesRebuilt;
  return ciDamaged;
}

UniString ReplaceDamagedCache(clsPluginVars& vars, XCacheTrace& trace) {
  CloseCacheDB(vars, trace);
  XFileSpec folder;
  const UniString located = LocateCacheFolder(&folder);
  if (located.IsNotEmpty()) return located;
  XFileSpec file = folder;
  file.AddFileOrDirName(UniString(kCacheFileName));
  const std::string path = UniStringToUTF8(file.GetPath(CachePathStyle(), true));
  XFileSpec salvageFile = folder;
  salvageFile.AddFileOrDirName(UniString(kSalvageName));
  const std::string salvaged = UniStringToUTF8(salvageFile.GetPath(CachePathStyle(), true));

  stcSalvage outcome;
  const bool made = !path.empty() && !salvaged.empty() && Salvage(folder, path, salvaged, &outcome);
  UniString badPath;
  const UniString moved = MoveDamagedCache(vars, trace, &badPath);
  if (moved.IsNotEmpty()) {
    RemoveIfThere(folder, UniString(kSalvageName));
    return moved;
  }
  if (made && !folder.XRenameFile(UniString(kCacheFileName), UniString(kSalvageName)))
    DebugOutput(dlError, UniString("Audit cache: Could not put the salvaged cache in place: ") + folder.ErrorString());
  // The damaged file's new name and the salvaged file's are on the disk
  // before anything is captured into it.
  SyncCacheWayFolder(UniStringToUTF8(folder.GetPath(CachePathStyle(), true)));

  UniString notice = UniString("The audit cache was damaged and has been made anew; ") + Number(outcome.recovered) +
                     UniString(outcome.recovered == 1 ? " cached entry was recovered" : " cached entries were recovered");
  if (outcome.complete) {
    notice += UniString(" and none was lost.");
  } else if (outcome.countKnown && outcome.expected > outcome.recovered) {
    const long long lost = outcome.expected - outcome.recovered;
    notice += UniString("; ") + Number(lost) +
              UniString(lost == 1 ? " cached entry was lost and will not reach the audit log."
                                  : " cached entries were lost and will not reach the audit log.");
  } else {
    notice += UniString("; cached entries may have been lost (how many cannot be known).");
  }
  notice += UniString(" The damaged file was kept as ") + badPath + UniString(".");
  Tell(vars, notice);
  return UniString();
}

UniString SetEmptiedCacheAside(clsPluginVars& vars, XCacheTrace& trace) {
  // A log beside an emptied file may hold what was captured last; it goes
  // aside with the file, and the notice says where.
  XFileSpec folder;
  const bool hadLog = LocateCacheFolder(&folder).IsEmpty() &&
                      folder.XFileExists(UniString(kCacheFileName) + UniString("-wal"));
  UniString badPath;
  const UniString moved = MoveDamagedCache(vars, trace, &badPath);
  if (moved.IsNotEmpty()) return moved;
  UniString notice = UniString("The audit cache was found emptied and has been made anew; cached entries may have "
                               "been lost (how many cannot be known). The emptied file was kept as ") +
                     badPath;
  if (hadLog) notice += UniString(", its log as ") + badPath + UniString("-wal");
  Tell(vars, notice + UniString("."));
  return UniString();
}
