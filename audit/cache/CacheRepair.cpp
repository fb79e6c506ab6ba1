// A damaged cache: its integrity check at opening, the rebuild of its
// indexes, and the salvage of every row that can still be read into a new
// cache, which is put in place of the damaged file once that is moved aside;
// an emptied cache, which has nothing to salvage, is replaced the same way
// (CacheDamage.h).
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "audit/cache/CacheDamage.h"
#include "audit/cache/CacheNotices.h"
#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheRowNeeds.h"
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
  // Every table's index counted its rows that wait alone (kept rows, whose
  // records are in the log, are neither recovered nor lost): what it
  // counted and was not recovered is what was lost.
  bool waitingCounted = true;
  // A table's index counted its kept rows too (an older index): the rows
  // not read may be kept ones.
  bool keptUncounted = false;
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
// read whole; -1 when it cannot. The opening never rewrites a file that it
// finds damaged (CheckCacheIntegrity), so the index counts what the file
// held when it was found. An index that holds "Move Kept" counts the rows
// that wait alone, from the index itself (*waiting); an older one counts
// every row.
long long IndexCount(sqlite3* source, const stcCacheTableDef& def, bool* waiting) {
  *waiting = false;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(source, "SELECT 1 FROM pragma_index_info(?1) WHERE name='Move Kept'", -1, &statement,
                         nullptr) == SQLITE_OK &&
      sqlite3_bind_text(statement, 1, def.indexName, -1, SQLITE_STATIC) == SQLITE_OK)
    *waiting = sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  long long expected = -1;
  const std::string sql = "SELECT count(*) FROM " + CacheQuoted(def.name) + " INDEXED BY " +
                          CacheQuoted(def.indexName) + (*waiting ? std::string(" WHERE ") + kCacheWaits : "");
  statement = nullptr;
  if (sqlite3_prepare_v2(source, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    expected = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return expected;
}

// The columns that the plug-in rewrites in a row after its capture: the
// mover's claim and its run, a change's run (cleared once the run settled
// its entries), the file's name and path (rewritten when the entries of a
// moved file are taken over), and in a pending deletion everything but what
// finds it again (each later deletion of the record by its user rewrites the
// row: AddToDeleteCache). Two rows that differ only in these are one
// captured entry.
bool RewrittenSinceCapture(enumCacheTable table, enumCacheColumn column) {
  switch (column) {
    case ccID:
    case ccMoveID:
    case ccMoveRun:
    case ccMoveKept:
    case ccCaptureRun:
    case ccFileName:
    case ccFilePath:
      return true;
    default:
      break;
  }
  if (table != ctDeleteLog) return false;
  return column != ccUserName && column != ccAccountName && column != ccRecordID && column != ccTableID &&
         column != ccFileID;
}

// Where the rows read of one damaged table go in the new cache. Each row is
// kept under its "ID" where that is free. A damaged page can give one ID
// twice: as the same captured entry in two versions (an older copy of a
// page, the entry claimed or taken over since), which is kept once; or as
// two entries, both kept, the later under an ID of the new cache's.
//
// Of two versions of one entry the claimed one is kept: a claim ("Move ID")
// is never undone while the row lives, and its record may be in the log
// already, which the mover looks up by that ID before it writes a claimed
// entry; the unclaimed version would be written a second time. Of two alike
// in their claim the one read first is kept: they differ in a moved file's
// name and path (a file's entries are taken over again where no file is at
// the older path) or in a pending deletion's later time and layout.
class XSalvageTarget {
 public:
  enum enumKept { kpAdded, kpSameEntry, kpTaken, kpFailed };

  // `columns`: what each value of a row holds, in their order.
  XSalvageTarget(sqlite3* target, enumCacheTable table, const std::vector<enumCacheColumn>& columns)
      : m_udtTarget(target) {
    const std::string quoted = CacheQuoted(CacheTableDef(table).name);
    std::string names = "\"ID\"", places = "?1", captured, captureID, fieldID;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string name = CacheQuoted(CacheColumnName(columns[i]));
      const std::string place = "?" + std::to_string(i + 2);
      names += ", " + name;
      places += ", " + place;
      if (columns[i] == ccMoveID) m_intMoveAt = int(i);
      if (table == ctAuditLog && columns[i] == ccCaptureID) captureID = place;
      if (table == ctAuditLog && columns[i] == ccFieldID) fieldID = place;
      if (!RewrittenSinceCapture(table, columns[i])) captured += " AND " + name + " IS " + place;
    }
    // A change that carries its capture's ID is that capture's change of one
    // field; one without (an older version's) is what it holds.
    std::string same = "1" + captured;
    if (!captureID.empty())
      same = "(" + captureID + " IS NOT NULL AND \"Capture ID\" IS " + captureID +
             (fieldID.empty() ? std::string() : " AND \"Field ID\" IS " + fieldID) + ") OR (" + captureID +
             " IS NULL AND " + same + ")";
    const std::string values = " (" + names + ") VALUES(" + places + ")";
    m_bolReady =
        sqlite3_prepare_v2(target, ("INSERT OR IGNORE INTO " + quoted + values).c_str(), -1, &m_udtAdd, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(target, ("INSERT OR REPLACE INTO " + quoted + values).c_str(), -1, &m_udtReplace,
                           nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(target,
                           ("SELECT \"Move ID\" IS NOT NULL FROM " + quoted + " WHERE \"ID\"=?1 AND (" + same + ")")
                               .c_str(),
                           -1, &m_udtSame, nullptr) == SQLITE_OK;
  }
  ~XSalvageTarget() {
    sqlite3_finalize(m_udtAdd);
    sqlite3_finalize(m_udtReplace);
    sqlite3_finalize(m_udtSame);
  }
  XSalvageTarget(const XSalvageTarget&) = delete;
  XSalvageTarget& operator=(const XSalvageTarget&) = delete;

  bool Ready() const { return m_bolReady; }

  // Keeps a row under `id`, or, with `id` 0, under an ID the new cache
  // gives (*given receives it).
  enumKept Keep(std::int64_t id, const std::vector<sqlite3_value*>& row, std::int64_t* given = nullptr) {
    const int code = Run(m_udtAdd, id, row);
    if (code != SQLITE_DONE) return kpFailed;
    if (sqlite3_changes(m_udtTarget) == 1) {
      if (given) *given = sqlite3_last_insert_rowid(m_udtTarget);
      return kpAdded;
    }
    return KeptOnce(id, row) ? kpSameEntry : kpTaken;
  }

  // Whether the row kept under `id` is the same captured entry as `row`;
  // when it is, the version to keep is kept under that ID.
  bool KeptOnce(std::int64_t id, const std::vector<sqlite3_value*>& row) {
    Bind(m_udtSame, id, row);
    const bool same = sqlite3_step(m_udtSame) == SQLITE_ROW;
    const bool keptClaimed = same && sqlite3_column_int(m_udtSame, 0) != 0;
    sqlite3_reset(m_udtSame);
    if (same && !keptClaimed && Claimed(row)) Run(m_udtReplace, id, row);
    return same;
  }

 private:
  bool Claimed(const std::vector<sqlite3_value*>& row) const {
    return m_intMoveAt >= 0 && sqlite3_value_type(row[std::size_t(m_intMoveAt)]) != SQLITE_NULL;
  }
  // The row's values at ?2, ?3, ... and its ID at ?1 (NULL for 0), as far
  // as the statement names them.
  static void Bind(sqlite3_stmt* statement, std::int64_t id, const std::vector<sqlite3_value*>& row) {
    if (id) {
      sqlite3_bind_int64(statement, 1, id);
    } else {
      sqlite3_bind_null(statement, 1);
    }
    const int count = sqlite3_bind_parameter_count(statement);
    for (std::size_t i = 0; i < row.size() && int(i) + 2 <= count; ++i)
      sqlite3_bind_value(statement, int(i) + 2, row[i]);
  }
  static int Run(sqlite3_stmt* statement, std::int64_t id, const std::vector<sqlite3_value*>& row) {
    Bind(statement, id, row);
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    return code;
  }

  sqlite3* m_udtTarget;
  sqlite3_stmt* m_udtAdd = nullptr;
  sqlite3_stmt* m_udtReplace = nullptr;
  sqlite3_stmt* m_udtSame = nullptr;
  int m_intMoveAt = -1;
  bool m_bolReady = false;
};

// A row whose "ID" a row read before it holds, and that is another entry:
// its ID and its values, kept until the scan ends.
struct stcTakenRow {
  std::int64_t id;
  std::vector<sqlite3_value*> values;
};

// Whether a row read is one kept after its record was added
// (CacheKeptRows.h): its "Move Kept" (at `keptAt` among the columns read;
// -1: the damaged file has none) holds a value. Such a row is carried as it
// is, but counted neither as recovered nor as lost, however it is added: no
// entry waits in it.
bool IsKeptRow(const std::vector<sqlite3_value*>& row, int keptAt) {
  return keptAt >= 0 && sqlite3_value_type(row[std::size_t(keptAt)]) != SQLITE_NULL;
}

// The rows read under an ID that an earlier row held, each kept once more
// under an ID the new cache gives (above every ID kept), unless one kept
// under an ID this one had is the same entry; answers how many entries that
// wait were added (the kept rows added into *keptRows), *complete false
// when an entry was read twice. Frees their values.
long long AddUnderNewIDs(XSalvageTarget& target, std::vector<stcTakenRow>& rows, int keptAt, long long* keptRows,
                         bool* complete) {
  long long added = 0;
  std::map<std::int64_t, std::vector<std::int64_t>> given;  // by the ID read
  for (stcTakenRow& row : rows) {
    std::vector<std::int64_t>& ids = given[row.id];
    bool same = false;
    for (std::size_t i = 0; i < ids.size() && !same; ++i) same = target.KeptOnce(ids[i], row.values);
    std::int64_t id = 0;
    if (same) {
      *complete = false;
    } else if (target.Keep(0, row.values, &id) == XSalvageTarget::kpAdded) {
      ++(IsKeptRow(row.values, keptAt) ? *keptRows : added);
      ids.push_back(id);
    }
    for (sqlite3_value* value : row.values) sqlite3_value_free(value);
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

  bool waitingCounted = false;
  long long expected = IndexCount(source, def, &waitingCounted);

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
  std::vector<enumCacheColumn> columns;
  for (int c = 1; c < sqlite3_column_count(read); ++c) {
    const char* name = sqlite3_column_name(read, c);
    for (std::size_t d = 1; name && d < def.columnCount; ++d) {
      if (sqlite3_stricmp(name, def.columns[d].name) != 0) continue;
      from.push_back(c);
      columns.push_back(def.columns[d].column);
      break;
    }
  }
  // Rows kept after their records were added (IsKeptRow).
  int keptAt = -1;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == ccMoveKept) keptAt = int(i);
  long long keptRows = 0;
  XSalvageTarget kept(target, table, columns);
  if (!kept.Ready()) {
    sqlite3_finalize(read);
    outcome->complete = false;
    outcome->countKnown = false;
    return;
  }
  std::vector<stcTakenRow> taken;
  std::vector<sqlite3_value*> row(from.size());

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
      for (std::size_t i = 0; i < from.size(); ++i) row[i] = sqlite3_column_value(read, from[i]);
      // A row without what its log record needs (a cell of NULLs among
      // them) holds no entry that could move: it is not carried, and counts
      // among the rows that could not be read.
      if (CacheValuesLack(columns, row)) {
        complete = false;
        continue;
      }
      switch (kept.Keep(rowid, row)) {
        case XSalvageTarget::kpAdded:
          ++(IsKeptRow(row, keptAt) ? keptRows : recovered);
          break;
        case XSalvageTarget::kpSameEntry:
          // The page gave this entry again in the place of another row,
          // which the scan then could not reach: rows may have been lost.
          complete = false;
          break;
        case XSalvageTarget::kpTaken: {
          stcTakenRow again{rowid, {}};
          for (sqlite3_value* value : row) {
            again.values.push_back(sqlite3_value_dup(value));
            if (!again.values.back()) break;  // no memory: the row is lost
          }
          if (again.values.empty() || again.values.back()) {
            taken.push_back(std::move(again));
          } else {
            for (sqlite3_value* value : again.values) sqlite3_value_free(value);
            complete = false;
          }
          break;
        }
        case XSalvageTarget::kpFailed:
          break;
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
  recovered += AddUnderNewIDs(kept, taken, keptAt, &keptRows, &complete);
  // An older index counted the kept rows too: those read are no entries
  // that wait, and those not read may have been kept as well.
  if (expected >= 0 && !waitingCounted) expected = expected >= keptRows ? expected - keptRows : 0;
  outcome->waitingCounted = outcome->waitingCounted && waitingCounted;
  if (!waitingCounted && keptAt >= 0) outcome->keptUncounted = true;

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
const char kSalvageLockName[] = "cache.db.salvage-lock";

// Removes a file of the cache's folder, when it is there.
void RemoveIfThere(XFileSpec& folder, const UniString& name) {
  if (folder.XFileExists(name)) folder.XRemoveFile(name);
}

// Removes a salvage that was not made whole, and the journal beside it.
void RemoveUnmade(XFileSpec& folder, const UniString& name) {
  RemoveIfThere(folder, name);
  RemoveIfThere(folder, name + UniString("-journal"));
}

std::string PathIn(XFileSpec folder, const UniString& name) {
  if (name.IsNotEmpty()) folder.AddFileOrDirName(name);
  return UniStringToUTF8(folder.GetPath(CachePathStyle(), true));
}

UniString Number(long long value) { return UniString(std::to_string(value).c_str()); }

// What the user is told of a damaged cache made anew: how many entries were
// recovered, and how many were lost where that can be known. Where nothing
// could be recovered, it says so in words rather than as a count of 0.
UniString DamageNotice(const stcSalvage& outcome, const UniString& badPath) {
  UniString notice = UniString("The audit cache was damaged and has been made anew; ");
  const long long lost = outcome.expected - outcome.recovered;
  const bool lostKnown = outcome.countKnown && lost > 0;
  // Every entry that waited was read, though rows were not: the index
  // counted those that waited, and the rows not read were kept ones.
  const bool noneLost = outcome.complete || (outcome.countKnown && outcome.waitingCounted && lost <= 0);
  // The rows not read may have been kept (their records in the log
  // already): a count of rows, not of entries lost.
  const bool rowsOnly = lostKnown && outcome.keptUncounted;
  const UniString end = UniString(" The damaged file was kept as ") + badPath + UniString(".");
  if (outcome.recovered == 0) {
    if (outcome.complete) {
      notice += UniString("it held no cached entries, so none was lost.");
    } else if (noneLost) {
      notice += UniString("no entry waited in it (the rows that could not be read were in the audit log already), "
                          "so none was lost.");
    } else if (rowsOnly) {
      notice += lost == 1 ? UniString("its 1 cached row could not be read; if it was not yet in the audit log, it "
                                      "will not reach it.")
                          : UniString("none of its ") + Number(lost) +
                                UniString(" cached rows could be read; any of them not yet in the audit log will not "
                                          "reach it.");
    } else if (lostKnown) {
      notice += lost == 1 ? UniString("its 1 cached entry could not be recovered and will not reach the audit log.")
                          : UniString("none of its ") + Number(lost) +
                                UniString(" cached entries could be recovered; they will not reach the audit log.");
    } else {
      notice += UniString("no cached entry could be read from it, and whatever entries waited in it are lost (how "
                          "many cannot be known).");
    }
    return notice + end;
  }
  notice += Number(outcome.recovered) +
            UniString(outcome.recovered == 1 ? " cached entry was recovered" : " cached entries were recovered");
  if (noneLost) {
    notice += UniString(" and none was lost.");
  } else if (rowsOnly) {
    notice += UniString("; ") + Number(lost) +
              UniString(lost == 1 ? " more cached row could not be read, and if it was not yet in the audit log, it "
                                    "will not reach it."
                                  : " more cached rows could not be read, and any of them not yet in the audit log "
                                    "will not reach it.");
  } else if (lostKnown) {
    notice += UniString("; ") + Number(lost) +
              UniString(lost == 1 ? " cached entry was lost and will not reach the audit log."
                                  : " cached entries were lost and will not reach the audit log.");
  } else {
    notice += UniString("; cached entries may have been lost (how many cannot be known).");
  }
  return notice + end;
}

// What the user is told of an emptied cache made anew. A log beside the
// emptied file may hold what was captured last; it goes aside with the
// file, and the notice says where.
UniString EmptiedNotice(const UniString& badPath, bool hadLog) {
  UniString notice = UniString("The audit cache was found emptied and has been made anew; cached entries may have "
                               "been lost (how many cannot be known). The emptied file was kept as ") +
                     badPath;
  if (hadLog) notice += UniString(", its log as ") + badPath + UniString("-wal");
  return notice + UniString(".");
}

// Makes the new cache at `to` (not there yet) whole, in one commit: what
// can be read of the damaged file at `from` (nothing when `from` is empty),
// the notices that file still kept, and the notice that `notice` makes of
// what was found. False when the new file could not be made.
bool Salvage(const std::string& from, const std::string& to,
             const std::function<UniString(const stcSalvage&)>& notice, stcSalvage* outcome) {
  sqlite3* target = nullptr;
  if (sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(target);
    return false;
  }
  // Its commit is on the disk when it returns, before the file is named.
  bool made = Run(target, "PRAGMA auto_vacuum=INCREMENTAL;\rPRAGMA journal_mode=DELETE;\rPRAGMA synchronous=FULL;") ==
                  SQLITE_OK &&
              Run(target, "BEGIN;\r" + CacheCreateSchemaSQL()) == SQLITE_OK;

  sqlite3* source = nullptr;
  if (from.empty()) {
    // Nothing to read.
  } else if (made && sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // A file shorter than its header says is read as far as it goes (SQLite
    // refuses it otherwise); the connection cannot write.
    Run(source, "PRAGMA writable_schema=ON;");
    for (enumCacheTable table : kCacheTables) SalvageTable(source, target, table, outcome);
    made = CarryCacheNotices(source, target) == SQLITE_OK;
  } else {
    outcome->complete = false;
    outcome->countKnown = false;
  }
  sqlite3_close(source);
  made = made && KeepCacheNotice(target, notice(*outcome)) == SQLITE_OK && Run(target, "COMMIT;") == SQLITE_OK;
  made = sqlite3_close(target) == SQLITE_OK && made;
  return made;
}

// The damaged file's write lock, held by a connection of the salvage's own
// from before the file is read until it has been moved aside (or, where an
// open file cannot be moved, until just before): another copy's write into
// the file waits for it, and then finds the file moved aside. The connection
// never checkpoints at its close, so that the file set aside stays as it
// was found.
class XDamagedFileGuard {
 public:
  explicit XDamagedFileGuard(const std::string& path) {
    if (path.empty()) return;  // nothing to guard
    if (sqlite3_open_v2(path.c_str(), &m_udtDB, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      m_intCode = m_udtDB ? sqlite3_errcode(m_udtDB) : SQLITE_CANTOPEN;
      return;
    }
    sqlite3_db_config(m_udtDB, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A writer of the other copy ends its transaction within its own busy
    // time, or it waits for this one.
    sqlite3_busy_timeout(m_udtDB, kSalvageWaitMilliseconds);
    m_intCode = Run(m_udtDB, "BEGIN IMMEDIATE;");
  }
  ~XDamagedFileGuard() { Release(); }
  XDamagedFileGuard(const XDamagedFileGuard&) = delete;
  XDamagedFileGuard& operator=(const XDamagedFileGuard&) = delete;

  // Another copy kept its write transaction open all the time waited. Any
  // other failure (the file's damage refuses the lock) lets nobody write.
  bool Refused() const { return (m_intCode & 0xFF) == SQLITE_BUSY; }
  void Release() {
    if (!m_udtDB) return;
    if (!sqlite3_get_autocommit(m_udtDB)) Run(m_udtDB, "ROLLBACK;");
    sqlite3_close(m_udtDB);
    m_udtDB = nullptr;
  }

 private:
  sqlite3* m_udtDB = nullptr;
  int m_intCode = SQLITE_OK;
};

}  // namespace

const int kSalvageWaitMilliseconds = 3000;

XSalvageLock::XSalvageLock(const XFileSpec& folder, enumSalvageLockKind kind) {
  const std::string path = PathIn(folder, UniString(kSalvageLockName));
  if (path.empty()) return;
  if (sqlite3_open_v2(path.c_str(), &m_udtDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return;
  sqlite3_busy_timeout(m_udtDB, kSalvageWaitMilliseconds);
  // Nothing is ever written; the lock is all. An opening reads (SQLite's
  // SHARED lock, held to the end of the transaction), a salvage takes the
  // EXCLUSIVE lock: while it waits for the readings to end, no new one
  // begins.
  int code = SQLITE_OK;
  if (kind == slkSalvage) {
    code = Run(m_udtDB, "PRAGMA journal_mode=OFF;");
    if (code == SQLITE_OK) code = Run(m_udtDB, "BEGIN EXCLUSIVE;");
  } else {
    code = Run(m_udtDB, "BEGIN;");
    if (code == SQLITE_OK) code = Run(m_udtDB, "SELECT count(*) FROM sqlite_master;");
  }
  m_bolHeld = code == SQLITE_OK;
  m_bolBusy = (code & 0xFF) == SQLITE_BUSY;
}

XSalvageLock::~XSalvageLock() { sqlite3_close(m_udtDB); }

UniString SalvageDamagedCache(clsPluginVars& vars, XFileSpec folder, const UniString& madeName, bool emptied) {
  const UniString cacheName(kCacheFileName), salvageName(kSalvageName);
  const std::string folderPath = PathIn(folder, UniString()), cachePath = PathIn(folder, cacheName),
                    madePath = PathIn(folder, madeName), salvagePath = PathIn(folder, salvageName);
  if (folderPath.empty() || cachePath.empty() || madePath.empty() || salvagePath.empty())
    return UniString("Could not create cache db.");
  // The damaged file's new name is chosen first: the notice kept in the new
  // cache names it.
  const UniString badName = FreeDamagedCacheName(vars, folder);
  if (badName.IsEmpty()) return UniString("Could not move the damaged cache db aside.");
  const UniString badPath = UTF8ToUniString(PathIn(folder, badName));
  const bool hadLog = emptied && folder.XFileExists(cacheName + UniString("-wal"));

  stcSalvage outcome;
  UniString notice;
  const auto tell = [&](const stcSalvage& found) {
    notice = emptied ? EmptiedNotice(badPath, hadLog) : DamageNotice(found, badPath);
    return notice;
  };
  // Nothing is written into the damaged file from here until it is aside.
  XDamagedFileGuard guard(emptied ? std::string() : cachePath);
  if (!emptied && guard.Refused()) {
    DebugOutput(dlError, UniString("Audit cache: Another copy of the plug-in keeps writing into the damaged cache ") +
                             UTF8ToUniString(cachePath) + UniString("; it is made anew at the next opening."));
    return UniString("Could not open cache db.");
  }
  CacheSetupStep(cssSalvageLocked);
  RemoveUnmade(folder, madeName);
  if (!Salvage(emptied ? std::string() : cachePath, madePath, tell, &outcome)) {
    // The damaged file stays where it is, and the next opening salvages it.
    RemoveUnmade(folder, madeName);
    DebugOutput(dlError, UniString("Audit cache: Could not make a new cache in place of the damaged one at ") +
                             UTF8ToUniString(madePath) + UniString("."));
    return UniString("Could not create cache db.");
  }
  CacheSetupStep(cssSalvageCommitted);
  // Whole now, it is named as a salvage: one left by a run stopped before it
  // moved the damaged file aside is a salvage of the same file, and goes.
  RemoveIfThere(folder, salvageName);
  if (PlaceCacheFile(madePath, salvagePath) != cpPlaced) {
    RemoveUnmade(folder, madeName);
    DebugOutput(dlError, UniString("Audit cache: Could not name the new cache ") + UTF8ToUniString(salvagePath) +
                             UniString("."));
    return UniString("Could not create cache db.");
  }
  SyncCacheWayFolder(folderPath);
  // Where a file held open cannot be moved (Windows), the lock's own
  // connection would stop the move: it goes first, and the move then fails
  // only while another copy holds the file open.
  if (!CacheFileMovesWhileOpen()) guard.Release();
  const UniString moved = MoveDamagedCache(folder, badName);
  guard.Release();
  if (moved.IsNotEmpty()) {
    RemoveIfThere(folder, salvageName);
    return moved;
  }
  SyncCacheWayFolder(folderPath);
  CacheSetupStep(cssSalvageAside);
  if (!PlaceKeptSalvage(folder)) {
    // It waits beside the missing cache, and the next opening puts it in place.
    DebugOutput(dlError, UniString("Audit cache: Could not put the salvaged cache in place: ") + folder.ErrorString());
    return UniString("Could not create cache db.");
  }
  DebugOutput(dlError, UniString("Audit cache: ") + notice);
  CacheSetupStep(cssSalvagePlaced);
  return UniString();
}

bool PlaceKeptSalvage(XFileSpec folder) {
  const UniString cacheName(kCacheFileName), salvageName(kSalvageName);
  if (folder.XFileExists(salvageName) && folder.XFileExists(salvageName + UniString("-journal"))) {
    RemoveUnmade(folder, salvageName);
    return false;
  }
  if (!folder.XFileExists(salvageName)) return folder.XFileExists(cacheName);
  const std::string folderPath = PathIn(folder, UniString());
  const enumCachePlacing placed = PlaceCacheFile(PathIn(folder, salvageName), PathIn(folder, cacheName));
  if (placed == cpPlaced) {
    SyncCacheWayFolder(folderPath);
    DebugOutput(dlWarning, UniString("Audit cache: The salvaged cache ") + UTF8ToUniString(PathIn(folder, salvageName)) +
                               UniString(" was put in place."));
  }
  return placed != cpFailed || folder.XFileExists(cacheName);
}

enumCacheIntegrity CheckCacheIntegrity(sqlite3* db, XCacheTrace& trace) {
  std::vector<std::string> lines;
  if (IntegrityLines(db, &lines) && Intact(lines)) return ciIntact;
  DebugOutput(dlWarning, UniString("Audit cache: The integrity check found: ") +
                             UniString(lines.empty() ? "no answer" : lines[0].c_str()) +
                             UniString("; the indexes are rebuilt."));
  // An index that disagrees with its table is made anew from the table, in
  // a transaction kept only when that cures the file: a file still damaged
  // is salvaged as it was found, its indexes counting what it held.
  int code = Run(db, "BEGIN IMMEDIATE;");
  trace.Result(db, "exec(BEGIN IMMEDIATE)", code);
  if (code == SQLITE_OK) {
    code = Run(db, "REINDEX;");
    trace.Result(db, "exec(REINDEX)", code);
  }
  if (code == SQLITE_OK && IntegrityLines(db, &lines) && Intact(lines)) {
    code = Run(db, "COMMIT;");
    trace.Result(db, "exec(COMMIT)", code);
    if (code == SQLITE_OK) return ciIndexesRebuilt;
  }
  RollBackCacheTransaction(db, trace);
  return ciDamaged;
}
